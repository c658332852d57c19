#!/usr/bin/env bash
# Configures (once) and builds the suite incrementally in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${ZAN_JOBS:-$(nproc)}
# ZAN_BENCH=1 builds the benchmarks too (CI and the bench/ scripts set it); an existing build folder
# keeps the choice it was configured with unless ZAN_BENCH says otherwise.
bench=()
case "${ZAN_BENCH:-}" in
  1) bench=(-DZAN_BUILD_BENCH=ON) ;;
  0) bench=(-DZAN_BUILD_BENCH=OFF) ;;
  "") ;;
  *) echo "build.sh: ZAN_BENCH must be 0 or 1, not '${ZAN_BENCH}'" >&2; exit 1 ;;
esac
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${bench[@]}"
elif [ ${#bench[@]} -gt 0 ]; then
  cmake -S . -B build "${bench[@]}" > /dev/null
fi
cmake --build build --parallel "$jobs" "$@"
