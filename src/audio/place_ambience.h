#pragma once
// The sounds of particular places, besides the base ambience: landmark loops (abyss, caldera, sea
// arches, canyon wind), waterfalls, sea life and a lantern under water, the suit high up or on
// the Moon, and random pops of nearby lava.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "audio/mixer.h"
#include "audio/place_sounds.h"
#include "world/gen/waters/sea_life.h"
#include "world/stream/world_fwd.h"

namespace mf::audio {

// Kept by the app across frames.
struct PlaceAmbience {
    PlaceSounds worker;
    bool pending = false;
    AmbienceLoops landmarks;
    uint64_t random = 0x4d595df4d0f33173ull;
    float elapsed = 0.0f;        // seconds of clamped frame time
    float lava_timer = 0.0f;     // seconds until the next lava-pop attempt
    float refresh_timer = 0.0f;  // seconds until the landmarks are refreshed
    glm::vec3 last{0.0f};        // where the landmarks were last worked out
    // The sea life around the listener's tile, kept until the listener changes tile.
    std::optional<std::pair<int64_t, int64_t>> sea_tile;
    uint64_t sea_seed = 0;
    std::vector<glm::vec3> sea_life;
};

struct PlaceInput {
    float dt = 0.0f;
    bool under_water = false;
    bool lantern_held = false;
    bool in_play = false;
    float gain = 1.0f;  // the overall ambience gain
};

// One frame: appends the place's loop requests to `loops` and returns a positioned "lava_pop"
// cue when a pop is heard.
std::optional<SoundCue> update_place_ambience(PlaceAmbience& state, const world::World& world, glm::vec3 listener,
                                              const PlaceInput& in, std::vector<LoopRequest>& loops);

// The largest 1 − distance / 14 over the sea life near the listener (0 without any).
float sea_life_nearness(PlaceAmbience& state, uint64_t seed, glm::vec3 listener);

}  // namespace mf::audio
