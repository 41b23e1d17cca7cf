#pragma once
// The surroundings' state: the belt rock being touched, the lamps near the player that sound and
// the second clock the rain puts torches out by.
#include <array>
#include <cstdint>
#include <vector>

#include "sky/orbit_band.h"

namespace mf::game {

// The belt rock being touched and how far along the touching is.
struct AsteroidTarget {
    bool present = false;
    sky::OrbitRockId id;
    float progress = 0.0f;   // seconds of touching
    float next_chip = 0.0f;  // the progress at which the next chip flies
};

// A lamp near the player that sounds now and then: a Lantern flutters, a Torch crackles.
struct LampVoice {
    std::array<int32_t, 3> cell{};
    uint8_t is_torch = 0;
    float countdown = 0.0f;  // seconds to its next sound
};

struct SurroundingsState {
    AsteroidTarget asteroid;             // the belt rock being touched
    std::vector<LampVoice> lamp_sounds;  // the nearest four lamps, nearest first
    float lamp_rescan = 0.0f;            // seconds to the next search for lamps
    float torch_countdown = 0.0f;        // seconds to the next crackle of a torch in hand
    uint64_t second_count = 0;           // whole seconds of weather counted
    float second_timer = 0.0f;           // seconds to the next one
};

}  // namespace mf::game
