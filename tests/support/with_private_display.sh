#!/usr/bin/env bash
# Runs a command on an X display of its own: Xvfb picks a free number, a window manager runs for a
# moment to set up the atoms JUCE's windows need (they stay on the server with -noreset), and then no
# manager resizes the windows the command opens.
#   with_private_display.sh COMMAND [ARGS...]
set -uo pipefail

for program in Xvfb matchbox-window-manager import; do
  command -v "$program" > /dev/null || { echo "FAIL: $program is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/hld720-display-XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(cat "$work/display")

matchbox-window-manager -use_titlebar no > "$work/matchbox.log" 2>&1 &
matchbox_pid=$!
sleep 1
kill "$matchbox_pid" 2>/dev/null
wait "$matchbox_pid" 2>/dev/null

"$@"
