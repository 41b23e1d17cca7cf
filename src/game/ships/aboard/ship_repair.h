#pragma once
// What the hand does to a ship besides sailing it: patching a holed section with planks, packing a
// sound ship away, stripping a wreck of its goods, and striking a hull.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/records/items/slot.h"

namespace mf::game {

struct EffectsState;
struct ShipPick;
struct ShipsState;

// A stack handed out to the player.
struct ShipStack {
    Slot item = 0;
    uint16_t amount = 0;
};

// Patches the section under the local point of afloat ship `index` by 0.25 / its hull strength;
// false (nothing done) when the ship is not afloat or the section is whole (0.999 or more).
bool patch_section(ShipsState& ships, Events& events, uint32_t index, glm::vec3 local);
// Packs a whole ship away: its item, or none (with "chat.ship.repair_first") when it is damaged.
std::optional<ShipStack> pack_up_ship(ShipsState& ships, Events& events, uint32_t index, glm::vec3 player);
// Strips a wreck once: coins, iron, sailcloth and planks by its kind; nothing when already stripped.
std::vector<ShipStack> salvage_wreck(ShipsState& ships, Events& events, uint32_t index, glm::vec3 local);

// What a blow to a hull did: whether it struck, where, and the planks a wreck broke into.
struct ShipBlow {
    bool struck = false;
    glm::vec3 at{0.0f};
    std::optional<ShipStack> planks;
};
// The blow strength of the held item: swords, hatchets, hammers, spears and picks by their own,
// anything else 0.025.
float ship_blow_strength(Slot held);
// The player's strike at the picked hull: a wreck counts its blows and breaks into planks at the
// sixth; an afloat or burning ship takes damage at the hit.
ShipBlow strike_ship(ShipsState& ships, const Player& player, Events& events, EffectsState& effects,
                     const ShipPick& pick, Slot held, float clock);

}  // namespace mf::game
