# Faults at run time, end to end: an octree cache that cannot be written and a
# screenshot directory that cannot be written leave the viewer running, with no box;
# a cache write cut off part-way leaves the old file or none; a missing texture, font
# or sky box ends the start with its messages and no window; a display mode the screen
# does not have, answered Yes, starts windowed.
# Usage: bash faults_e2e.sh <kvarel binary> <repository root>
# The tests run as root, who ignores file modes: what must fail is made to fail by
# directories in the way, a read-only mount and the file-size limit instead.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 800x600
e2e_watch_root

windowed='width=800\nheight=600\nfullscreen=n\nlanguage=0\n'

# faults_focus <id>: focuses the window once it is mapped (it is created hidden).
faults_focus() {
  local i
  for i in $(seq 600); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable && break
    sleep 0.1
  done
  e2e_focus "$1"
}

# faults_no_boxes: no message box is open.
faults_no_boxes() {
  local caption
  for caption in Error ERROR Chyba; do
    [ "$(e2e_window_count "$caption")" -eq 0 ] || e2e_fail "a box \"$caption\" is open"
  done
}

# faults_end: Escape ends the viewer with exit code 0 and no window left.
faults_end() {
  faults_focus "$1"
  e2e_key_down Escape
  e2e_wait_clean_end 120
  e2e_key_up Escape
}

# faults_screenshots: the names of the screenshot files in the working directory.
faults_screenshots() {
  find "$E2E_RUN" -maxdepth 1 -type f -name 'screen*.tga' -printf '%f\n'
}

# faults_s_writes_nothing: once the window is there (its id in $window), S leaves the
# viewer running with no box open and no screenshot written. S stays down while H,
# pressed after it, darkens the scene: the frame that shows the help page has seen S.
faults_s_writes_nothing() {
  e2e_wait_window Kvarel 120
  window=$E2E_WINDOW
  faults_focus "$window"
  e2e_wait_picture "$window" plain "$E2E_SCENE_SHOWN" "the scene does not show"
  e2e_key_down s
  e2e_key_down h
  e2e_wait_picture "$window" help "median('help.rgb', (0, 60, 800, 600)) < 0.6 * median('plain.rgb', (0, 60, 800, 600))" \
    "H does not darken the scene"
  e2e_key_up h
  e2e_key_up s
  e2e_kvarel_running || e2e_fail "kvarel ended"
  faults_no_boxes
  [ -z "$(faults_screenshots)" ] || e2e_fail "a screenshot was written: $(faults_screenshots)"
}

e2e_step "control: S held from the first frame writes screen00.tga"
e2e_make_scratch
e2e_write_init "$windowed"
e2e_start_kvarel
e2e_wait_window Kvarel 120
window=$E2E_WINDOW
faults_focus "$window"
e2e_hold_for_screenshot 180
[ -s "$E2E_RUN/screen00.tga" ] || e2e_fail "no screen00.tga"
faults_end "$window"
# The cut-off steps below stop writes at 16 KiB, well inside this cache.
[ "$(stat -c %s "$E2E_RUN/data/kvarel.oct")" -gt 65536 ] || e2e_fail "the cache is too small to be cut off"

e2e_step "directories in the way of the cache and of every screenshot name: the viewer runs, S does nothing"
e2e_make_scratch
e2e_write_init "$windowed"
mkdir "$E2E_RUN/data/kvarel.oct.tmp"
for n in $(seq -w 0 98); do mkdir "$E2E_RUN/screen$n.tga"; done
e2e_start_kvarel
faults_s_writes_nothing
[ ! -e "$E2E_RUN/data/kvarel.oct" ] || e2e_fail "a cache was written"
# With one name free again the same key writes it: S was being read all along.
rmdir "$E2E_RUN/screen00.tga"
faults_focus "$window"
e2e_hold_for_screenshot 120
[ -f "$E2E_RUN/screen00.tga" ] || e2e_fail "no screen00.tga once the name was free"
faults_end "$window"

