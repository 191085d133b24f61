#!/usr/bin/env bash
# Moves the read-only data sections of an object file into its code, so that the
# program linked from it has one section fewer padded to the file alignment.
#   merge_read_only.sh OBJDUMP OBJCOPY IN OUT
set -eu
objdump=$1 objcopy=$2 in=$3 out=$4
args=()
for name in $("$objdump" -h "$in" | awk '$2 ~ /^\.rdata/ {print $2}'); do
  args+=(--rename-section "$name=.text\$r,alloc,load,readonly,code,contents")
done
"$objcopy" "${args[@]}" "$in" "$out"
