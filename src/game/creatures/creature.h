#pragma once
// Stand-in for the creature code: the records of the two creature lists and the think step of
// the hunting beasts, as much as the tick's own stages need.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/records/creature_kind.h"

namespace mf::world {
class World;
}

namespace mf::game {

// A water event a creature raised during the tick: kind 0 Fall, 1 Panic, 2 Drown.
struct SplashEvent {
    int32_t kind = 0;
    float strength = 0.0f;
    glm::vec3 position{0.0f};
};

// One beast of the creature list.
struct Creature {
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
    std::vector<SplashEvent> splashes;
    // Placement of a wild beast: its 48-block home cell, turn sign, id-seeded variation, anchor.
    int32_t home_x = 0;
    int32_t home_z = 0;
    float turn_sign = 1.0f;
    std::array<float, 3> variation{};
    glm::vec3 anchor{0.0f};
};

// One creature of the species list.
struct LegionCreature {
    uint64_t id = 0;
    uint16_t species = 0;
    float scale = 1.0f;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    uint16_t health = 100;
    std::vector<SplashEvent> splashes;
};

// Body box of a kind: half width and height.
float creature_half_width(CreatureKind kind);
float creature_height(CreatureKind kind);

struct CreatureTarget {
    bool present = false;
    glm::vec3 point{0.0f};
};

// The think and motion step; the result's lowest bit is set when a bite lands this tick.
uint32_t update_creature_motion(Creature& creature, const world::World& world, CreatureTarget target,
                                float body_height);
// The damage of a landed bite.
float bite_damage(const Creature& creature);
// How far the bite has gone, as a share of its wind-up: 0 when it begins, 1 when the bite lands,
// then on through the recovery; negative while no bite shows.
float creature_bite_progress(const Creature& creature);
// The creature's head point for the bite.
glm::vec3 creature_head_pose(const Creature& creature);
// A creature chasing the fallen player halts by the body; any other one moves with no target.
void creature_wait_by_body(Creature& creature, const world::World& world, float player_x, float player_z,
                           float player_height);
// Runs the death clock of every dying beast one tick (it stops at a minute).
void age_dead_creatures(std::vector<Creature>& creatures);
// The body height of a creature kind.
float species_height(uint16_t species);
// What the aim reads of a creature kind: the body's radius and height, its full health and its
// posture class (5 birds, 6 fish: centred on their position).
struct SpeciesBody {
    float radius = 0.0f;
    float height = 0.0f;
    uint16_t health = 1;
    uint8_t posture = 0;
};
SpeciesBody species_body(uint16_t species);
// The translated display name of a creature kind.
std::string species_name(uint16_t species);

}  // namespace mf::game
