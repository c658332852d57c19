#!/usr/bin/env bash
# Runs every example deck and every tests/cases deck to the end of its schedule with the given
# zansim (one thread, so that runs repeat exactly) and prints one line per deck: the SHA-256 of its
# summary CSV and the deck path. Two runs whose lines are equal wrote byte-identical summaries:
#   bash bench/summary-fingerprint.sh /work/main/build/bin/zansim > before.txt
#   bash bench/summary-fingerprint.sh build/bin/zansim > after.txt && diff before.txt after.txt
# The outputs go to OUTDIR (a new temporary folder when not given). Exit 1 when a run fails.
set -uo pipefail
zansim=$(realpath "${1:?usage: summary-fingerprint.sh ZANSIM [OUTDIR]}")
cd "$(dirname "$0")/.."
out=${2:-$(mktemp -d)}
mkdir -p "$out"

status=0
while IFS= read -r deck; do
    name=$(echo "$deck" | tr '/.' '__')
    if "$zansim" "$deck" --out "$out/$name" --threads 1 --verbose 0 >"$out/$name.log" 2>&1 &&
        [[ -f "$out/${name}_summary.csv" ]]; then
        hash=$(sha256sum "$out/${name}_summary.csv" | cut -d' ' -f1)
    else
        hash="FAILED (see $out/$name.log)"
        status=1
    fi
    echo "$hash  $deck"
done < <(find examples tests/cases -type f \( -name '*.dat' -o -name '*.DATA' \) | sort)
exit $status
