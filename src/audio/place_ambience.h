#pragma once
// Stand-in for the place ambience until the sound bank and its loops land: only the random pops
// of lava near the listener, tried once per frame.
#include <array>
#include <cstdint>
#include <optional>

namespace mf::world {
class World;
}

namespace mf::audio {

// Kept by the app across frames.
struct PlaceAmbience {
    uint64_t random = 0x4d595df4d0f33173ull;
    float elapsed = 0.0f;     // seconds of clamped frame time
    float lava_timer = 0.0f;  // seconds until the next lava-pop attempt
};

// A "lava_pop" cue: on the lava's top face, with its volume and pitch.
struct LavaPop {
    std::array<float, 3> position{};
    float volume = 0.0f;
    float pitch = 1.0f;
};

// One frame: dt is clamped to 0..0.5 s; gain is the overall ambience gain. Every 0.45 s (while
// in play, above water and off the Moon) up to four random columns 2..14 blocks around the
// listener are searched for lava with air above it; a hit pops and holds the next try off for
// 0.5..2.1 s.
std::optional<LavaPop> update_place_ambience(PlaceAmbience& state, const world::World& world,
                                             std::array<float, 3> listener, float dt, bool under_water,
                                             bool in_play, float gain);

}  // namespace mf::audio
