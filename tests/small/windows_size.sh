#!/usr/bin/env bash
# hollowtide-64k.exe: at most LIMIT bytes, a PE32+ x86-64 program that imports KERNEL32
# only (the loader's; what the show needs it loads by name). Exits 77 (skipped) when the
# Windows build is missing.
#   windows_size.sh FILE LIMIT
set -u
file=$1 limit=$2
[ -f "$file" ] || { echo "SKIPPED: $file is not built (make small-windows; MinGW-w64 from scripts/install-deps)"; exit 77; }
"$(dirname "$0")/check_size.sh" "$file" "$limit" || exit 1
command -v x86_64-w64-mingw32-objdump >/dev/null || { echo "x86_64-w64-mingw32-objdump is not installed: imports not checked"; exit 0; }
dump=$(x86_64-w64-mingw32-objdump -p "$file") || { echo "FAILED: objdump cannot read $file"; exit 1; }
grep -q 'file format pei-x86-64' <<<"$dump" || { echo "FAILED: not a PE32+ x86-64 program"; exit 1; }
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'a-z' 'A-Z' | sort -u | tr '\n' ' ')
[ "$dlls" = "KERNEL32.DLL " ] || { echo "FAILED: imports $dlls, not KERNEL32.DLL alone"; exit 1; }
echo "imports: $dlls"
