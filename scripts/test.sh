#!/usr/bin/env bash
# Installs what is needed, builds, starts the private PostgreSQL and sshd, runs every test, stops both;
# then, when clang is installed, runs each fuzzer for a bounded time (scripts/fuzz.sh).
#   PELMORA_SANITIZE=1  the same tests built with AddressSanitizer and UBSan (in build-sanitize,
#                       without the Qt window tests and the benchmarks); no fuzzing then
# Exit code: CTest's (non-zero when any test fails), or 1 when a fuzzer found a failing input.
# Extra arguments go to ctest (e.g. -R log).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/setup.sh
SANITIZE=${PELMORA_SANITIZE:-0}
if [ "$SANITIZE" = 1 ]; then
  BUILD=${PELMORA_BUILD_DIR:-build-sanitize}
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=ON -DPELMORA_BUILD_UI=OFF \
    -DPELMORA_BUILD_BENCH=OFF >/dev/null
  # Any finding ends the test program with an error, so ctest reports it.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  BUILD=${PELMORA_BUILD_DIR:-build}
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)"
stop_servers() {
  bash "$ROOT/scripts/pg_test_server.sh" stop || true
  bash "$ROOT/scripts/sshd_test_server.sh" stop || true
}
trap stop_servers EXIT
bash scripts/pg_test_server.sh start
bash scripts/sshd_test_server.sh start
eval "$(bash scripts/pg_test_server.sh env)"
eval "$(bash scripts/sshd_test_server.sh env)"
status=0
if [ "$SANITIZE" != 1 ]; then
  # The Debian package of this build, unpacked and run (before CTest, whose summary ends the output).
  bash tests/package/check_package.sh "$(bash scripts/package.sh "$BUILD")" || status=1
fi
(cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" "$@") || status=$?
if [ "$SANITIZE" != 1 ]; then
  bash scripts/fuzz.sh || { [ "$status" -ne 0 ] || status=1; }
fi
exit $status
