#!/usr/bin/env bash
# Unpacks a built Debian package into a temporary folder, checks what it installs and what it
# depends on, and runs the unpacked program: bash tests/package/check_package.sh PACKAGE.deb
set -euo pipefail
DEB=$(realpath "$1")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

dpkg-deb -x "$DEB" "$TMP/root"
for f in usr/bin/pelmora usr/share/applications/pelmora.desktop \
         usr/share/icons/hicolor/scalable/apps/pelmora.svg usr/share/man/man1/pelmora.1.gz \
         usr/share/doc/pelmora/help/index.html usr/share/doc/pelmora/README.md; do
  [ -s "$TMP/root/$f" ] || fail "missing $f"
done
[ -x "$TMP/root/usr/bin/pelmora" ] || fail "usr/bin/pelmora is not executable"
grep -q '^Exec=pelmora' "$TMP/root/usr/share/applications/pelmora.desktop" || fail "desktop entry runs no pelmora"
grep -q '^Icon=pelmora$' "$TMP/root/usr/share/applications/pelmora.desktop" || fail "desktop entry has no icon"
grep -q '<svg' "$TMP/root/usr/share/icons/hicolor/scalable/apps/pelmora.svg" || fail "icon is no SVG"

# Dependencies are computed from the libraries the program links.
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libpq5 libsqlite3-0 libqt6widgets6 libssh-4 libc6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# The manual page is the program's own help.
zcat "$TMP/root/usr/share/man/man1/pelmora.1.gz" | grep -q 'summary' || fail "manual page lacks the parameters"
zcat "$TMP/root/usr/share/man/man1/pelmora.1.gz" | grep -q '^\.TH PELMORA "1"' || fail "manual page is not pelmora(1)"

version=$("$TMP/root/usr/bin/pelmora" --version) || fail "unpacked program failed to run"
[ "$version" = "pelmora $(dpkg-deb -f "$DEB" Version)" ] || fail "version $version does not match the package"
echo "package check: $(basename "$DEB") is complete and runs ($version)"
