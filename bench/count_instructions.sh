#!/usr/bin/env bash
# Instructions per frame of the whole frame, of each of its passes, of the
# per-pixel rules and of the memcpy floor, counted by callgrind over one
# zoom cycle (141 frames): the same counts whatever the machine's load.
#
# glibc copies blocks of a few KB and more with `rep movsb`, which callgrind
# counts once per byte although the machine moves 32 bytes or more a cycle;
# the tunable makes it use its vector loop instead, so that a copy counts
# what it costs. Both sides copy their frame to the video buffer the same way.
#
# Usage: bench/count_instructions.sh [build/default/bin/phosphor_bench]
set -euo pipefail
bench=${1:-build/default/bin/phosphor_bench}
export GLIBC_TUNABLES=glibc.cpu.x86_rep_movsb_threshold=4000000
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The counted functions run once per cycle; the passes run in a first,
# uncounted cycle too, so theirs are halved.
sides=("counted_frame_cycle 1" "counted_per_pixel_cycle 1" "counted_floor_cycle 1"
       "background::render_mosaic 2" "background::apply_row_wave 2" "background::apply_column_wave 2"
       "background::tile_frame 2" "background::overlay_text_layer 2")
for i in "${!sides[@]}"; do
  read -r name _ <<<"${sides[$i]}"
  valgrind --tool=callgrind --collect-atstart=no "--toggle-collect=*${name}(*" \
    --callgrind-out-file=/dev/null "$bench" --counted_cycle >"$tmp/$i" 2>&1 &
done
wait
declare -A per_frame
for i in "${!sides[@]}"; do
  read -r name cycles <<<"${sides[$i]}"
  collected=$(sed -nE 's/.*Collected : ([0-9]+).*/\1/p' "$tmp/$i")
  [[ -n $collected ]] || { cat "$tmp/$i"; exit 1; }
  per_frame[$name]=$((collected / cycles / 141))
  printf '%-32s %9d instructions a frame\n' "$name" "${per_frame[$name]}"
done
awk -v f="${per_frame[counted_frame_cycle]}" -v p="${per_frame[counted_per_pixel_cycle]}" \
    -v m="${per_frame[counted_floor_cycle]}" \
    'BEGIN { printf "per-pixel rules / whole frame: %.2fx\nwhole frame / memcpy floor: %.2fx\n", p / f, f / m }'
