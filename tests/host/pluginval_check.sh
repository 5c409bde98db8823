#!/usr/bin/env bash
# Runs Tracktion's pluginval at strictness 10 on a built bundle, under a throw-away HOME.
#   pluginval_check.sh TOOL vst3|lv2 headless|editor BUNDLE URI
# headless: every test but the editor's. editor: all tests, the editor's on a private Xvfb display.
# Exits 77 (reported as skipped) when the tool is not there: it comes with this setup, not with a clone.
set -uo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
. "$support/throwaway_home.sh"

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

. "$support/work_folder.sh"
use_work_folder pluginval

use_throwaway_home "$work"
cd "$work" || exit 1

args=(--strictness-level 10)
display=()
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
    # A display of its own, with the atoms JUCE's windows need and no manager resizing the editor.
    display=("$support/with_private_display.sh") ;;
  *) echo "FAIL: unknown mode $mode"; exit 1 ;;
esac

start=$SECONDS
"${display[@]}" "$tool" "${args[@]}" --validate "$target" > "$work/pluginval.txt" 2>&1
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
