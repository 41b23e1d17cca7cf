#pragma once
// What the HUD says about the moment rather than the item: the one action prompt for what the
// player aims at or hides in, the threat flag, and the controls of a gun or energy weapon in hand.
#include <optional>
#include <string_view>

namespace mf::game {

struct Game;

// The first prompt that applies, in order: an aimed catch (stones, fish), a ground prop, the
// cave prop, the flora prop, then tall grass around the player. English source texts.
std::optional<std::string_view> action_prompt(const Game& game);
// A beast on the alert, or a creature that has noticed the player within 30 blocks; never during
// a paired finish.
bool threat_flag(const Game& game);
// The controls of the firearm or energy weapon in hand, for the hint line; none for anything else.
std::optional<std::string_view> held_weapon_hint(const Game& game);

}  // namespace mf::game
