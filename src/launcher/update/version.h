#pragma once
// Version texts as lists of numbers, for the update check's "is the offered build newer".
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/version.h"

namespace mf::launcher {

// The running release.
inline constexpr std::string_view kReleaseVersion = base::kProgramVersion;

// One number per "."-separated piece, trimmed; a piece that is not plain digits (after one
// optional "+") or does not fit in 64 bits reads as 0.
std::vector<uint64_t> version_numbers(std::string_view text);

// Whether `offered` is greater than `own` in lexicographic order of their numbers (a longer list
// wins over its own prefix; equal lists are not newer).
bool version_is_newer(std::string_view offered, std::string_view own);

}  // namespace mf::launcher
