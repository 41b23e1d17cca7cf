# Writes the fingerprint of the world generation: a hash of the contents of the files listed in
# INPUTS (one path a line, in a fixed order), as a 64-bit constant in the header OUTPUT. Only
# contents count, never paths or times, so the same sources give the same value on every machine.
# The header is rewritten only when the value changes, so that an unchanged generator recompiles
# nothing.
#
#   cmake -DINPUTS=<list file> -DOUTPUT=<header> -P world_generation.cmake
file(STRINGS "${INPUTS}" files)
set(digests "")
foreach(file IN LISTS files)
  file(SHA256 "${file}" digest)
  string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING "${digest}" 0 16 value)
# Zero is kept for "no generation".
if(value STREQUAL "0000000000000000")
  set(value "0000000000000001")
endif()
set(text "#pragma once
// Written at build time from the world generator's sources and data; do not edit.
#include <cstdint>

namespace mf::world {
inline constexpr uint64_t kWorldGenerationFingerprint = 0x${value}ull;
}  // namespace mf::world
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
