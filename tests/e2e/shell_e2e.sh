# The shell end to end: window title and size, Escape, F1 there and back, the
# full-screen question in both languages, a refused display mode, closing the window,
# a key held through F1 and released in the new window, the cursor hidden over the
# loading screen.
# Usage: bash shell_e2e.sh <kvarel binary> <repository root>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 800x600
e2e_watch_root

# Loading runs before the loop handles any message, so a key is held down until its
# effect shows; a press and release waiting together would be seen by no frame.

# shell_asked_full_screen <window> <requests before>: whether the window has asked for
# full screen. SDL asks the window manager on the root window when the window is mapped
# by then, and otherwise sets the state on the window itself; on a slow machine either
# comes first.
shell_asked_full_screen() {
  [ "$(e2e_root_count "(_NET_WM_STATE)")" -gt "$2" ] ||
    { xprop -id "$1" _NET_WM_STATE 2>/dev/null || true; } | grep -q _NET_WM_STATE_FULLSCREEN
}

# shell_wait_full_screen <window> <requests before>
shell_wait_full_screen() {
  local i
  for i in $(seq 1200); do
    shell_asked_full_screen "$1" "$2" && return 0
    sleep 0.1
  done
  # Seen once under the sanitizers on two cores, not understood yet: what the root saw.
  grep -E "Notify event|ClientMessage|_NET_WM_STATE" "$E2E_WORK/root.log" | tail -n 20 >&2 || true
  for id in $(e2e_windows_named Kvarel); do xprop -id "$id" _NET_WM_STATE >&2 || true; done
  e2e_fail "the window did not ask for full screen in 120s"
}

e2e_step "windowed start: a window \"Kvarel\" of the configured client size; Escape ends"
e2e_make_scratch
e2e_write_init 'width=640\nheight=480\nfullscreen=n\n'
e2e_start_kvarel
e2e_wait_window Kvarel
[ "$(e2e_window_size "$E2E_WINDOW")" = 640x480 ] || e2e_fail "client size $(e2e_window_size "$E2E_WINDOW")"
[ "$(e2e_window_count Kvarel)" -eq 1 ] || e2e_fail "more than one window"
e2e_focus "$E2E_WINDOW"
e2e_key_down Escape
e2e_wait_exit 120
e2e_key_up Escape

e2e_step "F1 twice: full screen, then windowed again, one window, still running"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\nfullscreen=n\n'
e2e_start_kvarel
e2e_wait_window Kvarel
for mode in "full screen" windowed; do
  maps=$(e2e_root_count "MapNotify event")
  fullscreenRequests=$(e2e_root_count "(_NET_WM_STATE)")
  e2e_focus "$E2E_WINDOW"
  e2e_key_down F1
  e2e_wait_root_count "MapNotify event" $((maps + 1)) 120
  e2e_key_up F1
  e2e_wait_window Kvarel
  # The old window goes before the new one is made, and a refused mode would show its
  # box before any window.
  [ "$(e2e_window_count Kvarel)" -eq 1 ] || e2e_fail "$mode: not exactly one window"
  [ "$(e2e_window_count Chyba)" -eq 0 ] || e2e_fail "$mode: the display mode was refused"
  [ "$(e2e_window_size "$E2E_WINDOW")" = 800x600 ] || e2e_fail "$mode: size $(e2e_window_size "$E2E_WINDOW")"
  if [ "$mode" = "full screen" ]; then
    shell_wait_full_screen "$E2E_WINDOW" "$fullscreenRequests"
  fi
  e2e_kvarel_running || e2e_fail "$mode: kvarel ended"
done

e2e_step "closing the window ends with exit code 0"
e2e_close_window "$E2E_WINDOW"
e2e_wait_exit 120
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after closing"

