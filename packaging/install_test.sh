#!/bin/sh
# cmake --install into a scratch prefix puts the programs, the second name of the menu program, the
# information file and the manual pages under that prefix, and nothing outside it.
#   install_test.sh BUILD-DIRECTORY
set -eu
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/zed-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for f in bin/zed bin/zd-menu bin/zd-sim; do
  [ -x "$prefix/$f" ] || { echo "missing program $f"; status=1; }
done
[ "$(readlink "$prefix/bin/zed_exe" 2>/dev/null)" = zd-menu ] || { echo "bin/zed_exe is not a link to zd-menu"; status=1; }
for f in share/doc/zed/READ-ZED.TXT share/man/man1/zed.1 share/man/man1/zd-menu.1 share/man/man1/zd-sim.1; do
  [ -s "$prefix/$f" ] || { echo "missing $f"; status=1; }
done
"$prefix/bin/zed" --version | grep -q '^zed ' || { echo "the installed zed does not run"; status=1; }
exit $status
