#!/usr/bin/env bash
# Checks the built LV2 bundle with Debian's LV2 tools.
#   lv2_checks.sh lv2info|validate|jalv BUNDLE URI
# lv2info:      lilv finds the plug-in under its URI, with its name, author, ports and latency, and no
#               e-mail or preset made of nothing.
# validate:     the bundle's Turtle validates against the LV2 schemas (lv2-dev's validator), apart from
#               the remarks on JUCE's switch parameters that stay (see known_remark).
# jalv:         jalv runs the plug-in on a private dummy JACK server; a click track fed in comes out.
set -uo pipefail
shopt -s extglob nullglob

check=$1
bundle=$2
uri=$3

. "$(dirname "$0")/../support/work_folder.sh"
jackd_pid=""
use_work_folder lv2 jackd_pid
# The plug-in stages files in ~/Documents: never the real home.
. "$(dirname "$0")/../support/throwaway_home.sh"
use_throwaway_home "$work"
export LV2_PATH=$(dirname "$bundle")

fail() { echo "FAIL: $*"; exit 1; }

expect_line() { # file, extended regex
  grep -Eq "$2" "$1" || fail "lv2info shows no line matching: $2"
}

check_lv2info() {
  lv2info "$uri" > "$work/info.txt" 2> "$work/info.err" || fail "lv2info exited with $?"
  cat "$work/info.txt"
  [ -s "$work/info.err" ] && { cat "$work/info.err"; fail "lilv complained"; }
  expect_line "$work/info.txt" "^$uri\$"
  expect_line "$work/info.txt" '^\s*Name:\s+HLD-720$'
  expect_line "$work/info.txt" '^\s*Class:\s+Plugin$'
  expect_line "$work/info.txt" '^\s*Author:\s+Quill Mark$'
  expect_line "$work/info.txt" '^\s*Has latency:\s+yes'
  expect_line "$work/info.txt" "^\s*Binary:\s+file://.*/libHLD-720\.so$"
  for symbol in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    expect_line "$work/info.txt" "^\s*Symbol:\s+$symbol\$"
  done
  audio_ports=$(grep -c 'lv2core#AudioPort' "$work/info.txt")
  [ "$audio_ports" = 4 ] || fail "expected 4 audio ports, lv2info shows $audio_ports"
  # An empty foaf:mbox resolves to the Turtle file itself; the bundle names no e-mail.
  if grep -Eq '^\s*Author Email:' "$work/info.txt"; then fail "lv2info shows an author e-mail"; fi
  # JUCE lists program 0 as a preset with no name that selects nothing; the bundle lists no preset.
  grep -Eq '^\s*Presets:' "$work/info.txt" || fail "lv2info shows no Presets line"
  awk '/^[[:space:]]*Presets:/ { getline; if ($0 != "") listed = 1 } END { exit listed }' "$work/info.txt" \
    || fail "lv2info lists a preset"
  echo "lv2info: ok"
}

# The one remark that stays: JUCE describes its switch parameters (patch properties, not ports) with
# lv2:portProperty lv2:enumeration and lv2:toggled, whose schema domain is lv2:Port. Hosts read these to
# show a switch as a switch, so the build keeps them. Everything else JUCE's Turtle used to draw is
# corrected by the build (src/tidy_lv2_turtle.cmake) and counts as unexpected here.
known_remark() {
  local remark=$1
  case "$remark" in
    "Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|$uri:"*"Button|http://lv2plug.in/ns/lv2core#portProperty|http://lv2plug.in/ns/lv2core#"@(enumeration|toggled)) return 0 ;;
  esac
  return 1
}

