#!/usr/bin/env bash
# A short fuzz run of every target (about 20 s each, under 5 minutes with the
# build on 2 cores), for CI. Works in a fresh temporary folder, so every run
# starts from the committed seed corpus; exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/brisel-fuzz-smoke.XXXXXX")
status=0
BRISEL_FUZZ_WORK=$work bench/fuzz.sh "${BRISEL_FUZZ_SMOKE_SECONDS:-20}" || status=$?
if [ "$status" -eq 0 ]; then
  rm -rf "$work"
else
  echo "fuzz-smoke: findings and logs kept in $work" >&2
fi
exit "$status"
