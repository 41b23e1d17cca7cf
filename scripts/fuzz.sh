#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ and fuzzes them: scripts/fuzz.sh [target|all] [seconds] (default save_reader, 60 s;
# `all` runs every target of fuzz/ in turn for that long each and sums up at the end).
# New inputs go to build-fuzz/corpus/<target>, crashes to build-fuzz/artifacts/<target>/; the
# committed corpus under fuzz/corpus/<target> is only read. JOBS sets the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-save_reader}"
seconds="${2:-60}"
bash scripts/install-deps.sh clang-16 libclang-rt-16-dev llvm-16

# Every fuzz_<name> of fuzz/CMakeLists.txt.
all_targets() {
  sed -n 's/^mf_fuzz_target(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt
}
if [ "$target" = all ]; then
  targets=($(all_targets))
else
  targets=("$target")
fi

# clang stops constant evaluation after a million steps; some tables are built as constants.
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -fconstexpr-steps=50000000"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DMF_BUILD_TESTS=OFF -DMF_BUILD_FUZZ=ON -DMF_FUZZ_ENGINE=libfuzzer
cmake --build build-fuzz -j "${JOBS:-4}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:allocator_may_return_null=1"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The targets that read a world save's text share its dictionary.
dict_of() {
  case "$1" in
    restore | player_record) echo fuzz/save_reader.dict ;;
    *) echo "fuzz/$1.dict" ;;
  esac
}

failed=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/artifacts/$t"
  dict=()
  [ -f "$(dict_of "$t")" ] && dict=(-dict="$(dict_of "$t")")
  echo "== fuzz_$t for $seconds s"
  # A run of more than 10 s on one input counts as a hang.
  if ! "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="build-fuzz/artifacts/$t/" "build-fuzz/corpus/$t" "fuzz/corpus/$t"; then
    failed+=("$t")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs under build-fuzz/artifacts/)"
  exit 1
fi
echo "fuzz: ${#targets[@]} target(s) ran clean"
