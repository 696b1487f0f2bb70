#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Safe to run again.
set -euo pipefail
PKGS=(cmake g++ make pkg-config libgtest-dev libgmock-dev qt6-base-dev libgl-dev
      libsqlite3-dev sqlite3 libpq-dev postgresql-15 postgresql-client-15
      libpcre2-dev libssl-dev openssl libssh-dev openssh-server xvfb xauth cron
      nlohmann-json3-dev help2man dpkg-dev clang)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi
