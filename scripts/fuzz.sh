#!/usr/bin/env bash
# Builds the libFuzzer targets in ./build-fuzz (clang with AddressSanitizer and UndefinedBehavior-
# Sanitizer) and runs each for SECONDS (default 60), at most ZAN_FUZZ_JOBS (default 4) at a time.
# Prints one line per target; exits 1 when a target found a crash, keeping the input's path.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]   (a whole number of seconds, default 60)" >&2
  exit 2
fi
jobs=${ZAN_FUZZ_JOBS:-4}
build_jobs=${ZAN_JOBS:-4}
root=$PWD
out=$root/build-fuzz

# Target program, label, seed sources. A new reader adds its target here and in fuzz/CMakeLists.txt.
targets=(deck_reader_fuzz restart_file_fuzz sres_input_fuzz ecl_binary_fuzz resqml_package_fuzz
  eclipse_deck_fuzz vfp_file_fuzz trajectory_file_fuzz cmg_deck_fuzz sres_reader_fuzz job_file_fuzz
  observed_history_fuzz control_file_fuzz zanl_reader_fuzz)

# clang, libFuzzer and the OpenMP runtime clang links; installed as root, else the line is printed.
bash scripts/install-deps.sh clang libclang-rt-14-dev libomp-dev

if [ ! -f "$out/build.ninja" ]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DZAN_FUZZ=ON >"$out.configure.log" 2>&1 ||
    { cat "$out.configure.log" >&2; exit 1; }
fi
cmake --build "$out" --parallel "$build_jobs" --target "${targets[@]}"

