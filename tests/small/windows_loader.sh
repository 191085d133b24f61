#!/usr/bin/env bash
# The Windows loader under Wine: packed programs behave as the unpacked ones (output and
# exit code, at their own base and relocated, a small console program and the headless
# frame digest tool); a packed file cut short or with a changed byte (the probe, and the
# packed show where it is built) ends with exit code 1 and one line on the debugger
# output, and does not crash. Exits 77 (skipped) without Wine or the Windows build.
#   windows_loader.sh WINDOWS_DIR
set -u
dir=$1
command -v wine >/dev/null || { echo "SKIPPED: Wine is not installed"; exit 77; }
for f in test/probe.exe test/probe-packed.exe test/probe-low-packed.exe demo-frame-digest.exe \
         test/frame-digest-packed.exe; do
  [ -f "$dir/$f" ] || { echo "SKIPPED: $dir/$f is not built (make windows)"; exit 77; }
done
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
export WINEPREFIX=$work/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all,+debugstr
wine wineboot -i >/dev/null 2>&1
wineserver -w

# run EXE ARGS...: sets out (standard output), err (Wine's messages) and rc.
run() {
  wine "$@" >"$work/out" 2>"$work/err"
  rc=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(cat "$work/err")
}

run "$dir/test/probe.exe" 3 word
expected=$out
[ "$rc" -eq 3 ] && [ "$expected" = "hollowtide 42 6 1 word" ] || fail "the unpacked probe: rc $rc, '$expected'"
for packed in probe-packed probe-low-packed; do
  run "$dir/test/$packed.exe" 3 word
  [ "$rc" -eq 3 ] || fail "$packed: exit code $rc, not 3 ($err)"
  [ "$out" = "$expected" ] || fail "$packed printed '$out', not '$expected'"
done

digest=(--depth 16 --fps 10 --to 4000 --summary)
run "$dir/demo-frame-digest.exe" "${digest[@]}"
expected=$out
[ "$rc" -eq 0 ] && [ -n "$expected" ] || fail "demo-frame-digest: rc $rc"
run "$dir/test/frame-digest-packed.exe" "${digest[@]}"
[ "$rc" -eq 0 ] && [ "$out" = "$expected" ] || fail "packed demo-frame-digest: rc $rc, '$out' not '$expected'"

# broken FILE REASON: exit code 1, one debugger line naming REASON, no crash.
broken() {
  run "$1"
  [ "$rc" -eq 1 ] || fail "$(basename "$1"): exit code $rc, not 1"
  lines=$(grep -c 'OutputDebugStringA' <<<"$err")
  [ "$lines" -eq 1 ] || fail "$(basename "$1"): $lines debugger lines, not one: $err"
  grep -q "OutputDebugStringA \"unpacker: $2" <<<"$err" || fail "$(basename "$1"): not '$2': $err"
  ! grep -qi 'unhandled\|page fault\|exception' <<<"$err" || fail "$(basename "$1") crashed: $err"
}
# damage PACKED: cuts and flipped bytes at the edges and inside of its packed bytes.
damage() {
  local packed=$1 size loader=0 at cut byte
  size=$(stat -c %s "$packed")
  # The loader's own bytes end where the packed bytes' count stands: count + 8 bytes from the end.
  for ((at = 0; at < size; at += 4)); do
    [ "$(od -An -tu4 -j "$at" -N4 "$packed" | tr -d ' ')" = $((size - at - 8)) ] && { loader=$at; break; }
  done
  [ "$loader" -gt 0 ] || fail "cannot find the packed bytes in $packed"
  for cut in $((loader + 3)) $((loader + 8)) $((loader + 8 + 100)) $(((size + loader) / 2)) $((size - 1)); do
    head -c "$cut" "$packed" >"$work/cut.exe"
    broken "$work/cut.exe" "file cut short"
  done
  for at in $((loader + 4)) $((loader + 8)) $((loader + 8 + 13)) $(((size + loader) / 2)) $((size - 1)); do
    cp "$packed" "$work/flip.exe"
    byte=$(od -An -tu1 -j "$at" -N1 "$packed" | tr -d ' ')
    printf "$(printf '\\%03o' $((byte ^ 0x40)))" | dd of="$work/flip.exe" bs=1 seek="$at" conv=notrunc 2>/dev/null
    broken "$work/flip.exe" "image does not verify"
  done
  echo "$(basename "$packed"): 5 cuts and 5 changed bytes end with exit code 1 and one line"
}
damage "$dir/test/probe-packed.exe"
[ -f "$dir/hollowtide-64k.exe" ] && damage "$dir/hollowtide-64k.exe"
echo "packed programs run as the unpacked ones"
