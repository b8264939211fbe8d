#!/usr/bin/env bash
# A page's files within its budget: as stored, and as a server sends them,
# each file gzipped on its own. The files are FILE... of the folder DIST, or
# every file in it.
#   web/test/dist-size.sh DIST MAX_BYTES MAX_GZIPPED_BYTES [FILE...]
set -euo pipefail
if [[ $# -lt 3 ]]; then
  echo "usage: dist-size.sh DIST MAX_BYTES MAX_GZIPPED_BYTES [FILE...]" >&2
  exit 2
fi
dist=$1 max_bytes=$2 max_gzipped=$3
shift 3
if (($# == 0)); then
  files_of_page=("$dist"/*)
else
  files_of_page=()
  for name in "$@"; do
    [[ -f $dist/$name ]] || { echo "$dist/$name: missing" >&2; exit 1; }
    files_of_page+=("$dist/$name")
  done
fi
total=0 gzipped=0 files=0
for file in "${files_of_page[@]}"; do
  [[ -f $file ]] || continue
  size=$(stat -c %s "$file")
  packed=$(gzip -9c "$file" | wc -c)
  printf '%-16s %7d %7d\n' "$(basename "$file")" "$size" "$packed"
  total=$((total + size)) gzipped=$((gzipped + packed)) files=$((files + 1))
done
printf '%-16s %7d %7d\n' "all $files files" "$total" "$gzipped"
if ((files == 0)); then
  echo "no files in $dist" >&2
  exit 1
fi
status=0
if ((total > max_bytes)); then
  echo "the page is $total bytes, over its $max_bytes" >&2
  status=1
fi
if ((gzipped > max_gzipped)); then
  echo "the page is $gzipped bytes gzipped, over its $max_gzipped" >&2
  status=1
fi
exit $status
