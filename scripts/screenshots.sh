#!/usr/bin/env bash
# Saves a PNG of every window, dialog and wizard page in a realistic state into build/screens/:
# installs what is needed (with a real font, so text renders), builds the screenshot program,
# starts the private PostgreSQL and runs every scene of tests/ui/screens offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/setup.sh
if ! dpkg-query -W -f='${Status}' fonts-dejavu-core 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends fonts-dejavu-core fontconfig
fi
BUILD=${PELMORA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target pelmora_screens -j "$(nproc)"
bash scripts/pg_test_server.sh start
eval "$(bash scripts/pg_test_server.sh env)"
OUT=$ROOT/$BUILD/screens
mkdir -p "$OUT"
# Per-user folders of the run's own, so no scene reads or changes the real user's settings.
export HOME=$OUT/work/home XDG_CONFIG_HOME=$OUT/work/home/.config XDG_DATA_HOME=$OUT/work/home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
QT_QPA_PLATFORM=offscreen "$BUILD/tests/ui/screens/pelmora_screens" "$OUT" "$@"
# The README shows the main window of a first session.
mkdir -p docs
cp "$OUT/main_window.png" docs/main_window.png
echo "Screenshots: $OUT"
