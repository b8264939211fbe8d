#!/usr/bin/env bash
# Every file or folder of the checkout that README.md, HACKING.md,
# bench/README.md and docs/*.md name is there, so that a reader sent to
# one finds it: a path that starts with one of the checkout's top folders
# (scripts/run.sh, docs/web.md, platforms/dos/com.ld), or a glob of them
# (packaging/dos/*). A word in capitals stands for a name
# (packaging/man/NAME.SECTION.in); what the builds make (build/, web/dist/)
# is not in a checkout.
#   docs_cite_what_exists.sh SOURCE_DIR
set -euo pipefail
cd "$1"
tops='bench|cmake|docs|dos|fuzz|host|packaging|platforms|programs|scripts|src|tests|web'
built='^web/dist(/|$)'

status=0 checked=0
for doc in README.md HACKING.md bench/README.md docs/*.md; do
  [[ -f $doc ]] || { echo "$doc: missing"; status=1; continue; }
  while IFS=: read -r line path; do
    path=$(sed -E 's/[.]+$//' <<<"$path")
    [[ $path =~ $built ]] && continue
    checked=$((checked + 1))
    [[ -e $path ]] && continue
    # NAME, SECTION, NxN ...: a name of the reader's, which some file fits.
    pattern=$(sed -E 's/[A-Z][A-Za-z]*[A-Z]|[A-Z]x[A-Z]/*/g' <<<"$path")
    if [[ $pattern == *'*'* ]] && compgen -G "$pattern" >/dev/null; then
      continue
    fi
    echo "$doc:$line: $path does not exist"
    status=1
  done < <(grep -noE "(^|[^A-Za-z0-9_./-])($tops)/[A-Za-z0-9_.*/-]*" "$doc" |
           sed -E 's/^([0-9]+):[^a-z]?/\1:/')
done
((checked > 0)) || { echo "no document names a path"; status=1; }
((status == 0)) && echo "every one of the $checked paths the documents name exists"
exit $status
