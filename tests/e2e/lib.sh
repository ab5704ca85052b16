# Helpers for the end-to-end tests: a private virtual display, a scratch working
# directory with a copy of data/, the kvarel process, its window and its message boxes.
#
# A script sources this file and calls e2e_init with its two arguments (the kvarel
# binary and the repository root); everything started here is cleaned up at exit.
# Waiting helpers take a timeout in seconds and fail the script when it passes; they
# hand results back in variables (E2E_WINDOW, E2E_EXIT_CODE), so that a failure ends
# the script itself rather than a subshell. Safe under set -euo pipefail.

E2E_KVAREL=""
E2E_REPO=""
E2E_WORK=""
E2E_RUN=""
E2E_XVFB_PID=""
E2E_KVAREL_PID=""
E2E_XEV_PID=""
E2E_EXIT_CODE=""
E2E_WINDOW=""

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$E2E_WORK" ] && [ -s "$E2E_WORK/kvarel.err" ]; then
    echo "--- kvarel stderr:" >&2
    tail -n 20 "$E2E_WORK/kvarel.err" >&2
  fi
  exit 1
}

e2e_step() {
  echo "== $*"
}

e2e_cleanup() {
  if [ -n "$E2E_KVAREL_PID" ] && kill -0 "$E2E_KVAREL_PID" 2>/dev/null; then
    # It may sit in a message box, where a polite signal is not acted on.
    kill -KILL "$E2E_KVAREL_PID" 2>/dev/null || true
    wait "$E2E_KVAREL_PID" 2>/dev/null || true
  fi
  if [ -n "$E2E_XEV_PID" ] && kill -0 "$E2E_XEV_PID" 2>/dev/null; then
    kill "$E2E_XEV_PID" 2>/dev/null || true
    wait "$E2E_XEV_PID" 2>/dev/null || true
  fi
  if [ -n "$E2E_XVFB_PID" ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
    # A SIGTERM that comes while the server is busy can wait for its next timer, ten
    # minutes off, so a server that has not gone after ten seconds is killed.
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    local i
    for i in $(seq 100); do
      # Gone, or ended and waiting to be reaped.
      case "$(ps -o stat= -p "$E2E_XVFB_PID" 2>/dev/null || true)" in "" | Z*) break ;; esac
      sleep 0.1
    done
    kill -KILL "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$E2E_XVFB_PID" 2>/dev/null || true
  fi
  if [ -n "$E2E_WORK" ]; then rm -rf "$E2E_WORK"; fi
}

