#pragma once
// The player's input of one frame, as the shell hands it to the tick.
#include <array>
#include <cstdint>

namespace mf::game {

// The hotbar event of a frame: kind 0 none, 1 select `index` (the wheel arrives as a neighbour).
struct HotbarSelect {
    uint32_t kind = 0;
    uint64_t index = 0;
};

// The keys the firearm in hand reads this tick; `present` false when the tick has no input.
struct GunTrigger {
    bool present = false;
    uint8_t attack_held = 0;
    uint8_t use_held = 0;
    uint8_t use_key = 0;
    uint8_t unflip_key = 0;
    uint8_t mode_key = 0;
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

}  // namespace mf::game
