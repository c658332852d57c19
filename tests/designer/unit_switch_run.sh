#!/usr/bin/env bash
# SPE1 switched to each other unit system with the designer's Convert (every kept section first put
# into its forms; *DRSDT 0, which the schedule forms cannot hold, is left out of the case, as a user
# deletes it from the kept text before "Use the forms"), then run with zansim: the field pressure and cumulative oil of every report, taken
# back to FIELD units, equal those of the deck as written within 1e-5, and the converted deck holds
# the depths of *DTOP and *RSVD in metres. Then SI on to METRIC and back to FIELD, the same again.
# Usage: unit_switch_run.sh BIN_FOLDER SOURCE_FOLDER
set -euo pipefail
bin="$1"
root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
deck="$work/spe1.dat"
grep -v '^\*DRSDT 0$' "$root/examples/spe1/spe1.dat" > "$deck"
if cmp -s "$deck" "$root/examples/spe1/spe1.dat"; then
  echo "unit_switch_run: examples/spe1/spe1.dat has no line *DRSDT 0 any more" >&2; exit 1
fi
run() {  # run NAME DECK
  "$bin/zansim" "$2" --threads 1 --out "$work/$1" > "$work/$1.log" 2>&1 || {
    echo "unit_switch_run: zansim failed on $2" >&2; tail -n 20 "$work/$1.log" >&2; exit 1; }
}
convert() {  # convert SYSTEM FROM TO
  "$bin/designer_writeback" --units "$1" "$2" "$3" > "$3.notes" || {
    echo "unit_switch_run: the designer refused to convert $2 to $1" >&2; exit 1; }
}
run field "$deck"
convert SI "$deck" "$work/spe1_si.dat"
convert METRIC "$deck" "$work/spe1_metric.dat"
convert METRIC "$work/spe1_si.dat" "$work/spe1_si_metric.dat"
convert FIELD "$work/spe1_si_metric.dat" "$work/spe1_back.dat"
for name in si metric si_metric back; do run "$name" "$work/spe1_$name.dat"; done
python3 - "$work" <<'PY'
import csv, sys
work = sys.argv[1]
psi, bbl = 6894.757293168361, 0.158987294928
# FIELD values in each system's units: pressure (psia, kPa, bar) and liquid volume (stb, m3).
factors = {"field": (1, 1), "back": (1, 1), "si": (psi / 1000, bbl), "metric": (psi / 1e5, bbl),
           "si_metric": (psi / 1e5, bbl)}
def rows(name):
    with open(f"{work}/{name}_summary.csv") as f:
        return {float(r["TIME_DAYS"]): r for r in csv.DictReader(f)}
field = rows("field")
status = 0
for name, (p, v) in factors.items():
    other = rows(name)
    if sorted(other) != sorted(field):
        print(f"{name}: report times differ from the FIELD deck's"); status = 1; continue
    worst = 0.0
    for t, r in field.items():
        for column, factor in (("FPR", p), ("FOPT", v)):
            want = float(r[column]) * factor
            got = float(other[t][column])
            scale = max(abs(want), 1e-300)
            worst = max(worst, abs(got - want) / scale if want != 0 else abs(got))
    last = max(field)
    print(f"{name}: FPR {float(other[last]['FPR']):.6g}, FOPT {float(other[last]['FOPT']):.6g} at day "
          f"{last:g}; largest relative difference {worst:.2e}")
    if worst > 1e-5: status = 1
deck = open(f"{work}/spe1_si.dat").read()
for text in ("*DTOP 100*2537.46\n", "*RSVD\n  2529.84 226.196660482375\n  2575.56 226.196660482375\n"):
    if text not in deck:
        print("the SI deck lacks " + repr(text)); status = 1
sys.exit(status)
PY
