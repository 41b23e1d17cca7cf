#pragma once
// The ships' state: the rowboats, the sailing ships with the player's place aboard and at the helm,
// and the timers of the ship the player is on.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/core/carried.h"
#include "game/core/events.h"
#include "game/records/saved/world_objects.h"
#include "game/records/wreck_effects.h"
#include "game/ships/trouble/ship_debris.h"
#include "game/ships/trouble/ship_effects.h"
#include "world/core/block.h"

namespace mf::game {

// What the fleet placed, and where.
struct FleetEntry {
    std::string what;  // "moored", "harbour", "wreck", "at sea" or "rowboat"
    glm::vec3 position{0.0f};
};

// The 192-block cell being surveyed: the ground heights and land-class flags of its 20 × 20 grid,
// filled over several ticks.
struct FleetSurvey {
    int32_t cx = 0;
    int32_t cz = 0;
    std::vector<int32_t> heights;
    std::vector<uint8_t> marked;
};

struct FleetState {
    std::vector<FleetEntry> log;  // the last 64 placements; not saved
    std::optional<FleetSurvey> survey;
    bool off = false;
    bool ignore_loading = false;  // survey cells whose chunks are not loaded (probe scenes)
};

// A rowboat of the world: its saved fields (position, yaw, speed, turn, rise, health, sinking) and
// the values that only matter from tick to tick (they read back as zero).
struct Boat {
    glm::vec3 position{0.0f};  // the keel reference; the hull box sits on it
    float health = 1.0f;       // 1 new; 0 or less going under; below 0.999 counts as damaged
    float sinking = 0.0f;      // seconds spent going under (6.5 after a smash)
    float damage_flash = 0.0f;
    float yaw = 0.0f;  // the bow points along (sin yaw, 0, −cos yaw)
    float speed = 0.0f;
    float turn = 0.0f;
    float rise = 0.0f;  // vertical speed
    float pitch = 0.0f;
    float roll = 0.0f;
    float knock_timer = 0.0f;
    float stroke_phase = 0.0f;
    float stroke_effort = 0.0f;
    float wake_timer = 0.0f;
    float boarding_timer = 0.0f;
    uint8_t boarding = 0;
    uint8_t knocks = 0;
};

// A sailing ship: its saved record and the values that only matter from tick to tick (they read
// back as zero).
struct Ship : saved::Ship {
    Ship() = default;
    Ship(const saved::Ship& record) : saved::Ship(record) {}  // NOLINT: a record is a resting ship
    float settle_time = 0.0f;                                 // a burning hull lying still
    float impact_cooldown = 0.0f;                             // seconds before the next impact may do damage
    float wheel_angle = 0.0f;                                 // the helm wheel's turn, for drawing
    float effect_timer = 0.0f;
    float hit_flash = 0.0f;  // 1 after a section is damaged, fading at 1.4 per second
};

struct ShipsState {
    std::vector<Boat> boats;
    std::optional<uint64_t> riding_boat;  // the boat the player rows, index in `boats`
    uint8_t boat_leave_latch = 0;
    // The ship's helm: the ship steered, whether the player holds it, and its latches.
    std::optional<uint32_t> helm;
    uint8_t at_helm = 0;
    float helm_idle = 0.0f;
    float last_forward = 0.0f;
    float helm_cue_due = 0.0f;
    float notch_hold = 0.0f;
    uint8_t helm_latches = 0;
    std::vector<Ship> ships;
    // The block edits the ships queued this tick, written into the world after the ships' step.
    std::vector<std::pair<glm::ivec3, world::Block>> ship_edits;
    std::optional<uint32_t> aboard;  // the ship whose deck carries the player
    // The helm camera's own offset from its anchor, used unchanged while `helm_camera_free` is set.
    uint8_t helm_camera_free = 0;
    glm::vec3 helm_camera_offset{0.0f};
    float ship_zoom = 1.0f;  // the helm camera's zoom factor, stepped by the wheel
    // The ship the player is on: its creak, bow wave and bell timers (seconds).
    float creak_timer = 0.0f;
    float bow_wave_timer = 0.0f;
    float bell_timer = 0.0f;
    std::optional<saved::Berth> ship_berth;
    std::set<std::pair<int32_t, int32_t>> fleet_cells_done;  // 192-block cells the fleet handled
    FleetState fleet;
    // What the ships do to the water and the air around them, and the pieces that come off them.
    ShipEffects effects;
    ShipDebris debris;
    WreckEffects wreck_effects;  // the fire and smoke of a burning ship breaking up or burning out
    // Requests the ships hand to other systems this tick: items to drop into the world, and the
    // player thrown clear of a ship breaking up.
    std::vector<ShipDrop> drops;
    std::optional<glm::vec3> player_thrown;
    uint64_t ships_broken = 0;
    float next_beach_sound = 0.0f;
    float next_debris_splash_sound = 0.0f;
};

// What of the ships carries the player (game/core/carried.h): a rowed boat, or a ship's helm.
inline uint8_t ships_carry(const ShipsState& s) {
    return static_cast<uint8_t>((s.riding_boat ? carried::Boat : 0) | (s.at_helm ? carried::Helm : 0));
}

}  // namespace mf::game
