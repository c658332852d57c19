#!/usr/bin/env bash
# The Flow-like tolerances of the deck (*CNVTOL 0.01 *MBTOL 1e-6 *LINTOL 0.01 *RELAXCNV *ON) against
# the default ones on SPE1 and SPE9: wall time (median of $ZAN_REPEATS alternating runs, default 3),
# steps and iterations of both, the largest difference of each field rate over the report times,
# relative to that rate's largest value in the default run, and the difference of the final field
# cumulatives.
#
#   bench/speed-settings.sh [path/to/zansim]      (default: $ZANSIM, else build/bin/zansim)
#   ZAN_THREADS=1   thread count (OMP_NUM_THREADS and --threads)
set -euo pipefail
cd "$(dirname "$0")/.."

zansim=$(realpath "${1:-${ZANSIM:-build/bin/zansim}}")
threads=${ZAN_THREADS:-1}
repeats=${ZAN_REPEATS:-3}
settings=${ZAN_SPEED_SETTINGS:-*CNVTOL 0.01 *MBTOL 1e-6 *LINTOL 0.01 *RELAXCNV *ON}
if [ ! -x "$zansim" ]; then
  echo "speed-settings: no zansim program at $zansim (build it, or pass its path)" >&2
  exit 2
fi

work=$(mktemp -d /tmp/zan_speed_settings_XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "load before: $(uptime)"
echo "settings: $settings; threads: $threads"
for name in spe1 spe9; do
  mkdir -p "$work/$name"
  cp examples/"$name"/* "$work/$name/"
  python3 bench/deck-copy.py "examples/$name/$name.dat" "$work/$name/fast.dat" --extra "$settings"
  for ((i = 1; i <= repeats; ++i)); do
    for variant in default fast; do
      deck=$work/$name/$name.dat
      [ "$variant" = fast ] && deck=$work/$name/fast.dat
      out=$work/$name/$variant-$i
      mkdir -p "$out"
      start=$(date +%s.%N)
      OMP_NUM_THREADS=$threads "$zansim" "$deck" --out "$out/case" --threads "$threads" >"$out.log" 2>&1 || {
        echo "speed-settings: $name $variant failed" >&2
        tail -20 "$out.log" >&2
        exit 1
      }
      end=$(date +%s.%N)
      echo "$name $variant $i $(python3 -c "print(f'{$end - $start:.3f}')")" >>"$work/times"
    done
  done
done
echo "load after: $(uptime)"

python3 - "$work" "$repeats" <<'EOF'
import csv, re, statistics, sys
work, repeats = sys.argv[1], int(sys.argv[2])
times = {}
for line in open(f"{work}/times"):
    name, variant, _, t = line.split()
    times.setdefault((name, variant), []).append(float(t))

def summary(path):
    with open(path) as f:
        rows = list(csv.DictReader(f))
    return rows

def counts(log):
    m = re.search(r"done: (\d+) steps, (\d+) failures, (\d+) Newton, (\d+) linear its", open(log).read())
    return m.groups() if m else ("?",) * 4

rates = ["FOPR", "FWPR", "FGPR", "FWIR", "FGIR"]
print(f"median of {repeats} alternating runs")
for name in ("spe1", "spe9"):
    base = summary(f"{work}/{name}/default-1/case_summary.csv")
    fast = summary(f"{work}/{name}/fast-1/case_summary.csv")
    td, tf = statistics.median(times[(name, "default")]), statistics.median(times[(name, "fast")])
    cd, cf = counts(f"{work}/{name}/default-1.log"), counts(f"{work}/{name}/fast-1.log")
    print(f"{name}: default {td:.2f} s ({cd[0]} steps, {cd[2]} Newton, {cd[3]} linear), "
          f"Flow-like {tf:.2f} s ({cf[0]} steps, {cf[2]} Newton, {cf[3]} linear), ratio {tf / td:.2f}")
    if len(base) != len(fast):
        print(f"{name}: report times differ ({len(base)} against {len(fast)} rows)")
        continue
    parts = []
    for r in rates:
        peak = max(abs(float(row[r] or 0)) for row in base)
        if peak == 0:
            continue
        diff = max(abs(float(a[r] or 0) - float(b[r] or 0)) for a, b in zip(base, fast))
        parts.append(f"{r} {100 * diff / peak:.4f} %")
    print(f"{name}: largest rate difference / peak rate: " + ", ".join(parts))
    parts = []
    for r in ("FOPT", "FWPT", "FGPT", "FWIT", "FGIT"):
        a, b = float(base[-1][r] or 0), float(fast[-1][r] or 0)
        if a != 0:
            parts.append(f"{r} {100 * (b - a) / a:+.4f} %")
    print(f"{name}: final cumulative difference: " + ", ".join(parts))
EOF
