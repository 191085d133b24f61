#!/usr/bin/env bash
# The show's libraries call none of the C library's inexact functions (sin, cos, atan, exp,
# log, pow and the rest; sqrt and the rounding functions are exact everywhere): their
# results differ from one C library to another, and the frames and samples must not.
#   library_math.sh LIB_DIR
set -u
dir=$1
command -v nm >/dev/null || { echo "SKIPPED: nm is not installed"; exit 77; }
inexact='(a?(sin|cos|tan)h?|atan2|exp|exp2|expm1|exp10|log|log2|log10|log1p|pow|cbrt|hypot|erfc?|[lt]gamma|sincos)[fl]?'
found=0
for lib in app timeline display fx render player synth data platform base; do
  file=$dir/libdemo_$lib.a
  [ -f "$file" ] || { echo "FAILED: $file is not built"; exit 1; }
  calls=$(nm -u "$file" 2>/dev/null | awk '{print $2}' | grep -Ex "$inexact" | sort -u | tr '\n' ' ')
  if [ -n "$calls" ]; then
    echo "FAILED: libdemo_$lib.a calls $calls"
    found=1
  fi
done
[ "$found" -eq 0 ] && echo "no inexact C library function in the show's libraries"
exit "$found"
