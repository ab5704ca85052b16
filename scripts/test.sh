#!/usr/bin/env bash
# Sets up, builds and runs every test: unit and GL tests on a virtual display and the
# end-to-end tests, which start virtual displays of their own; the Debian package with
# lintian and its installed viewer; the Windows build and its tests under wine; a smoke
# run of the benchmarks; the same tests with sanitizers; and a minute of fuzzing for
# every reader.
#
#   scripts/test.sh            everything, as CI runs it
#   scripts/test.sh --load     the Linux suite only, while a CPU hog keeps every core busy
#   scripts/test.sh --shuffle  the Linux suite only, in random order
# The two options may be given together. A test that fails once fails the run: nothing
# is run again.
set -euo pipefail
cd "$(dirname "$0")/.."

load=false
ctest_order=()
linux_only=false
for option in "$@"; do
  case "$option" in
    --load) load=true; linux_only=true ;;
    --shuffle) ctest_order=(--schedule-random); linux_only=true ;;
    *) echo "usage: scripts/test.sh [--load] [--shuffle]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

# The hog: one busy process a core at the tests' own priority, ended with the script.
hog_pids=()
stop_hog() { [ ${#hog_pids[@]} -eq 0 ] || kill "${hog_pids[@]}" 2>/dev/null || true; }
trap stop_hog EXIT
if $load; then
  for _ in $(seq "$(nproc)"); do
    yes >/dev/null &
    hog_pids+=($!)
  done
  echo "CPU hog: ${#hog_pids[@]} busy processes"
fi

started=$SECONDS
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
  ctest --test-dir build --output-on-failure -j "$(nproc)" "${ctest_order[@]}"
echo "Linux tests in $((SECONDS - started)) s"
if $linux_only; then exit 0; fi

# The Debian package: lintian, and the installed viewer's first frame.
bash scripts/package_check.sh build

# The Windows build, cross-built and run under wine.
bash scripts/build-windows.sh
bash scripts/test-windows.sh
BUILD_DIR=build bash scripts/bench_smoke.sh
bash scripts/sanitize.sh
bash scripts/fuzz.sh 60
