#!/usr/bin/env bash
# Sets up, builds and starts the viewer (run from anywhere): on the shipped data/, or on
# the terrain folder given, such as one written by `kvarel-data import`.
# Usage: scripts/run.sh [DIR]
set -euo pipefail
# A folder is resolved before the cd below; options such as --help pass as they are.
if [ $# -ge 1 ] && [ "${1#-}" = "$1" ]; then set -- "$(realpath -m -- "$1")" "${@:2}"; fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh --viewer
cmake -S . -B build -DKVAREL_TESTS=OFF -DKVAREL_BENCH=OFF -DKVAREL_TOOLS=OFF >/dev/null
cmake --build build --target kvarel -j "$(nproc)"
exec ./build/kvarel "$@"
