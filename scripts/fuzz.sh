#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (the fuzz preset: clang, libFuzzer,
# AddressSanitizer and UBSan) and runs each for SECONDS (default 60), one
# process at a time, from its seed corpus in fuzz/corpus/TARGET/ and the
# inputs earlier runs found (build/fuzz/work/TARGET/). Then each target reads
# the largest inputs it is promised to take (16 MB files, 2 MB command lines). A finding (a crash, a broken promise of the reader,
# a leak, an input slower than the timeout, an allocation over 64 MB) fails
# the run; its input is printed as a path and in base64.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi

# The longest input each target is fed while fuzzing: a few times what a
# valid input holds, so that the fuzzer spends its time on structure. The
# 16 MB inputs below cover the limits of size.
declare -A max_len=(
  [fuzz_message]=4096          # a message is about 400 bytes of text
  [fuzz_picture_png]=65536     # the captured picture is 2 KB of PNG
  [fuzz_capture_options]=4096  # a command line
  [fuzz_advert_block]=70000    # room for two blocks of 33,288 bytes and what lies around them
  [fuzz_player_options]=4096   # a command line
  [fuzz_logo_file]=65536       # a small logo is a few KB of PNG or JPEG
  [fuzz_make_options]=4096     # a command line
  [fuzz_png_parts]=65536       # as fuzz_picture_png
)
targets=(fuzz_message fuzz_picture_png fuzz_capture_options fuzz_advert_block fuzz_player_options fuzz_logo_file
         fuzz_make_options fuzz_png_parts)

build=build/fuzz
echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

# A small quarantine keeps a run's memory near what the reader uses; leaks
# are findings.
export ASAN_OPTIONS="quarantine_size_mb=16:detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# While fuzzing (inputs of at most max_len) each input may take 1 s, on the
# largest inputs 10 s: the sanitizers and the fuzzer's counters make the
# readers some twenty times slower than the optimised build, where they take
# under 100 ms for 16 MB (bench/readers_bench.cpp). No single allocation may
# exceed 64 MB.
limits=(-malloc_limit_mb=64 -rss_limit_mb=512)

findings="$build/findings"
mkdir -p "$findings"
failed=0

report() {  # TARGET LOG: print every input the run saved, and the log's end
  local target="$1" log="$2" found=0
  for input in "$findings/$target"-*; do
    [ -e "$input" ] || continue
    found=1
    echo "FINDING in $target: $input ($(stat -c %s "$input") bytes), base64:"
    base64 -w 76 "$input"
  done
  echo "--- last lines of $log"
  tail -n 40 "$log"
  if [ "$found" -eq 0 ]; then echo "(no input was saved)"; fi
}

for target in "${targets[@]}"; do
  work="$build/work/$target"
  mkdir -p "$work"
  rm -f "$findings/$target"-*
  log="$build/$target.log"
  echo "== $target: ${seconds} s"
  status=0
  "$build/bin/$target" "${limits[@]}" -timeout=1 -max_len="${max_len[$target]}" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" "$work" "fuzz/corpus/$target" \
    >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || compgen -G "$findings/$target-*" >/dev/null; then
    failed=1
    report "$target" "$log"
    continue
  fi
  # The last status line: coverage, features and corpus; then the rate.
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log"
done

# The largest inputs each reader is promised to take within its limits:
# files of 16 MB, command lines of 2 MB (fuzz/big_inputs.py).
big="$build/big"
rm -rf "$big"
python3 fuzz/big_inputs.py "$big"
declare -A big_inputs=(
  [fuzz_message]=file
  [fuzz_picture_png]=file
  [fuzz_capture_options]=command_line
  [fuzz_advert_block]=file
  [fuzz_player_options]=command_line
  [fuzz_logo_file]=file
  [fuzz_make_options]=command_line
  [fuzz_png_parts]=file
)
for target in "${targets[@]}"; do
  echo "== $target: its largest inputs"
  for input in "$big/${big_inputs[$target]}"/*; do
    log="$build/$target-$(basename "$input").log"
    status=0
    "$build/bin/$target" "${limits[@]}" -timeout=10 "$input" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      failed=1
      echo "FINDING in $target: $input ($(stat -c %s "$input") bytes, fuzz/big_inputs.py), its first bytes:"
      head -c 64 "$input" | od -An -tx1
      echo "--- last lines of $log"
      tail -n 40 "$log"
      continue
    fi
    grep -E '^Executed' "$log"
  done
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz: findings above" >&2
  exit 1
fi
echo "fuzz: no findings"
