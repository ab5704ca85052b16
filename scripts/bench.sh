#!/usr/bin/env bash
# Reproduces the README's Performance section with one command: builds the benchmarks,
# writes the large landscapes with the data tool, flies kvarel-bench over the shipped
# 256 x 256 data/ and over each large size, times the start of every size without and
# with the octree cache on one thread and on all, draws the chart, and runs every
# micro-benchmark. Everything lands in docs/performance/ (tables, CSV files, chart,
# start times, memory, micro-benchmarks). The machine's load is printed at the start, at
# the end and under every table, and written under the tables it lands in, since every
# absolute figure moves with it on a shared machine.
#   scripts/bench.sh                 # 256 and 1024, 4096, 8192: about 15 minutes on 15 cores
#   scripts/bench.sh 1024 4096       # 256 and the given large sizes only
#   FRAMES=60 scripts/bench.sh       # a quicker, noisier run
#   OUT_DIR=/tmp/run scripts/bench.sh  # results elsewhere, docs/performance/ left as it is
# Above 1024 the fly-through has no naive rows: one frame of the whole grid takes
# seconds there. The 8192 set needs about 4 GB of memory and its data 2 minutes to write.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${FRAMES:-300}
naive_frames=${NAIVE_FRAMES:-100}
build=${BUILD_DIR:-build}
out=${OUT_DIR:-docs/performance}
sizes=${*:-1024 4096 8192}

# The 1, 5 and 15 minute load averages beside the core count, e.g. "6.02 5.11 4.87 / 15 cores".
load() { echo "$(cut -d' ' -f1-3 /proc/loadavg) / $(nproc) cores"; }
echo "load at the start: $(load)"

bash scripts/setup.sh
cmake -S . -B "$build" -DKVAREL_BENCH=ON -DKVAREL_TOOLS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kvarel-bench terrain_bench octree_bench render_bench kvarel-data
mkdir -p "$out"

# The large sets are kept in the build folder and written only once.
large="$build/bench-data"
for cells in $sizes; do
  [ -f "$large/$cells/data/kvarel.txt" ] || "$build/tools/kvarel-data" large "$large" "$cells"
done
data_of() { if [ "$1" = 256 ]; then echo data; else echo "$large/$1/data"; fi; }

fly() {  # fly <cells> [kvarel-bench options]
  local cells=$1
  shift
  echo "kvarel-bench on $cells x $cells cells" >&2
  local before
  before=$(load)
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/bench/kvarel-bench" --data "$(data_of "$cells")" \
    --frames "$frames" --csv "$out/kvarel-bench-$cells.csv" "$@" > "$out/kvarel-bench-$cells.md"
  printf '\nLoad average: %s before, %s after.\n' "$before" "$(load)" >> "$out/kvarel-bench-$cells.md"
  cat "$out/kvarel-bench-$cells.md"
}
csvs=()
for cells in 256 $sizes; do
  if [ "$cells" -le 1024 ]; then fly "$cells" --naive-frames "$naive_frames"; else fly "$cells" --rows viewer,limit,notext; fi
  csvs+=("$out/kvarel-bench-$cells.csv")
done
bash scripts/bench_chart.sh "$out/frame-time.png" "${csvs[@]}"

# From the window to the first frame, first start (no octree cache) and the next one.
before=$(load)
{
  echo "| grid | threads | first start s | with the cache s | peak MiB, first | peak MiB, with the cache |"
  echo "|---|--:|--:|--:|--:|--:|"
} > "$out/startup.md"
for cells in 256 $sizes; do
  for threads in 1 all; do
    if [ "$threads" = all ]; then unset KVAREL_THREADS; else export KVAREL_THREADS=$threads; fi
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/bench/kvarel-bench" --data "$(data_of "$cells")" --startup \
      >> "$out/startup.md"
  done
done
unset KVAREL_THREADS
printf '\nLoad average: %s before, %s after.\n' "$before" "$(load)" >> "$out/startup.md"
cat "$out/startup.md"

# Peak resident memory needs a fresh process per grid size.
: > "$out/memory.txt"
for cells in 256 $sizes; do
  "$build/bench/terrain_bench" --benchmark_filter="BM_TerrainMemory/$cells/" 2>/dev/null | grep '^BM_' >> "$out/memory.txt"
done
cat "$out/memory.txt"

# The micro-benchmarks of the sizes measured; BM_TerrainMemory, the only name after BM_T,
# ran above.
before=$(load)
pattern="256|$(echo $sizes | tr ' ' '|')"
: > "$out/micro-benchmarks.txt"
for bench in terrain_bench octree_bench render_bench; do
  "$build/bench/$bench" --benchmark_filter="^BM_[^T].*[/:]($pattern)(/|$)" 2>&1 | tee -a "$out/micro-benchmarks.txt"
done
printf 'Load average: %s before, %s after.\n' "$before" "$(load)" | tee -a "$out/micro-benchmarks.txt"
echo "load at the end: $(load)"
echo "written: $out/" >&2
