# Viewpoints end to end: Ctrl+3 saves the camera in data/viewpoints.txt, the camera
# moves, 3 brings it back to the very picture of the save; a damaged viewpoints file
# gives a message for each damaged line, its good lines still work, and nothing stops.
# Usage: bash viewpoints_e2e.sh <kvarel binary> <repository root>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 800x600

e2e_step "Ctrl+3 saves viewpoint 3; after a flight away, 3 flies back to the same picture"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\ncolorbit=24\nfullscreen=n\nlanguage=0\n'
e2e_start_kvarel
e2e_wait_window Kvarel 120
e2e_focus "$E2E_WINDOW"
e2e_take_screenshot loaded
e2e_press_shot l unlit  # unlit: the pictures do not depend on the turning light
e2e_key_down ctrl
e2e_press 3 '^kvarel: viewpoint 3 saved in data/viewpoints.txt$'
e2e_key_up ctrl
e2e_wait_for_line "$E2E_RUN/data/viewpoints.txt" '^3( -?[0-9.e+-]+){9}$'
e2e_take_screenshot saved
# Up stays down until the picture is far from the saved one, however slow the frames.
e2e_key_down Up
xdotool mousemove_relative -- 80 30
e2e_shoot_until away "differs('away.tga', 'saved.tga') > 0.2" "the camera did not move away"
e2e_key_up Up
e2e_press_shot 3 flying_back
e2e_shoot_until back "same_scene('back.tga', 'saved.tga')" "3 does not bring the camera back to the picture of the save"
[ ! -e "$E2E_RUN/data/viewpoints.txt.tmp" ] || e2e_fail "a temporary file is left"
e2e_key_down Escape
e2e_wait_clean_end 60
e2e_key_up Escape

e2e_step "a damaged viewpoints file: a message a damaged line, the good viewpoint flies, no crash"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\ncolorbit=24\nfullscreen=n\nlanguage=0\n'
printf '# mine\nnot a viewpoint\n5 1 2\n7 0 60 100 0 -0.4 -1 0 1 0\n12 0 0 0 0 0 -1 0 1 0\n\x01\xff\xfe\n' \
  >"$E2E_RUN/data/viewpoints.txt"
e2e_start_kvarel
e2e_wait_window Kvarel 120
e2e_focus "$E2E_WINDOW"
e2e_take_screenshot start
e2e_press_shot 7 flying
e2e_shoot_until seven "differs('seven.tga', 'start.tga') > 0.2" "7 did not fly to its viewpoint high above the valley"
err="$E2E_WORK/kvarel.err"
e2e_wait_for_line "$err" '^kvarel: data/viewpoints.txt:2: "not" is not a number \(line skipped\)$'
e2e_wait_for_line "$err" '^kvarel: data/viewpoints.txt:3: expected 10 numbers, found 3 \(line skipped\)$'
e2e_wait_for_line "$err" '^kvarel: data/viewpoints.txt:5: the viewpoint number is not 1 to 9 \(line skipped\)$'
e2e_wait_for_line "$err" '^kvarel: data/viewpoints.txt:6: "\?\?\?" is not a number \(line skipped\)$'
e2e_press 5 '^kvarel: no viewpoint 5 in data/viewpoints.txt \(Ctrl\+5 saves one\)$'
e2e_kvarel_running || e2e_fail "kvarel ended"
e2e_key_down Escape
e2e_wait_clean_end 60
e2e_key_up Escape
echo "PASS"