e2e_step "no data/init.txt: \"Start FullScreen?\", No gives a windowed window"
e2e_make_scratch
e2e_write_init
e2e_start_kvarel
fullscreenRequests=$(e2e_root_count "(_NET_WM_STATE)")
e2e_answer_box "Start FullScreen?" no
e2e_wait_window Kvarel
[ "$(e2e_window_size "$E2E_WINDOW")" = 800x600 ] || e2e_fail "client size $(e2e_window_size "$E2E_WINDOW")"
! shell_asked_full_screen "$E2E_WINDOW" "$fullscreenRequests" || e2e_fail "the window asked for full screen"
e2e_close_window "$E2E_WINDOW"
e2e_wait_exit 120
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"

e2e_step "language 1: the Slovak caption of the question"
e2e_make_scratch
e2e_write_init 'language=1\nfullscreen=m\n'
e2e_start_kvarel
e2e_answer_box "Nastavenie obrazovky (pocas behu pomocou F1)" no
e2e_wait_window Kvarel
e2e_close_window "$E2E_WINDOW"
e2e_wait_exit 120
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"

e2e_step "a mode the display lacks: the reason, the question, Yes gives a windowed start"
e2e_make_scratch
e2e_write_init 'width=640\nheight=480\nfullscreen=A\n'
e2e_start_kvarel
e2e_answer_box "Chyba pri inicializacii grafickeho rezimu" ok
e2e_answer_box "Chyba" yes
e2e_wait_window Kvarel
[ "$(e2e_window_size "$E2E_WINDOW")" = 640x480 ] || e2e_fail "client size $(e2e_window_size "$E2E_WINDOW")"
e2e_close_window "$E2E_WINDOW"
e2e_wait_exit 120
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"

e2e_step "the same refusal answered No: \"Program se uzavrie.\", exit code 1, no window"
e2e_make_scratch
e2e_write_init 'width=640\nheight=480\nfullscreen=A\n'
e2e_start_kvarel
e2e_answer_box "Chyba pri inicializacii grafickeho rezimu" ok
e2e_answer_box "Chyba" no
e2e_answer_box "ERROR" ok
e2e_wait_failed_end 30

# shell_same_below_text <a.tga> <b.tga>: whether two screenshots are equal byte for byte
# below the top row of text, which carries the frame rate (a TGA stores the bottom row
# first).
shell_same_below_text() {
  python3 - "$E2E_WORK/$1" "$E2E_WORK/$2" <<'PY'
import sys
a, b = (open(name, "rb").read() for name in sys.argv[1:])
width = a[12] | a[13] << 8
scene = len(a) - 16 * width * 3
sys.exit(0 if a[18:scene] == b[18:scene] else 1)
PY
}

# shell_wait_camera_still <width> <height>: screenshots one after the other until two
# are the same: the camera has stopped. A camera that flies on changes every picture.
shell_wait_camera_still() {
  local i
  e2e_take_screenshot still_0 "$1" "$2"
  for i in $(seq 10); do
    e2e_take_screenshot "still_$i" "$1" "$2"
    shell_same_below_text "still_$((i - 1)).tga" "still_$i.tga" && return 0
  done
  e2e_fail "the camera flies on: ten screenshots in a row all differ"
}

# Up held through F1 and released once the rebuilt window is there: the new window
# never saw Up go down, yet the camera must stop, not fly on until Up is tapped again.
e2e_step "Up held through F1 into full screen, released in the new window: the camera stops"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\nfullscreen=n\nlanguage=0\n'
e2e_start_kvarel
e2e_wait_window Kvarel
e2e_focus "$E2E_WINDOW"
e2e_take_screenshot loaded 800 600
maps=$(e2e_root_count "MapNotify event")
e2e_key_down Up
e2e_key_down F1
e2e_wait_root_count "MapNotify event" $((maps + 1)) 120
e2e_key_up F1
e2e_wait_window Kvarel 120
e2e_focus "$E2E_WINDOW"
e2e_key_up Up
# Unlit, so that the pictures do not depend on the turning light; the screenshot's
# frame has seen L.
e2e_key_down l
e2e_take_screenshot unlit 800 600
e2e_key_up l
shell_wait_camera_still 800 600
e2e_key_down Escape
e2e_wait_clean_end 120
e2e_key_up Escape

