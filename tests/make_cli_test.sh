#!/usr/bin/env bash
# The real phosphor-make binary under what only a process meets: a standard
# output that cannot be written, a memory limit, inputs without end.
#   tests/make_cli_test.sh phosphor-make
set -euo pipefail
tool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# CODE FIRST-LINE COMMAND...: the exit code and the first line of standard error.
expect() {
  local code=$1 line=$2 got
  shift 2
  set +e
  "$@" 2>"$scratch/err"
  got=$?
  set -e
  [[ $got == "$code" ]] || fail "$*: exit $got, not $code: $(<"$scratch/err")"
  [[ $(head -n 1 "$scratch/err") == $line ]] || fail "$*: standard error was: $(<"$scratch/err")"
}

# Help and version are the tool's output: like phosphor-capture, one that
# cannot be written is a failure, and either with a bad option is a misuse.
expect 1 "phosphor-make: cannot write standard output: No space left on device" sh -c '"$0" --help >/dev/full' "$tool"
expect 1 "phosphor-make: cannot write standard output*" sh -c '"$0" --version >&-' "$tool"
expect 2 "phosphor-make: unknown option '--bogus'" "$tool" --version --bogus
expect 0 "" sh -c '"$0" --help --version >/dev/null' "$tool"

# Under a memory limit that the tool's own work fits in with room to spare,
# an input too large or without end is refused with one line naming it,
# and nothing is made.
truncate -s 2G "$scratch/huge.txt"
limited() { (ulimit -v 100000 && exec "$tool" "$@"); }
expect 2 "$scratch/huge.txt: larger than 16 MB, more than any message in its text form" \
  limited --message "$scratch/huge.txt" --out "$scratch/out"
expect 2 "/dev/zero: larger than 16 MB, more than any picture's PNG file" limited --picture /dev/zero --out "$scratch/out"
expect 2 "$scratch: cannot read: Is a directory" limited --message "$scratch" --out "$scratch/out"
[[ $(wc -l <"$scratch/err") == 1 ]] || fail "more than one line: $(<"$scratch/err")"
rm "$scratch/huge.txt" "$scratch/err"
[[ -z $(ls -A "$scratch") ]] || fail "left $(ls -A "$scratch")"

echo "make command line: all passed"
