#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
# and runs every test there. Any report (memory fault, undefined behaviour, a leak of our own) fails
# the run; leaks inside the software Vulkan driver and the libraries it loads are suppressed by
# scripts/lsan.supp. Arguments go to ctest (for example -R Json). JOBS sets the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
# clang 16 and its sanitizer runtimes are needed here only (clang 14 lacks what <source_location>
# needs from the compiler); llvm-16 brings the symbolizer that puts names and lines in reports.
bash scripts/install-deps.sh clang-16 libclang-rt-16-dev llvm-16

# clang stops constant evaluation after a million steps; a test builds a large constant table.
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -fconstexpr-steps=50000000"
# Each test executable runs in a PID namespace of its own (see scripts/own-pids.sh): without one,
# a thread that takes a reused id hides from the leak check, and what it holds is reported leaked.
launcher="$PWD/scripts/own-pids.sh"
if ! unshare --pid --fork --mount-proc true 2>/dev/null; then
  echo "sanitize: no PID namespace here (unshare needs root); a leak report may be false" >&2
  launcher=""
fi
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMF_TEST_LAUNCHER="$launcher" \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build-asan -j "${JOBS:-4}"

supp="$PWD/scripts/lsan.supp"
# allocator_may_return_null: an allocation too large to serve fails as it does without the
# sanitizer (operator new throws), so the game's out-of-memory report stays testable.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:allocator_may_return_null=1"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TOVALIN_WATCHDOG=0 SDL_AUDIODRIVER=dummy
export VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
# The Vulkan loader unloads the driver when the last instance goes; what the driver's own globals
# still pointed to then looks leaked, from a module that no longer has a name to suppress by.
# Loaded up front, the driver stays for the whole process.
lvp=/usr/lib/x86_64-linux-gnu/libvulkan_lvp.so
# -noreset: see scripts/test.sh.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  env LD_PRELOAD="$lvp" ctest --test-dir build-asan --output-on-failure -j "${JOBS:-4}" --timeout 1800 "$@"
