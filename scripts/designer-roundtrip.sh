#!/usr/bin/env bash
# Writes native decks back through the Model Designer (import, then the designer deck) and checks that
# zansim at one thread writes the same summary table for the original and the written-back deck.
# The case "default" instead runs the deck of the designer's new model to day 365.
# Usage: designer-roundtrip.sh [--bin FOLDER] [spe1] [spe9] [bl] [default]   (no case names: all four)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/bin"
if [ "${1:-}" = "--bin" ]; then
  bin="$2"
  shift 2
fi
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(spe1 spe9 bl default)
for tool in zansim designer_writeback; do
  if [ ! -x "$bin/$tool" ]; then
    echo "designer-roundtrip: $bin/$tool is missing (build it first)" >&2
    exit 2
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for name in "${cases[@]}"; do
  case "$name" in
    spe1) deck="$root/examples/spe1/spe1.dat"; extra=() ;;
    spe9) deck="$root/examples/spe9/spe9.dat"; extra=(--tend 90) ;;
    bl) deck="$root/tests/cases/blackoil/buckley_leverett/bl.dat"; extra=() ;;
    default)
      mkdir -p "$work/default"
      "$bin/designer_writeback" --default "$work/default/new_model.dat"
      if "$bin/zansim" "$work/default/new_model.dat" --threads 1 --out "$work/default/run" > "$work/default/run.log" 2>&1 &&
        tail -n 1 "$work/default/run_summary.csv" | grep -q '^365[,.]'; then
        echo "default: the new model runs to day 365"
      else
        echo "designer-roundtrip: the new model's deck does not run to day 365" >&2
        tail -n 20 "$work/default/run.log" >&2
        status=1
      fi
      continue ;;
    *) echo "designer-roundtrip: unknown case $name" >&2; exit 2 ;;
  esac
  mkdir -p "$work/$name"
  written="$work/$name/${name}_designer.dat"
  "$bin/designer_writeback" "$deck" "$written" > "$work/$name/notes.txt"
  "$bin/zansim" "$deck" --threads 1 "${extra[@]}" --out "$work/$name/original" > "$work/$name/original.log" 2>&1 || {
    echo "designer-roundtrip: $name: zansim failed on the original deck" >&2; cat "$work/$name/original.log" >&2; exit 1; }
  "$bin/zansim" "$written" --threads 1 "${extra[@]}" --out "$work/$name/written" > "$work/$name/written.log" 2>&1 || {
    echo "designer-roundtrip: $name: zansim failed on the written-back deck" >&2; cat "$work/$name/written.log" >&2; exit 1; }
  if cmp -s "$work/$name/original_summary.csv" "$work/$name/written_summary.csv"; then
    echo "$name: identical summaries ($(head -n 1 "$work/$name/notes.txt"))"
  else
    echo "$name: the summaries differ" >&2
    diff "$work/$name/original_summary.csv" "$work/$name/written_summary.csv" | head -n 10 >&2 || true
    status=1
  fi
done
exit $status
