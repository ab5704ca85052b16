# Flights end to end: F5 records a flight flown with keys and the mouse into
# flight00.txt; `kvarel --replay` flies it again and its picture at a recorded moment
# is that of the recording; kvarel-bench --path measures it; --export makes an MP4 that
# ffprobe reads with the right frame count, size and rate, and a re-export stopped by a
# signal leaves the earlier video; PNG frames whose count matches and whose pictures are
# those of the recording, and a folder of them refused unless --overwrite; damaged
# flight files give their messages and no crash.
# Usage: bash flights_e2e.sh <kvarel binary> <repository root>, with KVAREL_BENCH_PROGRAM
# naming kvarel-bench (left out when not set).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 800x600

# flight <question>: what the recorded flight in $FLIGHT (by default the finished one)
# says. "stills" gives the middle times of the spans of at least 1.5 s in which the
# camera stood still after it first moved, "duration" the time from the first pose to
# the last, "frames FPS" how many frames an export at FPS makes; "moved" the distance
# from the first position to the last, "still" how long the last pose has lasted and
# "poses" how many poses followed a different one, the first included.
flight() {
  python3 - "${FLIGHT:-$E2E_WORK/flight00.txt}" "$@" <<'PY'
import math, sys
rows = [l.split('#')[0].split() for l in open(sys.argv[1])]
rows = [(float(r[0]), r[1:]) for r in rows if len(r) == 10]
question = sys.argv[2]
starts = [i for i in range(len(rows)) if i == 0 or rows[i][1] != rows[i - 1][1]]
if question == "stills":
    spans = []
    for start, end in zip(starts[1:], starts[2:] + [len(rows)]):
        if rows[end - 1][0] - rows[start][0] >= 1.5:
            spans.append((rows[start][0] + rows[end - 1][0]) / 2 - rows[0][0])
    print(" ".join("%.3f" % t for t in spans))
elif question == "moved":
    first, last = ([float(v) for v in rows[i][1][:3]] for i in (0, -1)) if rows else ([0] * 3, [0] * 3)
    print("%.3f" % math.dist(first, last))
elif question == "still":
    print("%.3f" % (rows[-1][0] - rows[starts[-1]][0] if rows else 0))
elif question == "poses":
    print(len(starts))
elif question == "duration":
    print("%.6f" % (rows[-1][0] - rows[0][0]))
else:
    print(int(math.floor((rows[-1][0] - rows[0][0]) * int(sys.argv[3]) + 1e-6)) + 1)
PY
}

# flight_wait <question> <python condition on its answer x> <what is awaited>: until the
# flight being recorded answers so. The recorder writes a pose a frame.
flight_wait() {
  local deadline=$((SECONDS + 120))
  until python3 -c "import sys; x = float(sys.argv[1]); sys.exit(not ($2))" "$(FLIGHT="$E2E_RUN/flight00.txt" flight "$1")"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no $3 in the recording after 120s: $1 = $(FLIGHT="$E2E_RUN/flight00.txt" flight "$1")"
    e2e_kvarel_running || e2e_fail "kvarel ended while waiting for $3"
    sleep 0.1
  done
}

e2e_step "F5 records the flight: a run forward, a stop, a turn, a stop"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\ncolorbit=24\nfullscreen=n\nlanguage=0\n'
e2e_start_kvarel
e2e_wait_window Kvarel 120
e2e_focus "$E2E_WINDOW"
e2e_take_screenshot loaded
e2e_press_shot l unlit  # unlit: the pictures do not depend on the turning light
e2e_press F5 '^kvarel: recording to flight00.txt \(F5 stops\)$'
e2e_wait_picture "$E2E_WINDOW" recording \
  "sum(1 for r, g, b in pixels('recording.rgb', (495, 0, 531, 16)) if r > g + 50) > 10" "no REC on the display while recording"
# The stops are measured on the recording's own clock, so that each lasts well over
# the 1.5 s that makes a stop, however slowly the frames come.
e2e_key_down Up
flight_wait moved "x >= 4" "run of 4 units forward"
e2e_key_up Up
flight_wait still "x >= 1" "first stop"
e2e_take_screenshot still_a
flight_wait still "x >= 3" "first stop of 3 s"
turns=$(FLIGHT="$E2E_RUN/flight00.txt" flight poses)
# A key turns while it is held: a mouse move can land between the frame's reading of the
# cursor and its putting the cursor back, and is then lost.
e2e_key_down Right
flight_wait poses "x > $turns" "turn"
e2e_key_up Right
flight_wait still "x >= 1" "second stop"
e2e_take_screenshot still_b
flight_wait still "x >= 3" "second stop of 3 s"
e2e_press F5 '^kvarel: recorded [0-9]+ frames, [0-9.]+ s, in flight00.txt$'
e2e_check "no REC in the screenshots" "sum(1 for r, g, b in pixels('still_a.tga', (495, 0, 531, 16)) if r > g + 50) == 0"
e2e_key_down Escape
e2e_wait_clean_end 60
e2e_key_up Escape
cp "$E2E_RUN/flight00.txt" "$E2E_WORK/flight00.txt"
head -n 1 "$E2E_WORK/flight00.txt" | grep -q '^# kvarel flight' || e2e_fail "no header in flight00.txt"
read -r still_a still_b rest <<<"$(flight stills)"
[ -n "${still_b:-}" ] && [ -z "${rest:-}" ] || e2e_fail "not two stops in the flight: $(flight stills)"
echo "   stops at $still_a s and $still_b s of $(flight duration) s"

