#!/usr/bin/env bash
# The one start command: installs what is missing, builds the game (not the tests or tools) and
# starts it. Without a display it starts under a virtual X server of its own. Arguments go to
# the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh morrowfen
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display, starting under xvfb-run (nothing is shown; messages come here and in the log)" >&2
  # Nobody can answer a box on the virtual screen: boxes are written here instead.
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env MORROWFEN_NO_MESSAGE_BOX=1 build/src/morrowfen "$@"
fi
exec build/src/morrowfen "$@"
