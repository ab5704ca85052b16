#!/usr/bin/env bash
# Builds the whole system and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs every test on a virtual display.
# Leaks are errors, except those inside the graphics and windowing libraries listed in
# tests/sanitizer/lsan.supp. Libraries stay loaded to the end (keep_libraries.c): the
# pointers a library unloaded at run time kept in its own globals would otherwise count
# as leaks that no suppression can name. JOBS sets the build and test parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
bash scripts/setup.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVAREL_SANITIZE=ON \
  -DKVAREL_BENCH=OFF -DKVAREL_TOOLS=OFF >/dev/null
cmake --build build-asan -j "$jobs"
cc -shared -fPIC -O2 -o build-asan/keep_libraries.so tests/sanitizer/keep_libraries.c

# The preloaded library comes before the sanitizer runtime, which is as intended here.
export LD_PRELOAD="$PWD/build-asan/keep_libraries.so"

export ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
