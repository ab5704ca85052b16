# The Windows build end to end under wine, on the virtual desktop of the wine prefix
# that scripts/test-windows.sh sets up (WINEPREFIX): the window of the configured
# client size, the loading screen and the first frame; screenshots byte for byte the
# same below the frame rate as the Linux build's of the pictures that do not change
# with time (unlit from the start pose, with blending fog and with no fog) and the
# same octree cache; Alt+S and the numeric pad by Num Lock as Windows gives them; H;
# F1 into a full-screen mode the screen has and back; closing the window; a missing
# texture's message boxes over the loading screen and exit code 1; Escape.
# The Windows build runs as it is shipped: kvarel.exe and data/ from the zip.
# Usage: bash wine_smoke.sh <kvarel-windows.zip> <Linux kvarel binary> <repository root>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$2" "$3"
LINUX_KVAREL=$E2E_KVAREL
python3 -m zipfile -e "$1" "$E2E_WORK/package" || e2e_fail "cannot unpack $1"
PACKAGE="$E2E_WORK/package/kvarel"
WINE_KVAREL="$E2E_WORK/kvarel-wine"
printf '#!/bin/sh\nexec wine "%s"\n' "$PACKAGE/kvarel.exe" >"$WINE_KVAREL"
chmod +x "$WINE_KVAREL"

# Wine's processes go before the display they draw on.
smoke_cleanup() {
  wineserver -k 2>/dev/null || true
  e2e_cleanup
}
trap smoke_cleanup EXIT

# The virtual desktop is larger than the 800 x 600 window with its frame.
e2e_start_display 1024x768
DESKTOP="Default - Wine desktop"
export KVAREL_FONT="$E2E_REPO/data/font.bmp"
windowed='width=800\nheight=600\nfullscreen=n\nlanguage=0\n'

# Wine's windows are children of its desktop window, not of the root.
e2e_windows_named() {
  { xwininfo -root -tree 2>/dev/null || true; } | awk -v name="\"$1\":" 'index($0, name) {print $1}'
}

# smoke_focus <id>: focuses the window once it is mapped: wine makes its windows and
# message boxes hidden and shows them later.
smoke_focus() {
  local i
  for i in $(seq 600); do
    if xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; then
      e2e_focus "$1"
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "window $1 is not shown after 60s"
}

# smoke_answer_box <caption>: waits for the message box and answers it with Return.
smoke_answer_box() {
  local id
  e2e_wait_window "$1" 120
  id=$E2E_WINDOW
  smoke_focus "$id"
  xdotool key Return
  e2e_wait_gone "$id" 120
}

# smoke_client <id>: sets CLIENT to the window that wine draws the window's client
# area (the GL surface) into, its only child, once there is one.
smoke_client() {
  local i
  for i in $(seq 600); do
    CLIENT=$(xwininfo -children -id "$1" 2>/dev/null | awk '/^ +0x/ {print $1; exit}')
    [ -n "$CLIENT" ] && return 0
    sleep 0.1
  done
  e2e_fail "no client area in window $1"
}

# smoke_pictures <build>: from the start pose, <build>-unlit.tga (L: unlit, blending
# fog) and <build>-nofog.tga (F: no fog); the octree cache the start wrote is kept as
# <build>.oct. The viewer stays running, its window in $window.
smoke_pictures() {
  e2e_press_shot l "$1-unlit"
  e2e_press_shot f "$1-nofog"
  cp "$E2E_RUN/data/kvarel.oct" "$E2E_WORK/$1.oct"
}

# smoke_scratch <data folder>: a fresh working directory with a copy of the folder as
# data/, without an octree cache, windowed 800 x 600.
smoke_scratch() {
  e2e_make_scratch
  rm -rf "$E2E_RUN/data"
  cp -r "$1" "$E2E_RUN/data"
  rm -f "$E2E_RUN/data/kvarel.oct"
  e2e_write_init "$windowed"
}

# smoke_start <binary>: the viewer in the scratch directory; its window in $window.
smoke_start() {
  E2E_KVAREL=$1
  e2e_start_kvarel
  e2e_wait_window Kvarel 120
  window=$E2E_WINDOW
}

e2e_step "Linux build: the pictures to match"
smoke_scratch "$E2E_REPO/data"
smoke_start "$LINUX_KVAREL"
smoke_focus "$window"
e2e_take_screenshot linux-first
smoke_pictures linux
e2e_key_down Escape
e2e_wait_clean_end 60
e2e_key_up Escape

e2e_step "Windows build: a window \"Kvarel\" with a client area of 800 x 600 and its first frame"
smoke_scratch "$PACKAGE/data"
smoke_start "$WINE_KVAREL"
smoke_client "$window"
[ "$(e2e_window_size "$CLIENT")" = 800x600 ] || e2e_fail "client size $(e2e_window_size "$CLIENT")"
[ "$(e2e_window_count Kvarel)" -eq 1 ] || e2e_fail "more than one window"
smoke_focus "$window"
e2e_take_screenshot wine-first
e2e_check "the first frame's screenshot has another header" "header('wine-first.tga') == header('linux-first.tga')"

