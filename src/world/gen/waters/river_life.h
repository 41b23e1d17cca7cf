#pragma once
// River life: reeds, rushes, cattails and irises on river banks, meadow grasses, weed, stones,
// shells and sunken wood in river water, placed per 8×8-block tile of Biomes worlds from the seed
// and the river columns; its kinds are borrowed from the sea-life, sea-decoration and flora
// catalogues.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mf::world {

struct Column;

struct RiverLifeSpec {
    std::string id;
    float half_x = 0.0f;
    float half_z = 0.0f;
    uint32_t material = 0;
    float sway = 0.0f;
    float top = 0.0f;
    uint16_t shape = 0;
    uint32_t weight = 0;
    uint8_t kind_class = 0;  // 0 clustered, 1 a few, 2 single
    bool bank = false;
    bool flora = false;  // a flora prop: its shape has two coarser levels after it
};

// The catalogue: the in-water rows, then the bank rows (ids no source holds are left out).
const std::vector<RiverLifeSpec>& river_life_catalogue();

struct RiverLifePlacement {
    uint32_t kind = 0;
    std::array<float, 3> position{};  // the foot; y = floor height − 0.04
    float yaw = 0.0f;
    float scale = 1.0f;
    std::array<int32_t, 3> cell{};
    int32_t top = 0;
    uint8_t variant = 0;  // 0..3, for the drawing's thinning
    uint8_t live = 0;     // kept by streaming

    bool operator==(const RiverLifePlacement&) const = default;
};

// Whether a column is a river column, and its depth (water level − floor height).
std::pair<bool, int32_t> river_water_depth(const Column& column);

// The pieces of tile (tx, tz) (blocks 8·tx … 8·tx + 7), at most 26; empty unless the seed's world
// is Biomes and a probe column of the tile is river or deep water.
std::vector<RiverLifePlacement> river_life_of_tile(uint64_t seed, int32_t tx, int32_t tz);

}  // namespace mf::world
