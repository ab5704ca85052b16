#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer over the whole system) and runs each of them for the given
# number of seconds (default 60), all at once on one virtual display. Fails when any
# target finds a crash, a leak, undefined behaviour, a timeout or runs out of memory;
# the input that did it is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(settings description terrain_load sky_box octree_file dib_reader jpeg flight viewpoints tour)
out="$PWD/build-fuzz"

# Runs every target at once; called again by this script on the virtual display.
run_targets() {
  local seconds="$1" pids=() status=0 i
  mkdir -p "$out/findings" "$out/logs"
  # Allocations above 256 MiB fail as they would on a machine without the memory: the
  # readers then take their out-of-memory paths instead of the fuzzer stopping.
  export ASAN_OPTIONS="allocator_may_return_null=1:max_allocation_size_mb=256:detect_leaks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
  for target in "${targets[@]}"; do
    mkdir -p "$out/corpus/$target"
    "$out/tests/fuzz/${target}_fuzz" "$out/corpus/$target" "$PWD/tests/fuzz/corpus/$target" \
      -dict="$PWD/tests/fuzz/$target.dict" -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
      -artifact_prefix="$out/findings/$target-" </dev/null >"$out/logs/$target.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { status=1; echo "finding in ${targets[$i]}"; }
  done
  return $status
}

if [ "${1:-}" = "--on-display" ]; then
  run_targets "$2"
  exit
fi

seconds="${1:-60}"
bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVAREL_FUZZ=ON \
  -DKVAREL_TESTS=OFF -DKVAREL_BENCH=OFF -DKVAREL_TOOLS=OFF >/dev/null
cmake --build build-fuzz -j 6 --target $(printf '%s_fuzz ' "${targets[@]}") >/dev/null

# The sky-box and terrain-load targets make their textures in a hidden window.
failed=0
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --on-display "$seconds" || failed=1

clean=0
for target in "${targets[@]}"; do
  log="$out/logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  echo "$target: ${runs:-?} runs in ${time:-?} s"
  if [ -n "$time" ]; then echo "$(date -u +%FT%TZ) $target $time" >>"$out/fuzz-time.log"; fi
  if grep -q '^Done [0-9]* runs' "$log"; then
    clean=$((clean + 1))
  else
    echo "---- $target ----"
    grep -B2 -A40 -m1 'ERROR\|runtime error\|deadly signal' "$log" || tail -40 "$log"
  fi
done
echo "fuzz: $clean passed, $(( ${#targets[@]} - clean )) failed"
if [ "$failed" = 1 ]; then
  echo "fuzzing found problems; inputs in $out/findings/" >&2
  exit 1
fi
