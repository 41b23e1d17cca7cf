#pragma once
// The axe help: a strike on a tree without a felling tool opens it with what a Hatchet still
// needs; while open, each tick brings its needs up to date and marks the nearby ground props that
// give them; the player closes it, or crafting the hatchet does.
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/records/axe_help.h"
#include "game/records/items/pockets.h"
#include "game/records/saved/player_values.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/edits/game_edits.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Events;
struct TreeTarget;

inline constexpr float kAxeHelpReopenSeconds = 4.0f;
inline constexpr float kAxeHelpMarkRadius = 40.0f;
inline constexpr size_t kAxeHelpMarkedMax = 10;

// The axe help lives in the items (`help`, absent while closed, and `reopen`, the game clock
// before which a strike opens nothing); `pack` is the pack in use.

// The needs and the craft flag from the bar and bag of the pack in use (Dreamer: always craftable).
AxeHelp axe_help_needs(const Pockets& pack, GameMode mode);

// The tree a strike without a felling tool meets: while `acting` on an aimed, standing tree with
// no felling tool `held` (Normal mode) near the player at `position`. The strike then swings the
// hand with `knock_on_tree` and opens the help (the assembly's `strike_tree_without_tool`).
std::optional<world::PlacedTree> tree_struck_without_tool(const TreeTarget& aimed, GameMode mode, Slot held,
                                                          glm::vec3 position, const world::World& world,
                                                          bool acting);
// The dull knock of a hand on the trunk, on the player's side of it.
void knock_on_tree(Events& events, glm::vec3 position, const world::PlacedTree& tree);
// Unless the help is open or its re-open time is still ahead: a reminder when the pack holds a
// Hatchet (and 4 s of quiet), else the help opens with "ui_open" (and "chat.axe.need_hatchet"
// when the hatchet cannot be made yet).
void open_axe_help(std::optional<AxeHelp>& help, float& reopen, const Pockets& pack, GameMode mode,
                   Events& events, float clock);

// Each tick while the help is open: closed once the pack holds a Hatchet; otherwise its needs are
// recounted and the marked props around the player's `position` searched again when the needs
// changed or every half second. "ui_open" and "chat.axe.can_craft" when the hatchet becomes
// craftable.
// `announce` false leaves the craftable notice to the hatchet objective, which gives it too.
void track_axe_help(std::optional<AxeHelp>& help, const Pockets& pack, GameMode mode, glm::vec3 position,
                    Events& events, const world::World& world, bool announce = true);

// The objective as a game starts it from its first pack: the goals and the craft flag, nothing
// pointed at yet (so a starting pack that can already make the hatchet raises no notice).
HatchetObjective hatchet_objective_of(const Pockets& pack, GameMode mode);

// The hatchet objective's tick (skipped once `targets` is closed): closed for good when the pack
// holds a Hatchet; otherwise the goals and the craft flag are recounted and the props within 40 of
// `position` that serve an open goal are searched again (nearest first, at most 10) when a goal
// changed or every half second (`refresh`). "ui_open" and "chat.axe.can_craft" on the tick the
// hatchet becomes craftable.
void advance_hatchet_objective(HatchetObjective& objective,
                               std::optional<std::vector<HatchetTarget>>& targets, float& refresh,
                               const Pockets& pack, GameMode mode, glm::vec3 position, Events& events,
                               const world::World& world);

// Closes the open panel of the play screen (the axe help), keeps new hints away for 4 s of game
// time and sounds "ui_close"; with no panel open it does nothing.
void close_panel(std::optional<AxeHelp>& help, float& reopen, Events& events, float clock);

// The standing ground props within `radius` of `centre` that give an open need (of the axe help
// or a goal of the objective): stones for the first, roots, branches and logs for the second;
// nearest first.
std::vector<world::GroundPropRecord> collect_in_radius(const world::World& world, glm::vec3 centre,
                                                       float radius, const std::array<AxeNeed, 2>& needs);

}  // namespace mf::game
