#!/usr/bin/env bash
# Builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
jobs=${ZAN_JOBS:-$(nproc)}
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600
