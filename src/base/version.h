#pragma once
// The running program's version: shown on the menus and the launcher, written into crash records
// and the chunk cache's key, and compared by the update check.
#include <string_view>

namespace mf::base {

inline constexpr std::string_view kProgramVersion = "0.1.14";

}  // namespace mf::base
