#!/usr/bin/env bash
# Runs zansim on a bundled native deck and OPM Flow on the public ECLIPSE deck of the same case, with
# the same largest time step (the native deck's *DTMAX) and thread count, then compares their field
# rates, gas-oil ratio and cumulatives (scripts/summary_compare.py): exit 0 when they agree, 1 when
# not, 2 when the peer or its tools are missing or a run fails.
#
#   scripts/compare-opm.sh [spe1|spe9|spe1-data|spe9-data|spe9cp-data] [path/to/zansim]
#                          (default spe1; zansim: $ZANSIM, else build/bin/zansim)
#
# The "-data" cases run both programs on the same .DATA deck (SPE1CASE1, SPE9, SPE9_CP): zansim reads
# it through the translator, with the step limit of the bundled native deck of that case written into
# the translated deck (scripts/ecl-native-deck.sh) and zansim's pressure and saturation change
# targets off, so that both take the steps of the plain limit (Flow's default control takes the full
# limit once past its first steps); the rates are compared within 2 % after the first month. With
# ZAN_STEP_MODE=own they run at their own step control (no limit for either).
#
# At the shared limit flow also keeps its strict volume-error tolerance (CNV 0.01) to the end of every
# Newton loop: by default it accepts a state where cells holding 3 % of the pore volume are off by up
# to 1, and the first reports after a rate change are then its unconverged iterate, not the solution of
# the step (SPE9_CP, day 310). ZAN_STEP_MODE=own runs flow with its default tolerances.
#
# Both runs use $ZAN_THREADS threads (default 1): OMP_NUM_THREADS for zansim, --threads-per-process
# for flow.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/peer-cases.sh

name=${1:-spe1}
zansim=${2:-${ZANSIM:-build/bin/zansim}}
threads=${ZAN_THREADS:-1}
step_mode=${ZAN_STEP_MODE:-same}
from_data=0
rate_tol=0.05
case "$name" in
  spe1-data) peer_case spe1 ;;
  spe9-data) peer_case spe9 ;;
  spe9cp-data) peer_case spe9 && peer_deck=../shared/data/decks/spe9/SPE9_CP.DATA ;;
  *) peer_case "$name" || exit 2 ;;
esac
if [ "${name%-data}" != "$name" ]; then
  from_data=1 after_days=31 rate_tol=0.02
fi

require_peer_tools compare-opm "$zansim" convert
if [ ! -f "$peer_deck" ]; then
  echo "compare-opm: no peer deck at $peer_deck" >&2
  exit 2
fi

work=$(mktemp -d /tmp/zan_opm_compare_XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/zan" "$work/opm"
dt=$(max_step_days "$native_deck")
stem=$(basename "$peer_deck" .DATA)
step_limit=(--solver-max-time-step-in-days="$dt" --tolerance-cnv-relaxed=0.01)
zan_deck=$native_deck
if [ "$from_data" = 1 ]; then
  # zansim reads the same .DATA deck through the translator, with the same step limit.
  zan_deck=$work/zan/$stem.dat
  dtmax=(--dtmax "$dt" --no-change-targets)
  if [ "$step_mode" = own ]; then dtmax=() step_limit=(); fi
  bash scripts/ecl-native-deck.sh "$(realpath "$peer_deck")" "${dtmax[@]}" >"$zan_deck" || exit 2
  limit_text="steps of at most $dt days"
  [ "$step_mode" = own ] && limit_text="each program's own step control"
  echo "$name: zansim and flow on $peer_deck, $limit_text, $threads thread(s)"
else
  echo "$name: zansim on $native_deck, flow on $peer_deck, steps of at most $dt days, $threads thread(s)"
fi

if ! OMP_NUM_THREADS=$threads "$zansim" "$zan_deck" --out "$work/zan/case" >"$work/zan.log" 2>&1; then
  echo "compare-opm: zansim failed; the end of its output:" >&2
  tail -20 "$work/zan.log" >&2
  exit 2
fi
if ! OMP_NUM_THREADS=$threads flow "$peer_deck" --output-dir="$work/opm" --threads-per-process="$threads" \
    "${step_limit[@]}" >"$work/opm.log" 2>&1; then
  echo "compare-opm: flow failed; the end of its output:" >&2
  tail -20 "$work/opm.log" >&2
  exit 2
fi

# Binary UNSMRY / SMSPEC -> formatted FUNSMRY / FSMSPEC beside them.
( cd "$work/opm" && convertECL "$stem.SMSPEC" >/dev/null && convertECL "$stem.UNSMRY" >/dev/null ) || {
  echo "compare-opm: convertECL could not convert the peer's summary" >&2
  exit 2
}

grep "mass balance\|^done:" "$work/zan.log" || true
status=0
python3 scripts/summary_compare.py "$work/zan/case_summary.csv" "$work/opm/$stem.FSMSPEC" "$work/opm/$stem.FUNSMRY" \
  --after-days "$after_days" --rate-tol "$rate_tol" ${producer:+--producer "$producer"} || status=$?
exit "$status"
