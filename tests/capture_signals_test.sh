#!/usr/bin/env bash
# The real phosphor-capture binary under what only a process meets: signals
# while it writes, a closed standard output, a pipe as the video's target.
# A signalled run leaves no file and no ffmpeg, and ends with 128 + the signal.
set -euo pipefail
tool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Background jobs keep SIGINT only with job control; without it they ignore it.
set -m

# Waits (5 s at most) until the run's first temporary file exists.
wait_for_temporary() {
  local dir=$1 pid=$2
  for _ in $(seq 500); do
    find "$dir" -name '.*partial-*' | grep -q . && return 0
    kill -0 "$pid" 2>/dev/null || fail "the run ended before any temporary file was made"
    sleep 0.01
  done
  fail "no temporary file in $dir after 5 s"
}

# signal, then the outputs; frames 1-200000 would take minutes and gigabytes.
cases=(
  "TERM --dump @frames.dump"
  "INT --gif @intro.gif --png @png"
  "HUP --video @intro.mp4"
  "PIPE --assets @assets --dump @frames.dump"
  # Still running up to the range: nothing written yet but the temporary.
  "TERM --frames 9000000-9000001 --video @late.mkv"
)
for entry in "${cases[@]}"; do
  read -r signal rest <<<"$entry"
  dir=$scratch/$signal-$RANDOM
  mkdir "$dir"
  arguments=(--quiet)
  [[ $rest == *--frames* ]] || arguments+=(--frames 1-200000)
  for word in $rest; do arguments+=("${word/#@/$dir/}"); done
  "$tool" "${arguments[@]}" &
  pid=$!
  wait_for_temporary "$dir" "$pid"
  encoder=""
  if [[ $rest == *--video* ]]; then
    for _ in $(seq 500); do
      encoder=$(pgrep -P "$pid" -x ffmpeg || true)
      [[ -n $encoder ]] && break
      sleep 0.01
    done
    [[ -n $encoder ]] || fail "$entry: no ffmpeg"
  fi
  kill -s "$signal" "$pid"
  set +e
  wait "$pid"
  code=$?
  set -e
  number=$(kill -l "$signal")
  [[ $code == $((128 + number)) ]] || fail "$entry: exit $code, not $((128 + number))"
  left=$(find "$dir" -mindepth 1)
  [[ -z $left ]] || fail "$entry: left behind: $left"
  if [[ -n $encoder ]] && kill -0 "$encoder" 2>/dev/null; then fail "$entry: ffmpeg $encoder still runs"; fi
  rmdir "$dir"
done

# A reader that goes away: SIGPIPE on standard output; the GIF is not kept.
set +e
"$tool" --quiet --frames 1-200000 --dump - --gif "$scratch/pipe.gif" | head -c 100000 >/dev/null
code=${PIPESTATUS[0]}
set -e
[[ $code == 141 ]] || fail "closed pipe: exit $code, not 141"
[[ -z $(ls -A "$scratch") ]] || fail "closed pipe: left $(ls -A "$scratch")"

# A closed standard output is never taken by the next file opened.
set +e
"$tool" --quiet --frames 1-4 --dump - --gif "$scratch/closed.gif" >&- 2>"$scratch/err"
code=$?
set -e
[[ $code == 1 ]] || fail "closed standard output: exit $code, not 1"
grep -q "cannot write standard output" "$scratch/err" || fail "closed standard output: $(cat "$scratch/err")"
rm "$scratch/err"
[[ -z $(ls -A "$scratch") ]] || fail "closed standard output: left $(ls -A "$scratch")"

# Standard output redirected to the GIF's own file: the GIF would replace it.
set +e
"$tool" --quiet --frames 1-4 --dump - --gif "$scratch/same.gif" >"$scratch/same.gif" 2>/dev/null
code=$?
set -e
[[ $code == 2 ]] || fail "standard output on the GIF: exit $code, not 2"
rm "$scratch/same.gif"

# Help and version that cannot be written fail.
for option in --help --version; do
  set +e
  "$tool" "$option" >/dev/full 2>/dev/null
  code=$?
  set -e
  [[ $code == 1 ]] || fail "$option to a full disk: exit $code, not 1"
done

# A video streamed to a pipe: a fragmented MP4 through /dev/stdout, and a
# Matroska stream into a FIFO named .mkv.
"$tool" --quiet --frames 1-4 --video /dev/stdout | cat >"$scratch/piped.mp4"
mkfifo "$scratch/fifo.mkv"
cat "$scratch/fifo.mkv" >"$scratch/piped.mkv" &
"$tool" --quiet --frames 1-4 --video "$scratch/fifo.mkv"
wait $!
for video in piped.mp4 piped.mkv; do
  probe=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of default=noprint_wrappers=1 \
    "$scratch/$video")
  [[ $probe == nb_read_frames=4 ]] || fail "$video: $probe"
done
ffprobe -v error -show_entries format=format_name -of default=noprint_wrappers=1 "$scratch/piped.mkv" |
  grep -q matroska || fail "piped.mkv is not Matroska"

echo "capture signals and descriptors: all passed"