# Seed corpora, rebuilt on every run from the suite's own files; the working corpora under
# build-fuzz/corpus keep what earlier runs found.
seeds=$out/seeds
rm -rf "$seeds"
mkdir -p "$seeds/deck_reader_fuzz" "$out/logs"
while IFS= read -r -d '' f; do
  cp "$f" "$seeds/deck_reader_fuzz/$(echo "${f#./}" | tr '/' '_')"
done < <(find examples tests/fixtures -type f \( -name '*.dat' -o -name '*.inc' -o -path 'tests/fixtures/*' \) -print0)
# ECLIPSE decks and grid includes of the suite's tests; the STARS decks of the translator's tests,
# each behind the format byte 0 (STARS) that cmg_deck_fuzz reads first.
mkdir -p "$seeds/eclipse_deck_fuzz" "$seeds/cmg_deck_fuzz"
while IFS= read -r -d '' f; do
  cp "$f" "$seeds/eclipse_deck_fuzz/$(echo "${f#./}" | tr '/' '_')"
done < <(find examples tests -type f \( -iname '*.data' -o -iname '*.grdecl' \) -print0)
while IFS= read -r -d '' f; do
  { printf '\0'; cat "$f"; } >"$seeds/cmg_deck_fuzz/$(echo "${f#./}" | tr '/' '_')"
done < <(find tests/translate -type f -name 'cmg_stars_*.dat' -print0)

# The studies of the suite seed the ZANL reader.
mkdir -p "$seeds/zanl_reader_fuzz"
while IFS= read -r -d '' f; do
  cp "$f" "$seeds/zanl_reader_fuzz/$(echo "${f#./}" | tr '/' '_')"
done < <(find examples tests -type f -name '*.zanl' -print0)
for t in "${targets[@]}"; do
  ZAN_FUZZ_WRITE_SEEDS="$seeds/$t" "$out/fuzz/$t" -runs=0 >/dev/null 2>&1 || true
  [ -d "fuzz/seeds/$t" ] && cp -r "fuzz/seeds/$t/." "$seeds/$t/"
done
# The suite's CSV tables (reference summaries and observed histories) seed the table reader.
mkdir -p "$seeds/observed_history_fuzz"
while IFS= read -r -d '' f; do
  cp "$f" "$seeds/observed_history_fuzz/$(echo "${f#./}" | tr '/' '_')"
done < <(find examples tests -type f -name '*.csv' -size -64k -print0)
# Restart files of a short simulator run, when the normal build has the simulator: each file as it
# stands (form byte 0) and as its record list (form byte 1).
if [ -x build/bin/zansim ]; then
  run=$(mktemp -d)
  if timeout 120 build/bin/zansim examples/spe1/spe1.dat --out "$run/spe1" --tend 100 \
       --write-restart 2 --keep-restarts >/dev/null 2>&1; then
    i=0
    for f in "$run"/*.rst; do
      [ -f "$f" ] || continue
      i=$((i + 1))
      { printf '\0'; cat "$f"; } >"$seeds/restart_file_fuzz/zansim_$i"
      size=$(stat -c %s "$f")
      { printf '\1'; tail -c +13 "$f" | head -c $((size - 24)); } >"$seeds/restart_file_fuzz/zansim_records_$i"
    done
    # The results file of the same run, as a whole file (form byte 0) for the results-file reader.
    [ -f "$run/spe1.sres.h5" ] && { printf '\0'; cat "$run/spe1.sres.h5"; } >"$seeds/sres_reader_fuzz/zansim_spe1"
  fi
  rm -rf "$run"
fi

# The deck keywords the reader knows, as a libFuzzer dictionary: each with its leading asterisk.
mkdir -p "$out/dicts"
grep -ohE '"[A-Z][A-Z0-9_]{1,20}"' src/deck/*.cpp | sort -u | sed 's/^"/"*/' >"$out/dicts/deck_reader_fuzz.dict"
# The ECLIPSE keywords the static reader, the schedule import and the translator know, as written.
grep -ohE '"[A-Z][A-Z0-9_]{2,7}"' src/geo/*.cpp src/translate/ecl_*.cpp | sort -u >"$out/dicts/eclipse_deck_fuzz.dict"
grep -ohE '"[A-Z][A-Z0-9_-]{1,20}"' src/translate/cmg_words.cpp | sort -u | sed 's/^"/"*/' >"$out/dicts/cmg_deck_fuzz.dict"

# The words of the study language, for the ZANL reader.
grep -ohE '"[a-z][a-z0-9/-]{1,20}"' src/zanl/*.cpp | sort -u >"$out/dicts/zanl_reader_fuzz.dict"

# Scratch files of the targets go to memory when it can be had.
scratch=$(mktemp -d "${ZAN_FUZZ_TMP:-$( [ -w /dev/shm ] && echo /dev/shm || echo /tmp )}/zan-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

run_target() {
  local t=$1
  local asan=abort_on_error=1
  # libhdf5 asks malloc for sizes it reads from a damaged file's metadata and turns a refused
  # allocation into an error of its own: the results-file readers let such a request fail.
  case $t in sres_*) asan=$asan:allocator_may_return_null=1 ;; esac
  local rc=0 dict=()
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  [ -f "$out/dicts/$t.dict" ] && dict=(-dict="$out/dicts/$t.dict")
  TMPDIR=$scratch ASAN_OPTIONS=$asan UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$out/findings/$t/" "${dict[@]}" \
    "$out/corpus/$t" "$seeds/$t" >"$out/logs/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$out/logs/$t.rc"
}

for t in "${targets[@]}"; do
  rm -f "$out/logs/$t.rc"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$t" &
done
wait

status=0
for t in "${targets[@]}"; do
  rc=$(cat "$out/logs/$t.rc" 2>/dev/null || echo 1)
  log=$out/logs/$t.log
  label=${t%_fuzz}
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  [ -n "$runs" ] || runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -1 | grep -o '[0-9]\+' || true)
  unit=$(grep -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //' || true)
  if [ "$rc" -eq 0 ] && [ -z "$unit" ]; then
    echo "$label: ${runs:-0} runs, no finding"
  else
    echo "$label: FINDING after ${runs:-?} runs: ${unit:-no input saved} (log $log)"
    # The report's first lines, so that a finding on another machine can be read from its output.
    grep -m1 -A16 -E 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error:' "$log" | sed 's/^/    /' || true
    status=1
  fi
done
exit "$status"
