#!/usr/bin/env bash
# Renders every window of Brisel in English, Traditional Chinese and
# Simplified Chinese to PNG files under a virtual X server.
# Usage: scripts/screenshots.sh [output-folder]   (default ./screenshots)
set -euo pipefail

out=${1:-screenshots}
repo=$(cd "$(dirname "$0")/.." && pwd)
# BRISEL_BUILD_DIR reuses an existing build as it is configured; by default
# a build of its own is made, without tests and benchmarks.
if [ -n "${BRISEL_BUILD_DIR:-}" ]; then
  build=$BRISEL_BUILD_DIR
else
  build=$repo/build-screenshots
  cmake -S "$repo" -B "$build" -G Ninja -DBRISEL_TESTS=OFF -DBRISEL_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target brisel_screenshots -j 2 >/dev/null

mkdir -p "$out"
out=$(cd "$out" && pwd)
# A throw-away settings home, so the login dialog shows the defaults and the
# user's own settings are never touched.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

XDG_CONFIG_HOME=$home QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/app/brisel_screenshots" "$out"
ls "$out"/*.png
