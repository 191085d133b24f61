# Sourced by the tests that run Windows programs under Wine: a scratch folder, a private
# Xvfb, a private Wine prefix, and on request a private PulseAudio with a null sink.
# The caller defines skip and fail (skip exits 77) before sourcing it; missing tools skip.
#   wine_start_x WxHxD           private Xvfb; exports DISPLAY
#   wine_prefix TEMPLATE         a copy of the prefix TEMPLATE (made once, shared by the
#                                tests of one build) as $work/prefix; exports WINEPREFIX
#   wine_set_desktop NAME        programs started with plain `wine` run in a 640x480
#                                virtual desktop NAME (Wine's own setting in the prefix)
#   wine_start_pulse             private PulseAudio, null sink `cap` (44,100 Hz float
#                                stereo); exports PULSE_SERVER
#   wine_no_sound                no sound server to be found
# On exit: the Wine processes of the prefix, the servers and the scratch folder go.
command -v wine >/dev/null || skip "Wine is not installed (scripts/install-deps)"
command -v wineserver >/dev/null || skip "wineserver is not installed (scripts/install-deps)"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"

work=$(mktemp -d)
wine_xvfb_pid='' wine_pulse_pid=''
export WINEDLLOVERRIDES="mscoree,mshtml="  # a new prefix offers no .NET or browser engine
export WINEDEBUG=-all,+debugstr             # the debugger output, and nothing else
unset WINEPREFIX PULSE_SERVER

wine_cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1; fi
  [ -n "$wine_pulse_pid" ] && kill "$wine_pulse_pid" 2>/dev/null
  [ -n "$wine_xvfb_pid" ] && kill "$wine_xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap wine_cleanup EXIT

# A display number of :100 to :899 that no server holds.
wine_free_display() {
  local n
  for _ in $(seq 200); do
    n=$((RANDOM % 800 + 100))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; return 0; }
  done
  return 1
}

wine_start_x() {
  local n
  for _ in 1 2 3; do
    n=$(wine_free_display) || fail "no free X display number"
    Xvfb ":$n" -screen 0 "$1" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    wine_xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$wine_xvfb_pid" 2>/dev/null && { export DISPLAY=":$n"; return 0; }
      kill -0 "$wine_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$wine_xvfb_pid" 2>/dev/null
    wine_xvfb_pid=''
  done
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# The template is made by the first test that needs it (wineboot -i, then wineserver -w,
# about 10 s); the others wait on its lock. Each test runs in a copy of its own, so tests
# can run at once, each with its own wineserver.
wine_prefix() {
  local template=$1
  mkdir -p "$(dirname "$template")"
  (
    flock 9
    if [ ! -f "$template/.ready" ]; then
      rm -rf "$template"
      env -u DISPLAY WINEPREFIX="$template" wineboot -i >"$work/wineboot.log" 2>&1 &&
        WINEPREFIX="$template" wineserver -w && touch "$template/.ready"
    fi
  ) 9>"$template.lock"
  [ -f "$template/.ready" ] || fail "wineboot could not make a prefix: $(tail -n 5 "$work/wineboot.log")"
  cp -a "$template" "$work/prefix" || fail "could not copy the Wine prefix"
  export WINEPREFIX="$work/prefix"
}

wine_set_desktop() {
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d "$1" /f >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$1" /d 640x480 /f >/dev/null 2>&1 ||
    fail "could not set the virtual desktop"
}

wine_start_pulse() {
  command -v pulseaudio >/dev/null || skip "PulseAudio is not installed (scripts/install-deps)"
  command -v parec >/dev/null || skip "parec is not installed (pulseaudio-utils)"
  local dir=$work/pulse
  mkdir -p "$dir/runtime" "$dir/state"
  cat >"$dir/server.pa" <<PA
load-module module-native-protocol-unix socket=$dir/socket auth-anonymous=1
load-module module-null-sink sink_name=cap rate=44100 format=float32le channels=2
set-default-sink cap
PA
  HOME=$dir PULSE_RUNTIME_PATH=$dir/runtime PULSE_STATE_PATH=$dir/state XDG_RUNTIME_DIR=$dir/runtime \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit -F "$dir/server.pa" \
    >"$dir/log" 2>&1 &
  wine_pulse_pid=$!
  export PULSE_SERVER=unix:$dir/socket
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$wine_pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "PulseAudio did not start: $(tail -n 5 "$dir/log")"
}

wine_no_sound() { export PULSE_SERVER=unix:$work/no-sound-server; }
