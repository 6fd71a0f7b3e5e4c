#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a set time.
#
#   bench/fuzz.sh [seconds-per-target] [target...]
#
# Each target fuzzes a corpus in a work folder (BRISEL_FUZZ_WORK, default
# build-fuzz/fuzz-work/<target>), seeded from tests/fuzz/corpus/<target>; the
# committed corpus is never written. Findings go to <work>/findings/. Prints
# the executions and the corpus size of every run, and exits non-zero when a
# target crashed, leaked, timed out or ran out of memory.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
build=${BRISEL_FUZZ_BUILD:-build-fuzz}
work=${BRISEL_FUZZ_WORK:-$build/fuzz-work}
all_targets=(fuzz_router_info fuzz_policy_list fuzz_policy_file fuzz_defaults fuzz_language fuzz_login
             fuzz_session_typing fuzz_telnet_socket)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found (scripts/setup.sh installs it)" >&2
  exit 2
fi

echo "== Fuzz build ($build)"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRISEL_FUZZ=ON -DBRISEL_TESTS=ON -DBRISEL_BENCH=OFF >/dev/null
mkdir -p "$work"
if ! ninja -C "$build" -j "${BRISEL_FUZZ_JOBS:-2}" "${targets[@]}" >"$work/build.log" 2>&1; then
  tail -40 "$work/build.log" >&2
  echo "fuzz: the build failed" >&2
  exit 2
fi

# Leaks are findings too; a slow input counts after 10 s.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for target in "${targets[@]}"; do
  corpus=$work/$target
  findings=$work/findings
  mkdir -p "$corpus" "$findings"
  log=$work/$target.log
  dict=tests/fuzz/$target.dict
  echo "== $target: ${seconds}s"
  status=0
  "$build/tests/fuzz/$target" "$corpus" "tests/fuzz/corpus/$target" \
    -dict="$dict" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  files=$(find "$corpus" -type f | wc -l)
  bytes=$(du -sb "$corpus" | cut -f1)
  echo "   runs: ${runs:-?}  corpus: $files files, $bytes bytes  exit: $status"
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    grep -E "ERROR: |SUMMARY: |property violated|artifact_prefix|Test unit written" "$log" | head -20 || true
    echo "   log: $log"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]} (see $work/findings)" >&2
  exit 1
fi
echo "fuzz: no findings"
