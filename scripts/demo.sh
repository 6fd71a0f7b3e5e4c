#!/usr/bin/env bash
# Try Brisel without a router: installs what is missing, builds, starts the
# bundled router simulator on 127.0.0.1 with a sample policy table, and opens
# Brisel pointed at it. The simulator stops when Brisel exits.
#
# Brisel runs with its own settings folder (build/demo/config) and working
# folder (build/demo/work, which holds the sample defaults.csv), so the
# user's own remembered router address and user name are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Policy indices for the lines of the sample table: gaps, and a second page.
readonly sample_indices="1,2,3,4,7,8,9,14"

no_display() {
  cat >&2 <<'EOF'
demo: no graphical display found (neither DISPLAY nor WAYLAND_DISPLAY is set).

Brisel is a desktop program and needs one. Run this command:
  - in a terminal of a desktop session on this machine, or
  - over SSH with X forwarding:   ssh -X user@machine, then  bash scripts/demo.sh
  - or on a virtual screen that nobody sees (for automated checks only):
        xvfb-run -a bash scripts/demo.sh
EOF
  exit 1
}

# Checked before anything is installed or built, so that a missing display
# costs nothing.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  no_display
fi

scripts/setup.sh

# A DISPLAY that is set but cannot be opened (a stale variable, a closed SSH
# tunnel) would otherwise end in a terse message from the toolkit.
if [ -n "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xdpyinfo >/dev/null; then
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "demo: cannot open the display \"$DISPLAY\"." >&2
    no_display
  fi
fi

# The same build folder and options as scripts/test.sh, so the two share work.
# The icons are built too, so that `cmake --install build` works afterwards.
echo "== Build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target brisel routersim brisel_icons

brisel_bin=$root/build/app/brisel
routersim_bin=$root/build/tools/routersim/routersim
demo=$root/build/demo

# Fresh demo settings every run: the login dialog always offers the
# simulator's address and user name.
mkdir -p "$demo/config/Korvex" "$demo/work"
cat > "$demo/config/Korvex/Brisel.conf" <<'EOF'
[Login]
Router%20IP=127.0.0.1
User%20Name=korvex
EOF
cp scripts/demo/defaults.csv "$demo/work/defaults.csv"
rm -f "$demo/routersim.out" "$demo/routersim.pid"

routersim_pid=""
brisel_pid=""
stop_all() {
  if [ -n "$brisel_pid" ]; then kill "$brisel_pid" 2>/dev/null || true; fi
  if [ -n "$routersim_pid" ]; then
    kill "$routersim_pid" 2>/dev/null || true
    wait "$routersim_pid" 2>/dev/null || true
  fi
  rm -f "$demo/routersim.pid" "$demo/brisel.pid"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

"$routersim_bin" --port 0 \
  --policies scripts/demo/policies.csv --indices "$sample_indices" \
  --log "$demo/router-commands.log" --commit-file "$demo/router-table.txt" \
  > "$demo/routersim.out" 2> "$demo/routersim.err" &
routersim_pid=$!
echo "$routersim_pid" > "$demo/routersim.pid"

# The simulator prints "LISTENING <port>" once it accepts connections.
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^LISTENING \([0-9][0-9]*\)$/\1/p' "$demo/routersim.out")
  [ -n "$port" ] && break
  if ! kill -0 "$routersim_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "demo: the router simulator did not start:" >&2
  cat "$demo/routersim.err" >&2
  exit 1
fi

cat <<EOF
== Router simulator listening on 127.0.0.1:$port
   Log in with user name "korvex" and password "r5500".
   Commands the simulator receives: build/demo/router-commands.log
   Its table after each Apply:      build/demo/router-table.txt
   Close Brisel to stop the simulator.
EOF

# Brisel runs in the background so that an interrupted demo (Ctrl+C, a
# closed terminal) can stop it as well as the simulator.
(
  cd "$demo/work"
  export BRISEL_TELNET_PORT=$port XDG_CONFIG_HOME=$demo/config
  exec "$brisel_bin"
) &
brisel_pid=$!
echo "$brisel_pid" > "$demo/brisel.pid"
status=0
wait "$brisel_pid" || status=$?
brisel_pid=""
exit "$status"
