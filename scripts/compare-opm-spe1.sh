#!/usr/bin/env bash
# Runs zansim on the native SPE1 deck and OPM Flow on the ECLIPSE SPE1 deck, then compares their
# summaries after the first year (scripts/summary_compare.py): exit 0 when they agree, 1 when not,
# 2 when the peer or its tools are missing or a run fails.
#
#   scripts/compare-opm-spe1.sh [path/to/zansim]      (default: $ZANSIM, else build/bin/zansim)
#
# Both runs use $ZAN_THREADS threads (default 1): OMP_NUM_THREADS for zansim, --threads-per-process
# for flow.
set -euo pipefail
cd "$(dirname "$0")/.."

zansim=${1:-${ZANSIM:-build/bin/zansim}}
peer_deck=../shared/data/decks/spe1/SPE1CASE1.DATA
threads=${ZAN_THREADS:-1}

if ! command -v flow >/dev/null 2>&1; then
  echo "compare-opm-spe1: OPM Flow ('flow') is not installed; nothing to compare" >&2
  exit 2
fi
if ! command -v convertECL >/dev/null 2>&1; then
  echo "compare-opm-spe1: convertECL (OPM) is not installed; cannot read the peer's summary" >&2
  exit 2
fi
if [ ! -x "$zansim" ]; then
  echo "compare-opm-spe1: no zansim program at $zansim (build it, or pass its path)" >&2
  exit 2
fi
if [ ! -f "$peer_deck" ]; then
  echo "compare-opm-spe1: no peer deck at $peer_deck" >&2
  exit 2
fi

work=$(mktemp -d /tmp/zan_opm_spe1_XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/zan" "$work/opm"

if ! OMP_NUM_THREADS=$threads "$zansim" examples/spe1/spe1.dat --out "$work/zan/spe1" >"$work/zan.log" 2>&1; then
  echo "compare-opm-spe1: zansim failed; the end of its output:" >&2
  tail -20 "$work/zan.log" >&2
  exit 2
fi
if ! OMP_NUM_THREADS=$threads flow "$peer_deck" --output-dir="$work/opm" --threads-per-process="$threads" \
    >"$work/opm.log" 2>&1; then
  echo "compare-opm-spe1: flow failed; the end of its output:" >&2
  tail -20 "$work/opm.log" >&2
  exit 2
fi

# Binary UNSMRY / SMSPEC -> formatted FUNSMRY / FSMSPEC beside them.
( cd "$work/opm" && convertECL SPE1CASE1.SMSPEC >/dev/null && convertECL SPE1CASE1.UNSMRY >/dev/null ) || {
  echo "compare-opm-spe1: convertECL could not convert the peer's summary" >&2
  exit 2
}

grep "mass balance" "$work/zan.log" || true
status=0
python3 scripts/summary_compare.py "$work/zan/spe1_summary.csv" "$work/opm/SPE1CASE1.FSMSPEC" \
  "$work/opm/SPE1CASE1.FUNSMRY" || status=$?
exit "$status"