e2e_step "Up held through F1 into a refused mode, going on windowed, released there: the camera stops"
e2e_make_scratch
e2e_write_init 'width=640\nheight=480\nfullscreen=n\nlanguage=0\n'
e2e_start_kvarel
e2e_wait_window Kvarel
e2e_focus "$E2E_WINDOW"
e2e_take_screenshot loaded 640 480
e2e_key_down Up
e2e_key_down F1
e2e_answer_box "Chyba pri inicializacii grafickeho rezimu" ok 120
e2e_key_up F1
e2e_answer_box "Chyba" yes
# The old window went before the boxes: this one is the rebuilt window.
e2e_wait_window Kvarel 120
e2e_focus "$E2E_WINDOW"
e2e_key_up Up
e2e_key_down l
e2e_take_screenshot unlit 640 480
e2e_key_up l
shell_wait_camera_still 640 480
e2e_key_down Escape
e2e_wait_clean_end 120
e2e_key_up Escape

# shell_long_load: a terrain of 2048 x 2048 cells over a 1025 x 1025 height map whose
# texture changes at almost every cell, loaded on one thread, so that loading takes
# seconds on any machine; the loading ends soon after data/kvarel.oct is written.
shell_long_load() {
  python3 -c "
import sys
n = 1025
sys.stdout.buffer.write(b''.join(bytes((x * 37 + z * 91) % 256 for x in range(n)) for z in range(n)))" \
    >"$E2E_RUN/data/long_load.raw"
  sed -i -e 's/^256 /2048 /' -e 's/^257 /1025 /' -e 's#data/height_map.raw#data/long_load.raw#' \
    "$E2E_RUN/data/kvarel.txt"
  rm -f "$E2E_RUN/data/kvarel.oct"
  export KVAREL_THREADS=1
}

# shell_expect_hidden_while_loading <pass>: once the window is mapped, the cursor over
# it is hidden; the octree cache, not yet written, shows that the load was still running.
shell_expect_hidden_while_loading() {
  e2e_cursor_pixels
  [ ! -e "$E2E_RUN/data/kvarel.oct" ] || e2e_fail "$1: the load ended before the cursor was read"
  [ "$E2E_CURSOR_PIXELS" -eq 0 ] || e2e_fail "$1: the cursor shows over the loading screen"
}

e2e_step "the cursor is hidden over the loading screen, at start and on the F1 rebuild"
e2e_make_scratch
# The display's own size, so that the full-screen mode of the rebuild is granted.
e2e_write_init 'width=800\nheight=600\nfullscreen=n\n'
shell_long_load
xdotool mousemove 100 100
maps=$(e2e_root_count "MapNotify event")
e2e_start_kvarel
e2e_wait_root_count "MapNotify event" $((maps + 1)) 120
shell_expect_hidden_while_loading start
e2e_wait_window Kvarel
for i in $(seq 600); do
  [ -e "$E2E_RUN/data/kvarel.oct" ] && break
  sleep 0.1
done
[ -e "$E2E_RUN/data/kvarel.oct" ] || e2e_fail "the load wrote no octree cache"
# Removed, so that the rebuild builds and writes it again.
rm "$E2E_RUN/data/kvarel.oct"
e2e_focus "$E2E_WINDOW"
e2e_key_down F1
e2e_wait_root_count "MapNotify event" $((maps + 2)) 120
shell_expect_hidden_while_loading rebuild
e2e_key_up F1
e2e_wait_window Kvarel
e2e_focus "$E2E_WINDOW"
e2e_key_down Escape
e2e_wait_exit 120
e2e_key_up Escape
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
unset KVAREL_THREADS

echo "PASS"
