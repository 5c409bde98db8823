#!/usr/bin/env bash
# Runs a command on an X display of its own: Xvfb on a free number, a window manager runs for a
# moment to set up the atoms JUCE's windows need (they stay on the server with -noreset), and then no
# manager resizes the windows the command opens.
#   with_private_display.sh COMMAND [ARGS...]
set -uo pipefail

for program in Xvfb matchbox-window-manager import xprop; do
  command -v "$program" > /dev/null || { echo "FAIL: $program is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

. "$(dirname "$0")/work_folder.sh"
xvfb_pid=""
use_work_folder display xvfb_pid

# A number far from :0. With no DISPLAY set, JUCE opens :0: a headless test running beside this one
# must not find this server there and lose its connection when the server goes at the end.
start_xvfb() {
  local number
  for _ in $(seq 20); do
    number=$((100 + RANDOM % 900))
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -noreset -nolisten tcp -screen 0 1600x1000x24 2> "$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -S "/tmp/.X11-unix/X$number" ] && { DISPLAY=:$number; return 0; }
      kill -0 "$xvfb_pid" 2>/dev/null || break # the number was taken meanwhile: try another
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
  done
  return 1
}
start_xvfb || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY

matchbox-window-manager -use_titlebar no > "$work/matchbox.log" 2>&1 &
matchbox_pid=$!
# The manager's check window on the root is its last step: a fixed wait was too short on a loaded machine.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
kill "$matchbox_pid" 2>/dev/null
wait "$matchbox_pid" 2>/dev/null

"$@"
