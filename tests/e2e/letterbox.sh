#!/usr/bin/env bash
# The whole picture on a screen of any size without a window manager: the real demo under
# a bare Xvfb of WIDTHxHEIGHT, screenshots over its first seconds, and screen-match against
# demo-capture's frames of that time (a screenshot must match the closest frame scaled to
# fit keeping 4:3, and every bar must be black).
#   letterbox.sh WIDTHxHEIGHT DEMO DEMO_CAPTURE X11_PROBE SCREEN_MATCH
# Exit code 77 means skipped (a tool is missing).
set -u
size=$1 demo=$2 capture=$3 probe=$4 match=$5
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
[ -n "$probe" ] || skip "x11-probe was not built (no X11 headers)"
xvfb_screen=${size}x24
. "$(dirname "$0")/xvfb_session.sh"

"$capture" --frames "$work/frames" --to 9000 --fps 30 --quiet || fail "demo-capture failed"

SDL_AUDIODRIVER=dummy "$demo" >"$work/out" 2>&1 &
demo_pid=$!
window=''
for _ in $(seq 50); do
  kill -0 "$demo_pid" 2>/dev/null || fail "ended early; output: $(cat "$work/out")"
  window=$(xdotool search --onlyvisible --name '^ikkunanimi$' 2>/dev/null | tail -n1)
  [ -n "$window" ] && "$probe" repaints "$window" 2>/dev/null && break
  window=''
  sleep 0.2
done
[ -n "$window" ] || fail "no window was seen presenting frames; output: $(cat "$work/out")"
shots=()
for i in $(seq 16); do  # about 6 s of the first scene
  "$probe" grab "$work/shot$i.ppm" || fail "could not take a screenshot"
  shots+=("$work/shot$i.ppm")
  sleep 0.3
done
kill "$demo_pid" 2>/dev/null
wait "$demo_pid" 2>/dev/null
demo_pid=''
"$match" "$work/frames" "${shots[@]}" || fail "the screen does not show the whole picture at $size"
