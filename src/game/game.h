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

#include "game/actions/actions_state.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/travel.h"
#include "game/creatures/creatures_state.h"
#include "game/destruction/destruction_state.h"
#include "game/gadgets/gadgets_state.h"
#include "game/items/items_state.h"
#include "game/records/effects_state.h"
#include "game/records/sound_cues.h"
#include "game/records/tick_step.h"
#include "game/records/world_objects.h"
#include "game/ships/ships_state.h"
#include "game/spacecraft/spacecraft_state.h"
#include "game/vehicles/vehicles_state.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {

inline constexpr size_t kMaxChat = 16;

// The hotbar event of a frame: kind 0 none, 1 select `index` (the wheel arrives as a neighbour).
struct HotbarSelect {
    uint32_t kind = 0;
    uint64_t index = 0;
};

// The frame's input: pressed means pressed since the last frame, held means down now. Within a
// tick, stages consume keys by clearing them in the tick's own copy (see `game_tick`).
struct FrameInput {
    HotbarSelect select;
    std::array<float, 2> move{};  // strafe, forward; each -1..1
    std::array<float, 2> look{};  // mouse movement in pixels
    uint8_t look_applied = 0;     // the caller has turned the view already
    uint8_t thrust_key = 0;       // held: jump, rise, swim up
    uint8_t sprint_key = 0;
    uint8_t chute_key = 0;
    uint8_t use_held = 0;  // held
    uint8_t attack_key = 0;
    uint8_t attack_held = 0;  // held
    uint8_t mine_held = 0;    // held
    uint8_t special_key = 0;
    uint8_t place_key = 0;
    uint8_t use_key = 0;
    uint8_t craft_key = 0;
    uint8_t camera_key = 0;
    uint8_t fly_key = 0;
    uint8_t respawn_key = 0;
    uint8_t pick_key = 0;
    uint8_t swing_key = 0;
    uint8_t throw_key = 0;
    uint8_t unread = 0;
    uint8_t unflip_key = 0;
    uint8_t mode_key = 0;
    uint8_t enter_key = 0;
    uint8_t drive_key = 0;
    uint8_t horn_key = 0;
    uint8_t lights_key = 0;
    uint8_t toggle_key = 0;
    uint8_t struggle_key = 255;  // 0..4, 255 none
};

struct Game {
    AvatarState avatar;
    HandsState hands;
    ItemsState items;
    CreaturesState creatures;
    EffectsState effects;
    ShipsState ships;
    VehiclesState vehicles;
    SpacecraftState spacecraft;
    WeaponsState weapons;
    GadgetsState gadgets;
    DestructionState destruction;
    PendingTrip trip;  // the trip between worlds waiting for the sequencer

    // Clocks.
    uint64_t second_count = 0;
    float second_timer = 0.0f;
    float clock = 0.0f;            // seconds, +1/60 per tick
    uint16_t clock_minutes = 720;  // time of day, written by the application before each tick

    uint8_t wait_for_chunks = 0;

    // Queues the application takes whole once per frame.
    std::vector<SoundCue> sounds;   // at most 128; a cue that does not fit is dropped
    std::vector<std::string> chat;  // at most 16; the oldest is dropped
};

// Appends a line to `chat`, dropping the oldest when 16 are held.
void push_chat_line(Game& game, std::string line);

// Queues a positioned cue (volume 0..2, non-finite 0; pitch 0.45..2.4, non-finite 1.0); nothing
// when 128 cues wait.
void push_sound_at(Game& game, std::string_view name, glm::vec3 position, float volume, float pitch);
// Queues a plain cue at volume 0.63, pitch 1.0, under the same limit.
void push_sound(Game& game, std::string_view name);
// Whether the cue queue can take one more.
inline bool sound_room(const Game& game) {
    return game.sounds.size() < kMaxSounds;
}

}  // namespace mf::game
