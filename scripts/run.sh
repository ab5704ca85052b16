#!/usr/bin/env bash
# Sets up, builds and starts the viewer on the shipped data/ (run from anywhere).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --viewer
cmake -S . -B build -DKVAREL_TESTS=OFF -DKVAREL_BENCH=OFF -DKVAREL_TOOLS=OFF >/dev/null
cmake --build build --target kvarel -j "$(nproc)"
exec ./build/kvarel
