#!/usr/bin/env bash
# The Standalone app on the display given in DISPLAY (run it through with_private_display.sh): its window
# must come up and hold the editor, pixel for pixel as the snapshot tool draws it offscreen.
#   standalone_window.sh STANDALONE SNAPSHOT_TOOL
set -uo pipefail
app=$1
snapshot=$2

. "$(dirname "$0")/../support/work_folder.sh"
app_pid=""
use_work_folder standalone app_pid
fail() { echo "FAIL: $*"; [ -f "$work/app.log" ] && cat "$work/app.log"; exit 1; }

# A throw-away home: the app stages its models and presets under Documents and keeps its settings.
. "$(dirname "$0")/../support/throwaway_home.sh"
use_throwaway_home "$work"

"$app" > "$work/app.log" 2>&1 &
app_pid=$!

window_geometry() {
  xwininfo -root -tree | awk '/"HLD-720": \("HLD-720"/ { print $(NF-1); exit }'
}

# The window comes up small and then takes the editor's size.
geometry=""
for _ in $(seq 200); do
  geometry=$(window_geometry)
  [ -n "$geometry" ] && [ "${geometry%%x*}" -ge 494 ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the app ended before showing its window"
  sleep 0.1
done
[ -n "$geometry" ] && [ "${geometry%%x*}" -ge 494 ] || fail "no HLD-720 window of the editor's width came up ($geometry)"
sleep 2 # the first paint, and the editor's meter at rest
geometry=$(window_geometry)

import -window root "$work/screen.png" || fail "no screenshot"
convert "$work/screen.png" -crop "$geometry" +repage "$work/window.png" || fail "cannot cut the window $geometry"
"$snapshot" --out "$work/editor.png" --width 494 > /dev/null 2>&1 || fail "the snapshot tool failed"

# Where the editor lies in the window (below the app's own bar) and how many of its pixels differ there.
match=$(compare -metric AE -fuzz 6% -subimage-search "$work/window.png" "$work/editor.png" null: 2>&1)
echo "window $geometry; editor found with $match"
differing=${match%% *}
[[ "$differing" =~ ^[0-9]+$ ]] || fail "no match: $match"
# At most 0.1 % of the editor's 494 x 213 pixels.
[ "$differing" -le 105 ] || fail "$differing pixels of the editor differ from the offscreen drawing"
kill -0 "$app_pid" 2>/dev/null || fail "the app ended"
echo "standalone window: ok"
