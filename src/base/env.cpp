#include "base/env.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace mf::base {
namespace {

struct EnvCache {
    std::mutex mutex;
    // Map nodes never move, so views into the stored strings stay valid.
    std::map<std::string, std::optional<std::string>, std::less<>> values;
};

EnvCache& env_cache() {
    static EnvCache cache;
    return cache;
}

}  // namespace

std::optional<std::string_view> env_once(std::string_view name) {
    EnvCache& cache = env_cache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.values.find(name);
    if (it == cache.values.end()) it = cache.values.emplace(std::string(name), env_now(name)).first;
    if (!it->second) return std::nullopt;
    return std::string_view(*it->second);
}

bool env_is(std::string_view name, std::string_view value) {
    const auto current = env_once(name);
    return current && *current == value;
}

std::optional<std::string> env_now(std::string_view name) {
    const std::string key(name);
    const char* value = std::getenv(key.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace mf::base
