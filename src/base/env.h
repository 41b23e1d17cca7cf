#pragma once
// Environment switches. Most are read once per process: the first read of a name is kept and
// every later read sees the same answer, whatever the environment became since. Switches meant
// to be read at each use go through env_now.
#include <optional>
#include <string>
#include <string_view>

namespace mf::base {

// The value of `name` as first read by this process; nullopt when it was unset. Thread-safe; the
// view stays valid until the process ends.
std::optional<std::string_view> env_once(std::string_view name);

// True when `name` (read once) is set and equals `value` exactly.
bool env_is(std::string_view name, std::string_view value);

// The value of `name` right now; nullopt when unset.
std::optional<std::string> env_now(std::string_view name);

}  // namespace mf::base
