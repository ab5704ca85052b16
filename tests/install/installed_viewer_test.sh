# The install end to end: `cmake --install` into a scratch prefix gives the programs,
# exactly the tracked files of data/ and the other files; the installed viewer started
# in an empty folder without arguments flies the installed landscape, keeps its octree
# cache in $XDG_CACHE_HOME/kvarel/ and writes nothing into the prefix; a terrain folder
# on a read-only mount is flown where it lies, with its cache in the same place and its
# screenshots and viewpoints in the working directory.
# Usage: bash installed_viewer_test.sh <build folder> <repository root>
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
build=$(realpath "$1")
e2e_init "$build/kvarel" "$2"

prefix="$E2E_WORK/prefix"


e2e_step "cmake --install: the programs, the tracked data/, man pages, desktop file, icons"
cmake --install "$build" --prefix "$prefix" >"$E2E_WORK/install.log" || e2e_fail "cmake --install failed"
for file in bin/kvarel bin/kvarel-data bin/kvarel-bench share/man/man1/kvarel.1.gz share/man/man1/kvarel-data.1.gz \
  share/man/man1/kvarel-bench.1.gz share/applications/kvarel.desktop share/icons/hicolor/48x48/apps/kvarel.png \
  share/icons/hicolor/128x128/apps/kvarel.png share/doc/kvarel/copyright; do
  [ -s "$prefix/$file" ] || e2e_fail "no $file in the prefix"
done
installed=$(cd "$prefix/share/kvarel" && find data -type f | sort)
tracked=$(git -C "$E2E_REPO" ls-files data | sort)
[ "$installed" = "$tracked" ] || e2e_fail "the installed data/ is not the tracked one: $(diff <(echo "$tracked") <(echo "$installed") || true)"
for file in $tracked; do
  cmp -s "$E2E_REPO/$file" "$prefix/share/kvarel/$file" || e2e_fail "$file differs from the repository's"
done
python3 -c 'import struct, sys
head = open(sys.argv[1], "rb").read(24)
sys.exit(head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (128, 128))' \
  "$prefix/share/icons/hicolor/128x128/apps/kvarel.png" || e2e_fail "the icon is no 128 x 128 PNG"

bash "$(dirname "$0")/first_frame.sh" "$prefix/bin/kvarel" "$E2E_REPO" || e2e_fail "the installed viewer's first frame"
[ "$(cd "$prefix/share/kvarel" && find data -type f | sort)" = "$tracked" ] || e2e_fail "the viewer wrote into the prefix"

E2E_KVAREL="$prefix/bin/kvarel"
e2e_step "a terrain folder on a read-only mount: cache in \$XDG_CACHE_HOME, screenshot and viewpoint in the working directory"
if unshare -m --propagation private true 2>/dev/null; then
  e2e_start_display 800x600
  terrain="$E2E_WORK/terrain"
  mkdir -p "$terrain/data" "$E2E_WORK/here"
  cp "$prefix"/share/kvarel/data/* "$terrain/data/"
  printf 'width=800\nheight=600\nfullscreen=n\nlanguage=0\n' >"$terrain/data/init.txt"
  E2E_RUN="$E2E_WORK/here"
  E2E_EXIT_CODE=""
  # The viewer alone sees the terrain folder through a read-only bind mount.
  (cd "$E2E_RUN" && exec unshare -m --propagation private sh -c \
    'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2" "$1"' \
    readonly "$terrain" "$E2E_KVAREL") >"$E2E_WORK/kvarel.out" 2>"$E2E_WORK/kvarel.err" &
  E2E_KVAREL_PID=$!
  e2e_wait_window Kvarel 120
  e2e_focus "$E2E_WINDOW"
  e2e_hold_for_screenshot 120
  e2e_key_down ctrl
  e2e_press 1 '^kvarel: viewpoint 1 saved in viewpoints.txt$'
  e2e_key_up ctrl
  e2e_key_down Escape
  e2e_wait_clean_end 120
  e2e_key_up Escape
  [ -s "$E2E_RUN/screen00.tga" ] || e2e_fail "no screenshot in the working directory"
  e2e_wait_for_line "$E2E_RUN/viewpoints.txt" '^1( -?[0-9.e+-]+){9}$' 5
  [ ! -e "$terrain/data/kvarel.oct" ] && [ ! -e "$terrain/data/viewpoints.txt" ] ||
    e2e_fail "a file was written into the read-only terrain"
  [ "$(ls "$XDG_CACHE_HOME/kvarel" | grep -c '^terrain-[0-9a-f]\{16\}\.oct$')" -eq 1 ] ||
    e2e_fail "no cache of its own for the read-only terrain: $(ls "$XDG_CACHE_HOME/kvarel")"
else
  echo "   skipped: no mount namespace for a read-only mount here (tests/terrain_folder_test.cpp covers the paths)"
fi
echo "PASS"
