#!/usr/bin/env bash
# The headless digest tool of another build prints the same digests of every frame at the
# four display depths as the Linux build records (frame_digests.txt) and the same digest of
# the whole sound as the Linux tool: the Windows build under Wine, or the WebAssembly build
# under node. Exits 77 (skipped) where the runner or the build is missing.
#   other_build_digests.sh wine|node TOOL NATIVE_TOOL SOURCE_DIR
set -u
runner=$1 tool=$2 native=$3 src=$4
command -v "$runner" >/dev/null || { echo "SKIPPED: $runner is not installed"; exit 77; }
[ -f "$tool" ] || { echo "SKIPPED: $tool is not built (make windows, with MinGW-w64, and make web, with emscripten, build it for build/ only: the sanitizer builds have none)"; exit 77; }
work=$(mktemp -d)
fail() { echo "FAILED: $*"; exit 1; }
if [ "$runner" = wine ]; then
  trap 'WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
  export WINEPREFIX=$work/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
  wine wineboot -i >/dev/null 2>&1
  wineserver -w
else
  trap 'rm -rf "$work"' EXIT
fi

# The four depths and the sound at once, each into its own file.
pids=()
for depth in 15 16 24 32; do
  "$runner" "$tool" --summary --depth "$depth" >"$work/$depth" 2>"$work/$depth.err" &
  pids+=($!)
done
"$runner" "$tool" --sound >"$work/sound" 2>"$work/sound.err" &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid" || fail "$(basename "$tool") exited with $? ($(cat "$work"/*.err))"; done

checked=0
while read -r depth digest; do
  got=$(tr -d '\r' <"$work/$depth")
  [ "$got" = "all $depth $digest" ] || fail "depth $depth under $runner: '$got', recorded $digest"
  checked=$((checked + 1))
done < <(grep -E '^[0-9]+ [0-9a-f]+$' "$src/tests/show/frame_digests.txt")
[ "$checked" -eq 4 ] || fail "$checked depths recorded, not 4"
sound=$("$native" --sound) || fail "the native demo-frame-digest --sound failed"
got=$(tr -d '\r' <"$work/sound")
[ "$got" = "$sound" ] || fail "the sound under $runner: '$got', natively '$sound'"
echo "the same frames at 4 depths and the same sound under $runner"
