# The drawing end to end, on the shipped data from the start pose: every rendering
# method changes the picture where it should (P, F three times, V, L, B, Q, N), the
# arrow keys move the view, O freezes the visible cells, and a lower clipping distance
# (numeric-pad minus) leaves fewer triangles in the statistics.
# Usage: bash drawing_e2e.sh <kvarel binary> <repository root>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 800x600

export KVAREL_FONT="$E2E_REPO/data/font.bmp"

# drawing_grab <name>: the window with its statistics as <name>.rgb. A screenshot is
# written before the buffers are swapped, so the frame of the first one is on screen
# once the second one exists.
drawing_grab() {
  e2e_take_screenshot "$1"
  e2e_take_screenshot "$1.next"
  e2e_grab "$WINDOW" "$E2E_WORK/$1.rgb"
}

# drawing_keep: when $KVAREL_E2E_KEEP names a directory, the pictures are copied there
# (at the end and on a failure) to be looked at.
drawing_keep() {
  if [ -n "${KVAREL_E2E_KEEP:-}" ]; then
    mkdir -p "$KVAREL_E2E_KEEP" && cp "$E2E_WORK"/*.tga "$E2E_WORK"/*.rgb "$KVAREL_E2E_KEEP"/ 2>/dev/null || true
  fi
}

# drawing_check <failure message> <python expression over the helpers of pictures.py>
drawing_check() {
  e2e_pictures check "$2" && return 0
  drawing_keep
  e2e_fail "$1"
}

e2e_step "start: windowed 800x600, English; T stops the turning light so that pictures repeat"
e2e_make_scratch
e2e_write_init 'width=800\nheight=600\nfullscreen=n\nlanguage=0\n'
e2e_start_kvarel
e2e_wait_window Kvarel
WINDOW=$E2E_WINDOW
e2e_focus "$WINDOW"
e2e_take_screenshot loaded
e2e_press_shot t light_stopped
e2e_take_screenshot base
e2e_take_screenshot base_again
drawing_check "the picture still changes with nothing pressed" "differs('base.tga', 'base_again.tga') < 0.001"
drawing_check "the start pose does not show terrain under a grey sky" \
  "0.2 < share('base.tga', 'grey') < 0.8 and share('base.tga', 'yellow') == 0 and share('base.tga', 'blue') == 0"

e2e_step "P: wireframe shows lines with the grey clear colour between them; P again fills"
e2e_press_shot p wireframe
e2e_press_shot p filled
drawing_check "the wireframe is not clearly different" "differs('base.tga', 'wireframe.tga') > 0.2"
drawing_check "the wireframe does not show the background between its lines" \
  "share('wireframe.tga', 'grey') > share('base.tga', 'grey') + 0.2"
drawing_check "P again does not give the filled picture back" "differs('base.tga', 'filled.tga') < 0.005"

e2e_step "F three times: no fog, OpenGL fog, blending fog again"
e2e_press_shot f fog_off
e2e_press_shot f fog_opengl
e2e_press_shot f fog_blending
drawing_check "no fog looks like blending fog" "differs('base.tga', 'fog_off.tga') > 0.05"
drawing_check "OpenGL fog looks like no fog" "differs('fog_off.tga', 'fog_opengl.tga') > 0.01"
drawing_check "OpenGL fog looks like blending fog" "differs('base.tga', 'fog_opengl.tga') > 0.05"
drawing_check "the fogs do not pull the terrain towards the fog colour" \
  "fog_distance('fog_off.tga') > fog_distance('fog_opengl.tga') and fog_distance('fog_off.tga') > fog_distance('base.tga')"
drawing_check "the third press does not return to blending fog" "differs('base.tga', 'fog_blending.tga') < 0.005"

e2e_step "V: the sky box puts blue in the upper part; V again takes it away"
e2e_press_shot v sky
e2e_press_shot v no_sky
drawing_check "no blue sky in the upper part" "share('sky.tga', 'blue', (0, 16, 800, 300)) > 0.3"
drawing_check "the sky box stays" "differs('base.tga', 'no_sky.tga') < 0.005"

e2e_step "L: unlit terrain differs from lit; L again lights it"
e2e_press_shot l unlit
e2e_press_shot l lit
drawing_check "unlit looks like lit" "differs('base.tga', 'unlit.tga') > 0.1"
drawing_check "L again does not light the terrain" "differs('base.tga', 'lit.tga') < 0.005"

e2e_step "B: CPU vertex colours give the OpenGL lighting's picture; the statistics name the method"
drawing_grab gl_lighting
e2e_press_shot b cpu_lighting_shot
drawing_grab cpu_lighting
e2e_press_shot b gl_again
drawing_check "the statistics do not say OpenGL lighting" "text_at('gl_lighting.rgb', 55, 2, 16) == 'OpenGL lighting '"
drawing_check "B does not switch to glColor lighting" "text_at('cpu_lighting.rgb', 55, 2, 16) == 'glColor lighting'"
drawing_check "the CPU vertex colours light the terrain differently" "differs('base.tga', 'cpu_lighting.tga') < 0.005"
drawing_check "B again does not return to the OpenGL lighting" "differs('base.tga', 'gl_again.tga') < 0.005"

e2e_step "Q held: yellow octree cubes over the picture"
e2e_press_shot q cubes
e2e_take_screenshot no_cubes
drawing_check "no yellow cube lines" "share('cubes.tga', 'yellow') > 0.005"
drawing_check "the cubes stay after Q is released" "differs('base.tga', 'no_cubes.tga') < 0.005"

e2e_step "N: yellow normal vectors; N again takes them away"
e2e_press_shot n normals
e2e_press_shot n no_normals
drawing_check "no yellow normal vectors" "share('normals.tga', 'yellow') > 0.005"
drawing_check "the normals stay" "differs('base.tga', 'no_normals.tga') < 0.005"

e2e_step "Up held moves the view"
e2e_key_down Up
e2e_shoot_until moved "differs('base.tga', 'moved.tga') > 0.1" "the picture did not change with Up held"
e2e_key_up Up

e2e_step "O held: turning away keeps the old cells, the ground goes grey; after O the terrain is back"
e2e_press_shot r reset
drawing_grab start
drawing_check "R did not return to the start pose" "differs('base.tga', 'start.tga') < 0.005"
e2e_key_down o
# The mouse turns by an angle of its own, where a held key turns at a speed: three
# times 45 degrees to the left, each move taken by the frame of a screenshot.
for turn in 1 2 3; do
  xdotool mousemove_relative -- -200 0
  e2e_take_screenshot "turn$turn"
done
drawing_grab frozen
e2e_key_up o
e2e_press_shot shift unfrozen
drawing_grab unfrozen
LOWER="(0, 300, 800, 600)"
drawing_check "with O held the turned view still shows terrain" "share('frozen.tga', 'grey', $LOWER) > 0.9"
drawing_check "with O held the triangles changed" \
  "number_at('frozen.rgb', 26, 1) == number_at('start.rgb', 26, 1)"
drawing_check "after O the turned view shows no terrain" "share('unfrozen.tga', 'grey', $LOWER) < 0.5"
drawing_check "after O the triangles did not change" \
  "number_at('unfrozen.rgb', 26, 1) != number_at('start.rgb', 26, 1)"

e2e_step "numeric-pad minus held: the clipping distance goes down, and the triangles with it"
e2e_press_shot r reset_again
drawing_grab far
drawing_check "the start does not clip at 100" "number_at('far.rgb', 24, 3) == 100"
# 10 units a second: the key stays down until the statistics show 50 or less.
e2e_key_down KP_Subtract
deadline=$((SECONDS + 120))
drawing_grab lowering
until e2e_pictures check "number_at('lowering.rgb', 24, 3) <= 50" >/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the clipping distance did not fall to 50 in 120s"
  drawing_grab lowering
done
e2e_key_up KP_Subtract
drawing_grab near
drawing_check "the clipping distance is not between 0 and 50" "0 < number_at('near.rgb', 24, 3) <= 50"
drawing_check "not fewer triangles at the lower clipping distance" \
  "number_at('near.rgb', 26, 1) < 0.9 * number_at('far.rgb', 26, 1)"
drawing_check "the far terrain is still drawn at the lower clipping distance" \
  "share('near.tga', 'grey') > share('far.tga', 'grey') + 0.1"

e2e_step "Escape ends the viewer"
e2e_key_down Escape
e2e_wait_exit 60
e2e_key_up Escape
drawing_keep
echo "PASS"
