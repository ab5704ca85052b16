#!/usr/bin/env bash
# Runs the Windows build of scripts/build-windows.sh under wine on virtual displays:
# its unit and GL tests (ctest, with wine as the emulator), then the end-to-end smoke
# test of kvarel.exe as the zip ships it, beside the Linux build (build/kvarel, built
# here when missing). Wine gets a prefix of its own, build-win/wineprefix, made on the
# first run.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX=$PWD/build-win/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

on_display() {
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$@"
}

# Every program runs in one virtual desktop: without a window manager, wine would wait
# two seconds for every window it destroys outside one.
prepare_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] || on_display sh -c 'wineboot -i && wineserver -w'
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null
  wineserver -w
}

# The unit tests on a wine desktop that is up before them and stays up, its output to
# nowhere: started by the first test programs, the desktop's process would keep their
# output open, and ctest would wait on them until it ends after the last test.
unit_tests() {
  local i
  wine explorer /desktop=Default,1024x768 </dev/null >/dev/null 2>&1 &
  for i in $(seq 600); do
    xwininfo -root -tree | grep -q '"Default - Wine desktop"' && break
    sleep 0.1
  done
  ctest --test-dir build-win --output-on-failure -j 4
}

zip=build-win/kvarel-$(sed -n 's/^project(kvarel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-windows.zip
[ -f "$zip" ] || { echo "No $zip: run scripts/build-windows.sh first." >&2; exit 1; }
if [ ! -x build/kvarel ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target kvarel -j 4
fi

started=$SECONDS
prepare_prefix
echo "wine prefix ready in $((SECONDS - started)) s"
started=$SECONDS
status=0
on_display bash -c "$(declare -f unit_tests); unit_tests" || status=$?
wineserver -k 2>/dev/null || true
echo "unit tests under wine in $((SECONDS - started)) s"
started=$SECONDS
smoke=(bash tests/e2e/wine_smoke.sh "$zip" build/kvarel .)
"${smoke[@]}" || status=$?
echo "end-to-end smoke test under wine in $((SECONDS - started)) s"
exit $status
