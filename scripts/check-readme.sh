#!/usr/bin/env bash
# Runs the README's two commands the way a newcomer would: in a fresh clone of
# this repository (its committed HEAD, not the work tree), in a clean
# environment (only HOME and PATH set).
#
#   bash scripts/check-readme.sh            both commands
#   bash scripts/check-readme.sh --demo     only the try-it command
#   bash scripts/check-readme.sh --tests    only the test command (10-20 min)
#
# The try-it command runs on a virtual screen (xvfb-run). The check waits for
# the login dialog, then, when xdotool is installed, logs in to the simulator
# and waits for the main window; it closes Brisel and makes sure the
# simulator is gone and the clean HOME holds no Brisel settings. Screenshots
# and logs stay in the printed folder.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
run_demo=1
run_tests=1
case "${1:-}" in
  "") ;;
  --demo) run_tests=0 ;;
  --tests) run_demo=0 ;;
  *) echo "usage: $0 [--demo | --tests]" >&2; exit 2 ;;
esac

work=$(mktemp -d /tmp/brisel-readme.XXXXXX)
clone=$work/brisel
mkdir "$work/home"
clean_env=(env -i "HOME=$work/home" "PATH=/usr/sbin:/usr/bin:/sbin:/bin")
echo "== Working folder: $work"

git clone -q "$repo" "$clone"
cd "$clone"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The commands checked are the ones the README prints, word for word.
for command in "bash scripts/test.sh" "bash scripts/demo.sh"; do
  grep -qxF "    $command" README.md || fail "README.md does not show the command: $command"
done

check_tests() {
  echo "== bash scripts/test.sh"
  local started=$SECONDS
  if ! "${clean_env[@]}" bash scripts/test.sh > "$work/test.log" 2>&1; then
    tail -40 "$work/test.log" >&2
    fail "the test command failed (log: $work/test.log)"
  fi
  grep -E "tests passed|tests failed" "$work/test.log" || true
  echo "   passed in $((SECONDS - started)) s"
}

check_no_display() {
  echo "== bash scripts/demo.sh without a display"
  local status=0
  "${clean_env[@]}" bash scripts/demo.sh > "$work/demo-nodisplay.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "the try-it command succeeded without a display"
  grep -q "no graphical display" "$work/demo-nodisplay.log" \
    || fail "no clear message without a display: $(cat "$work/demo-nodisplay.log")"
  [ ! -d build ] || fail "the try-it command built before reporting the missing display"
  echo "   exit $status with a clear message"
}

# Runs on the virtual screen that xvfb-run provides (DISPLAY is set).
# Arguments: clone folder, working folder.
demo_on_screen() {
  cd "$1"
  local work=$2 demo_pid status=0 deadline
  bash scripts/demo.sh > "$work/demo.log" 2>&1 &
  demo_pid=$!

  wait_for_window() {  # title, seconds
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt $deadline ]; do
      if xwininfo -root -tree 2>/dev/null | grep -qF "\"$1\""; then return 0; fi
      kill -0 "$demo_pid" 2>/dev/null || return 1
      sleep 1
    done
    return 1
  }
  give_up() { kill "$demo_pid" 2>/dev/null || true; tail -30 "$work/demo.log" >&2; echo "FAIL: $*" >&2; exit 1; }

  # The first run builds Brisel, hence the long wait.
  wait_for_window "Log in to the router" 1500 || give_up "the login dialog did not appear"
  sleep 1
  import -window root "$work/login.png"
  echo "   login dialog shown (screenshot: $work/login.png)"
  [ -s build/demo/routersim.pid ] && [ -s build/demo/brisel.pid ] || give_up "no process ids in build/demo"
  local sim_pid brisel_pid
  sim_pid=$(cat build/demo/routersim.pid)
  brisel_pid=$(cat build/demo/brisel.pid)
  kill -0 "$sim_pid" 2>/dev/null || give_up "the router simulator is not running"

  if command -v xdotool >/dev/null; then
    # The dialog offers the simulator's address and user name; the password
    # is the one the README gives.
    local dialog
    dialog=$(xdotool search --name '^Log in to the router$' | head -1)
    xdotool windowfocus --sync "$dialog"
    xdotool key Tab Tab   # from the address field to the password
    xdotool type --delay 50 r5500
    xdotool key Return
    # The main window is on screen from the start, and the progress window
    # bears the same title: the load is done when the simulator has served
    # the table and only one window of that title is left.
    deadline=$((SECONDS + 60))
    until grep -qs "network policy -used" build/demo/router-commands.log \
        && [ "$(xwininfo -root -tree | grep -cF '"Ostrand Brisel Configurator 1.0.0"')" -eq 1 ]; do
      [ $SECONDS -lt $deadline ] || give_up "the simulator received no read commands after the login"
      sleep 1
    done
    sleep 3
    import -window root "$work/main.png"
    echo "   logged in, main window shown (screenshot: $work/main.png)"
    local main
    main=$(xdotool search --name '^Ostrand Brisel Configurator 1.0.0$' | head -1)
    xdotool windowfocus --sync "$main"
    xdotool key Escape
  else
    echo "   (xdotool not installed: login not tried; Brisel is stopped instead)"
    kill "$brisel_pid"
  fi

  deadline=$((SECONDS + 30))
  while kill -0 "$demo_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 1; done
  kill -0 "$demo_pid" 2>/dev/null && give_up "the try-it command did not end when Brisel closed"
  wait "$demo_pid" || status=$?
  if kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid"
    echo "FAIL: the router simulator outlived Brisel" >&2
    exit 1
  fi
  echo "   Brisel closed (exit $status), simulator stopped"
}

check_demo() {
  check_no_display
  echo "== xvfb-run -a bash scripts/demo.sh"
  command -v xvfb-run >/dev/null || fail "xvfb-run is missing (Debian package xvfb)"
  "${clean_env[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash -c "$(declare -f demo_on_screen); demo_on_screen \"\$1\" \"\$2\"" _ "$clone" "$work"
  [ ! -e "$work/home/.config/Korvex" ] || fail "the try-it command wrote settings under HOME"
  [ -s build/demo/config/Korvex/Brisel.conf ] || fail "no demo settings in build/demo/config"
  echo "   the user's own settings were not touched"
}

if [ $run_demo -eq 1 ]; then check_demo; fi
if [ $run_tests -eq 1 ]; then check_tests; fi
echo "== README commands OK"
