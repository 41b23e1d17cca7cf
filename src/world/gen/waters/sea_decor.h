#pragma once
// Sea decoration: corals, kelp, shells, rocks and sunken columns on the sea floor of Biomes
// worlds, placed per sea cell of 10×10 blocks from the world seed, and the catalogue in memory
// (sizes measured from the shapes).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/climate/catalogue_reader.h"

namespace mf::world {

inline constexpr int32_t kSeaDecorCell = 10;

struct SeaDecorEntry {
    std::string id;
    float half_x = 0.0f;
    float half_z = 0.0f;
    WeightMap habitats;
    uint32_t material = 0;
    float top = 0.0f;
    uint16_t shape = 0;
};

// The catalogue, in document order, built once on first use.
const std::vector<SeaDecorEntry>& sea_decor_catalogue();

// A catalogue index drawn by weight among the entries of a habitat; none when no entry weighs.
std::optional<uint32_t> sea_decor_pick(std::string_view habitat, uint64_t u);

// One placed prop of the sea floor.
struct SeaDecor {
    std::vector<std::pair<int32_t, int32_t>> cells;  // seabed columns, z outer, x inner
    std::string habitat;                             // the habitat asked for first
    uint32_t entry = 0;
    int32_t floor_y = 0;
    int32_t top_y = 0;  // never above 2
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
    float scale = 1.0f;
    int32_t base_y = 0;     // the seabed block level
    uint8_t supported = 0;  // kept by streaming: 1 while the seabed under every cell is intact

    bool operator==(const SeaDecor&) const = default;
};

// The props of sea cell (cx, cz) (blocks 10·cx … 10·cx + 9) in placement order; empty unless the
// seed's world is Biomes and the cell's centre is shallow enough ocean.
std::vector<SeaDecor> sea_decor_of_cell(uint64_t seed, int32_t cx, int32_t cz);

// Appends a copy of every supported prop whose entry is large enough to block a body.
void collect_solid_sea_decor(const std::vector<SeaDecor>& cell, std::vector<SeaDecor>& out);

}  // namespace mf::world
