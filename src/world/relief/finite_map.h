#pragma once
// Finite maps: a world of kind Islands or Biomes whose options set `map_limit` ends at a
// rounded square around the origin; past its edge the land drops through a rim band into void.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "glm/vec3.hpp"
#include "world/seeds/world_kind.h"

namespace mf::world {

// The effective limit L (the option clamped to 128..7000) when the seed's registered options
// set a map limit; none otherwise.
std::optional<float> map_limit_enabled(uint64_t seed);

// Biomes worlds without a map limit repeat every 16384 blocks: coordinates outside
// −8192..8191 are folded to 14 bits unless the seed has a map limit. The caller checks that
// the seed is a Biomes world.
void wrap_biomes_coordinates(uint64_t seed, int32_t& x, int32_t& z);

enum class MapLimitZone : uint8_t { Inside = 0, Rim = 1, Beyond = 2 };

struct MapLimitFalloff {
    MapLimitZone zone = MapLimitZone::Inside;
    float fraction = 0.0f;  // across the rim band, 0 at its inner edge; only for Rim
};

// Where block column (x, z) lies relative to the edge of a finite map. Inside for every seed
// that is not a finite Islands or Biomes world.
MapLimitFalloff map_limit_falloff(uint64_t seed, int32_t x, int32_t z);

// The seed's world is Islands or Biomes and its options set a map limit.
bool is_finite_map(uint64_t seed);

// 32 with a map limit, 440 without.
float edge_inset(uint64_t seed);

// The half-size at which the land has fully ended: L + edge_inset + 96 (L = 7000 without a limit).
float map_edge_half(uint64_t seed);

// A 384-block cell of the region grid around the origin that lies well inside the finite-map
// square and well inland.
struct RegionCell {
    int32_t k = 0, j = 0;      // column and row, −19..18
    float x = 0.0f, z = 0.0f;  // the cell centre
    float inland = 0.0f;       // inland depth of the centre
};

// By ascending row, then column.
std::vector<RegionCell> region_cells(uint64_t seed);

// Region cells forced to archetypes the region would otherwise lack, keyed by (k, j).
absl::flat_hash_map<std::pair<int32_t, int32_t>, uint64_t> build_forced_relief_cells(uint64_t seed);

// The length after which a Biomes world without a map limit repeats.
inline constexpr float kBiomesWorldPeriod = 16384.0f;
// The length after which a periodic world repeats: Biomes worlds without a map limit (whose
// seed is registered as Biomes) kBiomesWorldPeriod, the Moon 6288, the planets verdance 8784, mycora 7248,
// glacia 7872, dunmar 6912 and cindra 6288; none for every other world.
std::optional<float> world_period(WorldKind kind, uint64_t seed);

// What a wrap moves: the player and, within 1500 blocks of the player (half a period on a
// smaller world), boats, ships, creatures (both stored points) and dropped items; the boat the
// player is aboard moves whatever its distance.
struct WrapScene {
    glm::vec3* player = nullptr;
    std::span<glm::vec3> boats;
    std::optional<size_t> aboard;
    std::span<glm::vec3> ships;
    std::span<std::pair<glm::vec3, glm::vec3>> creatures;
    std::span<glm::vec3> items;
};

// Keeps the player inside one period of a periodic world, moving the scene by whole periods;
// returns the horizontal shift applied, or none. After a wrap the caller drops its flying debris,
// clears the block-breaking target and re-resolves the ground props around the player.
std::optional<std::pair<float, float>> wrap_finite_world(WorldKind kind, uint64_t seed, WrapScene& scene);

// The ground height of a rim column, reshaped from its natural height.
float map_limit_rim_height(uint64_t seed, float x, float z, float fraction, float height);

}  // namespace mf::world
