#pragma once
// Stand-in for the hostile beasts (Rirarod, Thornhound): their record and a chase-and-bite think
// step, as much as the tick's own stages need.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/creatures/water_state.h"
#include "game/records/creature_kind.h"

namespace mf::world {
class World;
}

namespace mf::game {

// One beast of the creature list.
struct HostileCreature {
    uint64_t id = 0;
    CreatureKind kind = CreatureKind::Rirarod;
    uint8_t think_state = 0;  // 2 chasing
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float yaw = 0.0f;
    float gait_phase = 0.0f;
    uint8_t alert = 0;
    uint16_t health = 100;  // 0 dead
    float growl_time = 0.0f;
    float recoil_a = 0.0f;
    float recoil_b = 0.0f;
    float attack_timer = 0.0f;
    float attack_cooldown = 0.0f;
    float stagger = 0.0f;
    // Dying: seconds since the death blow, and the side the body falls to. A finish mark of 1
    // holds a partner of a paired finish that has taken its killing blow.
    float death_time = 0.0f;
    float fall_side = 1.0f;
    uint8_t finish_mark = 0;
    std::vector<WaterEvent> splashes;
    // Placement of a wild beast: its 48-block home cell, turn sign, id-seeded variation, anchor.
    int32_t home_x = 0;
    int32_t home_z = 0;
    float turn_sign = 1.0f;
    std::array<float, 3> variation{};
    glm::vec3 anchor{0.0f};
};

// Body box of a kind: half width and height.
float creature_half_width(CreatureKind kind);
float creature_height(CreatureKind kind);

struct CreatureTarget {
    bool present = false;
    glm::vec3 point{0.0f};
};

// The think and motion step; the result's lowest bit is set when a bite lands this tick.
uint32_t update_creature_motion(HostileCreature& creature, const world::World& world, CreatureTarget target,
                                float body_height);
// The damage of a landed bite.
float bite_damage(const HostileCreature& creature);
// How far the bite has gone, as a share of its wind-up: 0 when it begins, 1 when the bite lands,
// then on through the recovery; negative while no bite shows.
float creature_bite_progress(const HostileCreature& creature);
// The creature's head point for the bite.
glm::vec3 creature_head_pose(const HostileCreature& creature);
// A creature chasing the fallen player halts by the body; any other one moves with no target.
void creature_wait_by_body(HostileCreature& creature, const world::World& world, float player_x, float player_z,
                           float player_height);

}  // namespace mf::game
