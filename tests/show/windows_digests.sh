#!/usr/bin/env bash
# The headless digest tool built for Windows, run under Wine, prints the same digests of
# every frame at the four display depths and of the whole sound as the Linux build
# records (frame_digests.txt, sound_digest.txt). Exits 77 (skipped) without Wine or the
# Windows build.
#   windows_digests.sh WINDOWS_DIR SOURCE_DIR
set -u
dir=$1 src=$2
command -v wine >/dev/null || { echo "SKIPPED: Wine is not installed"; exit 77; }
tool=$dir/demo-frame-digest.exe
[ -f "$tool" ] || { echo "SKIPPED: $tool is not built (make windows; MinGW-w64 is needed)"; exit 77; }
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
export WINEPREFIX=$work/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
wine wineboot -i >/dev/null 2>&1
wineserver -w

# The four depths and the sound at once, each into its own file.
pids=()
for depth in 15 16 24 32; do
  wine "$tool" --summary --depth "$depth" >"$work/$depth" 2>"$work/$depth.err" &
  pids+=($!)
done
wine "$tool" --sound >"$work/sound" 2>"$work/sound.err" &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid" || fail "demo-frame-digest.exe exited with $? ($(cat "$work"/*.err))"; done

checked=0
while read -r depth digest; do
  got=$(tr -d '\r' <"$work/$depth")
  [ "$got" = "all $depth $digest" ] || fail "depth $depth under Wine: '$got', recorded $digest"
  checked=$((checked + 1))
done < <(grep -E '^[0-9]+ [0-9a-f]+$' "$src/tests/show/frame_digests.txt")
[ "$checked" -eq 4 ] || fail "$checked depths recorded, not 4"
sound=$(grep -E '^[0-9a-f]{16}$' "$src/tests/show/sound_digest.txt")
got=$(tr -d '\r' <"$work/sound")
[ "$got" = "sound $sound" ] || fail "the sound under Wine: '$got', recorded $sound"
echo "the same frames at 4 depths and the same sound under Wine"
