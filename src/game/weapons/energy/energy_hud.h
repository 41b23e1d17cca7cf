#pragma once
// The record the HUD draws the held energy weapon's or gadget's panel from, once per frame: heat,
// charge, crosshair opening, colour, icon and hint line.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/core/gadget_panel.h"
#include "game/records/items/slot.h"

namespace mf::game {

struct WeaponsState;

struct EnergyHudState {
    uint32_t charging = 0;
    float charge_fraction = 0.0f;
    uint32_t has_meter = 0;
    float meter = 0.0f;
    std::optional<std::string> hint;
    float heat = 0.0f;
    float aim = 0.0f;
    float spread = 0.0f;
    uint8_t shown = 0;
    uint8_t weapon_overheated = 0;
    uint8_t active = 0;
    uint8_t icon = 0;
    std::array<uint8_t, 3> colour{255, 255, 255};
};

// What the panel reads of the player: the held item, health, the view mode.
struct EnergyHudInput {
    Slot held = kEmptyHand;
    float health = 0.0f;
    uint8_t view_mode = 0;
};

// A linear colour channel as an sRGB byte.
uint8_t srgb_byte(float linear);

// The panel of the held item.
EnergyHudState gadget_hint_text(const WeaponsState& weapons, const EnergyHudInput& in,
                                const GadgetPanelInput& gadgets);

}  // namespace mf::game
