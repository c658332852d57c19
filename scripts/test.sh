#!/usr/bin/env bash
# Builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
jobs=${ZAN_JOBS:-$(nproc)}
# ctest runs many test programs at once: two OpenMP threads each keeps the parallel code paths
# exercised without oversubscribing the machine.
# Rendering tests need an X display: without one, ctest runs under a virtual X server.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then run=(xvfb-run -a); fi
OMP_NUM_THREADS=${OMP_NUM_THREADS:-2} "${run[@]}" ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600
