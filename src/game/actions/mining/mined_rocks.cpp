#include "game/actions/mining/mined_rocks.h"

#include <algorithm>

namespace mf::game {

void install_mined_rocks(MinedRocks& rocks, std::span<const MinedRock> entries) {
    rocks.counts.clear();
    for (const MinedRock& m : entries) {
        if (m[3] <= 0) continue;
        rocks.counts[{m[0], m[1], m[2]}] = static_cast<uint16_t>(std::min(m[3], 65535));
    }
}

std::vector<MinedRock> locked_list_snapshot(const MinedRocks& rocks) {
    std::vector<MinedRock> out;
    out.reserve(rocks.counts.size());
    for (const auto& [cell, count] : rocks.counts)
        out.push_back({cell[0], cell[1], cell[2], count});
    return out;
}

}  // namespace mf::game
