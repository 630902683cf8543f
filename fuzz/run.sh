#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a copy of its corpus; new
# inputs that add coverage are merged back into fuzz/corpus/<target>.
#   fuzz/run.sh BUILD_FUZZ_DIR SECONDS
set -euo pipefail
bin=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
for target in real6_text text_file verificator medii concurs banda; do
  corpus=$here/corpus/$target
  work=$(mktemp -d)
  echo "== fuzz_$target for ${seconds}s"
  "$bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$work" "$corpus" 2>&1 | grep -E "^(stat::number_of_executed_units|#[0-9]+ +DONE)|ERROR|SUMMARY" || true
  "$bin/fuzz_$target" -merge=1 "$corpus" "$work" >/dev/null 2>&1 || true
  rm -rf "$work"
done
