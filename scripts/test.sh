#!/usr/bin/env bash
# Installs what is missing, builds Brisel twice (plain, and with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs the whole test suite in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

echo "== Build (release with debug info)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== Tests"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== Build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRISEL_SANITIZE=ON -DBRISEL_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== Tests under sanitizers"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
# The Debian package and the Ansible collection's Python side are checked in
# the plain build; under the sanitizers they would only repeat it, while the
# CLI they drive is exercised here by tst_briselcli.
(cd build-asan && ctest --output-on-failure -j "$jobs" -E '^(packaging_deb|tst_ansiblecollection)$')

if [ -x scripts/fuzz-smoke.sh ]; then
  echo "== Fuzz smoke runs"
  BRISEL_FUZZ_SMOKE_SECONDS=${BRISEL_FUZZ_SMOKE_SECONDS:-12} scripts/fuzz-smoke.sh
fi
