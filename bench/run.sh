#!/usr/bin/env bash
# Runs the benchmark: installs Debian's dialog (the peer) when it is missing, builds zed, zd-menu and
# zed-bench, and prints the table. Arguments go to zed-bench (--runs N, --idle SECONDS, --dump DIR).
# BUILD_DIR names the build directory (default: build beside this folder).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"

if ! command -v dialog >/dev/null 2>&1; then
  echo "run.sh: dialog is missing; installing Debian's dialog package (apt-get install dialog)"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -q dialog || { $sudo apt-get update -q && $sudo apt-get install -y -q dialog; }
fi

cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zed zd-menu zed-bench
echo "run.sh: $(nproc) cores; $(dialog --version 2>&1 | head -1)"
"$build/bin/zed-bench" --dialog "$(command -v dialog)" "$@"
