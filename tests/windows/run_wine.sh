#!/usr/bin/env bash
# The Windows programs under Wine, as a user would see and hear them.
#   run_wine.sh CASE WINDOWS_DIR BIN_DIR PREFIX_TEMPLATE
# CASE: frames-15|frames-16|frames-24|frames-32 (held frames of hollowtide-frames.exe on
# the screen against demo-capture's at that depth), sound (what hollowtide.exe plays into
# a null sink against demo-capture --audio), escape, close (the two inputs end it with
# exit code 0 within 1 s), ddraw-error (no display mode: one "DDraw Error", exit 0),
# silent (no sound server: the pictures run), imports (the DLLs it needs). WINE_SHOW and
# WINE_FRAMES, when set, name the show and the frame-test build to run instead.
# Exit code 77 means skipped (a tool or the Windows build is missing).
set -u
case_name=$1 windows_dir=$2 bin_dir=$3 prefix_template=$4
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
# Another build of the same programs (the packed ones) may be named in the environment.
show=${WINE_SHOW:-$windows_dir/hollowtide.exe}
frames_program=${WINE_FRAMES:-$windows_dir/hollowtide-frames.exe}
check=$bin_dir/wine-check
capture=$bin_dir/demo-capture
[ -f "$show" ] || skip "$show is not built (make windows; MinGW-w64 from scripts/install-deps)"

if [ "$case_name" = imports ]; then
  command -v x86_64-w64-mingw32-objdump >/dev/null || skip "x86_64-w64-mingw32-objdump is not installed"
  dump=$(x86_64-w64-mingw32-objdump -p "$show") || fail "objdump cannot read $show"
  grep -q 'file format pei-x86-64' <<<"$dump" || fail "not a PE32+ x86-64 program"
  dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'a-z' 'A-Z' | sort -u | tr '\n' ' ')
  for dll in $dlls; do
    case $dll in KERNEL32.DLL|USER32.DLL|GDI32.DLL|DDRAW.DLL|DSOUND.DLL|MSVCRT.DLL) ;;
      *) fail "imports $dll, which Windows does not bring (imports: $dlls)" ;;
    esac
  done
  for dll in DDRAW.DLL DSOUND.DLL; do grep -qw "$dll" <<<"$dlls" || fail "does not import $dll"; done
  echo "imports only: $dlls"
  exit 0
fi

