#pragma once
// The registry of worked rocks: one process-wide map from a rock's block position to a count,
// read and written under one lock, carried in the player's record as [x, y, z, count] entries.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace mf::game {

using MinedRock = std::array<int32_t, 4>;  // x, y, z, count

// Empties the registry, then takes every entry with a count above 0 (at most 65535; a later entry
// for a position replaces an earlier one).
void install_mined_rocks(std::span<const MinedRock> rocks);
// A copy of the registry in ascending (x, y, z).
std::vector<MinedRock> locked_list_snapshot();

}  // namespace mf::game
