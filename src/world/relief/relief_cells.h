#pragma once
// Relief cells: the overworld is laid out on 384-block cells, each showing one tile of the relief
// atlas chosen for its climate, kept apart from its neighbours' tiles, and placed with a random
// quarter turn, mirror, shift, texel size and amplitude. Finite maps force some cells to
// archetypes the land around the origin would otherwise lack.
#include <cstdint>
#include <memory>
#include <vector>

#include "absl/container/flat_hash_map.h"

namespace mf::world {

inline constexpr float kReliefCellSize = 384.0f;

struct ReliefCell {
    float centre_x = 0.0f, centre_z = 0.0f;
    float offset_u = 0.0f, offset_v = 0.0f;  // texels
    float metres_per_texel = 0.0f;
    float amplitude = 0.0f;
    uint16_t tile = 0;
    uint8_t rotation = 0;  // quarter turns
    bool flip = false;     // mirror the tile's u axis

    bool operator==(const ReliefCell&) const = default;
};

struct ReliefCellChoice {
    uint64_t archetype = 0;
    uint64_t hash = 0;
    uint8_t biome = 0, variant = 0;
};
ReliefCellChoice relief_cell_choice(uint64_t seed, int32_t cx, int32_t cz);

// The placement without the finite-map override.
ReliefCell pick_relief_cell(uint64_t seed, int32_t cx, int32_t cz);

// The archetype of the tile that `pick_relief_cell` gives each (cx, cz), in order.
std::vector<uint64_t> cell_archetypes(uint64_t seed, const std::vector<std::pair<int32_t, int32_t>>& cells);

// Cells of a seed forced to an archetype, keyed by (cx, cz).
using ForcedReliefCells = absl::flat_hash_map<std::pair<int32_t, int32_t>, uint64_t>;

// The seed's forced cells, built once on first use and kept for the process.
std::shared_ptr<const ForcedReliefCells> forced_relief_cells(uint64_t seed);

// The finite-map override of a picked cell.
ReliefCell apply_forced_relief(uint64_t seed, int32_t cx, int32_t cz, ReliefCell cell);

// The final placement, through a per-thread cache.
ReliefCell relief_cell(uint64_t seed, int32_t cx, int32_t cz);

// The spawn point of a Biomes world, which relief and finite maps keep their features away from.
std::pair<int32_t, int32_t> home_point(uint64_t seed);

}  // namespace mf::world
