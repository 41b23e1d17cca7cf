#pragma once
// The biome sampling around a viewer that the biome motes and the region effects read: the most
// frequent ordinary biome and the most frequent catalogue region among five island biome
// samples, faded with the height above the ground.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "world/climate/biome.h"

namespace mf::world {

struct BiomeNear {
    Biome biome;
    float strength = 0.0f;  // in [0, 1]
};

// What a catalogue region lends the frame: its motes, its ambience and its sky boosts.
struct RegionLook {
    uint32_t mote_kind = 0;  // 0 none, 1 fireflies, 2 sparkles, 3 spores, 4 flakes, 5 embers, 6 dust
    std::array<float, 3> mote_colour{};
    std::string ambience;
    float sky_boost_2 = 0.0f;
    float sky_boost_0 = 0.0f;
    float ambience_gain = 0.0f;
    float calm_damp = 0.0f;
    float strength = 0.0f;  // in [0, 1]
};

// Full up to 20 blocks above the ground at the viewer, none from 80 blocks above.
float altitude_fade(float y, int32_t ground);

// The most frequent ordinary biome of the five samples around (x, z); Islands and Biomes worlds
// only, none when every sample is a catalogue region. `ground` is the world's height under the
// viewer.
std::optional<BiomeNear> dominant_biome_near(uint64_t seed, float x, float y, float z, int32_t ground);

// The most frequent catalogue region of the five samples, on every world but Hell; none when no
// sample is a catalogue region.
std::optional<RegionLook> ext_region_near(uint64_t seed, float x, float y, float z, int32_t ground);

}  // namespace mf::world
