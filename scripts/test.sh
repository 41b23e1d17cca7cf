#!/usr/bin/env bash
# Installs what is missing, builds everything (game, tools, tests) and runs every test.
#   scripts/test.sh [--long] [ctest arguments, for example -R Args]
# --long runs the probe scenes in their full forms (MORROWFEN_TEST_LONG=1) instead of the short
# ones the suite runs by default: minutes each on a loaded two-core machine.
set -euo pipefail
cd "$(dirname "$0")/.."
# The probe default run takes ten minutes on a loaded machine.
timeout=1500
if [ "${1:-}" = "--long" ]; then
  shift
  export MORROWFEN_TEST_LONG=1
  timeout=3600
fi
bash scripts/install-deps.sh
bash scripts/build.sh
# Window tests need an X server; the rest do not mind having one. Xvfb resets each time its last
# client leaves and refuses the clients that connect meanwhile: with the tests coming and going in
# parallel, -noreset keeps it serving.
export TOVALIN_WATCHDOG=0 SDL_AUDIODRIVER=dummy
export VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout "$timeout" "$@"
