#pragma once
// A creature's contact with water: where the surface stands at its feet, its breath and tiring
// as a swimmer, the cached way to dry land and the water events waiting for the tick's sounds.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

// A water event a creature raised during the tick: kind 0 Splash, 1 PanicSplash, 2 DrownGurgle.
struct WaterEvent {
    int32_t kind = 0;
    float strength = 0.0f;  // Splash only
    glm::vec3 position{0.0f};
};

struct WaterState {
    std::vector<WaterEvent> events;  // at most 6 pending
    uint32_t in_water = 0;
    float water_level = 0.0f;
    uint32_t shore_found = 0;
    glm::vec3 shore_target{0.0f};
    float air = 0.0f;
    float swim_time = 0.0f;
    float drown_timer = 0.0f;
    float next_splash = 0.0f;
    float next_shore_search = 0.0f;
    uint8_t swimming = 0;
    uint8_t head_under = 0;
    uint8_t seeking_shore = 0;
    uint8_t exhausted = 0;
    uint8_t drowned = 0;
    uint8_t swim_class = 0;  // 0 aquatic, 1 amphibious, 2 swimmer, 3 paddler, 4 nonswimmer
};

// Seconds of air of a swim class (0 for those that never drown).
float breath_capacity(uint8_t swim_class);
// A fresh record for a swim class: full air, everything else clear.
WaterState new_water_state(uint8_t swim_class);
// Queues an event unless six are pending.
void push_water_event(WaterState& state, WaterEvent event);

// Refreshes the water contact at the feet and emits a Splash on a fast entry.
void update_water_state(WaterState& state, const world::World& world, glm::vec3 feet, float height,
                        float vertical_speed);
struct ShoreTarget {
    bool found = false;
    glm::vec3 point{0.0f};
};
// The nearest dry landing point within 12 rings, searched again at most every 0.8 s of `clock`.
ShoreTarget find_shore_target(WaterState& state, const world::World& world, glm::vec3 feet, float clock);
// Whether a creature must not go on toward the probe point (water too deep ahead for it).
bool water_ahead_blocks(const WaterState& state, const world::World& world, glm::vec3 probe, float height,
                        bool engaged);
// One tick of breath and tiring; answers the drowning damage of this tick.
uint16_t breath_step(WaterState& state, uint16_t spawn_health);

}  // namespace mf::game
