#pragma once
// What a melee swing does to flesh and bones: whether the held weapon cuts, which bodies a swing
// reaches, and the limb a blade cuts off a creature at its killing blow. Knocking a body and the
// spray of a hit are the remains' own (game/creatures/remains.h).
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/records/items/slot.h"
#include "game/records/saved/remains.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Creature;
struct CreaturesState;
struct EffectsState;

// Only slashing swings (not thrusts or work strokes) of the Sword, the Hatchet or a cutting
// arsenal blade cut.
bool can_sever_with(Slot item, uint8_t swing_kind);
// The sound of a blow landing on flesh, by the arsenal weapon's damage type; "weapon_hit" for any
// other item.
std::string_view hit_sound_name(Slot item);
// The bodies of the remains a swing from `origin` reaches, in list order.
std::vector<size_t> bodies_hit_by_swing(const Remains& remains, glm::vec3 origin, float reach,
                                        glm::vec2 facing, float cos_limit, const world::World& world);
// At a killing blow that can cut: the bone the view ray meets comes off the creature as a limb
// that flies away, and the creature is drawn (and becomes a corpse) without it.
// The limb flies away from the player's facing.
void sever_at_killing_blow(CreaturesState& creatures, Events& events, EffectsState& effects,
                           const Player& player, const Creature& creature, glm::vec3 eye, glm::vec3 view);

}  // namespace mf::game