e2e_step "--replay flies it again, round and round: it comes to the very picture of the first stop"
e2e_start_kvarel --replay flight00.txt
e2e_wait_window Kvarel 120
e2e_wait_for_line "$E2E_WORK/kvarel.err" '^kvarel: replaying .*/flight00.txt: [0-9]+ poses, [0-9.]+ s$' 120
e2e_focus "$E2E_WINDOW"
# The flight recorded its switches: the replay is unlit as the recording was, without L.
# Each stop lasts over 3 s of the replay, and a screenshot takes a frame or two.
e2e_shoot_until replayed_a "same_scene('replayed_a.tga', 'still_a.tga')" "the replay never shows the recorded picture"
# The method keys work during a replay, and what they switch stays switched: L lights it.
e2e_press_shot l replay_lit
e2e_shoot_until replayed_lit "not same_scene('replayed_lit.tga', 'still_a.tga')" "L during the replay does not light it"
e2e_key_down Escape
e2e_wait_clean_end 60
e2e_key_up Escape

if [ -n "${KVAREL_BENCH_PROGRAM:-}" ]; then
  e2e_step "kvarel-bench --path measures the recorded flight"
  (cd "$E2E_WORK" && "$KVAREL_BENCH_PROGRAM" --data "$E2E_RUN/data" --path flight00.txt --frames 10 --warmup 2 \
    --methods unlit,gl --rows viewer,limit --csv bench.csv) >"$E2E_WORK/bench.out" 2>"$E2E_WORK/bench.err" ||
    { cat "$E2E_WORK/bench.err" >&2; e2e_fail "kvarel-bench failed"; }
  for row in '| unlit | viewer |' '| unlit | limit |' '| OpenGL lighting | viewer |' '| OpenGL lighting | limit |'; do
    grep -qF -- "$row" "$E2E_WORK/bench.out" || e2e_fail "no row \"$row\" in the table"
  done
  [ "$(grep -c '^|' "$E2E_WORK/bench.out")" -eq 6 ] || e2e_fail "the table is not a header and four rows"
fi

e2e_step "--export makes an H.264 MP4 of the flight's frame count, size and rate"
(cd "$E2E_RUN" && "$E2E_KVAREL" --replay flight00.txt --export "$E2E_WORK/flight.mp4" --size 320x240 --fps 10 \
  --method unlit) >"$E2E_WORK/export.out" 2>"$E2E_WORK/export.err" || { cat "$E2E_WORK/export.err" >&2; e2e_fail "the export failed"; }
frames=$(flight frames 10)
probe=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 "$E2E_WORK/flight.mp4")
for entry in codec_name=h264 width=320 height=240 r_frame_rate=10/1 "nb_read_frames=$frames"; do
  grep -qxF -- "$entry" <<<"$probe" || e2e_fail "ffprobe: no $entry in: $(echo $probe)"
done
grep -qE "^kvarel: frame $frames/$frames, [0-9]+ s left$" "$E2E_WORK/export.err" || e2e_fail "no progress line"
[ "$(e2e_window_count Kvarel)" -eq 0 ] || e2e_fail "a window is left"

e2e_step "a re-export stopped by SIGTERM or SIGKILL leaves the earlier video byte for byte"
cp "$E2E_WORK/flight.mp4" "$E2E_RUN/keep.mp4"
printf '0 0 60 100 0 -0.4 -1 0 1 0\n600 0 60 -100 0 -0.4 -1 0 1 0\n' >"$E2E_RUN/long.txt"
for signal in TERM KILL; do
  e2e_start_kvarel --replay long.txt --export keep.mp4 --size 64x48 --fps 10 --method unlit
  e2e_wait_for_line "$E2E_WORK/kvarel.err" '^kvarel: frame [0-9]+/6001, ' 120
  kill -"$signal" "$E2E_KVAREL_PID"
  e2e_wait_exit 60
  [ "$E2E_EXIT_CODE" -ne 0 ] || e2e_fail "SIG$signal: exit code 0"
  cmp -s "$E2E_RUN/keep.mp4" "$E2E_WORK/flight.mp4" || e2e_fail "SIG$signal: keep.mp4 was changed"
  # SIGTERM ends the export, which removes its partial file; SIGKILL leaves it beside.
  if [ "$signal" = TERM ]; then [ ! -e "$E2E_RUN/keep.mp4.part" ] || e2e_fail "keep.mp4.part is left"; fi