. "$(dirname "$0")/wine_session.sh"
command -v xwd >/dev/null || skip "xwd is not installed (x11-apps)"
command -v xdotool >/dev/null || skip "xdotool is not installed"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits (at most $2 s) until the log $1 holds the debugger line of text $3.
wait_for_line() {
  local deadline=$(($(now_ms) + $2 * 1000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    grep -qF "OutputDebugStringA \"$3\"" "$1" && return 0
    sleep 0.05
  done
  return 1
}

# Waits (at most $1 s) until the screen shows a picture that moves: something other than
# black in two dumps that differ. The empty virtual desktop (one colour, shown while a
# packed program is still unpacking) is not the show's picture.
wait_for_picture() {
  local deadline=$(($(now_ms) + $1 * 1000)) seen=''
  while [ "$(now_ms)" -lt "$deadline" ]; do
    # 1: a picture (0 is black, 2 a dump taken while the screen was being set up).
    if xwd -root -silent -out "$work/screen.xwd" 2>/dev/null; then
      "$check" black "$work/screen.xwd" 2>/dev/null
      if [ $? -eq 1 ]; then
        [ -n "$seen" ] && ! "$check" same "$work/seen.xwd" "$work/screen.xwd" >/dev/null 2>&1 && return 0
        cp "$work/screen.xwd" "$work/seen.xwd"
        seen=1
      fi
    fi
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# Waits (at most $1 ms) for the program to end; sets $ended_ms and $rc.
wait_for_end() {
  local deadline=$(($(now_ms) + $1))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      ended_ms=$(now_ms)
      wait "$program_pid"
      rc=$?
      return 0
    fi
    sleep 0.01
  done
  return 1
}

# The real program with no sound server, until it shows a picture. Plain `wine` in the
# prefix's virtual desktop, so that wine's exit code is the program's.
start_silent_show() {
  wine_start_x 640x480x24
  wine_prefix "$prefix_template"
  wine_no_sound
  wine_set_desktop show
  wine "$show" >"$work/wine.log" 2>&1 &
  program_pid=$!
  wait_for_picture 60 || fail "no picture appeared; output: $(tail -n 5 "$work/wine.log")"
  # As a user would before pressing a key: a click on the picture, so that the show's window
  # has the keyboard even if Wine's desktop was still settling which window is in front.
  sleep 0.5
  xdotool mousemove 320 240 click 1
  sleep 0.2
}

debug_lines() { grep -c 'debugstr:OutputDebugStringA' "$1"; }

case $case_name in
frames-15|frames-16|frames-24|frames-32)
  depth=${case_name#frames-}
  [ -f "$frames_program" ] || skip "$frames_program is not built (make windows)"
  # One DemoTime in each of the eight segments, each on the frames' grid (60 per second).
  times=(4700 29700 52700 74700 97700 120700 160700 185700)
  at=()
  for t in "${times[@]}"; do at+=(--at "$t"); done
  "$capture" --frames "$work/capture" --depth "$depth" "${at[@]}" --quiet >"$work/capture.log" 2>&1 &
  capture_pid=$!
  wine_start_x 640x480x24
  wine_prefix "$prefix_template"
  wine_no_sound
  wine explorer "/desktop=frames$depth,640x480" "$frames_program" "$depth" "${times[@]}" >"$work/wine.log" 2>&1 &
  program_pid=$!
  wait "$capture_pid" || fail "demo-capture failed: $(cat "$work/capture.log")"
  for t in "${times[@]}"; do
    wait_for_line "$work/wine.log" 180 "held $t" || fail "the frame of $t was not held; output: $(tail -n 5 "$work/wine.log")"
    # The flip may reach the X screen a moment after the program has moved on to wait.
    result=''
    for _ in $(seq 20); do
      xwd -root -silent -out "$work/screen.xwd" || fail "xwd could not read the screen"
      result=$("$check" frame "$work/screen.xwd" "$work/capture/at_$t.png" "$depth") && break
      result="FAILED $result"
      sleep 0.25
    done
    echo "DemoTime $t at $depth bits: ${result##*$'\n'}"
    case $result in FAILED*) fail "the screen differs from demo-capture at $t: $result" ;; esac
    xdotool key space
  done
  xdotool key Escape
  wait_for_end 10000 || fail "did not end after Escape"
  [ "$(debug_lines "$work/wine.log")" -eq "${#times[@]}" ] ||
    fail "unexpected debugger output: $(grep debugstr "$work/wine.log")"
  echo "frames at $depth bits: all ${#times[@]} equal demo-capture's"
  ;;

sound)
  wine_start_x 640x480x24
  wine_prefix "$prefix_template"
  wine_start_pulse
  "$capture" --audio "$work/capture.wav" --to 45000 --quiet >"$work/capture.log" 2>&1 ||
    fail "demo-capture failed: $(cat "$work/capture.log")"
  # One run: the recording from before the program starts until it has ended.
  record_show() {
    parec -d cap.monitor --format=float32le --rate=44100 --channels=2 --raw >"$work/recorded.raw" 2>"$work/parec.log" &
    parec_pid=$!
    sleep 1
    wine explorer /desktop=sound,640x480 "$show" >"$work/wine.log" 2>&1 &
    program_pid=$!
    # 34 s of sound from the first one on; 32 s of them are compared.
    wait_for_picture 60 || fail "no picture appeared; output: $(tail -n 5 "$work/wine.log")"
    sleep 36
    xdotool key Escape
    wait_for_end 10000 || fail "did not end after Escape"
    kill "$parec_pid"
    wait "$parec_pid" 2>/dev/null
  }
  # Frames that were played from the ring but lost below it (Wine's DirectSound mixer and
  # sound driver, PulseAudio: under load a late mixer skips what it could not mix) or
  # played as silence are named in the output and allowed, at most 2 s in all; any other
  # difference fails. A run with more such gaps is run again once.
  for run in 1 2; do
    record_show
    "$check" sound "$work/recorded.raw" "$work/capture.wav" 32 88200 >"$work/check.log"
    status=$?
    cat "$work/check.log"
    [ $status -eq 0 ] && break
    grep -q '^more frames lost or silent' "$work/check.log" && grep -q ' 0 frames differ' "$work/check.log" &&
      [ $run -eq 1 ] || fail "the sound differs from demo-capture's"
    echo "more than 2 s were lost below the program: once more"
  done
  ;;

escape|close)
  start_silent_show
  if [ "$case_name" = escape ]; then
    key=Escape
    asked_ms=$(now_ms)
    xdotool key Escape
  else
    # Alt held down a moment before F4, so that a busy X server or Wine cannot see the F4
    # before the modifier.
    key=alt+F4
    xdotool keydown alt
    sleep 0.1
    asked_ms=$(now_ms)
    xdotool key F4
    sleep 0.1
    xdotool keyup alt
  fi
  wait_for_end 5000 || fail "still running 5 s after $key"
  [ "$rc" -eq 0 ] || fail "exit code $rc after $key"
  [ $((ended_ms - asked_ms)) -le 1000 ] || fail "ended $((ended_ms - asked_ms)) ms after $key (at most 1000)"
  [ "$(debug_lines "$work/wine.log")" -eq 0 ] || fail "debugger output: $(grep debugstr "$work/wine.log")"
  echo "$key: exit code 0 after $((ended_ms - asked_ms)) ms"
  ;;

ddraw-error)
  # A bare X screen of another size: without a virtual desktop Wine cannot set 640 x 480.
  wine_start_x 1024x768x24
  wine_prefix "$prefix_template"
  wine_no_sound
  wine "$show" >"$work/wine.log" 2>&1 &
  program_pid=$!
  wait_for_end 30000 || fail "still running 30 s without a display mode"
  [ "$rc" -eq 0 ] || fail "exit code $rc without a display mode"
  lines=$(grep 'debugstr:OutputDebugStringA' "$work/wine.log")
  [ "$lines" = "$(grep -F 'OutputDebugStringA "DDraw Error"' "$work/wine.log")" ] &&
    [ "$(debug_lines "$work/wine.log")" -eq 1 ] || fail "debugger output was not one \"DDraw Error\": $lines"
  echo "no display mode: one \"DDraw Error\", exit code 0"
  ;;

silent)
  start_silent_show
  cp "$work/screen.xwd" "$work/first.xwd"
  sleep 2
  xwd -root -silent -out "$work/later.xwd" || fail "xwd could not read the screen"
  "$check" same "$work/first.xwd" "$work/later.xwd" >/dev/null && fail "the picture stood still without sound"
  xdotool key Escape
  wait_for_end 5000 || fail "still running after Escape"
  [ "$rc" -eq 0 ] || fail "exit code $rc"
  [ "$(debug_lines "$work/wine.log")" -eq 0 ] || fail "debugger output: $(grep debugstr "$work/wine.log")"
  echo "no sound server: the pictures ran, Escape ended it with exit code 0"
  ;;

*) fail "unknown case $case_name" ;;
esac
