#pragma once
// What a shot of the held energy weapon does: it strikes the first creature on the line of fire
// or the nearest one in a narrow cone round the aim, jumps on to further creatures as the
// weapon's chain allows, and leaves short-lived beams and sparks. Also the trigger that turns the
// fire button into shots and the energy stage that eases the weapon's motion and ages the effects.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct EnergyWeapon;

// A creature a shot may strike: kind 0 a creature of the creature list (by id), 1 a beast of the
// hostile list (by index), with its body centre.
struct ShotTarget {
    uint32_t kind = 0;
    uint64_t id = 0;
    glm::vec3 centre{0.0f};
    friend bool operator==(const ShotTarget&, const ShotTarget&) = default;
};

// The aim assist's search: candidates within `limit` of `origin` and within the cone round the
// unit `direction`, skipping those already struck.
struct ConeSearch {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    float limit = 0.0f;
    const std::vector<ShotTarget>* struck = nullptr;
};

// One step of the cone search: the candidate replaces the best so far when it qualifies and is
// strictly nearer the origin.
std::optional<ShotTarget> nearest_in_cone(std::optional<ShotTarget> best, const ConeSearch& search,
                                          const ShotTarget& candidate);

// Resolves one shot of the held energy weapon.
void fire_energy_shot(Game& game, const world::World& world, const EnergyWeapon& weapon);

// Appends `count` sparks thrown off a hit at `point` along `normal`; the newest 260 are kept.
void energy_sparks(Game& game, glm::vec3 point, glm::vec3 normal, std::array<float, 3> rgb, uint32_t count);

// Burns a mark of radius `size` where `point` lies on the face of `cell` along `normal`, or grows a
// mark already there; the oldest of more than 220 marks goes.
void energy_scorch(Game& game, std::array<int32_t, 3> cell, std::array<int32_t, 3> normal, glm::vec3 point,
                   const EnergyWeapon& weapon, float size);

// The held energy weapon's trigger for one tick: while aiming it is raised to the sights; the fire
// button fires at the weapon's rate. True when an energy weapon is in hand (its buttons are then its own).
bool energy_trigger(Game& game, const world::World& world, bool fire_pressed, bool fire_held, bool aim_held);

// The energy stage: the weapon's aim, kick and timers move on; sparks fall; sparks, beams, marks,
// rings and fields age and go once their life is over, and a mark goes with its block.
void advance_energy(Game& game, const world::World& world);

// The firing feedback of one energy shot: the recoil, the family's firing sound at the muzzle.
void energy_shot_feedback(Game& game, const EnergyWeapon& weapon, float volume);

}  // namespace mf::game
