#!/usr/bin/env bash
# Installs what is needed, builds, starts the private PostgreSQL and sshd and runs every test twice:
#   1. the normal build (build/): the Debian package built and checked, then CTest;
#   2. the same tests, the window tests included, built with AddressSanitizer and UBSan
#      (build-sanitize/, only the test programs and the program they run);
# then, when clang is installed, each fuzzer for a bounded time (scripts/fuzz.sh). Stops both servers.
#   PELMORA_SANITIZE=0  only the normal pass and the fuzzers
#   PELMORA_SANITIZE=1  only the sanitized pass
# PELMORA_BUILD_DIR and PELMORA_SANITIZE_BUILD_DIR name other build folders.
# Exit code: non-zero when a test fails in either pass, a sanitizer reports anything (in a test
# program or in a program a test started), the package check fails or a fuzzer finds a failing input.
# Extra arguments go to ctest in each pass (e.g. -R log).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/setup.sh
SANITIZE=${PELMORA_SANITIZE:-both}
case "$SANITIZE" in
  0 | 1 | both) ;;
  *) echo "test.sh: PELMORA_SANITIZE must be 0 or 1" >&2; exit 2 ;;
esac
NORMAL_BUILD=${PELMORA_BUILD_DIR:-build}
SANITIZE_BUILD=${PELMORA_SANITIZE_BUILD_DIR:-build-sanitize}
step_start=$SECONDS
took() { echo "test.sh: $1 took $((SECONDS - step_start)) s"; step_start=$SECONDS; }

if [ "$SANITIZE" != 1 ]; then
  cmake -S . -B "$NORMAL_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$NORMAL_BUILD" -j "$(nproc)"
  took "the normal build"
fi
if [ "$SANITIZE" != 0 ]; then
  cmake -S . -B "$SANITIZE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=ON -DPELMORA_BUILD_BENCH=OFF \
    >/dev/null
  cmake --build "$SANITIZE_BUILD" -j "$(nproc)" --target pelmora_tests
  took "the sanitized build"
fi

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
fail() { [ "$status" -ne 0 ] || status=$1; }

if [ "$SANITIZE" != 1 ]; then
  echo "== tests of the normal build ($NORMAL_BUILD)"
  # The Debian package of this build, unpacked and run.
  bash tests/package/check_package.sh "$(bash scripts/package.sh "$NORMAL_BUILD")" || fail 1
  (cd "$NORMAL_BUILD" && ctest --output-on-failure -j "$(nproc)" "$@") || fail $?
  took "the normal tests"
fi
if [ "$SANITIZE" != 0 ]; then
  echo "== tests under AddressSanitizer and UBSan ($SANITIZE_BUILD)"
  # A finding aborts its program. AddressSanitizer and LeakSanitizer also write their reports to
  # files, so one in a program a test started fails this pass even where the test expected that
  # program to fail anyway (UBSan has no such file and only aborts).
  reports="$(cd "$SANITIZE_BUILD" && pwd)/sanitizer-reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  (
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}:log_path=$reports/asan
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:abort_on_error=1}
    cd "$SANITIZE_BUILD" && ctest --output-on-failure -j "$(nproc)" "$@"
  ) || fail $?
  if [ -n "$(ls -A "$reports")" ]; then
    for f in "$reports"/*; do
      echo "---- $f"
      cat "$f"
    done
    echo "test.sh: the sanitizers reported the findings above" >&2
    fail 1
  fi
  took "the sanitized tests"
fi
if [ "$SANITIZE" != 1 ]; then
  bash scripts/fuzz.sh || fail 1
  took "fuzzing"
fi
[ "$status" -eq 0 ] && echo "test.sh: all passed" || echo "test.sh: FAILED (exit $status)" >&2
exit $status
