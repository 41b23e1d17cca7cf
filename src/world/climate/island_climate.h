#pragma once
// The climate of a point from the island layout (seaside life, sounds, decoration, far terrain).
#include <cstdint>

namespace mf::world {

struct IslandBlend;

// Temperature, moisture and relief, each near 0..1 (relief clamped to [0, 1]).
struct ClimateSample {
    float temperature = 0.5f;
    float moisture = 0.5f;
    float relief = 0.0f;
};

ClimateSample climate_at(uint64_t seed, float x, float z);
// The same, from the point's island blend when the caller has it already.
ClimateSample climate_at(uint64_t seed, const IslandBlend& blend, float x, float z);

}  // namespace mf::world
