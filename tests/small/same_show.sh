#!/usr/bin/env bash
# The size build shows and plays the same show: demo-capture-small writes the same frames
# as demo-capture at a spread of DemoTimes (every scene of the script, at every display
# depth) and the same samples for the whole song.
#   same_show.sh DEMO_CAPTURE DEMO_CAPTURE_SMALL
set -u
ordinary=$1 small=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

times=(-300 0 9000 20000 33000 47000 61000 76000 90000 104000 118000 133000 147000 161000
       176000 186000 190500 193500)
at=()
for t in "${times[@]}"; do at+=(--at "$t"); done
for depth in 15 16 24 32; do
  mkdir -p "$work/$depth/a" "$work/$depth/b"
  # 20 frames a second: the show still steps through every scene, in less time.
  "$ordinary" --quiet --fps 20 --depth "$depth" --frames "$work/$depth/a" "${at[@]}" ||
    fail "demo-capture failed at depth $depth"
  "$small" --quiet --fps 20 --depth "$depth" --frames "$work/$depth/b" "${at[@]}" ||
    fail "demo-capture-small failed at depth $depth"
  count=0
  for f in "$work/$depth/a"/*.png; do
    name=$(basename "$f")
    cmp -s "$f" "$work/$depth/b/$name" || fail "frame $name at depth $depth differs"
    count=$((count + 1))
  done
  [ "$count" -eq "${#times[@]}" ] || fail "$count frames written at depth $depth, not ${#times[@]}"
done

"$ordinary" --quiet --audio "$work/a.wav" || fail "demo-capture --audio failed"
"$small" --quiet --audio "$work/b.wav" || fail "demo-capture-small --audio failed"
cmp -s "$work/a.wav" "$work/b.wav" || fail "the samples differ"
echo "same frames at ${#times[@]} DemoTimes and 4 depths, same samples ($(stat -c %s "$work/a.wav") bytes)"
