#!/usr/bin/env bash
# The real phosphor-capture binary: standard output as a dump target, the
# video through ffmpeg at the display's exact rate, and a clear failure when
# ffmpeg is missing.
set -euo pipefail
tool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --dump - writes the same bytes as --dump FILE, and they are the same on
# every run.
"$tool" --quiet --frames 3-5 --dump - >"$scratch/stdout.raw"
"$tool" --quiet --frames 3-5 --dump "$scratch/file.raw"
cmp "$scratch/stdout.raw" "$scratch/file.raw" || fail "--dump - differs from --dump FILE"
[[ $(stat -c %s "$scratch/file.raw") == $((3 * 64768)) ]] || fail "dump is not three records"

# The video: four frames, 1280x960, at 25175000/359200 frames a second.
"$tool" --quiet --frames 1-4 --video "$scratch/intro.mp4"
probe=$(ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=noprint_wrappers=1 \
  "$scratch/intro.mp4")
for expected in codec_name=h264 width=1280 height=960 r_frame_rate=125875/1796 nb_read_frames=4; do
  grep -qx "$expected" <<<"$probe" || fail "video: expected $expected in: $probe"
done
ls -A "$scratch" | grep -q partial && fail "a temporary file was left behind"

# Without ffmpeg on the PATH: exit 1, a message naming ffmpeg, no file.
set +e
err=$(env PATH=/nonexistent "$tool" --frames 1-2 --video "$scratch/missing.mp4" 2>&1 >/dev/null)
code=$?
set -e
[[ $code == 1 ]] || fail "ffmpeg missing: exit $code, not 1"
[[ $(wc -l <<<"$err") == 1 && $err == *ffmpeg* ]] || fail "ffmpeg missing: message was: $err"
[[ ! -e $scratch/missing.mp4 ]] || fail "ffmpeg missing: a video was left"
ls -A "$scratch" | grep -q partial && fail "ffmpeg missing: a temporary file was left behind"

echo "capture command line: all passed"
