#pragma once
// Furnaces at work: the smelting table, the step that burns fuel, heats and cooks, the tick of
// one placed furnace with its door and cues, and which slot takes an item.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "game/records/items/pockets.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Furnace;

// What happened to a furnace in one step.
struct FurnaceEvents {
    bool lit_cold = false;  // a piece was lit below 250 °C
    bool lit_hot = false;   // a piece was lit at 250 °C or more
    bool crackle = false;
    bool roar = false;
    bool done = false;  // an item was smelted
    bool died = false;  // the fire went out
};

// One step of dt seconds: burning, lighting the next piece, smelting, heat and the sound timers.
FurnaceEvents furnace_step(Furnace& furnace, float dt);

struct FurnaceCue {
    std::string_view name;
    glm::vec3 position{0.0f};
    float volume = 0.0f;
    float pitch = 1.0f;
};

// One tick of a placed furnace: false (and nothing else) when its cell no longer holds a Furnace
// block. Moves the door towards open while its panel is open (`open` is that panel's cell), steps
// the fire and appends the cues it raised.
bool tick_furnaces(const world::World& world, const std::optional<std::array<int32_t, 3>>& open,
                   std::vector<FurnaceCue>& cues, Furnace& furnace);

// What a furnace makes from the item, or 0xFFFF when it has no recipe.
Slot smelt_output(Slot item);
// 0 input, 1 fuel, or none for an item that neither smelts nor burns.
std::optional<uint8_t> furnace_slot_for(const Furnace& furnace, Slot item);
// Whether furnace slot 0 (input) or 1 (fuel) takes the item.
bool furnace_accepts(uint8_t slot, Slot item);

// What the inventory screen shows of an open furnace.
struct FurnaceView {
    Stack input, fuel, output;
    float cook = 0.0f;          // 0–1
    float fuel_left = 0.0f;     // 0–1 of the burning piece; 0 when not burning
    float heat = 0.0f;          // °C
    float flame = 0.0f;         // 0.3–1 while burning, else 0
    float speed = 0.0f;         // cooking speed while burning, else 0
    float input_flash = 99.0f;  // seconds since the slot last changed
    float fuel_flash = 99.0f;
    Slot burning = kEmptyCell;
};
FurnaceView furnace_view(const Furnace& furnace);

}  // namespace mf::game
