#!/usr/bin/env bash
# dos/run-dosbox.sh runs the program it is given, else the default build's
# PHOSPHOR.COM, and refuses what it does not understand. DOSBox itself is a
# stand-in on PATH that keeps the settings and drive C: it was handed, so
# the test needs neither a display nor the emulator.
#   dos/test-run-dosbox.sh DOS_PROGRAMS_FOLDER
set -euo pipefail
programs="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A checkout of its own: the two scripts, the default build's program, and
# another one where scripts/build-dos.sh puts its own.
mkdir -p "$work/tree/dos" "$work/tree/build/default/dos-build/bin" "$work/tree/build/dos/bin" "$work/bin" "$work/seen"
cp "$here/run-dosbox.sh" "$here/dosbox.sh" "$work/tree/dos/"
cp "$programs/PHOSPHOR.COM" "$work/tree/build/default/dos-build/bin/"
printf 'the dos preset' > "$work/tree/build/dos/bin/PHOSPHOR.COM"
printf 'a made advert' > "$work/KETTLE.COM"
printf 'a long name' > "$work/my board.com"
printf 'not a program' > "$work/KETTLE.TXT"
cat > "$work/bin/dosbox" <<'FAKE'
#!/usr/bin/env bash
# dosbox -conf FOLDER/dosbox.conf: what it would have run.
folder=$(dirname "$2")
rm -rf "$SEEN"/*
cp "$2" "$SEEN/dosbox.conf"
for file in "$folder"/*.COM; do cp "$file" "$SEEN/"; done
FAKE
chmod +x "$work/bin/dosbox"
run() {
  env -u PHOSPHOR_DOS_PROGRAMS PATH="$work/bin:$PATH" DISPLAY=:99 SEEN="$work/seen" \
    "$work/tree/dos/run-dosbox.sh" "$@"
}

failures=0
fail() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

# What runs: the program in C: and the line of the autoexec that starts it.
#   arguments | program on C: | its bytes come from | the cycles line
ran_cases=(
  "|PHOSPHOR.COM|$work/tree/build/default/dos-build/bin/PHOSPHOR.COM|cycles=max"
  "$work/KETTLE.COM|KETTLE.COM|$work/KETTLE.COM|cycles=max"
  "--cycles 30000 $work/KETTLE.COM|KETTLE.COM|$work/KETTLE.COM|cycles=30000"
  "$work/KETTLE.COM --cycles auto|KETTLE.COM|$work/KETTLE.COM|cycles=auto"
)
for case in "${ran_cases[@]}"; do
  IFS='|' read -r arguments name source cycles <<<"$case"
  echo "case: run-dosbox.sh $arguments"
  # shellcheck disable=SC2086 # the arguments are words
  if ! run $arguments >"$work/out" 2>&1; then
    fail "run-dosbox.sh $arguments failed: $(cat "$work/out")"
    continue
  fi
  cmp -s "$work/seen/$name" "$source" || fail "run-dosbox.sh $arguments: C:\\$name is not $source"
  [[ $(ls "$work/seen" | grep -c '\.COM$') -eq 1 ]] || fail "run-dosbox.sh $arguments: C: holds $(ls "$work/seen")"
  grep -qx "$name" "$work/seen/dosbox.conf" || fail "run-dosbox.sh $arguments: the autoexec does not run $name"
  grep -qx "$cycles" "$work/seen/dosbox.conf" || fail "run-dosbox.sh $arguments: no '$cycles' in the settings"
done

# A name DOS cannot spell runs as PROGRAM.COM.
echo "case: a file whose name DOS cannot spell"
if run "$work/my board.com" >"$work/out" 2>&1; then
  cmp -s "$work/seen/PROGRAM.COM" "$work/my board.com" || fail "'my board.com' was not run as PROGRAM.COM"
else
  fail "'my board.com' was refused: $(cat "$work/out")"
fi

# Refused with a line naming the fault, the usage and code 2; nothing run.
#   arguments | the line says
refused_cases=(
  "30000|not a DOS program"
  "max|not a DOS program"
  "--fast|unknown option --fast"
  "--cycles|--cycles needs a value"
  "--cycles fast $work/KETTLE.COM|--cycles 'fast'"
  "$work/KETTLE.TXT|not a DOS program"
  "$work/MISSING.COM|cannot read"
  "$work/KETTLE.COM $work/KETTLE.COM|one program at a time"
)
for case in "${refused_cases[@]}"; do
  IFS='|' read -r arguments expected <<<"$case"
  echo "case: run-dosbox.sh $arguments is refused"
  rm -rf "$work/seen"/*
  code=0
  # shellcheck disable=SC2086
  run $arguments >"$work/out" 2>&1 || code=$?
  [[ $code -eq 2 ]] || fail "run-dosbox.sh $arguments: exit code $code, not 2"
  grep -qF -- "$expected" "$work/out" || fail "run-dosbox.sh $arguments: says '$(head -1 "$work/out")', not '$expected'"
  grep -q '^usage: ' "$work/out" || fail "run-dosbox.sh $arguments: no usage line"
  [[ ! -e "$work/seen/dosbox.conf" ]] || fail "run-dosbox.sh $arguments: DOSBox was started"
done

# Without the default build's program, the dos preset's is run.
echo "case: only scripts/build-dos.sh's program"
rm "$work/tree/build/default/dos-build/bin/PHOSPHOR.COM"
run >"$work/out" 2>&1 || fail "without the default build's program: $(cat "$work/out")"
cmp -s "$work/seen/PHOSPHOR.COM" "$work/tree/build/dos/bin/PHOSPHOR.COM" || fail "the dos preset's program was not run"
echo "case: no program built"
rm "$work/tree/build/dos/bin/PHOSPHOR.COM"
code=0
run >"$work/out" 2>&1 || code=$?
[[ $code -eq 1 ]] && grep -q "no PHOSPHOR.COM built" "$work/out" || fail "with no program built: code $code, $(cat "$work/out")"

((failures == 0)) || exit 1
echo "run-dosbox.sh: every case passed"
