#pragma once
// Cave props: the catalogue in memory (sizes measured from the shapes) and the seeded props of
// one 12×12-column cave cell, on cave floors and hanging from cave roofs of Biomes worlds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "world/climate/catalogue_reader.h"

namespace mf::world {

inline constexpr int32_t kCaveCellSide = 12;

struct CavePropEntry {
    std::string id;
    std::string name;
    uint16_t shape = 0;
    float half_x = 0.0f;
    float half_z = 0.0f;
    float height = 0.0f;
    WeightMap habitats;
    uint32_t material = 0;
    bool ceiling = false;
    bool glow = false;
};

// The catalogue, in document order, built once on first use.
const std::vector<CavePropEntry>& cave_prop_catalogue();

// One placed cave prop; (cell_x, cell_z, slot) identifies it within a seed.
struct CaveProp {
    std::vector<std::pair<int32_t, int32_t>> cells;  // footprint columns, z outer, x inner
    uint32_t entry = 0;
    int32_t body_low = 0;
    int32_t body_high = 0;
    int32_t cell_x = 0;
    int32_t cell_z = 0;
    uint32_t slot = 0;
    float x = 0.0f;
    float y = 0.0f;  // the base height
    float z = 0.0f;
    float yaw = 0.0f;
    float scale = 1.0f;
    int32_t support_y = 0;  // solid under a floor prop, over a ceiling prop, at each column
    uint8_t in_crevasse = 0;
    uint8_t habitat = 0;
    uint8_t standing = 0;  // kept by streaming

    bool operator==(const CaveProp&) const = default;
};

// The props of cave cell (cx, cz) in slot order; empty unless the seed's world is Biomes.
// Reads only the generator, never a live world.
std::vector<CaveProp> cave_props_of_cell(uint64_t seed, int32_t cx, int32_t cz);

}  // namespace mf::world