check_lv2_validate() {
  command -v lv2_validate > /dev/null || fail "lv2_validate is missing (Debian's lv2-dev)"
  local ours=("$bundle"/*.ttl)
  [ ${#ours[@]} -ge 2 ] || fail "the bundle holds ${#ours[@]} Turtle files"
  lv2_validate "${ours[@]}" > "$work/validate.txt" 2>&1
  tail -n 1 "$work/validate.txt"
  grep -Eq '^Found [0-9]+ errors among [0-9]+ files \(checked [1-9][0-9]* restrictions\)' "$work/validate.txt" \
    || { cat "$work/validate.txt"; fail "lv2_validate did not check the schemas' restrictions"; }

  # Each remark is a message line and three indented lines (subject, predicate, object).
  local unexpected=0 known=0 message="" fields=()
  flush() {
    [ -n "$message" ] || return
    local remark="$message|${fields[0]:-}|${fields[1]:-}|${fields[2]:-}"
    if known_remark "$remark"; then known=$((known + 1)); else echo "unexpected: $remark"; unexpected=$((unexpected + 1)); fi
    message="" fields=()
  }
  while IFS= read -r line; do
    case "$line" in
      error:* | warning:*) flush; message=${line#*: } ;;
      "       "*) [ -n "$message" ] && fields+=("${line##+( )}") ;;
      "") ;; # some messages put a blank line before their triple
      *) flush ;;
    esac
  done < "$work/validate.txt"
  flush
  echo "lv2_validate: $known known remarks on JUCE's switch parameters, $unexpected unexpected"
  [ "$unexpected" = 0 ] || fail "lv2_validate found problems in the bundle's Turtle"
}

check_jalv() {
  export JACK_DEFAULT_SERVER="hld720-test-$$-$RANDOM"
  export JACK_NO_AUDIO_RESERVATION=1
  jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
  jackd_pid=$!
  jack_wait -w -t 10 > /dev/null || { cat "$work/jackd.log"; fail "the dummy JACK server did not start"; }

  # jalv reads commands from its standard input and quits at its end, so the input stays open. Its life
  # leaves room for a slow start on a busy machine: the recording must end before jalv is told to stop.
  (sleep 31 | timeout -s INT 30 jalv -n hld720check "$uri" > "$work/jalv.txt" 2>&1; echo $? > "$work/jalv.rc") &
  local jalv_job=$!
  timeout 31 jack_metro -n click -b 240 -f 440 -A 0.25 -D 100 > "$work/metro.log" 2>&1 &
  local ports_up=0
  for _ in $(seq 200); do
    if jack_lsp 2>/dev/null | grep -q '^hld720check:audio_out_2$' && jack_lsp 2>/dev/null | grep -q '^click:'; then
      ports_up=1; break
    fi
    sleep 0.1
  done
  [ "$ports_up" = 1 ] || { cat "$work/jalv.txt"; fail "jalv did not bring up the plug-in's ports"; }
  jack_connect click:240_bpm hld720check:audio_in_1 && jack_connect click:240_bpm hld720check:audio_in_2 \
    || fail "cannot connect the click track"
  timeout 15 jack_rec -f "$work/out.wav" -d 3 hld720check:audio_out_1 hld720check:audio_out_2 > /dev/null \
    || { cat "$work/jackd.log" "$work/jalv.txt"; fail "cannot record the plug-in's output"; }
  wait "$jalv_job"
  cat "$work/jalv.txt"

  # Still running when told to stop (timeout's 124), and shut down cleanly.
  [ "$(cat "$work/jalv.rc")" = 124 ] || fail "jalv ended by itself with $(cat "$work/jalv.rc")"
  grep -q '^Exiting' "$work/jalv.txt" || fail "jalv did not shut down cleanly"
  if grep -Eiq 'error|failed|unsupported|missing' "$work/jalv.txt"; then fail "jalv reported a problem"; fi

  /usr/bin/python3 - "$work/out.wav" <<'PY' || fail "the plug-in's output through jalv is not the processed click"
import array, math, sys, wave
with wave.open(sys.argv[1]) as w:
    width = w.getsampwidth()
    samples = array.array({2: "h", 4: "i"}[width])
    samples.frombytes(w.readframes(w.getnframes()))
full = float(2 ** (8 * width - 1))
peak = max(abs(s) for s in samples) / full if samples else 0.0
peak_db = 20 * math.log10(peak) if peak > 0 else -math.inf
print(f"jalv: output peak {peak_db:.1f} dBFS over {len(samples) // 2} frames for a -12 dBFS click")
sys.exit(0 if -60.0 < peak_db < 0.0 else 1)
PY
  echo "jalv: ok"
}

case "$check" in
  lv2info) check_lv2info ;;
  validate) check_lv2_validate ;;
  # On a busy machine the dummy JACK server now and then stops serving a second client (jack_rec cannot
  # connect while jalv's cycles overrun); one more session, in a fresh server, tells that from a plug-in
  # that never plays. The first session's logs stay in the output.
  jalv) bash "$0" jalv-session "$bundle" "$uri" \
          || { echo "jalv: the first session failed (above); one more"; bash "$0" jalv-session "$bundle" "$uri"; } ;;
  jalv-session) check_jalv ;;
  *) fail "unknown check $check" ;;
esac
