#!/usr/bin/env bash
# CI smoke run of the benchmarks, so that they keep building and running: kvarel-bench
# flies a few frames of every method on the shipped data/, and every micro-benchmark
# runs once at 256 and 1024 cells. It checks that each row was measured and that the
# vertex-array limit, with and without the text, drew exactly the viewer's triangles;
# it never judges speed. The large grids are left to scripts/bench.sh.
#   BUILD_DIR=build scripts/bench_smoke.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target kvarel-bench terrain_bench octree_bench render_bench

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/bench/kvarel-bench" \
  --frames 3 --warmup 1 --naive-frames 1 --csv "$out/smoke.csv" > "$out/table.md"
rows=$(($(wc -l < "$out/smoke.csv") - 1))
[ "$rows" -eq 60 ] || { echo "kvarel-bench wrote $rows rows, expected 60" >&2; cat "$out/table.md" >&2; exit 1; }
# Columns: grid, method, row, frames, ..., triangles (8th).
awk -F, 'NR > 1 {
    if ($4 < 1) { print "no frames measured: " $2 " " $3; bad = 1 }
    if ($3 == "viewer") viewer[$2] = $8
    if ($3 == "limit") limit[$2] = $8
    if ($3 == "notext") notext[$2] = $8
    if ($3 == "far") far[$2] = $8
    if ($3 == "far-limit") farlimit[$2] = $8
  }
  END {
    for (m in viewer) {
      if (viewer[m] != limit[m]) { print m ": viewer drew " viewer[m] " triangles, limit " limit[m]; bad = 1 }
      if (viewer[m] != notext[m]) { print m ": viewer drew " viewer[m] " triangles, no text " notext[m]; bad = 1 }
      if (far[m] != farlimit[m]) { print m ": far drew " far[m] " triangles, far-limit " farlimit[m]; bad = 1 }
      if (far[m] <= viewer[m]) { print m ": far drew " far[m] " triangles, no more than the viewer"; bad = 1 }
    }
    exit bad
  }' "$out/smoke.csv"
echo "kvarel-bench: 60 rows, limit rows drew the viewer's triangles, far-limit rows the far rows'"

start=$(xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/bench/kvarel-bench" --startup)
[[ "$start" == "| 256 x 256 |"* ]] || { echo "kvarel-bench --startup printed: $start" >&2; exit 1; }
echo "kvarel-bench --startup: $start"

for bench in terrain_bench octree_bench render_bench; do
  "$build/bench/$bench" --benchmark_min_time=0 --benchmark_filter='(/|:)(256|1024)(/|$)' > "$out/$bench.txt" 2>&1
  echo "$bench: $(grep -c '^BM_' "$out/$bench.txt") benchmarks ran"
done
echo "bench smoke: ok (speed not judged)"
