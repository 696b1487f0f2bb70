#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang (in build-fuzz) and runs each for a bounded time
# (PELMORA_FUZZ_SECONDS, 20 by default) from the seed corpus in tests/fuzz/corpus/<target>. An input
# that crashes a reader, trips AddressSanitizer/UBSan or breaks a checked property is saved in
# tests/fuzz/crashes/<target>/ (keep it: test_fuzz runs it in every normal test run) and the exit
# code is 1. Needs no database server. Without clang it says so and exits 0.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is not installed; no fuzzing (scripts/setup.sh installs it)." >&2
  exit 0
fi
BUILD=${PELMORA_FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${PELMORA_FUZZ_SECONDS:-20}
TARGETS=(session_file map_strings)
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPELMORA_FUZZ=ON -DPELMORA_BUILD_UI=OFF -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]/#/fuzz_}"

status=0
for target in "${TARGETS[@]}"; do
  crashes="$ROOT/tests/fuzz/crashes/$target"
  mkdir -p "$crashes"
  # New corpus entries go to a scratch folder: the seeds in the repository stay as they are.
  work=$(mktemp -d)
  echo "fuzzing $target for ${SECONDS_EACH}s"
  if ! (cd "$work" && "$ROOT/$BUILD/fuzz/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "$ROOT/tests/fuzz/corpus/$target" \
        >"$work.log" 2>&1); then
    status=1
    tail -n 60 "$work.log" >&2
    echo "fuzz.sh: $target failed; the input is kept in $crashes" >&2
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work.log" || true
  fi
  rm -rf "$work" "$work.log"
done
exit $status
