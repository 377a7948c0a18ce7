#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of seconds (default 60) on its seed
# corpus, with its dictionary (fuzz/<target>.dict) where it has one. A crash fails the run; its reproducer is
# kept in .fuzz-out/<target>/.
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(menu_file keys batch menu_text key_script terminal_decoder journal system_setting)

cmake --preset fuzz >/dev/null
cmake --build build-fuzz

status=0
for t in "${targets[@]}"; do
  exe=build-fuzz/fuzz/fuzz_$t
  [ -x "$exe" ] || { echo "no fuzz target $t"; status=1; continue; }
  out=.fuzz-out/$t
  mkdir -p "$out/corpus"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  echo "== fuzz_$t for ${seconds}s"
  if ! "$exe" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/" "$out/corpus" "fuzz/corpus/$t" 2>"$out/log"; then
    tail -n 40 "$out/log"
    echo "fuzz_$t found a fault; reproducer in $out/"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$out/log" || true
  fi
done
exit $status
