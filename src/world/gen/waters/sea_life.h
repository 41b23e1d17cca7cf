#pragma once
// Sea life: kelp, seagrass meadows, weed, shells, stones, sunken wood and corals, some glowing, on
// the sea floor of Biomes worlds, placed per 8×8-block tile from the seed, the depth and the
// warmth; and the catalogue in memory (sizes measured from the shapes).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/climate/catalogue_reader.h"

namespace mf::world {

inline constexpr int32_t kSeaLifeTile = 8;

struct SeaLifeKind {
    std::string id;
    WeightMap habitats;
    uint32_t material = 0;
    float sway = 0.0f;
    bool glow = false;
    bool cover = false;
    uint16_t shape = 0;
    float half_x = 0.0f;
    float half_z = 0.0f;
    float top = 0.0f;
};

// The catalogue, in document order (the index is the kind), built once on first use.
const std::vector<SeaLifeKind>& sea_life_catalogue();

// A kind drawn by habitat weight among the entries of that cover flag; none when nothing weighs.
std::optional<uint32_t> pick_sea_life(std::string_view zone, bool cover, uint64_t key);
// A kind drawn from the meadow table (seagrass 6, turtle grass 4, eelgrass 5, red weed 1).
std::optional<uint32_t> pick_meadow_plant(uint64_t key);

struct SeaLifePlacement {
    std::string zone;  // "deep", "reef", "kelp" or "any"
    uint32_t kind = 0;
    std::array<float, 3> position{};  // the foot; y = floor height − 0.04
    float yaw = 0.0f;
    float scale = 1.0f;
    std::array<int32_t, 3> cell{};  // floor x, floor height, floor z
    int32_t top = 0;                // highest block level reached, never above 2
    bool meadow = false;
    uint8_t live = 0;  // kept by streaming: 1 while its floor holds and water covers it

    bool operator==(const SeaLifePlacement&) const = default;
};

// The pieces of tile (tx, tz) (blocks 8·tx … 8·tx + 7); empty unless the seed's world is Biomes
// and the tile's centre is sea floor below level 2.
std::vector<SeaLifePlacement> sea_life_of_tile(uint64_t seed, int32_t tx, int32_t tz);

}  // namespace mf::world
