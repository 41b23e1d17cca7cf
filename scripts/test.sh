#!/usr/bin/env bash
# Installs what is missing, builds everything (game, tools, tests) and runs every test.
# Arguments go to ctest (for example -R Args).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Window tests need an X server; the rest do not mind having one.
export TOVALIN_WATCHDOG=0 SDL_AUDIODRIVER=dummy
export VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600 "$@"
