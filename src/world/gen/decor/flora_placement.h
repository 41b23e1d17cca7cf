#pragma once
// Flora prop placement: the props of one 12 × 12 flora tile, drawn from the flora catalogue's
// index per (biome, placement group) by the biome's flora profile, claimed group by group so
// that earlier groups take the space first. A pure function of the seed and the tile.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "world/biomes/flora_catalogue.h"
#include "world/biomes/flora_prop.h"
#include "world/climate/biome.h"

namespace mf::world {

inline constexpr int32_t kFloraTileSide = 12;

// Mean props per tile of each ground group, and the chance per tree of the tree groups.
struct FloraProfile {
    float saplings = 0.0f;
    float shrubs = 0.0f;
    float small_plants = 0.0f;
    float ground_cover = 0.0f;
    float fungi = 0.0f;
    float deadwood = 0.0f;
    float rocks = 0.0f;
    float floating = 0.0f;
    float vines = 0.0f;
    float epiphytes = 0.0f;
    float lianas = 0.0f;

    // The density of a group; Cacti has its own (`cactus_density`).
    float density(FloraGroup group) const;
};

// None for Classic, Ocean and the planet flora biomes without a profile.
std::optional<FloraProfile> flora_profile(Biome biome);
float cactus_density(Biome biome);

// The index list of (biome, group); an extended biome asks its floor biome for ground cover,
// fungi, deadwood and rocks and its vegetation biome otherwise.
std::span<const std::pair<uint64_t, uint32_t>> flora_candidates(Biome biome, FloraGroup group);

// A weighted pick from the candidates, each weighed by how well its light and moisture suit the
// spot (openness m in [0, 1], wet, shore). None when no candidate has weight.
std::optional<uint64_t> pick_flora_entry(std::span<const std::pair<uint64_t, uint32_t>> candidates, float m,
                                         bool wet, bool shore, uint64_t hash);

// The ground props of flora tile (tx, tz), in creation order; Hell worlds take their own flora.
std::vector<FloraProp> generate_flora_tile(uint64_t seed, int32_t tx, int32_t tz);

}  // namespace mf::world
