#!/usr/bin/env bash
# Installs what is needed, builds, starts the private PostgreSQL, runs every test, stops the server.
# Exit code: CTest's (non-zero when any test fails). Extra arguments go to ctest (e.g. -R log).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${PELMORA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
bash scripts/pg_test_server.sh start
trap 'bash scripts/pg_test_server.sh stop' EXIT
eval "$(bash scripts/pg_test_server.sh env)"
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"
