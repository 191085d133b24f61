#!/usr/bin/env bash
# Runs the demo binary as a user would and checks how it ends.
#   run_demo.sh escape|close|no-display DEMO [X11_PROBE]
# escape, close: under Xvfb with SDL's dummy audio driver the demo shows its window and
# keeps presenting frames; Escape (xdotool) or a close request ends it with exit code 0
# within 2 s. no-display: without any display it exits 0 at once and writes nothing.
# Exit code 77 means skipped (a tool is missing).
set -u
case_name=$1 demo=$2 probe=${3:-}
# Under the sanitizer build, leaks that system libraries keep until exit are not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

if [ "$case_name" = no-display ]; then
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
        timeout 10 "$demo" 2>&1)
  rc=$?
  [ $rc -eq 0 ] || fail "exit code $rc without a display"
  [ -z "$out" ] || fail "wrote output without a display: $out"
  echo "no display: exit 0, nothing shown"
  exit 0
fi

[ "$case_name" = escape ] || [ -n "$probe" ] || skip "x11-probe was not built (no X11 headers)"
. "$(dirname "$0")/xvfb_session.sh"

SDL_AUDIODRIVER=dummy "$demo" >"$work/out" 2>&1 &
demo_pid=$!
# The window may be replaced once while the renderer is set up: take the newest one
# and retry until it is seen to be repainted.
window='' presented=''
for _ in $(seq 50); do
  kill -0 "$demo_pid" 2>/dev/null || fail "ended early; output: $(cat "$work/out")"
  window=$(xdotool search --onlyvisible --name '^ikkunanimi$' 2>/dev/null | tail -n1)
  if [ -n "$window" ]; then
    if [ -z "$probe" ] || "$probe" repaints "$window" 2>/dev/null; then presented=yes; break; fi
  fi
  sleep 0.2
done
[ -n "$window" ] || fail "no visible window appeared; output: $(cat "$work/out")"
[ -n "$presented" ] || fail "frames are not being presented"

if [ "$case_name" = escape ]; then
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key Escape
else
  "$probe" close "$window" || fail "could not send the close request"
fi

ended=''
for _ in $(seq 20); do
  if ! kill -0 "$demo_pid" 2>/dev/null; then ended=yes; break; fi
  sleep 0.1
done
[ -n "$ended" ] || fail "still running 2 s after the $case_name request"
wait "$demo_pid"
rc=$?
demo_pid=''
[ $rc -eq 0 ] || fail "exit code $rc after the $case_name request"
echo "$case_name: presented frames, ended with exit code 0"
