#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a copy of its corpus; new
# inputs that add coverage are merged back into fuzz/corpus/<target>.
#   fuzz/run.sh BUILD_FUZZ_DIR SECONDS
set -euo pipefail
bin=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
for target in real6_text text_file verificator medii concurs banda; do
  fuzzer=$bin/fuzz_$target
  [ -x "$fuzzer" ] || { echo "fuzz/run.sh: $fuzzer not found" >&2; exit 1; }
  corpus=$here/corpus/$target
  work=$(mktemp -d)
  echo "== fuzz_$target for ${seconds}s"
  # A finding makes the fuzzer exit non-zero, and this script with it.
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$here/../fuzz-finding-$target-" "$work" "$corpus" 2>&1 |
    grep -E "^stat::number_of_executed_units|ERROR|SUMMARY|deadly|Test unit written"
  "$fuzzer" -merge=1 "$corpus" "$work" >/dev/null 2>&1
  rm -rf "$work"
done
