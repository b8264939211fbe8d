#!/usr/bin/env bash
# What phosphor-make hands out besides the folder's usual files: NAME.ZIP as
# unzip and zipinfo read it (NAME.COM and FILE_ID.DIZ only, deflated, 8.3
# names, DOS dates, made by MS-DOS for PKZIP 2), and NAME.gif and NAME.mp4,
# byte for byte what phosphor-capture records of the same advert, with the
# capture tool's progress bar on a terminal; stopped by a termination signal
# while it records, it leaves nothing behind.
#   tests/make_handout_test.sh phosphor-make phosphor-capture
set -euo pipefail
tool=$1 capture=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for program in unzip zipinfo ffprobe script; do
  command -v "$program" >/dev/null || fail "$program is missing (scripts/packages.txt lists its package)"
done
# The recordings' scratch files go here, to be seen gone.
export TMPDIR=$scratch/tmp
mkdir "$TMPDIR"

echo "case: --zip --gif --video"
"$tool" --name KETTLE --zip --gif --video --out "$scratch/made"
made=$scratch/made
zip=$made/KETTLE.ZIP
unzip -tq "$zip" >/dev/null || fail "unzip -t $zip"
# perms version fs size kind method date.time name, one line an entry.
entries=$(zipinfo -T -s "$zip" | sed -n 's/^-\S* *\S* *\(\S*\) *\S* *\S* *\(\S*\) *\(\S*\) *\(.*\)$/\1 \2 \3 \4/p')
expected="fat defX 19941124.000000 KETTLE.COM
fat defX 19941124.000000 FILE_ID.DIZ"
[[ $entries == "$expected" ]] || fail "the zip holds, as zipinfo lists it:
$entries
not:
$expected"
while read -r name; do
  [[ $name =~ ^[A-Z0-9_$%\'@~!(){}^#\&-]{1,8}\.[A-Z]{1,3}$ ]] || fail "$name is not a DOS 8.3 name"
  unzip -p "$zip" "$name" | cmp -s - "$made/$name" || fail "the zip's $name is not the folder's"
done < <(zipinfo -1 "$zip")
details=$(zipinfo -v "$zip")
[[ $(grep -c "minimum software version required to extract: *2.0$" <<<"$details") == 2 ]] ||
  fail "every entry needs PKZIP 2.0 (deflate): $details"
[[ $(grep -c "file system or operating system of origin: *MS-DOS" <<<"$details") == 2 ]] ||
  fail "every entry made by MS-DOS: $details"
grep -q "extra field" <<<"$(grep -v "length of extra field: *0 bytes" <<<"$details")" &&
  fail "an entry has an extra field: $details"

"$capture" --quiet --advert "$made/KETTLE.advert" --gif "$scratch/captured.gif"
cmp -s "$scratch/captured.gif" "$made/KETTLE.gif" || fail "KETTLE.gif is not phosphor-capture --gif's"
"$capture" --quiet --advert "$made/KETTLE.advert" --video "$scratch/captured.mp4" --lossy
cmp -s "$scratch/captured.mp4" "$made/KETTLE.mp4" || fail "KETTLE.mp4 is not phosphor-capture --video --lossy's"
[[ $(ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 "$made/KETTLE.mp4") == \
   "h264,640,400" ]] || fail "KETTLE.mp4 is not 640 x 400 H.264"
[[ -z $(ls -A "$TMPDIR") ]] || fail "the recordings left: $(ls -A "$TMPDIR")"

echo "case: the progress bar on a terminal"
script -qec "'$tool' --name BAR --gif --out '$scratch/bar'" /dev/null >"$scratch/terminal" ||
  fail "on a terminal: $(<"$scratch/terminal")"
grep -q "frame 732/732 \[#*\] 100%" <<<"$(tr '\r' '\n' <"$scratch/terminal")" ||
  fail "no progress bar on the terminal: $(<"$scratch/terminal")"
"$tool" --name QUIET --gif --out "$scratch/quiet" 2>"$scratch/err"
[[ ! -s $scratch/err ]] || fail "a bar where standard error is not a terminal: $(<"$scratch/err")"

echo "case: SIGTERM while it records"
"$tool" --name STOPPED --gif --video --out "$scratch/stopped" 2>"$scratch/err" &
pid=$!
# Stopped once ffmpeg has the first frames.
for _ in $(seq 200); do
  [[ -n $(find "$TMPDIR" -name '*.mp4*' 2>/dev/null) ]] && break
  sleep 0.05
done
# (A job in the background of a script ignores SIGINT; SIGTERM is caught alike.)
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[[ $code == 143 ]] || fail "ended with $code, not 143 (SIGTERM): $(<"$scratch/err")"
[[ ! -e $scratch/stopped ]] || fail "a stopped run left its folder"
[[ -z $(ls -A "$TMPDIR") ]] || fail "a stopped run left: $(ls -A "$TMPDIR")"
[[ -z $(find "$scratch" -maxdepth 1 -name '.stopped*') ]] || fail "a stopped run left its temporary folder"

echo "phosphor-make's hand-outs: all passed"
