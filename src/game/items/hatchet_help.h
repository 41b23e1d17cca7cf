#pragma once
// The guidance towards the first hatchet, both kept by the items: the hatchet objective, a new
// player's first goal, and the axe help a strike on a tree without a felling tool opens. While
// open, each tick brings the needs up to date and marks the nearby ground props that give them;
// the player closes the help, or the hatchet in the pack does.
#include <array>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/reach/strike_services.h"
#include "game/records/axe_help.h"
#include "game/records/items/pockets.h"
#include "game/records/saved/player_values.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct ItemsState;

inline constexpr float kAxeHelpReopenSeconds = 4.0f;
inline constexpr float kAxeHelpMarkRadius = 40.0f;
inline constexpr size_t kAxeHelpMarkedMax = 10;

// The axe help lives in the items (`help`, absent while closed, and `reopen`, the game clock
// before which a strike opens nothing); `pack` is the pack in use.

// The needs and the craft flag from the bar and bag of the pack in use (Dreamer: always craftable).
AxeHelp axe_help_needs(const Pockets& pack, GameMode mode);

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

// The items' guide as a service: the objective's and the axe help's tick on the pack in use as it
// is at the call.
struct HatchetGuideInUse final : HatchetGuide {
    ItemsState& items;
    const GameMode& mode;  // the mode whose pack is in use

    HatchetGuideInUse(ItemsState& items, const GameMode& mode) : items(items), mode(mode) {}
    void step(glm::vec3 position, Events& events, const world::World& world) override;
    void open_axe_help(Events& events, float clock) override;
};

}  // namespace mf::game
