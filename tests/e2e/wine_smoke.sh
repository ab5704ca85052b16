# The Windows build end to end under wine, on the virtual desktop of the wine prefix
# that scripts/test-windows.sh sets up (WINEPREFIX): the window of the configured
# client size in the desktop's middle, the loading screen and the first frame;
# screenshots byte for byte the same below the frame rate as the Linux build's of the
# pictures that do not change with time (unlit from the start pose, with blending fog
# and with no fog) and the same octree cache; Alt+S and the numeric pad by Num Lock as
# Windows gives them; H; F1 into a full-screen mode the screen has and back, with 16
# and with the shipped 24 colour bits; closing the window; a missing texture's message
# boxes over the loading screen and exit code 1; Escape. While another program has the
# focus, frames go on and the cursor stays where the user takes it (both builds). The
# Windows build started from another folder runs on the data beside it, and takes a
# folder and a flight whose names are outside the ANSI code page (Ľ, Ж). The video
# export of a flight into every format the build writes, read back by ffprobe, and the
# one line refusing an MP4.
# The Windows build runs as it is shipped: kvarel.exe and data/ from the zip.
# Usage: bash wine_smoke.sh <kvarel-VERSION-windows.zip> <Linux kvarel binary> <repository root>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$2" "$3"
LINUX_KVAREL=$E2E_KVAREL
python3 -m zipfile -e "$1" "$E2E_WORK/package" || e2e_fail "cannot unpack $1"
PACKAGE="$E2E_WORK/package/kvarel"
WINE_KVAREL="$E2E_WORK/kvarel-wine"
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$PACKAGE/kvarel.exe" >"$WINE_KVAREL"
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
  e2e_mark "$id"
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

# smoke_wait_rebuilt <old id>: the window that replaces the old one in E2E_WINDOW; the
# box of a refused display mode in its place fails at once.
smoke_wait_rebuilt() {
  local i id
  for i in $(seq 1200); do
    id=$(e2e_windows_named Kvarel | awk -v old="$1" '$1 != old {print; exit}')
    if [ -n "$id" ]; then
      E2E_WINDOW=$id
      return 0
    fi
    [ "$(e2e_window_count "Chyba pri inicializacii grafickeho rezimu")" -eq 0 ] || e2e_fail "the display mode was refused"
    e2e_kvarel_running || e2e_fail "kvarel ended while waiting for the rebuilt window"
    sleep 0.1
  done
  e2e_fail "no rebuilt window after 120s"
}

# smoke_wait_started: the viewer's window in $window; a box of the viewer's instead (its
# data not found) fails at once with the box's caption.
smoke_wait_started() {
  local i box
  for i in $(seq 1200); do
    window=$(e2e_windows_named Kvarel | head -n 1)
    [ -n "$window" ] && return 0
    box=$({ xwininfo -root -tree 2>/dev/null || true; } |
      awk -F'"' '/\("kvarel.exe"/ && $2 != "Default IME" {print $2; exit}')
    [ -z "$box" ] || e2e_fail "a box \"$box\" instead of the viewer's window"
    e2e_kvarel_running || e2e_fail "kvarel ended while waiting for its window"
    sleep 0.1
  done
  e2e_fail "no window \"Kvarel\" after 120s"
}

# smoke_lines <file>: how many lines it holds, 0 while there is none.
smoke_lines() {
  if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi
}

# smoke_wait_lines <file> <count>: until the file holds at least <count> lines; a
# flight being recorded takes one a frame.
smoke_wait_lines() {
  local i
  for i in $(seq 1200); do
    [ "$(smoke_lines "$1")" -ge "$2" ] && return 0
    e2e_kvarel_running || e2e_fail "kvarel ended while waiting for line $2 of $1"
    sleep 0.05
  done
  e2e_fail "fewer than $2 lines in $1 after 60s"
}

# smoke_pose <file> <line>: the pose of a flight line, without its time and without the
# state words after it (the turning light's angle changes from line to line).
smoke_pose() {
  sed -n "$2p" "$1" | cut -d ' ' -f 2-10
}

smoke_cursor() {
  xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1,\2/'
}

