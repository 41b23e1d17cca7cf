#include "game/actions/mined_rocks.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace mf::game {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::array<int32_t, 3>, uint16_t> counts;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void install_mined_rocks(std::span<const MinedRock> rocks) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.counts.clear();
    for (const MinedRock& m : rocks) {
        if (m[3] <= 0) continue;
        r.counts[{m[0], m[1], m[2]}] = static_cast<uint16_t>(std::min(m[3], 65535));
    }
}

std::vector<MinedRock> locked_list_snapshot() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    std::vector<MinedRock> out;
    out.reserve(r.counts.size());
    for (const auto& [cell, count] : r.counts)
        out.push_back({cell[0], cell[1], cell[2], count});
    return out;
}

}  // namespace mf::game
