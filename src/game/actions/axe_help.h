#pragma once
// The axe help: a strike on a tree without a felling tool opens it with what a Hatchet still
// needs; while open, each tick brings its needs up to date and marks the nearby ground props that
// give them; the player closes it, or crafting the hatchet does.
#include <glm/vec3.hpp>
#include <vector>

#include "game/items/items_state.h"
#include "world/stream/game_edits.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

inline constexpr float kAxeHelpReopenSeconds = 4.0f;
inline constexpr float kAxeHelpMarkRadius = 40.0f;
inline constexpr size_t kAxeHelpMarkedMax = 10;

// The needs and the craft flag from the bar and bag of the pack in use (Dreamer: always craftable).
AxeHelp axe_help_needs(const Game& game);

// The tree step of one tick, as far as felling without a tool goes: while `acting` on an aimed,
// standing tree with no felling tool in hand (Normal mode), a hand swing with a dull knock, then
// `open_axe_help`.
void strike_tree_without_tool(Game& game, const world::World& world, bool acting);
// Unless the help is open or its re-open time is still ahead: a reminder when the pack holds a
// Hatchet (and 4 s of quiet), else the help opens with "ui_open" (and "chat.axe.need_hatchet"
// when the hatchet cannot be made yet).
void open_axe_help(Game& game);

// Each tick while the help is open: closed once the pack holds a Hatchet; otherwise its needs are
// recounted and the marked props searched again when the needs changed or every half second.
// "ui_open" and "chat.axe.can_craft" when the hatchet becomes craftable.
void track_axe_help(Game& game, const world::World& world);

// Closes the open panel of the play screen (the axe help), keeps new hints away for 4 s of game
// time and sounds "ui_close"; with no panel open it does nothing.
void close_panel(Game& game);

// The standing ground props within `radius` of `centre` that give an open need of the help:
// stones for the first, roots, branches and logs for the second; nearest first.
std::vector<world::GroundPropRecord> collect_in_radius(const world::World& world, glm::vec3 centre,
                                                       float radius, const AxeHelp& help);

}  // namespace mf::game
