#pragma once
// The base ambience loops (wind, forest, meadow, night, surf, water, river, underwater, rain,
// flight, cave, waterfall, lantern) chosen from a survey of the listener's surroundings, the time
// of day and the weather.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string_view>
#include <utility>

#include "world/stream/world_fwd.h"

namespace mf::audio {

// Kept by the app across frames; cleared (initialised = false) when a world is entered or left.
struct AmbienceSurvey {
    bool initialised = false;
    uint64_t seed = 0;
    float water = 0.0f, shore = 0.0f, river = 0.0f, meadow = 0.0f, forest = 0.0f, other = 0.0f;
    float ground = 0.0f;
    float roof = 0.0f;  // 0..1 in steps of 0.2
    float cave = 0.0f;
    float lantern = 0.0f;
    float waterfall = 0.0f;
    float timer = 0.0f;
    glm::vec3 position{0.0f};
};

struct AmbienceInput {
    float dt = 0.0f;
    // The weather's first, second and fourth values (rain, snow, cold) and the clock's minute
    // of the day (0..1439).
    float rain = 0.0f, snow = 0.0f, cold = 0.0f;
    uint16_t minute = 720;
    bool under_water = false;
    bool flying = false;
    bool lantern_held = false;
    float gain = 1.0f;  // the overall ambience gain
};

using AmbienceGains = std::array<std::pair<std::string_view, float>, 13>;

AmbienceGains select_ambience(AmbienceSurvey& survey, const world::World& world, glm::vec3 listener,
                              const AmbienceInput& in);

// The mix alone, from a survey already made (what select_ambience does between surveys).
AmbienceGains mix_ambience(const AmbienceSurvey& survey, float listener_y, const AmbienceInput& in);

// Whether a block leaves the sky open above the listener.
bool open_to_sky(uint8_t block);

}  // namespace mf::audio
