#pragma once
// Finite maps: a world of kind Islands or Biomes whose options set `map_limit` ends at a
// rounded square around the origin; past its edge the land drops through a rim band into void.
#include <cstdint>
#include <optional>

namespace mf::world {

// The effective limit L (the option clamped to 128..7000) when the seed's registered options
// set a map limit; none otherwise.
std::optional<float> map_limit_enabled(uint64_t seed);

enum class MapLimitZone : uint8_t { Inside = 0, Rim = 1, Beyond = 2 };

struct MapLimitFalloff {
    MapLimitZone zone = MapLimitZone::Inside;
    float fraction = 0.0f;  // across the rim band, 0 at its inner edge; only for Rim
};

// Where block column (x, z) lies relative to the edge of a finite map. Inside for every seed
// that is not a finite Islands or Biomes world.
MapLimitFalloff map_limit_falloff(uint64_t seed, int32_t x, int32_t z);

// The ground height of a rim column, reshaped from its natural height.
float map_limit_rim_height(uint64_t seed, float x, float z, float fraction, float height);

}  // namespace mf::world
