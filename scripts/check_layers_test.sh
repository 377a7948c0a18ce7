#!/bin/sh
# scripts/check-layers on the tree itself, which must keep both rules, and on small trees that break each
# one: it must name every such file and fail, and pass a tree that keeps them.
#   check_layers_test.sh SOURCE-DIRECTORY
set -eu
check=$1/scripts/check-layers
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zed-check-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The tree as it is.
sh "$check" "$1" || fail "the tree breaks a rule of its layers"

# tree NAME FILE=TEXT...: a tree of its own with those files.
tree() {
  dir=$scratch/$1
  shift
  for entry in "$@"; do
    file=${entry%%=*}
    mkdir -p "$dir/$(dirname "$file")"
    printf '%s\n' "${entry#*=}" >"$dir/$file"
  done
}

tree clean 'basis/a.h=#include <string>' 'host/b.cpp=#include <unistd.h>' 'console/c.cpp=#include "host/b.h"' \
  'launcher/zed.cpp=#include <signal.h>' 'launcher/x_test.cpp=#include <unistd.h>' 'app/m.cpp=#include <fcntl.h>'
sh "$check" "$scratch/clean" >"$scratch/clean.out" 2>&1 || fail "a tree that keeps the rules: $(cat "$scratch/clean.out")"

# Each broken tree on its own: the one file that breaks a rule fails the check, and is named.
n=0
for case in 'launcher/x.cpp=#include <sys/stat.h>|launcher/x.cpp: includes <sys/stat.h>' \
  'console/y.h=#include <filesystem>|console/y.h: includes <filesystem>' \
  'batch/s.cpp=#include <csignal>|batch/s.cpp: includes <csignal>' \
  'host/z.cpp=#include "console/dos.h"|host/z.cpp: includes console/' \
  'host/t.cpp=#include "menudata/menu.h"|host/t.cpp: includes menudata/' \
  'basis/w.h=#include "host/host_file.h"|basis/w.h: includes host/' \
  'frame/v.cpp=#include "launcher/zed.h"|frame/v.cpp: includes launcher/' \
  'menudata/u.cpp=#include "testsupport/scratch_dir.h"|menudata/u.cpp: includes testsupport/'; do
  n=$((n + 1))
  tree "broken$n" "${case%%|*}"
  expected=${case#*|}
  if sh "$check" "$scratch/broken$n" >"$scratch/broken$n.out" 2>&1; then fail "passed: $expected"; fi
  grep -qF "$expected" "$scratch/broken$n.out" || fail "not named: $expected (said: $(cat "$scratch/broken$n.out"))"
done

[ "$failures" -eq 0 ] && echo "check-layers: all cases passed"
exit "$failures"
