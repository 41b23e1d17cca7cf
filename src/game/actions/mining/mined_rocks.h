#pragma once
// The worked rocks of one world: a map from a rock's block position to a count, carried in the
// player's record as [x, y, z, count] entries.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace mf::game {

using MinedRock = std::array<int32_t, 4>;  // x, y, z, count

struct MinedRocks {
    std::map<std::array<int32_t, 3>, uint16_t> counts;
};

// Empties the registry, then takes every entry with a count above 0 (at most 65535; a later entry
// for a position replaces an earlier one).
void install_mined_rocks(MinedRocks& rocks, std::span<const MinedRock> entries);
// A copy of the registry in ascending (x, y, z).
std::vector<MinedRock> locked_list_snapshot(const MinedRocks& rocks);

}  // namespace mf::game
