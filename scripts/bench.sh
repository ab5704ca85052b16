#!/usr/bin/env bash
# Reproduces the README's Performance section with one command: builds the benchmarks,
# writes the 1024 x 1024 landscape with the data tool, flies kvarel-bench over the
# shipped 256 x 256 data/ and over it, draws the chart, and runs every micro-benchmark.
# Everything lands in docs/performance/ (tables, CSV files, chart, micro-benchmarks).
#   scripts/bench.sh                 # about ten minutes on 15 cores
#   FRAMES=60 scripts/bench.sh       # a quicker, noisier run
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${FRAMES:-300}
naive_frames=${NAIVE_FRAMES:-100}
build=${BUILD_DIR:-build}
out=docs/performance

bash scripts/setup.sh
cmake -S . -B "$build" -DKVAREL_BENCH=ON -DKVAREL_TOOLS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kvarel-bench terrain_bench octree_bench render_bench kvarel-data
mkdir -p "$out"

# The data tool writes 1024 x 1024 and 4096 x 4096 sets together; they are kept in the
# build folder and written only once.
large="$build/bench-data"
[ -f "$large/1024/data/kvarel.txt" ] || "$build/tools/kvarel-data" large "$large"

fly() {  # fly <cells> <data dir>
  echo "kvarel-bench on $1 x $1 cells" >&2
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/kvarel-bench" --data "$2" \
    --frames "$frames" --naive-frames "$naive_frames" --csv "$out/kvarel-bench-$1.csv" > "$out/kvarel-bench-$1.md"
  cat "$out/kvarel-bench-$1.md"
}
fly 256 data
fly 1024 "$large/1024/data"
bash scripts/bench_chart.sh "$out/frame-time.png" "$out/kvarel-bench-256.csv" "$out/kvarel-bench-1024.csv"

# Peak resident memory needs a fresh process per grid size.
: > "$out/memory.txt"
for cells in 256 1024 4096; do
  "$build/bench/terrain_bench" --benchmark_filter="BM_TerrainMemory/$cells/" 2>/dev/null | grep '^BM_' >> "$out/memory.txt"
done
cat "$out/memory.txt"

: > "$out/micro-benchmarks.txt"
for bench in terrain_bench octree_bench render_bench; do
  "$build/bench/$bench" --benchmark_filter='-BM_TerrainMemory' 2>&1 | tee -a "$out/micro-benchmarks.txt"
done
echo "written: $out/" >&2
