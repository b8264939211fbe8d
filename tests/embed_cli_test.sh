#!/usr/bin/env bash
# phosphor-embed on broken sources: each fault stops it with exit code 2 and
# one line naming the file, the line and the fault (a broken rule of the
# advert in the words of assets/rules.cpp, at the line and column of the
# pixel that breaks it), and leaves the output
# as it was (no file, or the old one, and no temporary file). Good sources
# give a block that reads back, the same bytes on every run.
#   embed_cli_test.sh PHOSPHOR-EMBED ASSETS-DIR
set -euo pipefail
tool=$1 assets=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$assets"/logo.txt "$assets"/font.txt "$assets"/scroll_text.txt "$assets"/sine_table.txt "$scratch"/
good() { cp "$assets/$1" "$scratch/$1"; }
sources=("$scratch/logo.txt" "$scratch/font.txt" "$scratch/scroll_text.txt")

"$tool" advert "${sources[@]}" "$scratch/one.advert"
"$tool" advert "${sources[@]}" "$scratch/two.advert"
cmp "$scratch/one.advert" "$scratch/two.advert" || fail "two runs wrote different blocks"
[[ $("$tool" find "$scratch/one.advert") == *": advert block at offset 0,"* ]] || fail "the .advert file does not read back"
"$tool" packed "${sources[@]}" "$scratch/one.packed"
[[ $("$tool" find "$scratch/one.packed") == *": packed advert block at offset 0,"* ]] || fail "the packed form does not read back"

# The content lines of the sources (comments left out), to break them.
first_content() { awk '!/^#/ { print NR; exit }' "$1"; }
last_content() { awk '!/^#/ { n = NR } END { print n }' "$1"; }
first_row=$(first_content "$assets/logo.txt")
last_row=$(last_content "$assets/logo.txt")
glyph_b=$(awk '$0 == "b" { print NR; exit }' "$assets/font.txt")
first_sine=$(first_content "$assets/sine_table.txt")
last_sine=$(last_content "$assets/sine_table.txt")

# name | command | source to break | sed script | expected line
cases=(
  "a short logo row|advert|logo.txt|${first_row}s/.\$//|logo.txt:$first_row: a row must be 320 pixels wide, not 319"
  "a stray logo character|advert|logo.txt|${first_row}s/^./Z/|logo.txt:$first_row: column 0: 'Z' is not a pixel character"
  "lettering outside its rows|advert|logo.txt|${first_row}s/^\\.\\{20\\}/....................8/;${first_row}s/.\$//|logo.txt:$first_row:21: index 8 outside the logo's bounds, rows 10-56 and columns 8-316, where only the background 16 may be"
  "a missing logo row|packed|logo.txt|${last_row}d|logo.txt:$((last_row - 1)): the logo area has 75 rows, not 76"
  "glyphs out of order|block|font.txt|${glyph_b}s/b/c/|font.txt:$glyph_b: glyph 'c' out of order, expected 'b'"
  "a glyph row of 8 pixels|advert|font.txt|$((glyph_b + 1))s/\$/./|font.txt:$((glyph_b + 1)): a glyph row is 7 characters of '.' and '#'"
  "a short glyph reaching the top|advert|font.txt|$((glyph_b + 1))s/^./#/|font.txt:$((glyph_b + 1)):1: glyph 'b' must start at row 79, not reach row 78"
  "a sine entry that is no number|sine|sine_table.txt|${first_sine}s/ 4 / x /|sine_table.txt:$first_sine: 'x' is not an integer"
  "a sine table of 359 entries|sine|sine_table.txt|${last_sine}s/ *-*[0-9]*\$//|sine_table.txt:$last_sine: the table has 359 entries, not 360"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name command source script expected <<<"$entry"
  sed -i "$script" "$scratch/$source"
  if [[ $command == sine ]]; then args=("$scratch/sine_table.txt"); else args=("${sources[@]}"); fi
  out="$scratch/out"
  echo "old" >"$out"
  set +e
  err=$("$tool" "$command" "${args[@]}" "$out" 2>&1 >/dev/null)
  code=$?
  set -e
  [[ $code == 2 ]] || fail "$name: exit code $code, not 2"
  [[ $err == "error: $scratch/$expected" ]] || fail "$name: said '$err', expected 'error: $scratch/$expected'"
  [[ $(cat "$out") == old ]] || fail "$name: the output was changed"
  compgen -G "$scratch/*partial*" >/dev/null && fail "$name: a temporary file was left behind"
  good "$source"
done

# A message fault is named by the message's rules with its line.
sed -i '0,/^== page 1 ==$/s//== page 1 ==\nPhosphor/' "$scratch/scroll_text.txt"
set +e
err=$("$tool" advert "${sources[@]}" "$scratch/none.advert" 2>&1 >/dev/null)
code=$?
set -e
[[ $code == 2 ]] || fail "a capital in the message: exit code $code, not 2"
line=$(grep -n '^Phosphor$' "$scratch/scroll_text.txt" | cut -d: -f1)
[[ $err == "error: $scratch/scroll_text.txt:$line:"* ]] || fail "a capital in the message: said '$err'"
[[ ! -e "$scratch/none.advert" ]] || fail "a capital in the message: a file was written"
echo "ok"