# smoke_focus_elsewhere <back> <window name> <command...>: the viewer in $window records
# its flight (F5) while the command's window, named <window name>, takes the focus and
# the pointer goes to the screen's corner: the frames go on, the pointer stays there and
# the view stays still. The focus comes back as <back> says, "focus" (the viewer's
# window takes it) or "close" (the other window closes: wine hands the activation on
# then, not for the X focus); then the pointer is at the centre (400, 300) and the view
# did not jump. Ends both programs.
smoke_focus_elsewhere() {
  local flight="$E2E_RUN/flight00.txt" back=$1 other_name=$2 other other_pid lines still
  shift 2
  smoke_focus "$window"
  e2e_take_screenshot loaded  # the load is over and frames run
  e2e_hold_key F5 0.2
  smoke_wait_lines "$flight" 3
  "$@" >/dev/null 2>&1 &
  other_pid=$!
  e2e_wait_window "$other_name" 120
  other=$E2E_WINDOW
  smoke_focus "$other"
  # A few frames after the focus went: the viewer has seen its deactivation.
  smoke_wait_lines "$flight" $(($(smoke_lines "$flight") + 5))
  xdotool mousemove 1000 740
  lines=$(smoke_lines "$flight")
  still=$(smoke_pose "$flight" "$lines")
  smoke_wait_lines "$flight" $((lines + 10))
  [ "$(smoke_cursor)" = 1000,740 ] || e2e_fail "without the focus the pointer was moved to $(smoke_cursor)"
  [ "$(smoke_pose "$flight" '$')" = "$still" ] || e2e_fail "without the focus the view turned with the pointer"
  if [ "$back" = close ]; then
    e2e_mark "$other"
    e2e_close_window "$other"
    e2e_wait_gone "$other" 30
    wait "$other_pid" 2>/dev/null || true
  fi
  smoke_focus "$window"
  smoke_wait_lines "$flight" $(($(smoke_lines "$flight") + 5))
  [ "$(smoke_cursor)" = 400,300 ] || e2e_fail "with the focus back the pointer is at $(smoke_cursor), not the centre"
  [ "$(smoke_pose "$flight" '$')" = "$still" ] || e2e_fail "with the focus back the view jumped"
  e2e_hold_key F5 0.2
  e2e_key_down Escape
  e2e_wait_clean_end 60
  e2e_key_up Escape
  if [ "$back" = focus ]; then
    e2e_mark "$other"
    kill "$other_pid"
    wait "$other_pid" 2>/dev/null || true
    e2e_wait_gone "$other" 30
  fi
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

e2e_step "Windows build: a window \"Kvarel\" with a client area of 800 x 600 in the middle of the desktop, and its first frame"
smoke_scratch "$PACKAGE/data"
smoke_start "$WINE_KVAREL"
smoke_client "$window"
[ "$(e2e_window_size "$CLIENT")" = 800x600 ] || e2e_fail "client size $(e2e_window_size "$CLIENT")"
[ "$(e2e_window_count Kvarel)" -eq 1 ] || e2e_fail "more than one window"
# The frame in the middle of the desktop, which is all work area (no task bar).
place=$(xwininfo -id "$window" | awk '/Relative upper-left X:/ {x=$4} /Relative upper-left Y:/ {y=$4}
  /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y " of " w "x" h}')
frame=${place#* of }
[ "$place" = "$(((1024 - ${frame%x*}) / 2)),$(((768 - ${frame#*x}) / 2)) of $frame" ] ||
  e2e_fail "the window is not centred on the 1024 x 768 desktop: at $place"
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

# Windows lists display modes of 8, 16 and 32 bits a pixel: 24 colour bits take 32.
for bits in 16 24; do
e2e_step "Windows build, $bits colour bits: F1 into the full-screen mode 800 x 600 and back; closing the window ends with 0"
smoke_scratch "$PACKAGE/data"
e2e_write_init "${windowed}colorbit=$bits\n"
smoke_start "$WINE_KVAREL"
desktop=$(e2e_windows_named "$DESKTOP")
for mode in "full screen" windowed; do
  old=$window
  smoke_focus "$old"
  e2e_key_down F1
  smoke_wait_rebuilt "$old"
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
done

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

e2e_step "Linux build: another window with the focus leaves the pointer to the user"
smoke_scratch "$E2E_REPO/data"
smoke_start "$LINUX_KVAREL"
smoke_focus_elsewhere focus "Event Tester" xev
cp "$E2E_RUN/flight00.txt" "$E2E_WORK/flight00.txt"

e2e_step "Windows build: another program with the focus leaves the pointer to the user"
smoke_scratch "$PACKAGE/data"
smoke_start "$WINE_KVAREL"
smoke_focus_elsewhere close "Untitled - Notepad" wine notepad

e2e_step "Windows build started from another folder: the data beside kvarel.exe"
e2e_make_scratch
rm -rf "$E2E_RUN/data"
cp -r "$PACKAGE" "$E2E_RUN/kvarel"
mkdir "$E2E_RUN/elsewhere"
printf '#!/bin/sh\ncd "%s" && exec wine "%s"\n' "$E2E_RUN/elsewhere" "$E2E_RUN/kvarel/kvarel.exe" >"$E2E_WORK/kvarel-elsewhere"
chmod +x "$E2E_WORK/kvarel-elsewhere"
E2E_RUN="$E2E_RUN/kvarel"
e2e_write_init "$windowed"
E2E_KVAREL=$E2E_WORK/kvarel-elsewhere
e2e_start_kvarel
smoke_wait_started
smoke_focus "$window"
e2e_take_screenshot elsewhere
[ "$(e2e_window_count Chyba)" -eq 0 ] && [ "$(e2e_window_count Error)" -eq 0 ] || e2e_fail "a message box"
[ -f "$E2E_RUN/data/kvarel.oct" ] || e2e_fail "no octree cache in the data beside kvarel.exe"
e2e_key_down Escape
e2e_wait_clean_end 60
e2e_key_up Escape

e2e_step "Windows build: a folder and a flight named with Ľ and Ж, outside the ANSI code page"
e2e_make_scratch
folder="Ľubomír Жанна"
mkdir "$E2E_RUN/$folder"
mv "$E2E_RUN/data" "$E2E_RUN/$folder/data"
cp -r "$PACKAGE/data/." "$E2E_RUN/$folder/data/"
rm -f "$E2E_RUN/$folder/data/kvarel.oct"
cp "$E2E_WORK/flight00.txt" "$E2E_RUN/$folder/let Ж.txt"
printf "$windowed" >"$E2E_RUN/$folder/data/init.txt"
E2E_KVAREL=$WINE_KVAREL
e2e_start_kvarel "$folder" --replay "$folder/let Ж.txt"
e2e_wait_window Kvarel 120
e2e_wait_for_line "$E2E_WORK/kvarel.err" "^kvarel: replaying .*$folder.let Ж.txt: [0-9]+ poses" 120
window=$E2E_WINDOW
E2E_RUN="$E2E_RUN/$folder"
smoke_focus "$window"
e2e_take_screenshot unicode
[ -f "$E2E_RUN/data/kvarel.oct" ] || e2e_fail "no octree cache in $folder/data"
e2e_key_down Escape
e2e_wait_clean_end 60
e2e_key_up Escape

# smoke_probe <file> <entries>: ffprobe's compact line of the file's video stream.
smoke_probe() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries "stream=$2" -of compact=p=0:nk=1 "$1"
}

e2e_step "Windows build: --export into PNG pictures, a GIF and VP9 in WebM, as ffprobe reads them; an MP4 refused in one line"
smoke_scratch "$PACKAGE/data"
cp "$E2E_WORK/flight00.txt" "$E2E_RUN/flight.txt"
E2E_KVAREL=$WINE_KVAREL
export_options=(--replay flight.txt --size 160x120 --fps 10)
for export in frames/:png flight.gif:gif flight.webm:vp9; do
  target=${export%:*} codec=${export#*:}
  e2e_start_kvarel "${export_options[@]}" --export "$target"
  e2e_wait_exit 300
  [ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "the export into $target ended with $E2E_EXIT_CODE: $(cat "$E2E_WORK/kvarel.err")"
  frames=$(sed -n 's/^kvarel: exporting \([0-9]*\) frames .*/\1/p' "$E2E_WORK/kvarel.err")
  [ "${frames:-0}" -gt 1 ] || e2e_fail "the export into $target said: $(cat "$E2E_WORK/kvarel.err")"
  case $target in
    frames/)
      [ "$(ls "$E2E_RUN/frames" | grep -c '^frame[0-9]*\.png$')" = "$frames" ] || e2e_fail "not $frames pictures in frames/"
      probed=$(smoke_probe "$E2E_RUN/frames/frame$(printf %05d $((frames - 1))).png" codec_name,width,height)
      [ "$probed" = "$codec|160|120" ] || e2e_fail "the last picture is $probed" ;;
    *)
      probed=$(smoke_probe "$E2E_RUN/$target" codec_name,width,height,nb_read_frames)
      [ "$probed" = "$codec|160|120|$frames" ] || e2e_fail "$target is $probed, not $frames frames of $codec" ;;
  esac
done
e2e_start_kvarel "${export_options[@]}" --export flight.mp4
e2e_wait_exit 120
[ "$E2E_EXIT_CODE" = 1 ] || e2e_fail "the export into an MP4 ended with $E2E_EXIT_CODE"
refusal="kvarel: this kvarel cannot write H.264 video in MP4 (NAME.mp4); it writes DIR/, NAME.gif, NAME.webm"
# Windows' C runtime ends its lines with CR LF.
[ "$(tr -d '\r' <"$E2E_WORK/kvarel.err")" = "$refusal" ] || e2e_fail "the MP4 was refused with: $(cat "$E2E_WORK/kvarel.err")"
[ -z "$(ls "$E2E_RUN" | grep '\.mp4' || true)" ] || e2e_fail "the refused export left a file"
echo "PASS"
