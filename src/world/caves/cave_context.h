#pragma once
// The cave record of one block column before carving: whether caves are allowed, how high they
// may reach, their style, flooded cave levels and the cave-lattice cells around the column.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "world/caves/caves.h"
#include "world/water/column.h"

namespace mf::world {

// The four side neighbours, always in this order.
inline constexpr std::pair<int32_t, int32_t> kCaveNeighbours[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// The cave record of column (x, z); `ground` gives the finished columns of its side neighbours.
CaveColumn cave_section_context(uint64_t seed, int32_t x, int32_t z, const Column& column,
                                GroundSampler ground);

// The cave water level of one column: one of −15..−9 over each 192-block region where the
// regional mask passes; none on region borders.
std::optional<int32_t> cave_water_level(uint64_t seed, int32_t x, int32_t z);

// The highest cave water level among the columns at the given offsets.
std::optional<int32_t> nearby_cave_water_level(uint64_t seed, int32_t x, int32_t z,
                                               std::span<const std::pair<int32_t, int32_t>> offsets);

// Fills the regional noise fields and the four lattice cells of the record for (x, z).
void set_cave_column_noise(CaveColumn& record, int32_t x, int32_t z, int32_t height);

}  // namespace mf::world
