#pragma once
// Three services of the sea around islands: the family of water colours a biome brings
// (`WaterKind`), patchy sea ice on cold water, and the floor of the open sea around islands.
#include <cstdint>
#include <string_view>

#include "world/core/block.h"

namespace mf::world {

// One byte; None (255) is a biome that brings no water colour of its own.
enum class WaterKind : uint8_t {
    Glacial,
    Cold,
    Temperate,
    Swamp,
    Tropical,
    Oasis,
    Lagoon,
    Volcanic,
    Blood,
    Crystal,
    Abyss,
    Silt,
    Peat,
    Toxic,
    Arcane,
    Rose,
    None = 255,
};

inline constexpr int kWaterKindCount = 16;

// "Glacial" … "Rose"; empty for None.
std::string_view water_kind_name(WaterKind kind);

WaterKind water_kind_of_biome(uint8_t biome_kind, uint8_t catalogue_index);

// Whether the sea at (x, z) of a Biomes world lies under a patch of ice.
bool sea_ice_at(uint64_t seed, int32_t x, int32_t z);

struct SeaFloor {
    Block block = Block::Sand;
    float floor = 0.0f;
};

// The floor of a sea column at signed shore value s (negative at sea): falls from height 1 at
// the shore to about −53, with sand bars, rock outcrops and trenches; never below −58.
SeaFloor island_sea_floor(uint64_t seed, float x, float z, float s, bool cold);

}  // namespace mf::world