e2e_step "Windows build: unlit with blending fog and with no fog, byte for byte the Linux pictures; the same octree cache"
smoke_pictures wine
for picture in unlit nofog; do
  e2e_check "the $picture picture differs from the Linux build's" \
    "picture('wine-$picture.tga')[3 * 800 * 16:] == picture('linux-$picture.tga')[3 * 800 * 16:]"
done
e2e_check "no fog looks like blending fog" "differs('wine-unlit.tga', 'wine-nofog.tga') > 0.05"
cmp -s "$E2E_WORK/wine.oct" "$E2E_WORK/linux.oct" || e2e_fail "the octree caches differ"

e2e_step "Windows build: keys as Windows gives them: Alt+S a system key, keypad 8 Up only with Num Lock off"
e2e_key_down alt
e2e_hold_key s 0.2
e2e_key_up alt
# Alt used with another key leaves no window menu behind: S alone reaches the viewer.
# Its two pictures come from frames after Alt+S, whose own picture would be left over.
e2e_take_screenshot after-alt
e2e_take_screenshot after-alt.next
[ -z "$(ls "$E2E_RUN" | grep '^screen' || true)" ] || e2e_fail "Alt+S wrote a screenshot"
e2e_check "Alt+S changed the picture" "picture('after-alt.tga')[3 * 800 * 16:] == picture('wine-nofog.tga')[3 * 800 * 16:]"
# The display starts with Num Lock off; the keypad's 8 is then Up, which moves the view.
e2e_key_down KP_Up
e2e_shoot_until keypad-up "differs('keypad-up.tga', 'wine-nofog.tga') > 0.1" "keypad 8 with Num Lock off did not move the view"
e2e_key_up KP_Up
e2e_press_shot r reset
e2e_check "R did not return to the start pose" "picture('reset.tga')[3 * 800 * 16:] == picture('wine-nofog.tga')[3 * 800 * 16:]"
# Down over two pictures: a key taken for Up would have moved the second.
xdotool key Num_Lock
e2e_press_shot KP_Up keypad-8
xdotool key Num_Lock
e2e_check "keypad 8 with Num Lock on moved the view" "picture('keypad-8.tga')[3 * 800 * 16:] == picture('wine-nofog.tga')[3 * 800 * 16:]"

e2e_step "Windows build: H darkens everything below the top 45 pixels"
e2e_grab "$CLIENT" "$E2E_WORK/plain.rgb"
e2e_key_down h
e2e_wait_picture "$CLIENT" help "median('help.rgb', (0, 60, 800, 600)) < 0.6 * median('plain.rgb', (0, 60, 800, 600))" \
  "the picture below 45 pixels is not darkened"
e2e_key_up h
e2e_check "the top 45 pixels are darkened too" \
  "median('help.rgb', (0, 0, 800, 44)) > 0.9 * median('plain.rgb', (0, 0, 800, 44))"

e2e_step "Windows build: Escape ends with exit code 0"
e2e_key_down Escape
e2e_wait_clean_end 60
e2e_key_up Escape

e2e_step "Windows build: F1 into the full-screen mode 800 x 600 and back; closing the window ends with 0"
smoke_scratch "$PACKAGE/data"
smoke_start "$WINE_KVAREL"
desktop=$(e2e_windows_named "$DESKTOP")
for mode in "full screen" windowed; do
  old=$window
  smoke_focus "$old"
  e2e_key_down F1
  e2e_wait_window Kvarel 120 "$old"
  e2e_key_up F1
  window=$E2E_WINDOW
  smoke_client "$window"
  smoke_focus "$window"
  e2e_take_screenshot "${mode// /-}"
  [ "$(e2e_window_count Kvarel)" -eq 1 ] || e2e_fail "$mode: not exactly one window"
  [ "$(e2e_window_count Chyba)" -eq 0 ] || e2e_fail "$mode: the display mode was refused"
  [ "$(e2e_window_size "$CLIENT")" = 800x600 ] || e2e_fail "$mode: client size $(e2e_window_size "$CLIENT")"
  if [ "$mode" = "full screen" ]; then
    [ "$(e2e_window_size "$desktop")" = 800x600 ] || e2e_fail "the screen is not in the mode 800 x 600"
    [ "$(e2e_window_size "$window")" = 800x600 ] || e2e_fail "the full-screen window has a frame"
  else
    [ "$(e2e_window_size "$desktop")" = 1024x768 ] || e2e_fail "the screen's own mode did not come back"
  fi
done
e2e_close_window "$window"
e2e_wait_clean_end 60

e2e_step "Windows build: a missing ground texture gives its boxes over the loading screen, then exit code 1"
smoke_scratch "$PACKAGE/data"
rm "$E2E_RUN/data/grass.jpg"
E2E_KVAREL=$WINE_KVAREL
e2e_start_kvarel
# The first box stops the load with the loading screen up: black, its messages at the
# top left.
e2e_wait_window Error 120
e2e_wait_window Kvarel 120
smoke_client "$E2E_WINDOW"
e2e_grab "$CLIENT" "$E2E_WORK/loading.rgb"
e2e_check "no loading screen behind the texture's box" \
  "median('loading.rgb', (0, 0, 800, 600)) < 10 and bright('loading.rgb', (0, 0, 480, 90)) > 500"
for caption in Error data/grass.jpg ERROR; do smoke_answer_box "$caption"; done
e2e_wait_failed_end 60
echo "PASS"
