#pragma once
// Moving things from the world into the pack: the interact chain, picking up the aimed ground
// prop, collecting the aimed catch and the reward for a defeated beast.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/records/catalogues/creature_kind.h"
#include "game/records/items/pockets.h"
#include "game/records/saved/player_values.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Game;
struct HandsState;

// The interact action: the first interaction in reach that acts; true when one did. `pack` is the
// pack in use and `selected` its selected bar slot.
bool interact_in_reach(HandsState& hands, Player& player, Events& events, AimRecord& aim, Pockets& pack,
                       uint64_t selected, world::World& world);
// Picks up the aimed ground prop with its loot; true when the action was used up.
bool pick_ground_prop(HandsState& hands, Player& player, Events& events, AimRecord& aim, Pockets& pack,
                      uint64_t selected, world::World& world);

// Collecting the aimed wild catch comes in two halves around the taking of the wild from the
// creatures' list (`collect_pickup` in game/actions/hand_actions.h). The item of the aimed catch when the
// pack can take one of it; a full pack says so on the chat.
std::optional<Slot> catch_to_collect(const AimRecord& aim, const Player& player, const Pockets& pack,
                                     Events& events);
// The catch of `kind` taken at `at`: its sound, the item into the pack in the Normal mode, the
// chat line and the hand action.
void collect_catch(HandsState& hands, Player& player, Events& events, Pockets& pack, uint64_t selected,
                   uint16_t kind, Slot item, glm::vec3 at);

// The hands' part of the reward for a beast defeated for the first time: a kill, a berry, a chat
// line and, in the Normal mode, the beast's drops where it stands (`beast_at`, its feet, when it
// is still in the hostile list).
void reward_defeat(HandsState& hands, Events& events, Pockets& pack, GameMode mode, uint64_t beast_id,
                   CreatureKind kind, std::optional<glm::vec3> beast_at);

}  // namespace mf::game
