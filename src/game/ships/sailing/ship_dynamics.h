#pragma once
// One fixed step of a ship on the water: buoyancy sample by sample, grounding, wind in the sails,
// the drift of the water, the rudder, integration, and the rim's contact with the world.
#include <cstdint>
#include <glm/vec3.hpp>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct Ship;

// The wind blows toward this (x, z) direction everywhere.
inline constexpr float kWindX = -0.702713f;
inline constexpr float kWindZ = 0.7114734f;

enum class ContactKind : uint8_t { None, Plough, Strike };

// What one step met: the rim's contact (cell, point in the hull frame, horizontal speed, how it
// was answered), the grounded samples, the impact event heard and felt this tick, and what the
// damage did.
struct ImpactReport {
    ContactKind contact = ContactKind::None;
    glm::ivec3 cell{0};
    glm::vec3 point{0.0f};
    float speed = 0.0f;
    uint32_t grounded_samples = 0;
    bool event = false;
    float event_speed = 0.0f;
    glm::vec3 event_point{0.0f};
    bool caught_fire = false;
    bool became_wreck = false;
    bool break_up = false;
};

// The sail's power by the angle (degrees) between the heading and the wind; beyond 105° it fades
// toward the kind's `upwind` share, never below 0.12.
float sail_polar(float angle, float upwind);
// The wind's factor on sails and heel from the world's wave strength.
float wind_factor(float wave_strength);
// Advances the ship by 1/60 s. A wreck is not moved.
ImpactReport ship_dynamics(Ship& ship, const world::World& world);

}  // namespace mf::game
