#pragma once
// Mining blocks: the material of every block, break times by tool, pickaxe tiers, the per-tick
// mining routine with its hits and cooldowns, breaking a block into a loose block, and the blow
// of the held tool against a spacecraft hull.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <string_view>

#include "game/core/core_fwd.h"
#include "game/core/sight/view_ray.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct HandsState;

enum class MaterialClass : uint8_t {
    Earth = 0,
    Stone = 1,
    Wood = 2,
    Foliage = 3,
    Metal = 4,
    Glass = 5,
    None = 255
};

struct BlockMaterial {
    MaterialClass material_class = MaterialClass::Earth;
    float hardness = 0.0f;  // seconds by hand
};

// The mining class and hardness of a block (a value beyond the kinds gives earth, 0).
BlockMaterial block_material(world::Block block);
// Seconds to break: max(hardness / speed, 0.14), the speed by class and held item.
float mining_time(MaterialClass material_class, float hardness, Slot item);
// DiamondPickaxe 3, IronPickaxe 2, Pickaxe 1, else 0; the tier a block demands.
uint8_t pickaxe_tier(Slot item);
uint8_t required_tier(world::Block block);
// The chip colour and hit sound of a class.
std::array<float, 4> material_colour(MaterialClass material_class);
std::string_view material_hit_sound(MaterialClass material_class);
// The place or break sound of a block, by its sound class (world/core/block_sounds.h).
std::string_view block_place_sound(world::Block block, bool placing);

// What a broken block leaves behind outside the hands: the records kept beside a block (the
// furnace's and the workbench's) go with it. Called once the cell is cleared, before its drops.
using BlockRecordsGone = std::function<void(world::Block block, const std::array<int32_t, 3>& cell)>;

// The hands stop mining: no block under way and no cooldown left.
void stop_mining(HandsState& hands);
// One tick of block mining under the aim; `allowed` when nothing else claims the action. `pack` is
// the pack in use and `selected` its selected bar slot; `ray` is the aim's ray (`aim_ray`) and `eye`
// the view's bobbing eye, for the plants cut on the way.
void mine_block_tick(HandsState& hands, Player& player, Events& events, EffectsState& effects, Pockets& pack,
                     uint64_t selected, float clock, const AimRecord& aim, const ViewRay& ray, glm::vec3 eye,
                     world::World& world, bool allowed, const BlockRecordsGone& records_gone);
// The refusal when the held tool is too weak for the block.
void refuse_for_pickaxe(HandsState& hands, Player& player, Events& events, Slot held, float clock,
                        world::Block block, glm::vec3 point);
// Breaks the block the mining reached, when it is still `block` and the mode allows it: the cell
// becomes Air (or an open floor cell), the fluids around wake, the block's records go
// (`records_gone`), Normal mode drops what the block gives (leaves forage a berry), the break sound
// and debris play, and the hand strokes. False, silently but for the world's core line, when
// refused. `normal` is the face that was hit.
bool break_block(HandsState& hands, Player& player, Events& events, EffectsState& effects, Pockets& pack,
                 uint64_t selected, float clock, world::World& world, const BlockRecordsGone& records_gone,
                 const std::array<int32_t, 3>& cell, world::Block block,
                 const std::array<int32_t, 3>& normal = {});

// What a broken cell of this block and shape code drops: nothing for the thin snow codes 218 and
// 219, the slab item for codes 1–2 and the stairs item for 3–217 of the stones that have them,
// else the block itself.
inline constexpr Slot kDropBlock = 0xFFFE;
inline constexpr Slot kNoDrop = 0xFFFF;
Slot shaped_drop_item(world::Block block, uint8_t shape);
// Whether a press was spent on a spacecraft hull; `piloted` while the player flies a craft.
bool strike_spacecraft(const Player& player, bool piloted, world::World& world);

}  // namespace mf::game
