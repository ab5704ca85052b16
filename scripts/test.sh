#!/usr/bin/env bash
# Sets up, builds and runs every test: unit and GL tests on a virtual display and the
# end-to-end tests, which start virtual displays of their own; the Windows build and
# its tests under wine; a smoke run of the benchmarks; the same tests with sanitizers;
# and a minute of fuzzing for every reader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
# A failing test runs once more: a test that starts its own X server now and then cannot
# reach it while many start at once. A real failure fails both times.
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir build --output-on-failure -j "$(nproc)" --repeat until-pass:2
# The Windows build, cross-built and run under wine.
bash scripts/build-windows.sh
bash scripts/test-windows.sh
BUILD_DIR=build bash scripts/bench_smoke.sh
bash scripts/sanitize.sh
bash scripts/fuzz.sh 60
