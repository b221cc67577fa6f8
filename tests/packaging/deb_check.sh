#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it: its name, its files, its control
# fields, stripped binaries, and lintian without an error.
# Usage: deb_check.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL $*"; exit 1; }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack -G DEB"
fi
arch=$(dpkg --print-architecture)
deb=$work/tavix_2.16_$arch.deb
[ -f "$deb" ] || fail "no package named tavix_2.16_$arch.deb in $(ls "$work")"
echo "ok   $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents.txt"
for path in /usr/bin/tavix /usr/share/tavix/dat/pic.dat /usr/share/tavix/photo/astronaut.jpg \
  /usr/share/tavix/pic/BackGround/ /usr/share/applications/tavix.desktop \
  /usr/share/metainfo/com.example.tavix.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/tavix.svg /usr/share/doc/tavix/copyright \
  /usr/share/doc/tavix/changelog.gz /usr/share/man/man1/tavix.1.gz; do
  grep -qxF "$path" "$work/contents.txt" || fail "the package lacks $path"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/tavix.png" "$work/contents.txt" ||
    fail "the package lacks the ${size} px icon"
done
# Only the shipped data: nothing the program writes, nothing outside /usr.
if grep -Ei '^/usr/share/tavix/(sys|vorsel)|^/(etc|opt|home|var)/' "$work/contents.txt"; then
  fail "the package holds files it must not"
fi
echo "ok   the package's files"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavix ] || fail "Package: $(field Package)"
[ "$(field Version)" = 2.16 ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for dep in libqt6widgets6 libqt6svg6 libqt6multimedia6 libjpeg62-turbo libc6 qt6-qpa-plugins \
    fonts-wqy-microhei gstreamer1.0-plugins-good; do
  [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "Depends lacks $dep: $depends"
done
[[ "$(field Recommends)" == *libdlib-data* ]] || fail "Recommends: $(field Recommends)"
echo "ok   Depends: $depends"
echo "ok   Recommends: $(field Recommends)"

mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
if readelf -S "$work/unpacked/usr/bin/tavix" | grep -q '\.debug_\|\.symtab'; then
  fail "/usr/bin/tavix is not stripped"
fi
echo "ok   stripped"

lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | tee "$work/lintian.txt" ||
  fail "lintian reports an error"
echo "ok   lintian without an error"