done
rm -f "$E2E_RUN/keep.mp4.part"

e2e_step "--export DIR/ writes PNG frames: their count, and the recorded pictures at the stops"
(cd "$E2E_RUN" && "$E2E_KVAREL" --replay flight00.txt --export frames/ --fps 4 --method unlit-blendfog) \
  >"$E2E_WORK/export.out" 2>"$E2E_WORK/export.err" || { cat "$E2E_WORK/export.err" >&2; e2e_fail "the export failed"; }
frames=$(flight frames 4)
[ "$(ls "$E2E_RUN/frames" | grep -c '^frame[0-9]\{5\}\.png$')" -eq "$frames" ] ||
  e2e_fail "$(ls "$E2E_RUN/frames" | wc -l) PNG frames, not $frames"
for stop in a b; do
  eval "t=\$still_$stop"
  name=$(printf 'frame%05d.png' "$(python3 -c "print(round($t * 4))")")
  ffmpeg -v error -i "$E2E_RUN/frames/$name" -f rawvideo -pix_fmt rgb24 "$E2E_WORK/exported_$stop.rgb"
  e2e_check "the exported $name is the recorded picture" "same_scene('exported_$stop.rgb', 'still_$stop.tga')"
done

e2e_step "--export into a folder of earlier frames: refused, and with --overwrite the old frames replaced"
printf '0 0 60 100 0 -0.4 -1 0 1 0\n' >"$E2E_RUN/still.txt"
code=0
(cd "$E2E_RUN" && "$E2E_KVAREL" --replay still.txt --export frames/ --size 64x48) >/dev/null \
  2>"$E2E_WORK/again.err" || code=$?
[ "$code" -eq 1 ] || e2e_fail "exit code $code into a folder of frames"
e2e_wait_for_line "$E2E_WORK/again.err" "^kvarel: .*/frames/ holds $frames frames of an earlier export \(--overwrite removes them\)$" 1
[ "$(ls "$E2E_RUN/frames" | grep -c '^frame[0-9]\{5\}\.png$')" -eq "$frames" ] || e2e_fail "the frames were changed"
(cd "$E2E_RUN" && "$E2E_KVAREL" --replay still.txt --export frames/ --size 64x48 --overwrite) >/dev/null \
  2>"$E2E_WORK/again.err" || { cat "$E2E_WORK/again.err" >&2; e2e_fail "the export with --overwrite failed"; }
[ "$(ls "$E2E_RUN/frames")" = frame00000.png ] || e2e_fail "not the one new frame: $(ls "$E2E_RUN/frames" | head)"

e2e_step "a damaged flight file: a message a damaged line, the good pose is flown"
printf '# kvarel flight\n0 1 2\nsoon 0 60 100 0 -0.4 -1 0 1 0\n1 0 60 100 0 -0.4 -1 0 1 0\n0.5 0 60 100 0 -0.4 -1 0 1 0\n' \
  >"$E2E_RUN/damaged.txt"
code=0
(cd "$E2E_RUN" && "$E2E_KVAREL" --replay damaged.txt --export one/ --fps 5 --size 64x48) \
  >"$E2E_WORK/damaged.out" 2>"$E2E_WORK/damaged.err" || code=$?
[ "$code" -eq 0 ] || { cat "$E2E_WORK/damaged.err" >&2; e2e_fail "exit code $code"; }
err="$E2E_WORK/damaged.err"
e2e_wait_for_line "$err" '^kvarel: .*/damaged.txt:2: expected 10 numbers, found 3 \(line skipped\)$' 1
e2e_wait_for_line "$err" '^kvarel: .*/damaged.txt:3: "soon" is not a number \(line skipped\)$' 1
e2e_wait_for_line "$err" '^kvarel: .*/damaged.txt:5: the time goes back \(line skipped\)$' 1
[ "$(ls "$E2E_RUN/one" | wc -l)" -eq 1 ] || e2e_fail "a flight of one pose is not one frame"

e2e_step "a flight file without a pose: its message, exit code 1, no window"
printf 'garbage\n' >"$E2E_RUN/garbage.txt"
code=0
(cd "$E2E_RUN" && "$E2E_KVAREL" --replay garbage.txt) >"$E2E_WORK/garbage.out" 2>"$E2E_WORK/garbage.err" || code=$?
[ "$code" -eq 1 ] || e2e_fail "exit code $code"
e2e_wait_for_line "$E2E_WORK/garbage.err" '^kvarel: .*/garbage.txt: no poses in it$' 1
code=0
(cd "$E2E_RUN" && "$E2E_KVAREL" --replay missing.txt) >/dev/null 2>"$E2E_WORK/missing.err" || code=$?
[ "$code" -eq 1 ] || e2e_fail "exit code $code for a missing flight"
e2e_wait_for_line "$E2E_WORK/missing.err" '^kvarel: .*/missing.txt: cannot be read: No such file or directory$' 1
echo "PASS"
