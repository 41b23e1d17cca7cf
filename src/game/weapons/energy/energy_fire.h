#pragma once
// The held energy weapon's own side of a shot: the aim assist's cone, the short-lived beams,
// sparks and marks a shot leaves, its firing feedback, the trigger that turns the fire button
// into shots, the shot itself with its chain from creature to creature, and the energy stage that
// eases the weapon's motion and ages the effects. What a shot strikes answers through the
// creatures' strike service (game/core/strike_services.h), at the point of the step where it is
// asked, so every sound, chat line and drop keeps its order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/reach/strike_services.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct WeaponsState;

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

// One leg of a shot from `from` to `to`, drawn for `life` seconds.
void add_energy_beam(WeaponsState& weapons, glm::vec3 from, glm::vec3 to, const EnergyWeapon& weapon,
                     float life, uint32_t seed);
// A plain beam of light (a gadget's) from `from` to `to`, drawn for `life` seconds.
void add_light_beam(WeaponsState& weapons, glm::vec3 from, glm::vec3 to, std::array<float, 3> colour,
                    float width, float life);

// Appends `count` sparks thrown off a hit at `point` along `normal`, scattered by the game clock;
// the newest 260 are kept.
void energy_sparks(WeaponsState& weapons, float clock, glm::vec3 point, glm::vec3 normal,
                   std::array<float, 3> rgb, uint32_t count);

// Burns a mark of radius `size` where `point` lies on the face of `cell` along `normal`, or grows a
// mark already there; the oldest of more than 220 marks goes.
void energy_scorch(WeaponsState& weapons, std::array<int32_t, 3> cell, std::array<int32_t, 3> normal,
                   glm::vec3 point, const EnergyWeapon& weapon, float size);

// No energy weapon in a living hand: none is held or aimed.
void lower_energy_weapon(WeaponsState& weapons);

// The energy stage's first steps: the shot kick decays, the aim eases, the timers run, the
// weapon rises or sinks.
void advance_energy_motion(WeaponsState& weapons);
// The energy stage's last steps: sparks fall; sparks, traces, marks, rings and fields age and go
// once their life is over, and a mark goes with its block.
void age_energy_effects(WeaponsState& weapons, const world::World& world);
// Both, with nothing between them.
void advance_energy(WeaponsState& weapons, const world::World& world);

// The firing feedback of one energy shot: the recoil, the family's firing sound at the muzzle of
// the weapon `held` (`speed` the avatar's, the clock the game's).
void energy_shot_feedback(WeaponsState& weapons, Events& events, const Player& player, Slot held, float speed,
                          float clock, const EnergyWeapon& weapon, float volume);

// Resolves one shot of the energy weapon `held` (`speed` the avatar's, the clock the game's): it
// strikes the first creature on the line of fire from the eye or the nearest one in plain sight
// in a narrow cone round the aim, jumps on to further creatures as the weapon's chain allows, and
// leaves short-lived beams and sparks.
void fire_energy_shot(WeaponsState& weapons, Events& events, const Player& player, const world::World& world,
                      Slot held, float speed, float clock, const EnergyWeapon& weapon,
                      CreatureStrikes& creatures);

}  // namespace mf::game
