# The installed viewer's first frame: started without arguments in an empty folder, it
# flies the installed landscape (the shipped init.txt asks for full screen, answered
# no), S writes its screenshot into that folder, Escape ends it, and its octree cache
# is in $XDG_CACHE_HOME/kvarel/. Nothing else is written into the folder.
# Usage: bash first_frame.sh <installed kvarel> <repository root>
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1" "$2"
e2e_start_display 800x600


e2e_step "$1, started in an empty folder, flies the installed landscape to its first frame"
E2E_RUN="$E2E_WORK/empty"
mkdir "$E2E_RUN"
e2e_start_kvarel
e2e_answer_box "Start FullScreen?" no
e2e_wait_window Kvarel 120
e2e_focus "$E2E_WINDOW"
e2e_hold_for_screenshot 120
[ -s "$E2E_RUN/screen00.tga" ] || e2e_fail "no screenshot in the working directory"
e2e_key_down Escape
e2e_wait_clean_end 120
e2e_key_up Escape
[ "$(ls "$E2E_RUN")" = "screen00.tga" ] || e2e_fail "more than the screenshot in the folder: $(ls "$E2E_RUN")"
caches=$(ls "$XDG_CACHE_HOME/kvarel")
[[ "$caches" =~ ^kvarel-[0-9a-f]{16}\.oct$ ]] || e2e_fail "not one cache file in \$XDG_CACHE_HOME/kvarel: $caches"
echo "first frame shown, screenshot and cache where they belong"
