# The overlay end to end: S writes screen00.tga of the configured size with only the
# frame rate in its top-left corner; H darkens all but the top 45 pixels; Ctrl+L turns
# the help page Slovak; a damaged ground texture ends the program with its messages and exit code 1.
# Usage: bash overlay_e2e.sh <kvarel binary> <repository root>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 800x600
e2e_watch_root

e2e_step "S writes screen00.tga of the configured size with the frame rate at the top left"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\nfullscreen=n\nlanguage=0\n'
e2e_start_kvarel
e2e_wait_window Kvarel
window=$E2E_WINDOW
e2e_focus "$window"
e2e_hold_for_screenshot 120
[ -s "$E2E_RUN/screen00.tga" ] || e2e_fail "no screen00.tga"
# The picture is written before the buffers are swapped: the scene shows after it. H,
# pressed then, shows in a later frame still, and the file is whole by then.
e2e_wait_picture "$window" plain "$E2E_SCENE_SHOWN" "the scene does not show after the screenshot"
e2e_key_down h
e2e_wait_picture "$window" help_en "median('help_en.rgb', (0, 60, 800, 600)) < 0.6 * median('plain.rgb', (0, 60, 800, 600))" \
  "the picture below 45 pixels is not darkened"
cp "$E2E_RUN/screen00.tga" "$E2E_WORK/shot.tga"
e2e_check "the screenshot's size" "len(open('shot.tga','rb').read()) == 18 + 800 * 600 * 3"
e2e_check "the screenshot's header" \
  "header('shot.tga') == bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x03, 0x58, 0x02, 24, 0])"
e2e_check "the frame rate in the top-left corner" "bright('shot.tga', (0, 0, 50, 16)) > 10"
e2e_check "no other text in the picture" \
  "bright('shot.tga', (0, 17, 300, 112)) == 0 and bright('shot.tga', (600, 0, 800, 80)) == 0"
[ ! -e "$E2E_RUN/screen01.tga" ] || e2e_fail "one press wrote more than one picture"

e2e_step "H darkens everything below the top 45 pixels"
e2e_check "the top 45 pixels keep their brightness" \
  "median('help_en.rgb', (0, 0, 800, 44)) > 0.9 * median('plain.rgb', (0, 0, 800, 44))"

e2e_step "Ctrl+L turns the help page Slovak"
# English row 5 "Controls:" ends at column 19; the Slovak "Pouzivane klavesy:" runs on.
e2e_check "English row 5 ends early" "bright('help_en.rgb', (225, 81, 300, 95)) < 5"
e2e_key_down ctrl
e2e_key_down l
e2e_wait_picture "$window" help_sk "bright('help_sk.rgb', (225, 81, 300, 95)) > 20" "Slovak row 5 is not longer"
e2e_key_up l
e2e_key_up ctrl
e2e_key_up h
e2e_check "the help page changed" "picture('help_sk.rgb')[3 * 800 * 60:] != picture('help_en.rgb')[3 * 800 * 60:]"
e2e_check "still darkened" \
  "median('help_sk.rgb', (0, 60, 800, 600)) < 0.6 * median('plain.rgb', (0, 60, 800, 600))"
e2e_kvarel_running || e2e_fail "kvarel ended"
e2e_key_down Escape
e2e_wait_exit 120
e2e_key_up Escape

e2e_step "a damaged ground texture: its messages, the scene error, exit code 1, no window"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\nfullscreen=n\n'
head -c 300 "$E2E_RUN/data/grass.jpg" >"$E2E_WORK/grass.head"
{ cat "$E2E_WORK/grass.head"; head -c 4000 /dev/zero | tr '\0' '\377'; } >"$E2E_RUN/data/grass.jpg"
e2e_start_kvarel
e2e_answer_box "Error" ok 120
e2e_answer_box "data/grass.jpg" ok 60
e2e_answer_box "ERROR" ok 60
e2e_wait_failed_end 60
echo "PASS"
