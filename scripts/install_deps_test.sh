#!/bin/sh
# scripts/install-deps against stand-ins for dpkg-query, apt-get, id and sudo: which packages it asks apt-get
# for, when it updates, and how it becomes root.
#   install_deps_test.sh SOURCE-DIRECTORY
set -eu
script=$1/scripts/install-deps
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zed-install-deps.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
bin=$scratch/bin
mkdir "$bin"
for tool in env sed cat; do ln -s "$(command -v $tool)" "$bin/$tool"; done
# dpkg-query: every package is installed but those named in $MISSING.
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
for p in $MISSING; do [ "$p" = "$3" ] && exit 1; done
printf 'install ok installed'
EOF
# apt-get and sudo write what they were asked to the log.
cat >"$bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $* ($DEBIAN_FRONTEND)" >>"$LOG"
EOF
cat >"$bin/sudo" <<'EOF'
#!/bin/sh
echo sudo >>"$LOG"
exec "$@"
EOF
cat >"$bin/id" <<'EOF'
#!/bin/sh
echo "$UID_IS"
EOF
chmod +x "$bin/dpkg-query" "$bin/apt-get" "$bin/sudo" "$bin/id"  # not the links to the real tools

status=0
# check NAME EXPECTED-STATUS EXPECTED-LOG OPTION MISSING UID [TOOL-TO-REMOVE]
check() {
  name=$1 want_status=$2 want_log=$3 option=$4
  rm -f "$scratch/log" "$bin/gone"
  [ -z "${7-}" ] || mv "$bin/$7" "$bin/gone"
  got_status=0
  LOG=$scratch/log MISSING=$5 UID_IS=$6 PATH=$bin /bin/sh "$script" $option >"$scratch/out" 2>&1 || got_status=$?
  [ -z "${7-}" ] || mv "$bin/gone" "$bin/$7"
  got_log=$(cat "$scratch/log" 2>/dev/null | tr '\n' '|' || true)
  if [ "$got_status" != "$want_status" ] || [ "$got_log" != "$want_log" ]; then
    echo "FAIL $name: status $got_status (want $want_status), apt log '$got_log' (want '$want_log')"
    sed 's/^/  output: /' "$scratch/out"
    status=1
  fi
}

check "all there: nothing, no update" 0 "" "" "" 0
check "one missing as root" 0 "apt-get update -q (noninteractive)|apt-get install -y -q tmux (noninteractive)|" \
  "" "tmux" 0
check "two missing through sudo" 0 \
  "sudo|apt-get update -q (noninteractive)|sudo|apt-get install -y -q g++ libgtest-dev (noninteractive)|" \
  "" "libgtest-dev g++" 1000
check "all there, neither root nor sudo: nothing" 0 "" "" "" 1000 sudo
check "missing, neither root nor sudo" 1 "" "" "cmake" 1000 sudo
grep -q "run as root: apt-get update && apt-get install cmake" "$scratch/out" ||
  { echo "FAIL: without root and sudo, no command to run as root:"; cat "$scratch/out"; status=1; }
check "without the tests the test framework is not wanted" 0 "" --no-tests "libgtest-dev tmux" 0
check "CI wants clang too" 0 \
  "apt-get update -q (noninteractive)|apt-get install -y -q clang libclang-rt-14-dev (noninteractive)|" \
  --ci "libclang-rt-14-dev clang" 0
check "no dpkg-query: not Debian" 1 "" "" "" 0 dpkg-query
check "an unknown option" 2 "" --bogus "" 0

exit $status
