#!/usr/bin/env bash
# Runs the benchmark: installs Debian's dialog and whiptail (the peers) and libvterm (the model of each
# terminal's screen) when they are missing, builds zed,
# zd-menu, zed-bench and its item program, and prints the table. Arguments go to zed-bench (--runs N,
# --idle SECONDS, --dump DIR, --help). BUILD_DIR names the build directory (default: build beside this
# folder).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"

missing=()
for peer in dialog whiptail; do
  command -v "$peer" >/dev/null 2>&1 || missing+=("$peer")
done
case $(dpkg-query -W -f='${Status}' libvterm-dev 2>/dev/null) in
  *" ok installed") ;;
  *) missing+=(libvterm-dev) ;;
esac
if [ "${#missing[@]}" -gt 0 ]; then
  echo "run.sh: ${missing[*]} missing; installing Debian's package(s) (apt-get install ${missing[*]})"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -q "${missing[@]}" || { $sudo apt-get update -q && $sudo apt-get install -y -q "${missing[@]}"; }
fi

cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zed zd-menu zed-bench zed-bench-item
echo "run.sh: $(nproc) cores; $(dialog --version 2>&1 | head -1); whiptail $(dpkg-query -W -f='${Version}' whiptail 2>/dev/null || echo '(version unknown)')"
"$build/bin/zed-bench" --dialog "$(command -v dialog)" --whiptail "$(command -v whiptail)" "$@"
