#!/usr/bin/env bash
# Configures build/ (once) and builds the given targets into it, or every target without any.
#   scripts/build.sh                  everything: the game, the tools and the tests
#   scripts/build.sh morrowfen        the game only, with the shaders and assets it embeds
# The benchmarks are built with everything, so that a change to what they call cannot leave them
# behind unnoticed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMF_BUILD_BENCH=ON
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build "${targets[@]}"
