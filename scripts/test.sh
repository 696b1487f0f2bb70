#!/usr/bin/env bash
# Installs what is needed, builds, starts the private PostgreSQL and sshd, runs every test, stops both.
# Exit code: CTest's (non-zero when any test fails). Extra arguments go to ctest (e.g. -R log).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/setup.sh
BUILD=${PELMORA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
cd "$BUILD"
status=0
# The Debian package of this build, unpacked and run (before CTest, whose summary ends the output).
(cd "$ROOT" && bash tests/package/check_package.sh "$(bash scripts/package.sh "$BUILD")") || status=1
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
exit $status
