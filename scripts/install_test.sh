#!/usr/bin/env bash
# The library as a program built on it meets it: BUILD (default build-test/)
# installed into a temporary prefix; the examples and quern-browse built there
# as projects of their own with find_package and run headless with scripted
# keys; one built by hand with pkg-config; the Debian package made and its
# contents checked.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

echo "== Installing $build into a temporary prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/quern/menus/menus.h include/quern/platform/program/program.h lib/libquern_core.a \
         lib/cmake/Quern/QuernConfig.cmake lib/cmake/Quern/QuernConfigVersion.cmake lib/pkgconfig/quern.pc \
         share/doc/quern/LICENSE share/doc/quern/html/index.html bin/quern-pack share/man/man1/quern-pack.1 \
         bin/quern-browse share/man/man1/quern-browse.1; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# Nothing installed can stand for a system header: every header is under quern/.
if find "$prefix/include" -mindepth 1 -maxdepth 1 ! -name quern | grep -q .; then
  echo "headers outside include/quern/:"; find "$prefix/include" -mindepth 1 -maxdepth 1 ! -name quern; exit 1
fi

echo "== The examples against the installed package (find_package)"
cmake -S examples -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/examples" -j"$(nproc)" >/dev/null
bash examples/check.sh "$work/examples"

echo "== quern-browse against the installed package (find_package)"
cmake -S browse -B "$work/browse" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/browse" -j"$(nproc)" >/dev/null
outside=$work/browse/quern-browse
"$outside" --version | grep -qx "quern-browse $("$build/browse/quern-browse" --version | cut -d' ' -f2)" ||
  { echo "quern-browse built outside: wrong --version"; exit 1; }
cp -r tests/data/real "$work/tables"
for table in dbase_f5.dbf memotest.dbf; do
  cmp <("$outside" --csv "$work/tables/$table") <("$build/browse/quern-browse" --csv "$work/tables/$table") ||
    { echo "quern-browse built outside: its CSV of $table differs"; exit 1; }
done
screen=$("$outside" --headless --keys Enter,Down,Down,Down,Down,Enter --screen "$work/tables")
for text in "memotest.dbf | запись 1 из 3" "       1  Alice" "1Помощь"; do
  grep -qF -- "$text" <<<"$screen" || { echo "quern-browse built outside: no \"$text\" in"; echo "$screen"; exit 1; }
done
echo "ok   quern-browse: --version, --csv of two tables, a table's screen"

echo "== One example by hand with pkg-config"
# shellcheck disable=SC2046
c++ -std=c++20 examples/window_warning.cpp -o "$work/by_hand" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs quern)
"$work/by_hand" --headless --keys Enter --screen | grep -qF "Месяц закрыт." || { echo "by hand: wrong screen"; exit 1; }
echo "ok   built with pkg-config"

echo "== The Debian package"
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/quern_*.deb)
dpkg-deb -f "$deb" Depends | grep -q "libncursesw6" || { echo "no ncursesw among the dependencies"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/quern-pack usr/bin/quern-demo usr/bin/quern-browse usr/share/man/man1/quern-pack.1 usr/share/man/man1/quern-browse.1 usr/include/quern/screen/screen.h \
         usr/lib/libquern_core.a usr/lib/cmake/Quern/QuernConfig.cmake usr/lib/pkgconfig/quern.pc \
         usr/share/doc/quern/LICENSE; do
  [ -e "$work/root/$f" ] || { echo "not in the package: $f"; exit 1; }
done
grep -q "^prefix=/usr$" "$work/root/usr/lib/pkgconfig/quern.pc" || { echo "quern.pc does not name /usr"; exit 1; }
"$work/root/usr/bin/quern-pack" --version
echo "ok   $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
