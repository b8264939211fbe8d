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

# The extension picks the container; --lossy makes H.264 in 4:2:0 of
# square 2x2 blocks, shown at 4:3 and timed as the lossless video. Away from
# a terminal, standard error has the summary alone.
"$tool" --frames 1-4 --video "$scratch/intro.mkv" 2>"$scratch/mkv.err"
"$tool" --frames 1-4 --video "$scratch/small.mp4" --lossy 2>"$scratch/lossy.err"
probe() { ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,pix_fmt,width,height -show_entries format=format_name \
  -show_entries stream=sample_aspect_ratio,display_aspect_ratio,r_frame_rate,time_base -of default=noprint_wrappers=1 "$1"; }
for expected in codec_name=ffv1 width=1280 height=960 format_name=matroska,webm; do
  grep -qx "$expected" <<<"$(probe "$scratch/intro.mkv")" || fail "mkv: expected $expected"
done
for expected in codec_name=h264 pix_fmt=yuv420p width=640 height=400 sample_aspect_ratio=5:6 display_aspect_ratio=4:3 \
  r_frame_rate=125875/1796 time_base=1/125875 format_name=mov,mp4,m4a,3gp,3g2,mj2; do
  grep -qx "$expected" <<<"$(probe "$scratch/small.mp4")" || fail "--lossy: expected $expected"
done
expected="phosphor-capture: frames 1-4 written to $scratch/small.mp4 (4 frames, 640x400 shown as 640x480, H.264 for sharing in MP4, "
[[ $(<"$scratch/lossy.err") == "$expected"*")" && $(wc -l <"$scratch/lossy.err") == 1 ]] ||
  fail "--lossy: standard error was: $(<"$scratch/lossy.err")"
[[ $(<"$scratch/mkv.err") == *"(4 frames, 1280x960, lossless FFV1 in Matroska, "* ]] ||
  fail "mkv: standard error was: $(<"$scratch/mkv.err")"

# On a terminal: a bar of the frames, then of ffmpeg's encoding, cleared
# before the summary.
if command -v script >/dev/null; then
  script -qec "$tool --frames 1-30 --video $scratch/bar.mp4" "$scratch/tty" >/dev/null </dev/null ||
    fail "on a terminal: the run failed"
  shown=$(tr '\r' '\n' <"$scratch/tty")
  grep -q 'frame 30/30 \[#*\] 100%, video: [0-9]* encoded' <<<"$shown" || fail "on a terminal: no bar of frames in: $shown"
  grep -q 'encoding the video: frame [0-9]*/30 ' <<<"$shown" || fail "on a terminal: no bar of the encoding in: $shown"
  grep -q $'^\e\[Kphosphor-capture: frames 1-30 written to' <<<"$shown" || fail "on a terminal: no summary in: $shown"
fi

# Without ffmpeg on the PATH: exit 1, a message naming ffmpeg, no file.
set +e
err=$(env PATH=/nonexistent "$tool" --frames 1-2 --video "$scratch/missing.mp4" 2>&1 >/dev/null)
code=$?
set -e
[[ $code == 1 ]] || fail "ffmpeg missing: exit $code, not 1"
[[ $(wc -l <<<"$err") == 1 && $err == *ffmpeg* ]] || fail "ffmpeg missing: message was: $err"
[[ ! -e $scratch/missing.mp4 ]] || fail "ffmpeg missing: a video was left"
ls -A "$scratch" | grep -q partial && fail "ffmpeg missing: a temporary file was left behind"

# ffmpeg failing in the middle of a video: exit 1 and one line naming the
# file and ffmpeg's reason, never SIGPIPE's 141, and nothing left. A fake
# ffmpeg reads a part of the first frame (so that the write into its pipe
# is cut short, which raises SIGPIPE), then fails or is killed.
mkdir "$scratch/bin" "$scratch/faults"
out=$scratch/faults
ffmpeg_failing() { # how it ends, as shell words
  printf '#!/bin/sh\nhead -c 1000000 >/dev/null\n%s\n' "$1" >"$scratch/bin/ffmpeg"
  chmod +x "$scratch/bin/ffmpeg"
}
video_fails() { # expected line; then the tool's arguments
  local expected=$1 code
  shift
  set +e
  "$tool" --quiet "$@" 2>"$scratch/err"
  code=$?
  set -e
  [[ $code == 1 ]] || fail "$*: exit $code, not 1: $(<"$scratch/err")"
  [[ $(wc -l <"$scratch/err") == 1 && $(<"$scratch/err") == $expected ]] ||
    fail "$*: standard error was: $(<"$scratch/err")"
  [[ -z $(ls -A "$out") ]] || fail "$*: left $(ls -A "$out")"
}
ffmpeg_failing 'echo "[mp4 @ 0x5581] Error writing trailer of $(pwd): No space left on device" >&2; exit 3'
PATH="$scratch/bin:$PATH" video_fails "phosphor-capture: ffmpeg failed on $out/v.mp4: Error writing trailer of $PWD: No space left on device (exit status 3)" \
  --frames 1-30 --video "$out/v.mp4"
ffmpeg_failing 'kill -9 $$'
PATH="$scratch/bin:$PATH" video_fails "phosphor-capture: ffmpeg failed on $out/v.mkv: killed by signal 9 (SIGKILL)" \
  --frames 1-30 --video "$out/v.mkv"
rm -r "$scratch/bin"
# The real ffmpeg on a full disk: a device that is always full, and (as root,
# in a mount namespace of its own) a file system with no room for the video.
video_fails "phosphor-capture: ffmpeg failed on /dev/full: *No space left on device (exit status 1)" \
  --frames 1-300 --video /dev/full
if [[ $(id -u) == 0 ]] && unshare -m true 2>/dev/null; then
  set +e
  unshare -m sh -c 'mount -t tmpfs -o size=200k tmpfs "$1" && "$2" --quiet --frames 1-300 --video "$1/v.mp4" 2>"$3"
    code=$?; ls -A "$1" >"$3.left"; exit $code' sh "$out" "$tool" "$scratch/err"
  code=$?
  set -e
  [[ $code == 1 ]] || fail "a full file system: exit $code, not 1: $(<"$scratch/err")"
  [[ $(wc -l <"$scratch/err") == 1 &&
     $(<"$scratch/err") == "phosphor-capture: ffmpeg failed on $out/v.mp4: "*"No space left on device (exit status 1)" ]] ||
    fail "a full file system: standard error was: $(<"$scratch/err")"
  [[ ! -s $scratch/err.left ]] || fail "a full file system: left $(<"$scratch/err.left")"
fi

echo "capture command line: all passed"
