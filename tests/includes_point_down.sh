#!/usr/bin/env bash
# The house has four floors, top to bottom: the programs (programs/), the
# host libraries they share (host/), the platforms (platforms/), and the
# core with its contract (src/). An include points down a floor or stays in
# its own room:
# - a program includes no other program;
# - a library includes no program;
# - a platform includes no library and no program;
# - the core includes nothing but the core.
# An include names its floor ("host/advert/advert_file.hpp"); the core's
# headers are named from src/ ("assets/advert.hpp"). SDL's and X11's
# headers appear only in platforms/sdl, emscripten's only in platforms/web,
# and the DOS platform's own headers only in platforms/dos.
#   includes_point_down.sh SOURCE_DIR
set -euo pipefail
cd "$1"
core_rooms='assets|background|control|text_window|platform'

status=0
checked=0
while IFS= read -r file; do
  checked=$((checked + 1))
  floor=${file%%/*}
  rest=${file#*/}
  room=${rest%%/*}
  while IFS=: read -r line text; do
    complain() {
      echo "$file:$line: $1: $text"
      status=1
    }
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^>]*)\> ]]; then
      header=${BASH_REMATCH[1]}
      case "$header" in
        SDL*|X11/*) [[ $file == platforms/sdl/* ]] || complain "SDL's and X11's headers belong to platforms/sdl" ;;
        emscripten*) [[ $file == platforms/web/* ]] || complain "emscripten's headers belong to platforms/web" ;;
      esac
      continue
    fi
    [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
    header=${BASH_REMATCH[1]}
    target=${header%%/*}
    target_room=${header#*/}
    target_room=${target_room%%/*}
    if [[ $header == phosphor_version.hpp ]]; then
      [[ $floor == programs ]] || complain "only a program prints the version"
    elif [[ $target =~ ^($core_rooms)$ && $header == */* ]]; then
      :
    elif [[ $target == programs ]]; then
      [[ $floor == programs && $target_room == "$room" ]] || complain "a program's header is for that program alone"
    elif [[ $target == host ]]; then
      [[ $floor == programs || $floor == host ]] || complain "only a program or a host library includes a host library"
    elif [[ $target == platforms ]]; then
      [[ $floor != src ]] || complain "the core includes no platform"
      [[ $target_room != dos || $file == platforms/dos/* ]] || complain "the DOS platform's headers belong to platforms/dos"
    else
      complain "an include names its floor (programs/, host/, platforms/) or a room of the core"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find programs host platforms src -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.S' \) | sort)

[[ $checked -gt 0 ]] || { echo "no sources found"; exit 1; }
[[ $status == 0 ]] && echo "every include of $checked files points down a floor or stays in its room"
exit $status
