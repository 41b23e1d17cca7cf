#pragma once
// What the HUD says about the moment rather than the item: the one action prompt for what the
// player aims at or hides in, and the controls of a gun or energy weapon in hand.
#include <optional>
#include <string_view>

#include "game/core/core_fwd.h"
#include "game/records/items/slot.h"

namespace mf::game {

struct GunSpec;

// The first prompt that applies, in order: an aimed catch (stones, fish), a ground prop, the
// cave prop, the flora prop, then tall grass around the player (`plant_cover`, how hidden the
// player is, and whether they crouch in it). English source texts.
std::optional<std::string_view> action_prompt(const AimRecord& aim, float plant_cover, bool cover_crouched);
// The controls of the firearm (`gun`, the held gun's row or null) or energy weapon in hand, for the
// hint line; none for anything else.
std::optional<std::string_view> held_weapon_hint(const GunSpec* gun, Slot held);

}  // namespace mf::game
