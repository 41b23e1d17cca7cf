#pragma once
// The hostile beasts (Rirarod, Thornhound): their record, the per-tick motion step (sight and
// chase, wandering round home, shore seeking, the attack clip and its strike, gravity, buoyancy,
// step-ups) and the attack pose shared by the strike, the drawing and the encounter shots.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/creatures/living/water_state.h"
#include "game/records/catalogues/creature_kind.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// A clip of a beast: the attack (state 0 striking, 1 struck, 2 idle) or the death fall (state 0
// running, 2 none).
struct BeastClip {
    float time = 0.0f;
    float side = 1.0f;
    uint8_t state = 2;
    std::array<uint8_t, 3> spare{};
};

// One beast of the hostile list.
struct HostileCreature {
    WaterState water;
    uint64_t id = 0;
    std::array<int32_t, 2> region{};  // the 48-block region the spawner made it for
    BeastClip attack;
    BeastClip fall;
    glm::vec3 position{0.0f};  // feet
    float yaw = 0.0f;          // forward is (sin yaw, -cos yaw)
    float swing_side = 1.0f;
    float stun = 0.0f;
    float hurt_flash = 0.0f;
    float stride_phase = 0.0f;
    float gait = 0.0f;
    float distance_walked = 0.0f;
    float next_growl = 0.0f;
    glm::vec3 home{0.0f};
    float cooldown = 0.7f;
    float fall_speed = 0.0f;
    float age = 0.0f;
    uint16_t health = 54;  // 0 dead
    CreatureKind kind = CreatureKind::Rirarod;
    uint8_t engaged = 0;
    // A finish mark of 1 holds a partner of a paired finish that has taken its killing blow.
    uint8_t finish_mark = 0;
};

// Per-kind numbers of the body and the attack.
float creature_half_width(CreatureKind kind);
float creature_height(CreatureKind kind);
float creature_chest_height(CreatureKind kind);
// When the strike window of the attack clip opens, seconds into the clip.
float strike_window_start(CreatureKind kind);

// A fresh beast as the region spawner makes it, standing at `at` with home there.
HostileCreature new_hostile_creature(uint64_t id, CreatureKind kind, std::array<int32_t, 2> region,
                                     glm::vec3 at, float yaw, float swing_side);
// Sets the death fall going: time 0, side by the parity of the id.
void start_death_fall(HostileCreature& creature);

// The beast with this id in the list; none when it is gone.
HostileCreature* find_beast(std::vector<HostileCreature>& beasts, uint64_t id);
// The middle of a beast's body, above its feet.
glm::vec3 beast_centre(const HostileCreature& beast);
// A grappling line reeled in drags a hooked beast by `by` unless a solid block stands half a block
// up at its new place; it stays stunned for 0.2 s at least.
void drag_hooked_beast(HostileCreature& beast, const world::World& world, glm::vec3 by);

struct CreatureTarget {
    bool present = false;
    glm::vec3 point{0.0f};  // the player's feet
};
struct MotionResult {
    bool struck = false;
    float strength = 0.0f;
};

// One 1/60 s tick of a living beast; `viewer_height` is the player's height (1.25 crouching).
MotionResult update_creature_motion(HostileCreature& creature, const world::World& world,
                                    CreatureTarget target, float viewer_height);

// The attack clip as a pose. The hand is the Rirarod's striking hand from its feet (x to the
// side, y up, z along the body, negative ahead).
struct BeastPose {
    float wind = 0.0f;
    float hit = 0.0f;
    float rise = 0.0f;
    float lunge = 0.0f;
    glm::vec3 hand{0.0f};
};
BeastPose creature_body_pose(const BeastClip& attack, CreatureKind kind);
// The striking point of the pose in the world: the Rirarod's hand, the Thornhound's jaws.
glm::vec3 strike_point(CreatureKind kind, const BeastClip& attack, glm::vec3 feet, float yaw);
// Whether a strike swept from `from` to `to` touches the player's upright body with no block
// in the way.
bool strike_reaches_player(const world::World& world, glm::vec3 from, glm::vec3 to, float player_radius,
                           float player_height, glm::vec3 player_feet, CreatureKind kind);

}  // namespace mf::game
