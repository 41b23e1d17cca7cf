#pragma once
// What the world generator decided for the column under a point: biome, ecozone, island, water,
// relief, climate and the world kind, as short texts for the debug overlay. Only asks the
// generator's queries; changes nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "world/stream/world_fwd.h"

namespace mf::diag {

struct PlaceReport {
    std::string biome = "-", ecozone = "-", region = "-", island = "-", water = "-", relief = "-";
    std::string generator;
    std::optional<std::array<float, 3>> climate;  // temperature, humidity, R: Biomes worlds only
    int32_t ground = 0;
    int32_t level = 0;
};

// Only x and z of the position are read.
PlaceReport place_report(const world::World& world, std::array<float, 3> position);
// The same for a seed whose world kind byte is given (0–7 planet, 8 Islands, 9 Biomes, 10 Hell,
// 11 Moon); the terrain queries read the kind the seed was registered with.
PlaceReport place_report(uint64_t seed, uint8_t world_kind, std::array<float, 3> position);

// The slug of a column's biome and secondary bytes: 0–27 the plain biomes, 28 the exotic
// catalogue row (secondary mod 72), anything else "classic".
std::string_view place_biome_slug(uint8_t biome, uint8_t secondary);

}  // namespace mf::diag
