#!/usr/bin/env bash
# Walks the interface under Xvfb: title → solo → create world → loading → playing (debug overlay,
# inventory) → pause → leave, with a screenshot of each screen, by sending pointer clicks and keys
# to the game's window.
#   scripts/ui_walkthrough.sh <morrowfen binary> <output folder>
# Needs xvfb-run, xdotool, xwd and ImageMagick's convert. The window is 1280×720 (menu scale 1),
# so the click points below are the menus' own layout at that size.
set -euo pipefail
bin=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
if [ -z "${WALKTHROUGH_UNDER_XVFB:-}" ]; then
  WALKTHROUGH_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

saves=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$saves"' EXIT
TOVALIN_WATCHDOG=0 TOVALIN_SKIP_LAUNCHER=1 SDL_AUDIODRIVER=dummy \
  VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json} \
  "$bin" --save-dir "$saves" --width 1280 --height 720 >"$out/game.log" 2>&1 &
pid=$!

win=$(timeout 60 xdotool search --sync --name '^Morrowfen$' | head -1)
shot() { xwd -id "$win" -silent | /usr/bin/convert xwd:- "png:$out/$1.png"; echo "shot $1"; }
click() { xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3; xdotool click 1; sleep "${3:-1.5}"; }
logs=${XDG_DATA_HOME:-$HOME/.local/share}/Tovalin/logs
wait_log() {  # waits for a line of the game's log file, up to $2 seconds
  local file
  for _ in $(seq "$2"); do
    file=$(ls -t "$logs"/*"-$pid.log" 2>/dev/null | head -1)
    [ -n "$file" ] && grep -q "$1" "$file" && return 0
    sleep 1
  done
  echo "no '$1' in the log after $2 s" >&2; return 1
}

sleep 8
shot 1-title
click 448 417            # the solo card
shot 2-solo
click 966 470            # the "create a world" card
shot 3-create
click 1076 655 2         # "create the world"
sleep 3
shot 4-loading
sleep 4
shot 4b-loading-screen
wait_log "world ready" 300
sleep 3
shot 5-playing
xdotool key --window "$win" F3   # the debug overlay
sleep 2
shot 5b-debug
xdotool key --window "$win" F4   # copies its report; the chat line goes to the log
wait_log "Copied debug info" 20
xdotool key --window "$win" F3 F3
sleep 0.5
xdotool key --window "$win" e    # the inventory screen
sleep 1.5
shot 5c-inventory
click 378 454 4          # takes the second hotbar cell's stack onto the pointer
shot 5c2-inventory-held
click 378 454 4          # and puts it back
click 444 527 4          # the mode switch: Dreamer
shot 5d-inventory-dreamer
click 444 527 4          # and back to Normal
xdotool key --window "$win" e
sleep 1
xdotool key --window "$win" Escape
sleep 1.5
shot 6-pause
click 640 449 3          # "save and quit"
shot 7-left
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "walkthrough done: $out"
