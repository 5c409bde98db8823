#!/usr/bin/env bash
# Runs Tracktion's pluginval at strictness 10 on a built bundle, under a throw-away HOME.
#   pluginval_check.sh TOOL vst3|lv2 headless|editor BUNDLE URI
# headless: every test but the editor's. editor: all tests, the editor's on a private Xvfb display.
# Exits 77 (reported as skipped) when the tool is not there: it comes with this setup, not with a clone.
set -uo pipefail

tool=$1
format=$2
mode=$3
bundle=$4
uri=$5

if [ ! -x "$tool" ]; then
  echo "SKIPPED: pluginval not found at $tool (set HLD_PLUGINVAL to its path to run it)"
  exit 77
fi
[ -d "$bundle" ] || { echo "FAIL: no bundle at $bundle"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/hld720-pluginval-XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The plug-in stages files in ~/Documents: never the real home.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_STATE_HOME=$work/home/.local/state XDG_RUNTIME_DIR=$work/home
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$HOME/Documents"
# The editor's settings file would otherwise go to the all-users folder (/var/.HLD-720, writable as root).
export HLD720_SETTINGS_FOLDER=$work/home/settings
cd "$work" || exit 1

args=(--strictness-level 10)
case "$format" in
  vst3) target=$bundle ;;
  lv2)
    # pluginval names an LV2 plug-in by its URI and finds it where LV2 hosts look, which for its JUCE
    # means the standard folders (it does not read LV2_PATH): the bundle goes into ~/.lv2.
    mkdir -p "$HOME/.lv2"
    cp -r "$bundle" "$HOME/.lv2/" || { echo "FAIL: cannot copy the bundle into $HOME/.lv2"; exit 1; }
    target=$uri ;;
  *) echo "FAIL: unknown format $format"; exit 1 ;;
esac

case "$mode" in
  headless)
    unset DISPLAY
    args+=(--skip-gui-tests) ;;
  editor)
    for program in Xvfb matchbox-window-manager; do
      command -v "$program" > /dev/null || { echo "FAIL: $program is missing (scripts/install-deps.sh installs it)"; exit 1; }
    done
    # A display of its own: Xvfb picks a free number and writes it to fd 3.
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3> "$work/display" 2> "$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
    export DISPLAY=:$(cat "$work/display")
    # A window manager sets up the atoms JUCE's windows need; they stay on the server (-noreset) once it
    # has gone, and without it no manager resizes the editor's window.
    matchbox-window-manager -use_titlebar no > "$work/matchbox.log" 2>&1 &
    matchbox_pid=$!
    sleep 1
    kill "$matchbox_pid" 2>/dev/null
    wait "$matchbox_pid" 2>/dev/null ;;
  *) echo "FAIL: unknown mode $mode"; exit 1 ;;
esac

start=$SECONDS
"$tool" "${args[@]}" --validate "$target" > "$work/pluginval.txt" 2>&1
status=$?
cat "$work/pluginval.txt"
echo "pluginval ($format, $mode): exit $status after $((SECONDS - start)) s"

[ "$status" = 0 ] || { echo "FAIL: pluginval exited with $status"; exit 1; }
grep -q '^SUCCESS$' "$work/pluginval.txt" || { echo "FAIL: pluginval did not report SUCCESS"; exit 1; }
grep -q 'Starting tests in: pluginval / Audio processing\.\.\.' "$work/pluginval.txt" \
  || { echo "FAIL: pluginval ran no audio test"; exit 1; }
if [ "$mode" = editor ]; then
  grep -q 'Starting tests in: pluginval / Editor\.\.\.' "$work/pluginval.txt" \
    || { echo "FAIL: pluginval ran no editor test"; exit 1; }
fi
exit 0
