#!/usr/bin/env bash
# Builds zansim and runs the bundled SPE1 example; results go to build/examples/spe1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target zansim
mkdir -p build/examples/spe1
set +e
build/bin/zansim examples/spe1/spe1.dat --out build/examples/spe1/spe1 "$@"
status=$?
set -e
echo "zansim exit code: $status (results prefix build/examples/spe1/spe1)"
exit $status
