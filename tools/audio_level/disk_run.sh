#!/usr/bin/env bash
# Plays about 30 s under Xvfb with SDL's disk audio driver and prints the capture's level per
# second beside what was sent to the game at that second.
#   tools/audio_level/disk_run.sh <morrowfen binary> <output folder>
# Needs xvfb-run, xdotool, xwd and ImageMagick's convert. The schedule: from the chat take Dreamer
# mode and an arming sword; stand, walk, jump, swing the sword, then set off /boom 2000 where the
# view points.
set -euo pipefail
bin=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
if [ -z "${DISK_RUN_UNDER_XVFB:-}" ]; then
  DISK_RUN_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
here=$(dirname "$(realpath "$0")")
saves=$(mktemp -d)
raw="$out/capture.raw"
rm -f "$raw"
# DISK_RUN_ARGS adds arguments for the game (for example a smaller --width and --height).
# DISK_RUN_SETTINGS names a settings.json to start from (for example with the ambience at 0).
[ -n "${DISK_RUN_SETTINGS:-}" ] && cp "$DISK_RUN_SETTINGS" "$saves/settings.json"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$saves"' EXIT
TOVALIN_WATCHDOG=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" \
  VK_DRIVER_FILES=${VK_DRIVER_FILES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json} \
  "$bin" --skip-menu --software --seed 12345 --save-dir "$saves" --trace "$out/trace.jsonl" ${DISK_RUN_ARGS:-} >"$out/game.log" 2>&1 &
pid=$!

# The capture starts when the audio device opens; times are measured from there.
t0=""
for _ in $(seq 1200); do
  [ -e "$raw" ] && { t0=$(date +%s.%N); break; }
  sleep 0.1
done
[ -n "$t0" ] || { echo "the disk driver wrote no file" >&2; exit 1; }
win=$(timeout 120 xdotool search --sync --name '^Morrowfen$' | head -1)
shot() { xwd -id "$win" -silent | /usr/bin/convert xwd:- "png:$out/$1.png"; }
events="$out/events.tsv"
: >"$events"
mark() { printf '%s\t%s\n' "$(awk -v a="$(date +%s.%N)" -v b="$t0" 'BEGIN{printf "%.1f", a-b}')" "$1" >>"$events"; }
mark "window"
logs=${XDG_DATA_HOME:-$HOME/.local/share}/Tovalin/logs
for _ in $(seq 300); do
  file=$(ls -t "$logs"/*"-$pid.log" 2>/dev/null | head -1)
  [ -n "$file" ] && grep -q "first world frame presented" "$file" && break
  sleep 1
done
mark "first world frame (capture $(stat -c %s "$raw") bytes)"
xdotool windowfocus --sync "$win" || true
key() { xdotool key "$@"; }
say() { mark "chat: $1"; key t; sleep 2; xdotool type --delay 200 "$1"; sleep 1; key Return; sleep 1; }
sleep 2
say "/gc dreamer"
say "/weapon arming sword"
mark "stand"; sleep 4
shot 1-stand
mark "walk forward (W held)"; xdotool keydown w; sleep 4; key F3; sleep 1; shot 2-walking; key F3; sleep 5; xdotool keyup w
mark "jump x3 while walking"; xdotool keydown w
for _ in 1 2 3; do key space; sleep 1; done
xdotool keyup w
mark "stand"; sleep 2
mark "swing x4 (left button)"
for _ in 1 2 3 4; do xdotool click 1; sleep 0.6; done
shot 3-swing
say "/boom 2000"
shot 4-boom
sleep 6
mark "end"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
cp "$file" "$out/game_log.txt"
grep "\[audio\]" "$file" | grep -v "{" || true
line=$(grep -o "output: [0-9]* channels at [0-9]* Hz, sample format [0-9]*" "$file" | tail -1)
read -r channels rate format < <(echo "$line" | awk '{print $2, $5, $9}')
echo "capture: $(stat -c %s "$raw") bytes, $channels channels, $rate Hz, format $format"
python3 "$here/audio_level.py" "$raw" --channels "$channels" --rate "$rate" --format "$format" >"$out/levels.tsv"
cat "$out/events.tsv"
cat "$out/levels.tsv"
