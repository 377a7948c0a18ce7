#!/bin/sh
# Benchmark: the processor time an idle menu uses over ten seconds. Runs zed on the sample menu in a
# detached tmux terminal of 80 x 25, waits until the menu is shown, then reads the menu program's user and
# system time from /proc before and after ten idle seconds.
# Usage: launcher/bench_idle_cpu.sh [BUILD-DIRECTORY] [SECONDS]     (defaults: build, 10)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
seconds=${2:-10}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
bin=$build/bin
command -v tmux >/dev/null || { echo "bench_idle_cpu: tmux is needed" >&2; exit 1; }
[ -x "$bin/zed" ] && [ -x "$bin/zd-menu" ] || { echo "bench_idle_cpu: build first ($bin)" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zed-bench.XXXXXX")
socket=zed-bench-$$
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
cp "$repo/samples/DEFLTMNU.ZDL" "$repo/samples/DEFLTMNU.BAT" "$scratch/"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd $scratch && TERM=screen LANG=C.UTF-8 ZED_MENUS=$scratch ZED_DRIVE_M=$scratch PATH=$scratch:$bin:/usr/bin:/bin $bin/zed; sleep 600"

# The menu program, once the frame is on the screen.
pid=
for _ in $(seq 100); do
  if tmux -L "$socket" capture-pane -p | grep -q 'Press the ESC key to exit'; then
    shell=$(tmux -L "$socket" display-message -p '#{pane_pid}')
    launcher=$(pgrep -P "$shell" -x zed || true)
    [ -n "$launcher" ] && pid=$(pgrep -P "$launcher" -x zd-menu || true)
    [ -n "$pid" ] && break
  fi
  sleep 0.1
done
[ -n "$pid" ] || { echo "bench_idle_cpu: the menu did not come up" >&2; exit 1; }

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
tmux -L "$socket" send-keys Escape
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  cpu = t / hz
  printf "idle menu: %.2f s of processor time in %d s (%.1f%% of one core)\n", cpu, s, 100 * cpu / s
}'
