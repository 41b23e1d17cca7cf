#pragma once
// The live state of the player and of every dynamic object of one open world. Only the main
// thread touches it; it is plain values and growable lists, and objects refer to each other by
// index or by 64-bit id, never by pointer. The tick advances it in steps of 1/60 s.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/avatar/travel/travel.h"
#include "game/core/sight/aim.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/destruction/destruction_state.h"
#include "game/game_states.h"
#include "game/records/effects_state.h"
#include "game/records/saved/world_objects.h"
#include "game/records/sound_cues.h"
#include "game/records/tick_step.h"
#include "game/system_states.h"  // each system folder's `<system>_state.h`

namespace mf::game {

struct Game {
    Player player;  // the player's pose and condition, which every system reads
    AimRecord aim;  // what the look ray meets
    // One state a system, in the order of the table of systems (game/game_states.h).
#define MF_GAME_FIELD(State, field, rows, notices) State field;
#define MF_GAME_NO_FIELD(rows)
    MF_GAME_SYSTEMS(MF_GAME_FIELD, MF_GAME_NO_FIELD)
#undef MF_GAME_NO_FIELD
#undef MF_GAME_FIELD
    PendingTrip trip;  // the trip between worlds waiting for the sequencer

    // Clocks.
    float clock = 0.0f;            // seconds, +1/60 per tick
    uint16_t clock_minutes = 720;  // time of day, written by the application before each tick

    uint8_t wait_for_chunks = 0;

    Events events;  // the cues and chat lines the application takes whole once per frame
};

}  // namespace mf::game
