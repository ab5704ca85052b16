#!/usr/bin/env bash
# Draws the median frame time of every rendering method (viewer, vertex-array limit and
# naive whole-grid rows) from kvarel-bench CSV files into one PNG bar chart, one panel
# per file, with a logarithmic time axis so the naive bars fit beside the others.
#   scripts/bench_chart.sh OUT.png FILE.csv [FILE.csv ...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OUT.png FILE.csv [FILE.csv ...]" >&2; exit 2; }
out=$1
shift

if ! command -v gnuplot >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "gnuplot is missing. Install it with:  sudo apt-get install -y gnuplot-nox" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq gnuplot-nox >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per method: grid, method, then the viewer, limit and naive medians (or "-").
panels=()
for csv in "$@"; do
  dat="$work/$(basename "$csv" .csv).dat"
  awk -F, 'NR > 1 {
      method = $2
      if (!(method in seen)) { seen[method] = 1; order[++n] = method }
      median[method, $3] = $5; grid = $1
    }
    END {
      for (i = 1; i <= n; i++) {
        m = order[i]
        v = ((m, "viewer") in median) ? median[m, "viewer"] : "-"
        l = ((m, "limit") in median) ? median[m, "limit"] : "-"
        w = ((m, "naive") in median) ? median[m, "naive"] : "-"
        printf "%s\t\"%s\"\t%s\t%s\t%s\n", grid, m, v, l, w
      }
    }' "$csv" > "$dat"
  panels+=("$dat")
done

height=$((420 * ${#panels[@]}))
{
  echo "set terminal pngcairo size 1200,$height font 'DejaVu Sans,10'"
  echo "set output '$out'"
  echo "set multiplot layout ${#panels[@]},1"
  echo "set style data histograms"
  echo "set style histogram clustered gap 1"
  echo "set style fill solid 0.85 border -1"
  echo "set boxwidth 0.9"
  echo "set logscale y"
  echo "set yrange [1:*]"
  echo "set grid ytics mytics"
  echo "set ylabel 'median frame time, ms (log scale)'"
  echo "set xtics rotate by -25 scale 0 font ',9'"
  echo "set key top left"
  echo "set datafile missing '-'"
  echo "set datafile separator '\t'"
  for dat in "${panels[@]}"; do
    grid=$(head -n 1 "$dat" | cut -f1)
    echo "set title 'kvarel-bench, ${grid} cells: frame time per rendering method'"
    echo "plot '$dat' using 3:xtic(2) title 'viewer (immediate mode, culled)' lc rgb '#3b7dd8', \
      '' using 4 title 'limit (vertex arrays, same cells)' lc rgb '#59a14f', \
      '' using 5 title 'naive (whole grid, no culling)' lc rgb '#e15759'"
  done
  echo "unset multiplot"
} > "$work/chart.gp"
gnuplot "$work/chart.gp"
echo "$out"
