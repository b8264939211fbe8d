#!/usr/bin/env bash
# A program's --help and its man page name the same options: every option
# the help's usage or its list of options gives is in the page's SYNOPSIS or
# among the tags of its OPTIONS, and the reverse. So an option added, renamed
# or dropped on one side and not the other fails here, not in a reader's
# hands.
#   help_matches_man.sh PROGRAM MAN_PAGE
# MAN_PAGE is the page's roff source (packaging/man/NAME.SECTION.in).
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: help_matches_man.sh PROGRAM MAN_PAGE" >&2
  exit 2
fi
program=$1 page=$2
name=$(basename "$program")
page_name=$(basename "$page" .in)

# The options a text names: a word of one or two dashes and a letter, not
# glued to the word before it (phosphor-make is no option).
options_in() { grep -oE '(^|[^A-Za-z0-9-])--?[a-z][a-z0-9-]*' | sed -E 's/^[^-]+//'; }

help=$("$program" --help)
# The usage: its first line and the lines of brackets that carry it on.
# The list: lines indented a little and starting with a dash; the lines
# that carry a description on are indented further.
from_help=$(
  {
    awk '/^usage:/ { usage = 1; print; next } usage && /^ +\[/ { print; next } { usage = 0 }' <<<"$help"
    # Of each, the words up to its description, which begins with a word
    # in lowercase (--keys F:CODE,... keys pressed).
    awk 'match($0, /^ +-/) && RLENGTH <= 5 { for (i = 1; i <= NF && $i !~ /^[a-z]/; ++i) print $i }' <<<"$help"
  } | options_in | sort -u
)

# roff writes a dash as \-; the SYNOPSIS whole, and of OPTIONS the tag line
# after each .TP.
roff=$(sed 's/\\-/-/g' "$page")
from_page=$(
  awk '/^\.SH / { section = $2; next }
       section == "SYNOPSIS" { print }
       section == "OPTIONS" && tag { print }
       { tag = ($1 == ".TP") }' <<<"$roff" | options_in | sort -u
)

status=0
[[ -n $from_help ]] || { echo "$name --help names no option"; status=1; }
[[ -n $from_page ]] || { echo "$page_name names no option in its SYNOPSIS or OPTIONS"; status=1; }
while read -r option; do
  [[ -z $option ]] && continue
  echo "$name --help gives $option, which $page_name does not name in its SYNOPSIS or OPTIONS"
  status=1
done < <(comm -23 <(echo "$from_help") <(echo "$from_page"))
while read -r option; do
  [[ -z $option ]] && continue
  echo "$page_name names $option, which $name --help does not give"
  status=1
done < <(comm -13 <(echo "$from_help") <(echo "$from_page"))
((status == 0)) && echo "$name: --help and $page_name name the same $(wc -l <<<"$from_help") options"
exit $status
