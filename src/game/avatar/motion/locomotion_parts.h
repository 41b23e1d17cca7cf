#pragma once
// Pieces of the locomotion step shared by its files: the tick's movement input and the ledge,
// climb and water-exit helpers.
#include <algorithm>
#include <cmath>
#include <glm/vec3.hpp>
#include <optional>

#include "base/num.h"
#include "game/avatar/motion/locomotion.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct ClimbPlan;

// The body one locomotion step moves and what the step reads of the rest of the game.
struct Mover {
    Player& player;
    AvatarState& avatar;
    PendingTrip& trip;
    EffectsState& effects;
    Events& events;
    float clock;
    const HandsReading& hands;
    const GadgetsReading& gadgets;
    Slot held;
    const BodyHarm& harm;
};

// `from` turned toward `to` (radians) by at most `rate`, the short way round.
inline float turn_toward(float from, float to, float rate) {
    const float d = std::remainder(to - from, base::kTwoPi);
    return from + std::clamp(d, -rate, rate);
}

// The movement input of one tick, as the step reads it.
struct MoveInput {
    float strafe = 0.0f;
    float forward = 0.0f;
    bool jump_held = false;
    bool jump_pressed = false;
    bool crouch_held = false;
    bool sprint_held = false;
    glm::vec3 wish{0.0f};  // horizontal, at most unit length
    float wish_len2 = 0.0f;
};

struct LedgeSpot {
    bool found = false;
    float top = 0.0f;
    glm::vec3 hang{0.0f};
    glm::vec3 climb{0.0f};
};

// Pays a stamina cost in Normal mode when stamina covers it; true when paid or in Dreamer mode.
bool pay_stamina(Mover& mv, float cost);

LedgeSpot find_ledge_edge(float half_width, float height, const world::World& world, glm::vec3 feet,
                          glm::vec3 axis, float lowest, float highest);
ClimbPlan plan_climb(const world::World& world, glm::vec3 start, glm::vec3 end, glm::vec3 dir);
std::optional<glm::vec3> find_step_up(const world::World& world, glm::vec3 feet, glm::vec3 dir, bool vault);
// A landing on a low wall whose top lies near `h` (a bank above the water surface): 0.3 to 0.7
// ahead along the facing, at least 0.3 above the feet and at most 1.552 above `h`.
std::optional<glm::vec3> find_mantle_spot(const world::World& world, glm::vec3 body, glm::vec3 facing,
                                          float h);
// A bank one block up just ahead of a swimmer: its step height floor(y) + 1.075, `found` when
// water lies beside the probe (the swimmer is at the water's edge).
struct BankClimb {
    bool found = false;
    float height = 0.0f;
};
BankClimb bank_climb_target(float height, const world::World& world, glm::vec3 foot, glm::vec3 dir);
// The block whose footstep sounds for a point near the feet (then the feet themselves): water or a
// rug the feet stand in, else the block under them, else Dirt.
world::Block ground_block_under(const world::World& world, glm::vec3 point, glm::vec3 feet);

// Plays the climb in progress one tick: reach in, rise, step over; clears it at its end or when
// something blocks the body on the way.
void advance_climb(Mover& mv, const world::World& world);
// The grab test of the ordinary mode; true when the player now hangs (the step ends).
bool try_ledge_grab(Mover& mv, const world::World& world, const MoveInput& in, bool on_ladder, bool in_water,
                    std::optional<float> surface);
// One tick of hanging.
void hang_tick(Mover& mv, const world::World& world, const MoveInput& in);
// Vault, ladder top and climbing out of water; true when a climb started (the step ends).
// `on_ground` is the footing at the start of the tick.
bool try_climbs(Mover& mv, const world::World& world, const MoveInput& in, bool on_ground, bool on_ladder,
                bool in_water, std::optional<float> surface);
// Whether the eye (or any point) lies under a water surface.
bool point_under_water(const world::World& world, glm::vec3 p);

}  // namespace mf::game
