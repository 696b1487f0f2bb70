#!/usr/bin/env bash
# Builds the Debian package of the program and prints its path: bash scripts/package.sh [BUILD_DIR]
# BUILD_DIR defaults to build-package/ (a release build without tests); an existing build folder
# (the tests' one) is used as it is.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/setup.sh >&2
BUILD=${1:-build-package}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF >&2
fi
cmake --build "$BUILD" -j "$(nproc)" --target pelmora pelmora_manpage >&2
rm -f "$BUILD"/pelmora_*.deb
(cd "$BUILD" && cpack -G DEB >&2)
ls "$BUILD"/pelmora_*.deb
