#!/usr/bin/env bash
# Fails when the packed show has grown past its limit.
#   check_size.sh FILE LIMIT
set -u
file=$1 limit=$2
size=$(stat -c %s "$file") || { echo "FAILED: cannot read $file"; exit 1; }
echo "$file: $size bytes (limit $limit, $((limit - size)) to spare)"
[ "$size" -le "$limit" ] || { echo "FAILED: $size bytes is over the limit of $limit"; exit 1; }
