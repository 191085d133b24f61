#!/usr/bin/env bash
# Records what the demo plays: under Xvfb with SDL's disk audio driver it runs DEMO for
# SECONDS after its window appears, sends Escape and waits for it to end.
#   record_demo.sh DEMO RAW_FILE SECONDS
# RAW_FILE receives the 16-bit stereo stream the sound device played. Exit code 77 means
# skipped (a tool is missing), 1 a failure (with a line saying why).
set -u
demo=$1 raw=$2 seconds=$3
# Under the sanitizer build, leaks that system libraries keep until exit are not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../e2e/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
. "$(dirname "$0")/../e2e/xvfb_session.sh"

rm -f "$raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" "$demo" >"$work/out" 2>&1 &
demo_pid=$!
window=''
for _ in $(seq 50); do
  kill -0 "$demo_pid" 2>/dev/null || fail "ended early; output: $(cat "$work/out")"
  window=$(xdotool search --onlyvisible --name '^ikkunanimi$' 2>/dev/null | tail -n1)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "no visible window appeared"
sleep "$seconds"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Escape
for _ in $(seq 50); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$demo_pid" 2>/dev/null && fail "still running 5 s after Escape"
wait "$demo_pid"
rc=$?
demo_pid=''
[ $rc -eq 0 ] || fail "exit code $rc after Escape"
[ -s "$raw" ] || fail "the disk audio driver wrote nothing to $raw"
echo "recorded $(stat -c %s "$raw") bytes"