# e2e_init <kvarel binary> <repository root>
e2e_init() {
  E2E_KVAREL=$(realpath "$1")
  E2E_REPO=$(realpath "$2")
  [ -x "$E2E_KVAREL" ] || e2e_fail "no kvarel binary at $1"
  E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/kvarel-e2e-XXXXXX")
  # A terrain the viewer may not write to keeps its octree cache in the user's cache
  # folder: the tests' own, never the machine's.
  export XDG_CACHE_HOME="$E2E_WORK/cache"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# e2e_start_display [WxH]: a private Xvfb (default 800x600x24) on a free display
# number, exported as DISPLAY. Keyboard auto-repeat is off, so that a key held down
# by a script arrives exactly once. Without -noreset the server starts afresh whenever
# its last client leaves, as each xwininfo of a wait does, and a viewer that connects
# meanwhile is refused.
e2e_start_display() {
  local size=${1:-800x600}
  local fdfile="$E2E_WORK/display"
  : >"$fdfile"
  Xvfb -displayfd 9 -screen 0 "${size}x24" -nolisten tcp -noreset -ardelay 1000000 -arinterval 1000000 \
    9>"$fdfile" >"$E2E_WORK/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  local i
  for i in $(seq 100); do
    if [ -s "$fdfile" ]; then
      export DISPLAY=":$(head -n 1 "$fdfile")"
      return 0
    fi
    kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  e2e_fail "Xvfb did not start: $(cat "$E2E_WORK/xvfb.log")"
}

# e2e_watch_root: logs the creation, mapping and destruction of top-level windows and
# the requests sent to the root window (such as _NET_WM_STATE for full screen). Window
# ids are reused when the viewer rebuilds its window, so counting these events is the
# reliable way to see a rebuild.
e2e_watch_root() {
  : >"$E2E_WORK/root.log"
  stdbuf -oL xev -root -event substructure >"$E2E_WORK/root.log" 2>/dev/null &
  E2E_XEV_PID=$!
  local i
  for i in $(seq 600); do
    e2e_probe_window
    [ "$(e2e_root_count "CreateNotify event")" -gt 0 ] && return 0
    sleep 0.1
  done
  e2e_fail "xev saw no window made on the root in 60s"
}

# e2e_probe_window: makes a window on the root, never mapped, that goes with the
# connection: it shows in the root log once xev is listening, and counts as no map.
e2e_probe_window() {
  python3 -c '
import ctypes
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
x11.XCloseDisplay(display)'
}

# e2e_root_count <pattern>: lines of the root log that contain the pattern, e.g.
# "MapNotify event" or "(_NET_WM_STATE)".
e2e_root_count() {
  grep -cF -- "$1" "$E2E_WORK/root.log" || true
}

# e2e_wait_root_count <pattern> <count> [timeout]
e2e_wait_root_count() {
  local pattern=$1 count=$2 timeout=${3:-120}
  local i
  for i in $(seq $((timeout * 10))); do
    [ "$(e2e_root_count "$pattern")" -ge "$count" ] && return 0
    sleep 0.1
  done
  e2e_fail "fewer than $count \"$pattern\" on the root window after ${timeout}s"
}

# e2e_make_scratch: a fresh working directory with a copy of the repository's data/.
e2e_make_scratch() {
  E2E_RUN="$E2E_WORK/run"
  rm -rf "$E2E_RUN"
  mkdir -p "$E2E_RUN/data"
  if [ -d "$E2E_REPO/data" ]; then cp -r "$E2E_REPO/data/." "$E2E_RUN/data/"; fi
}

# e2e_write_init <content>: writes data/init.txt (printf escapes allowed); with no
# argument the file is removed.
e2e_write_init() {
  if [ $# -eq 0 ]; then
    rm -f "$E2E_RUN/data/init.txt"
  else
    printf "$1" >"$E2E_RUN/data/init.txt"
  fi
}

# e2e_start_kvarel [arguments]: the viewer in the background, in the scratch directory.
e2e_start_kvarel() {
  E2E_EXIT_CODE=""
  (cd "$E2E_RUN" && exec "$E2E_KVAREL" "$@") >"$E2E_WORK/kvarel.out" 2>"$E2E_WORK/kvarel.err" &
  E2E_KVAREL_PID=$!
}

e2e_kvarel_running() {
  kill -0 "$E2E_KVAREL_PID" 2>/dev/null
}

# e2e_wait_exit [timeout]: waits for the viewer to end; its exit code in E2E_EXIT_CODE.
e2e_wait_exit() {
  local timeout=${1:-120}
  local i
  for i in $(seq $((timeout * 10))); do
    if ! e2e_kvarel_running; then
      E2E_EXIT_CODE=0
      wait "$E2E_KVAREL_PID" || E2E_EXIT_CODE=$?
      E2E_KVAREL_PID=""
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "kvarel still running after ${timeout}s"
}

# Ids of the top-level windows whose name is exactly <name>.
e2e_windows_named() {
  { xwininfo -root -children 2>/dev/null || true; } | awk -v name="\"$1\":" 'index($0, name) {print $1}'
}

e2e_window_count() {
  e2e_windows_named "$1" | wc -l
}

# e2e_wait_window <name> [timeout] [not-this-id]: sets E2E_WINDOW to the id of a window
# named <name> once one exists (other than the given id, so that a rebuilt window is found).
e2e_wait_window() {
  local name=$1 timeout=${2:-120} old=${3:-none}
  local i id
  for i in $(seq $((timeout * 10))); do
    id=$(e2e_windows_named "$name" | awk -v old="$old" '$1 != old {print; exit}')
    if [ -n "$id" ]; then
      E2E_WINDOW=$id
      return 0
    fi
    e2e_kvarel_running || e2e_fail "kvarel ended while waiting for window \"$name\""
    sleep 0.1
  done
  e2e_fail "no window \"$name\" after ${timeout}s"
}

# e2e_mark <id>: a property of the tests' own on the window. A window made later may
# take the same id (a new connection of the same program is often given the ids of one
# that closed, as every message box of SDL opens one), but not the mark.
e2e_mark() {
  xprop -id "$1" -f KVAREL_E2E_MARK 8s -set KVAREL_E2E_MARK marked >/dev/null 2>&1 || true
}

# e2e_marked <id>: whether the window e2e_mark marked is still there.
e2e_marked() {
  xprop -id "$1" KVAREL_E2E_MARK 2>/dev/null | grep -q '"marked"'
}

# e2e_wait_gone <id> [timeout]: until the window that e2e_mark marked is gone; the
# caller marks it before what makes it go.
e2e_wait_gone() {
  local id=$1 timeout=${2:-120}
  local i
  for i in $(seq $((timeout * 10))); do
    e2e_marked "$id" || return 0
    sleep 0.1
  done
  e2e_fail "window $id still there after ${timeout}s"
}

# Client size of a window as WxH (without a window manager there is no frame).
e2e_window_size() {
  xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# windowfocus --sync may hang without a window manager: plain focus, tried again until
# the server has the focus on the window or inside it (wine may pass it to a child). A
# window that exists but is not mapped yet refuses the focus.
e2e_focus() {
  local i focus
  for i in $(seq 600); do
    if xdotool windowfocus "$1" 2>/dev/null; then
      focus=$(printf '0x%x' "$(xdotool getwindowfocus -f 2>/dev/null || echo 0)")
      xwininfo -tree -id "$1" 2>/dev/null | grep -qw -- "$focus" && return 0
    fi
    sleep 0.1
  done
  e2e_fail "cannot focus window $1 in 60s"
}

# e2e_hold_key <key> <seconds>: the key stays down that long; a fifth of a second is
# enough for a frame to see it, when what follows waits for its effect.
e2e_hold_key() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

e2e_key_down() { xdotool keydown "$1"; }
e2e_key_up() { xdotool keyup "$1"; }

# e2e_answer_box <caption> <yes|no|ok> [timeout]: waits for the message box with that
# caption and answers it: Return takes the default button (Yes or OK), Escape No.
e2e_answer_box() {
  local caption=$1 answer=$2 timeout=${3:-120}
  local id key=Return
  [ "$answer" = no ] && key=Escape
  e2e_wait_window "$caption" "$timeout"
  id=$E2E_WINDOW
  e2e_mark "$id"
  e2e_focus "$id"
  xdotool key "$key"
  e2e_wait_gone "$id" "$timeout"
}

# e2e_close_window <id>: asks the window to close, as a window manager's close button
# does (a WM_DELETE_WINDOW client message), instead of destroying it. The sender is a
# few lines of Xlib, built on first use with the compiler that built the viewer.
e2e_close_window() {
  local sender="$E2E_WORK/close_window"
  if [ ! -x "$sender" ]; then
    cat >"$sender.c" <<'EOF'
#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (!display || argc < 2) return 1;
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)strtoul(argv[1], NULL, 0);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}
EOF
    cc -o "$sender" "$sender.c" -lX11 || e2e_fail "cannot build the close-window sender"
  fi
  "$sender" "$1" || e2e_fail "cannot send the close request to $1"
}

# e2e_cursor_pixels: sets E2E_CURSOR_PIXELS to how many pixels of the pointer's image,
# as the X server shows it where the pointer is, are not fully transparent: 0 while the
# window there hides the cursor. The reader (tests/support/cursor_image.c, XFixes) is
# built on first use.
E2E_CURSOR_PIXELS=""
e2e_cursor_pixels() {
  local reader="$E2E_WORK/cursor_image"
  if [ ! -x "$reader" ]; then
    cc -o "$reader" "$E2E_REPO/tests/support/cursor_image.c" -lXfixes -lX11 ||
      e2e_fail "cannot build the cursor image reader"
  fi
  E2E_CURSOR_PIXELS=$("$reader") || e2e_fail "cannot read the cursor image"
}

# --- pictures and ends shared by several scripts ---------------------------------

E2E_PICTURES="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pictures.py"

# e2e_pictures <arguments of pictures.py>: runs it in the work directory, where the
# scripts keep their pictures, so that expressions name them by file alone.
e2e_pictures() {
  (cd "$E2E_WORK" && python3 "$E2E_PICTURES" "$@")
}

# e2e_grab <window id> <file>: the window's pixels as raw RGB, top row first.
e2e_grab() {
  python3 "$E2E_PICTURES" grab "$1" "$2" || e2e_fail "cannot read the window's pixels"
}

# e2e_check <failure message> <expression over the helpers of pictures.py>
e2e_check() {
  e2e_pictures check "$2" || e2e_fail "$1"
}

# e2e_press <key> <pattern> [timeout]: the key stays down until the viewer's standard
# error has one more line matching the pattern (grep -E): its answer to the key.
e2e_press() {
  local err="$E2E_WORK/kvarel.err" before i
  before=$(grep -cE -- "$2" "$err" || true)
  e2e_key_down "$1"
  for i in $(seq $((${3:-60} * 10))); do
    if [ "$(grep -cE -- "$2" "$err" || true)" -gt "$before" ]; then
      e2e_key_up "$1"
      return 0
    fi
    e2e_kvarel_running || e2e_fail "kvarel ended while $1 was down"
    sleep 0.1
  done
  e2e_fail "no new line matching \"$2\" in ${3:-60}s of $1 held"
}

# e2e_wait_for_line <file> <pattern> [timeout]: until a line of the file matches (grep -E).
e2e_wait_for_line() {
  local i
  for i in $(seq $((${3:-60} * 10))); do
    grep -qE -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  e2e_fail "no line matching \"$2\" in $1"
}

# e2e_take_screenshot <name> [width height]: S stays down until the viewer has written
# the whole screen00.tga of a window of that size (default 800 x 600), which is then
# moved to <name>.tga in the work directory, so that the next picture takes the same
# name again. The frame that writes it has handled every key sent before.
e2e_take_screenshot() {
  local shot="$E2E_RUN/screen00.tga" size=$((18 + ${2:-800} * ${3:-600} * 3)) i
  e2e_key_down s
  for i in $(seq 2400); do
    [ "$(stat -c %s "$shot" 2>/dev/null || echo 0)" -eq "$size" ] && break
    e2e_kvarel_running || e2e_fail "kvarel ended while waiting for a screenshot"
    sleep 0.05
  done
  [ "$(stat -c %s "$shot" 2>/dev/null || echo 0)" -eq "$size" ] || e2e_fail "no screenshot after 120s"
  mv "$shot" "$E2E_WORK/$1.tga"
  e2e_key_up s
}

# e2e_press_shot <key> <name>: the key stays down over two screenshots, and the second,
# from a frame after the one that acted on the key, is <name>.tga. A frame sets the
# polygon mode before it reads P, so the picture of the frame that switches the
# wireframe off still shows lines.
e2e_press_shot() {
  e2e_key_down "$1"
  e2e_take_screenshot "$2.pressed"
  e2e_take_screenshot "$2"
  e2e_key_up "$1"
}

# e2e_shoot_until <name> <expression> <failure message> [timeout]: screenshots named
# <name>.tga until the expression over the helpers of pictures.py holds, for a state
# that a held key or a flight brings about at a speed no test should rely on.
e2e_shoot_until() {
  local deadline=$((SECONDS + ${4:-120}))
  e2e_take_screenshot "$1"
  until e2e_pictures check "$2" >/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || { e2e_pictures show "$2" || true; e2e_fail "$3 (in ${4:-120}s)"; }
    e2e_take_screenshot "$1"
  done
}

# An expression over a grab named plain: the scene, not the black loading screen.
E2E_SCENE_SHOWN="median('plain.rgb', (0, 60, 800, 600)) > 30"

# e2e_wait_picture <window id> <name> <expression> <failure message> [timeout]: grabs the
# window as <name>.rgb until the expression holds; a window not shown yet is grabbed again.
e2e_wait_picture() {
  local deadline=$((SECONDS + ${5:-120}))
  until python3 "$E2E_PICTURES" grab "$1" "$E2E_WORK/$2.rgb" 2>/dev/null &&
    e2e_pictures check "$3" >/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || { e2e_pictures show "$3" || true; e2e_fail "$4 (in ${5:-120}s)"; }
    e2e_kvarel_running || e2e_fail "kvarel ended while waiting: $4"
    sleep 0.1
  done
}

# e2e_hold_for_screenshot <timeout>: S stays down until the viewer has written
# screen00.tga, then is released. Keys wait in the queue while it loads, so a press
# shorter than the loading would be seen by no frame. Whether the picture came is the
# caller's check.
e2e_hold_for_screenshot() {
  local timeout=$1 i
  e2e_key_down s
  for i in $(seq $((timeout * 10))); do
    [ -s "$E2E_RUN/screen00.tga" ] && break
    e2e_kvarel_running || e2e_fail "kvarel ended before the screenshot"
    sleep 0.1
  done
  e2e_key_up s
}

# e2e_wait_clean_end [timeout]: the viewer ends with exit code 0 and leaves no window.
e2e_wait_clean_end() {
  e2e_wait_exit "${1:-120}"
  [ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
  [ "$(e2e_window_count Kvarel)" -eq 0 ] || e2e_fail "a window is left"
}

# e2e_wait_failed_end [timeout]: after the boxes of a start or an F1 rebuild that failed,
# the viewer ends with exit code 1 and leaves no window.
e2e_wait_failed_end() {
  e2e_wait_exit "${1:-30}"
  [ "$E2E_EXIT_CODE" -eq 1 ] || e2e_fail "exit code $E2E_EXIT_CODE after a failed start"
  [ "$(e2e_window_count Kvarel)" -eq 0 ] || e2e_fail "a window is left"
}
