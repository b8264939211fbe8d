#!/usr/bin/env bash
# Every C, C++ and header file of the checkout is laid out as .clang-format
# says, so that a change shows only what it changes. It names each file that
# is not and prints the command that lays them out.
#   format_check.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
cd "$1"
format=${2:-clang-format}
command -v "$format" >/dev/null || { echo "format_check.sh: $format is not installed"; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h' '*.hpp')
else
  mapfile -t files < <(find . -path ./build -prune -o -path ./web/node_modules -prune -o \
                            -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print)
fi
status=0
for file in "${files[@]}"; do
  if ! "$format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "$file: not laid out as .clang-format says"
    status=1
  fi
done
if ((status)); then
  echo "lay them out with: git ls-files -- '*.c' '*.cpp' '*.h' '*.hpp' | xargs $format -i --style=file"
fi
exit $status
