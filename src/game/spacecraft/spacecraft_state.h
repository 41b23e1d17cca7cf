#pragma once
// The spacecraft's state: rockets (their saved records with the flight's live fields) and crafts.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <vector>

#include "game/core/carried.h"
#include "game/records/saved/world_objects.h"
#include "game/records/wreck_effects.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/flight/craft_edits.h"
#include "game/spacecraft/flight/craft_solid_cells.h"
#include "game/spacecraft/flight/craft_wreckage.h"
#include "game/spacecraft/flight/rocket_state.h"

namespace mf::game {

struct SpacecraftState {
    std::vector<saved::Vessel> rockets;
    std::optional<uint64_t> rocket;        // the rocket the player pilots, index in `rockets`
    std::optional<uint64_t> rocket_cabin;  // the rocket in whose cabin the player stands
    uint32_t rocket_alarms = 0;
    float rocket_alarm_due = 0.0f;
    uint8_t rocket_ground_found = 0;  // the rocket's ground check
    float rocket_ground_distance = 0.0f;
    uint8_t rocket_latches = 0;
    std::vector<Craft> crafts;
    std::optional<uint32_t> craft_piloted;  // indices in `crafts`
    std::optional<uint32_t> craft_aboard;
    uint8_t cockpit = 0;
    std::array<float, 2> orbit_angles{};  // the orbit camera's yaw and pitch
    float craft_zoom = 1.0f;              // the piloted craft's camera zoom, stepped by the wheel
    float orbit_idle = 0.0f;
    float craft_alarm_timer = 0.0f;
    uint64_t burn_stream = 0;  // the draws of burning crafts' fire and smoke
    std::vector<RocketBlast> rocket_blasts;
    uint32_t rocket_decks = 0;  // the rockets' decks the last tick published
    std::optional<saved::CraftBerth> craft_berth;
    std::set<std::array<int32_t, 3>> craft_cells;
    CraftWreckage wreckage;             // the pieces of crafts that came apart, and their smoke
    CraftEdits edits;                   // the crafts' block edits waiting for the world
    std::vector<uint32_t> craft_decks;  // the craft of each craft deck the avatar walks on, in order
    WreckEffects wreck_effects;         // the fireballs of crafts breaking up
    CraftSolidCells solid_cells;        // the blocks the crafts' collisions read
};

// What of the spacecraft carries the player (game/core/carried.h): a rocket's helm, or a craft's
// controls.
inline uint8_t spacecraft_carry(const SpacecraftState& s) {
    return static_cast<uint8_t>((s.rocket ? carried::Rocket : 0) | (s.craft_piloted ? carried::Craft : 0));
}

}  // namespace mf::game
