#!/bin/sh
# cpack -G DEB in the build tree makes the Debian package of zed: its file list (dpkg-deb -c) is the programs,
# the link zed_exe, the information file and the manual pages under /usr, owned by root; the programs are
# stripped; the control fields are filled in, and Depends names the package of every shared library a
# program needs; unpacked into a scratch root, zed(1) names /usr/share/doc/zed and zed --help the root's.
#   package_test.sh BUILD-DIRECTORY      (exit 77, skipped, where a tool it needs is missing)
set -eu
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps file readelf; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "skipped: no $tool here (scripts/install-deps installs what the package test needs)"
    exit 77
  fi
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zed-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if ! (cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "cpack -G DEB failed"
  exit 1
fi
set -- "$scratch"/out/zed_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "cpack made no single zed_*.deb: $*"; exit 1; }
deb=$1
status=0
fail() { echo "$*"; status=1; }

# The file list: mode, owner and path (and the target of a link).
dpkg-deb -c "$deb" | awk '{ line = $1 " " $2 " " $6; if ($7 == "->") line = line " -> " $8; print line }' \
  >"$scratch/list"
cat >"$scratch/expected" <<'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/zd-menu
-rwxr-xr-x root/root ./usr/bin/zd-sim
-rwxr-xr-x root/root ./usr/bin/zed
lrwxrwxrwx root/root ./usr/bin/zed_exe -> zd-menu
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/zed/
-rw-r--r-- root/root ./usr/share/doc/zed/READ-ZED.TXT
drwxr-xr-x root/root ./usr/share/doc/zed/examples/
-rw-r--r-- root/root ./usr/share/doc/zed/examples/ops.toml
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/zd-menu.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/zd-sim.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/zed.1.gz
lrwxrwxrwx root/root ./usr/share/man/man1/zed_exe.1.gz -> zd-menu.1.gz
EOF
if ! diff "$scratch/expected" "$scratch/list" >"$scratch/diff"; then
  fail "the package's file list (dpkg-deb -c) differs, < expected, > made:"
  cat "$scratch/diff"
fi

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zed ] || fail "Package: $(field Package)"
field Version | grep -Eq '^[0-9]+(\.[0-9]+)*-[0-9]+$' || fail "Version: $(field Version)"
if command -v dpkg >/dev/null 2>&1; then
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
fi
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer: $(field Maintainer)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
field Description >"$scratch/description"
[ "$(sed -n 1p "$scratch/description")" != "" ] || fail "no short description"
[ "$(wc -l <"$scratch/description")" -ge 2 ] || fail "no long description"
awk 'length($0) > 80 { print "a description line of more than 80 characters: " $0; bad = 1 } END { exit bad }' \
  "$scratch/description" || status=1

# The programs: stripped, and each shared library they need comes from a package named in Depends.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
depends=" $(field Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
for program in zed zd-menu zd-sim; do
  exe=$root/usr/bin/$program
  sections=$(readelf -SW "$exe")
  case $sections in *" .symtab "* | *" .debug_info "*) fail "$program is not stripped" ;; esac
  for lib in $(readelf -dW "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    found=
    for pkg in $(dpkg -S "*/$lib" 2>/dev/null | sed 's/: .*//; s/, / /g; s/:[a-z0-9]*//g'); do
      case $depends in *" $pkg "*) found=yes ;; esac
    done
    [ -n "$found" ] || fail "$program needs $lib, whose package is not in Depends:$depends"
  done
done

# Unpacked: the manual page names the package's documentation directory; zed finds the one of its root.
gzip -dc "$root/usr/share/man/man1/zed.1.gz" | grep -qF "in /usr/share/doc/zed" ||
  fail "zed(1) does not name /usr/share/doc/zed"
"$root/usr/bin/zed" --help | grep -qF "$root/usr/share/doc/zed" || fail "zed --help does not name its own doc directory"
[ -f "$root/usr/bin/zed_exe" ] && [ -x "$root/usr/bin/zed_exe" ] || fail "zed_exe does not lead to the menu program"
exit $status
