#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ and fuzzes one of them: scripts/fuzz.sh [target] [seconds] (default save_reader, 60 s).
# New inputs go to build-fuzz/corpus/<target>, crashes to build-fuzz/artifacts/; the committed
# corpus under fuzz/corpus/<target> is only read. JOBS sets the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-save_reader}"
seconds="${2:-60}"
bash scripts/install-deps.sh clang-16 libclang-rt-16-dev llvm-16

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DMF_BUILD_TESTS=OFF -DMF_BUILD_FUZZ=ON -DMF_FUZZ_ENGINE=libfuzzer
cmake --build build-fuzz -j "${JOBS:-4}" --target "fuzz_$target"

mkdir -p "build-fuzz/corpus/$target" build-fuzz/artifacts
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:allocator_may_return_null=1"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
dict=()
[ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
"build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 "${dict[@]}" \
  -artifact_prefix=build-fuzz/artifacts/ "build-fuzz/corpus/$target" "fuzz/corpus/$target"