e2e_step "a read-only working directory and data/: the viewer runs with the built tree, S does nothing"
if unshare -m --propagation private true 2>/dev/null; then
  e2e_make_scratch
  e2e_write_init "$windowed"
  E2E_EXIT_CODE=""
  # The viewer alone sees its working directory through a read-only bind mount.
  (cd "$E2E_RUN" && exec unshare -m --propagation private sh -c \
    'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && cd "$1" && exec "$2"' \
    readonly "$E2E_RUN" "$E2E_KVAREL") >"$E2E_WORK/kvarel.out" 2>"$E2E_WORK/kvarel.err" &
  E2E_KVAREL_PID=$!
  faults_s_writes_nothing
  [ ! -e "$E2E_RUN/data/kvarel.oct" ] && [ ! -e "$E2E_RUN/data/kvarel.oct.tmp" ] ||
    e2e_fail "a cache file was written through the read-only mount"
  faults_end "$window"
  ls "$XDG_CACHE_HOME/kvarel" | grep -q '^run-[0-9a-f]\{16\}\.oct$' ||
    e2e_fail "the read-only data/ has no cache in \$XDG_CACHE_HOME/kvarel: $(ls "$XDG_CACHE_HOME/kvarel" 2>&1)"
else
  echo "   skipped: no mount namespace for a read-only mount here (covered by the step above)"
fi

# faults_cut_off_run: the viewer with every file write cut off after 16 KiB, until it
# shows the scene, which it draws once the load has written the cache (its window's id
# in $window); it must still run.
faults_cut_off_run() {
  E2E_EXIT_CODE=""
  (cd "$E2E_RUN" && trap '' XFSZ && ulimit -f 16 && exec "$E2E_KVAREL") \
    >"$E2E_WORK/kvarel.out" 2>"$E2E_WORK/kvarel.err" &
  E2E_KVAREL_PID=$!
  e2e_wait_window Kvarel 120
  window=$E2E_WINDOW
  e2e_wait_picture "$window" plain "$E2E_SCENE_SHOWN" "the scene does not show"
  e2e_kvarel_running || e2e_fail "kvarel ended"
}

e2e_step "a cache write cut off part-way leaves the old file, byte for byte"
e2e_make_scratch
e2e_write_init "$windowed"
printf 'an old cache of another terrain' >"$E2E_RUN/data/kvarel.oct"
cp "$E2E_RUN/data/kvarel.oct" "$E2E_WORK/old.oct"
faults_cut_off_run
faults_no_boxes
cmp -s "$E2E_RUN/data/kvarel.oct" "$E2E_WORK/old.oct" || e2e_fail "the old cache was changed"
[ ! -e "$E2E_RUN/data/kvarel.oct.tmp" ] || e2e_fail "a partial cache is left"
faults_end "$window"

e2e_step "a cache write cut off part-way without an old file leaves none"
rm "$E2E_RUN/data/kvarel.oct"
faults_cut_off_run
[ ! -e "$E2E_RUN/data/kvarel.oct" ] || e2e_fail "a cache was left: $(stat -c %s "$E2E_RUN/data/kvarel.oct") bytes"
[ ! -e "$E2E_RUN/data/kvarel.oct.tmp" ] || e2e_fail "a partial cache is left"
faults_end "$window"

# faults_missing <file> <caption>...: without the file the start shows boxes with these
# captions in this order, then ends with exit code 1 and no window.
faults_missing() {
  local file=$1 caption
  shift
  e2e_step "missing data/$file: boxes $*, then the end without a window"
  e2e_make_scratch
  e2e_write_init "$windowed"
  rm "$E2E_RUN/data/$file"
  e2e_start_kvarel
  for caption in "$@"; do e2e_answer_box "$caption" ok 120; done
  e2e_wait_failed_end 60
  faults_no_boxes
}

faults_missing grass.jpg Error data/grass.jpg ERROR
faults_missing font.bmp data/font.bmp ERROR
faults_missing sky_box_jpg.dxf ERROR

e2e_step "640x480 full screen on a screen that has only 800x600: Yes starts windowed at 640x480"
e2e_make_scratch
e2e_write_init 'width=640\nheight=480\nfullscreen=y\nlanguage=0\n'
requests=$(e2e_root_count "(_NET_WM_STATE)")
e2e_start_kvarel
e2e_answer_box "Chyba pri inicializacii grafickeho rezimu" ok 60
e2e_answer_box "Chyba" yes 60
e2e_wait_window Kvarel 120
window=$E2E_WINDOW
[ "$(e2e_window_size "$window")" = 640x480 ] || e2e_fail "window size $(e2e_window_size "$window")"
# A screenshot's frame comes after the window's whole set-up, full-screen request and all.
faults_focus "$window"
e2e_hold_for_screenshot 120
[ -s "$E2E_RUN/screen00.tga" ] || e2e_fail "no screenshot from the windowed start"
[ "$(e2e_root_count "(_NET_WM_STATE)")" -eq "$requests" ] || e2e_fail "full screen was requested"
faults_end "$window"
echo "PASS"
