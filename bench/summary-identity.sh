#!/usr/bin/env bash
# Runs every example and tests/cases deck with two zansim programs and compares their summaries
# (<case>_summary.csv) byte for byte; a summary that differs is listed with the largest change of
# each column it moves (absolute, and relative to that column's largest absolute value).
#
#   bench/summary-identity.sh REFERENCE [CANDIDATE]   (CANDIDATE default: build/bin/zansim)
#   ZAN_THREADS=1   thread count of both runs (OMP_NUM_THREADS and --threads)
#   ZAN_JOBS=4      decks run at once
# Exit code 0 when every summary is identical, 1 when one differs or a run fails, 2 on bad use.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: bench/summary-identity.sh REFERENCE_ZANSIM [CANDIDATE_ZANSIM]" >&2
  exit 2
fi
reference=$(realpath "$1")
candidate=$(realpath "${2:-build/bin/zansim}")
if [ ! -x "$candidate" ]; then
  echo "summary-identity: no zansim program at $candidate" >&2
  exit 2
fi
threads=${ZAN_THREADS:-1}
jobs=${ZAN_JOBS:-4}

work=$(mktemp -d /tmp/zan_summary_identity_XXXXXX)
trap 'rm -rf "$work"' EXIT

decks=()
while IFS= read -r -d '' deck; do decks+=("$deck"); done \
  < <(find examples tests/cases -name '*.dat' -print0 | sort -z)

# One deck with one program: run-<index>-<ref|new>/case_summary.csv; "failed" beside it on failure.
run_one() {
  local index=$1 which=$2 program=$3 deck=$4
  local out=$work/run-$index-$which
  mkdir -p "$out"
  if ! (cd "$(dirname "$deck")" &&
    OMP_NUM_THREADS=$threads "$program" "$(basename "$deck")" --out "$out/case" --threads "$threads") \
    >"$out/log" 2>&1; then
    touch "$out/failed"
  fi
}

echo "load before: $(uptime)"
running=0
for i in "${!decks[@]}"; do
  for which in ref new; do
    program=$reference
    [ "$which" = new ] && program=$candidate
    run_one "$i" "$which" "$program" "$(realpath "${decks[$i]}")" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
done
wait
echo "load after: $(uptime)"

status=0
for i in "${!decks[@]}"; do
  ref=$work/run-$i-ref new=$work/run-$i-new
  if [ -e "$ref/failed" ] || [ -e "$new/failed" ]; then
    echo "${decks[$i]}: run failed (reference $( [ -e "$ref/failed" ] && echo failed || echo ok)," \
      "candidate $( [ -e "$new/failed" ] && echo failed || echo ok))"
    tail -n 5 "$new/log" "$ref/log" | sed 's/^/    /'
    status=1
    continue
  fi
  if cmp -s "$ref/case_summary.csv" "$new/case_summary.csv"; then
    echo "${decks[$i]}: identical"
    continue
  fi
  status=1
  echo "${decks[$i]}: differs"
  python3 - "$ref/case_summary.csv" "$new/case_summary.csv" <<'EOF'
import csv, sys
def read(path):
    with open(path, newline="") as f:
        return list(csv.reader(f))
a, b = read(sys.argv[1]), read(sys.argv[2])
if not a or not b or a[0] != b[0] or len(a) != len(b):
    print(f"    rows or columns differ: {len(a)} against {len(b)} rows")
    sys.exit(0)
for c, name in enumerate(a[0]):
    try:
        x = [float(r[c]) for r in a[1:]]
        y = [float(r[c]) for r in b[1:]]
    except (ValueError, IndexError):
        if [r[c:c + 1] for r in a[1:]] != [r[c:c + 1] for r in b[1:]]:
            print(f"    {name}: text differs")
        continue
    change = max((abs(p - q) for p, q in zip(x, y)), default=0.0)
    if change > 0.0:
        scale = max((abs(p) for p in x), default=0.0)
        relative = change / scale if scale > 0.0 else float("inf")
        print(f"    {name}: largest change {change:.6g} ({relative:.3g} of its largest value)")
EOF
done
exit "$status"
