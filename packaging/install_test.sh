#!/bin/sh
# cmake --install into a scratch prefix given at install time puts the programs, the second name of the menu
# program, the information file and the manual pages under that prefix and nothing outside it; the install
# manifest lists every file and link it made, so that removing what it lists leaves no file behind, only the
# directories README names; zed --help and zed(1) name the documentation directory of that prefix, not the
# configured one.
#   install_test.sh BUILD-DIRECTORY
set -eu
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zed-install.XXXXXX")
prefix=$scratch/prefix
manifest=$build/install_manifest.txt
# The list of the user's own last install from this build tree is put back afterwards.
[ ! -e "$manifest" ] || cp -p "$manifest" "$scratch/kept"
trap 'if [ -e "$scratch/kept" ]; then mv "$scratch/kept" "$manifest"; else rm -f "$manifest"; fi; rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$manifest" "$scratch/listed"

status=0
fail() { echo "$*"; status=1; }
for f in bin/zed bin/zd-menu bin/zd-sim; do
  [ -x "$prefix/$f" ] || fail "missing program $f"
done
[ "$(readlink "$prefix/bin/zed_exe" 2>/dev/null)" = zd-menu ] || fail "bin/zed_exe is not a link to zd-menu"
for f in share/doc/zed/READ-ZED.TXT share/doc/zed/examples/ops.toml share/man/man1/zed.1.gz share/man/man1/zd-menu.1.gz share/man/man1/zd-sim.1.gz; do
  [ -s "$prefix/$f" ] || fail "missing $f"
done
[ "$(readlink "$prefix/share/man/man1/zed_exe.1.gz" 2>/dev/null)" = zd-menu.1.gz ] ||
  fail "share/man/man1/zed_exe.1.gz is not a link to zd-menu.1.gz"
"$prefix/bin/zed" --version | grep -q '^zed ' || fail "the installed zed does not run"

doc=$prefix/share/doc/zed
"$prefix/bin/zed" --help | grep -qF "$doc" || fail "zed --help does not name $doc"
gzip -dc "$prefix/share/man/man1/zed.1.gz" | grep -qF "$doc" || fail "zed(1) does not name $doc"
# The example menu text is one zed takes.
"$prefix/bin/zed" --import "$doc/examples/ops.toml" "$scratch/OPS.ZDL" && [ -s "$scratch/OPS.ZDL" ] &&
  [ -s "$scratch/OPS.BAT" ] || fail "zed --import does not take $doc/examples/ops.toml"

# The manifest: everything under the prefix, and every file and link there.
grep -v "^$prefix/" "$scratch/listed" | sed 's/^/outside the prefix: /'
grep -qv "^$prefix/" "$scratch/listed" && status=1
(cd "$prefix" && find . ! -type d | sed "s|^\.|$prefix|" | sort) >"$scratch/made"
sort "$scratch/listed" | diff "$scratch/made" - | sed -n 's/^< /made but not in the manifest: /p; s/^> /listed but not made: /p'
sort "$scratch/listed" | cmp -s "$scratch/made" - || status=1
# Removing what it lists leaves only directories.
xargs -d '\n' rm -f <"$scratch/listed"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after removing the manifest's files: $left"
# The directories that stay are the ones README names for a prefix of its own.
dirs=$(cd "$prefix" && find . -mindepth 1 -type d | sort | tr '\n' ' ')
[ "$dirs" = "./bin ./share ./share/doc ./share/doc/zed ./share/doc/zed/examples ./share/man ./share/man/man1 " ] ||
  fail "the directories left are not those README names: $dirs"
exit $status
