#!/usr/bin/env bash
# Sets up, builds and runs every test: unit and GL tests on a virtual display, then
# the end-to-end tests, which start their own virtual displays; then the sanitizer run
# and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir build --output-on-failure -j "$(nproc)"
# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer, then a minute of
# fuzzing for every reader of user files.
bash scripts/sanitize.sh
bash scripts/fuzz.sh 60
