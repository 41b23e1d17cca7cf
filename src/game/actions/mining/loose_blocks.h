#pragma once
// Loose blocks and dropped items: adding them under the 480 cap, their motion, merging settled
// neighbours, collecting them into the pack, loot rolls and drop spawning.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "game/actions/hands_state.h"
#include "game/core/core_fwd.h"
#include "game/records/items/loot.h"
#include "game/records/items/pockets.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct PackTaker;
struct SeedsDrop;
struct TorchesOut;

inline constexpr uint64_t kGoldenStep = 0x9e3779b97f4a7c15ull;

// The game time × factor as an unsigned 64-bit number (negative and NaN 0, saturating).
uint64_t tick_seed(float time, float factor);
// Three values in [-1, 1] from the three 10-bit fields of h.
glm::vec3 unit_triple(uint32_t h);

// Appends a drop; at the cap it merges into the oldest entry of the same kind that can take the
// amount, else forgets the oldest entry.
void add_loose_block(std::vector<LooseBlock>& list, const LooseBlock& piece);
// The spawners' narrower cap rule for one-unit pieces: at the cap the first entry of the same
// kind below 65535 gains 1, else the oldest is forgotten.
void add_loose_piece(std::vector<LooseBlock>& list, const LooseBlock& piece);
// Adds each of the seeds ripe wheat drops as a loose wheat-seed item (as `add_loose_block`), in
// order, each tossed as a drop by its seed.
void drop_seeds(std::vector<LooseBlock>& list, const SeedsDrop& seeds);
// Adds each torch the rain put out as a loose torch block (as `add_loose_block`), in order,
// tossed straight up at 1.2 with its spin.
void drop_doused_torches(std::vector<LooseBlock>& list, const TorchesOut& out);
struct ShipDrops;
// Drops what a ship's trouble threw, in order, as `drop_item_in_world`: a block as its own item.
void drop_ship_goods(std::vector<LooseBlock>& list, const ShipDrops& drops);
struct RubbleDrop;
// Adds each rubble drop whose block gives an item as a loose block of one (as `add_loose_block`), in
// order, up to a drop of block 0xFF that ends the list; each spins as `drop_spin` says.
void land_rubble(std::vector<LooseBlock>& list, std::span<const RubbleDrop> drops);

// Drops an item (nothing for the empty hand or amount 0): a block item lies as its block, an
// item that places none or a slab or stairs item as itself.
void drop_item_in_world(std::vector<LooseBlock>& list, Slot item, uint16_t amount, glm::vec3 position,
                        glm::vec3 velocity);
// Drops one broken block at the position, tossed up and a little aside; the game `clock` seeds
// the toss.
void drop_block_loose(std::vector<LooseBlock>& list, float clock, world::Block block, glm::vec3 position);

// Launch velocity of a new drop: x and z to `lateral`, y to `velocity`.
glm::vec3 loose_drop_velocity_scaled(uint64_t seed, float scale);
glm::vec3 loose_drop_velocity(uint64_t seed);

// Rolls a loot table; amounts are scaled when the scale lies outside 0.999..1.001.
std::vector<Stack> roll_drops(std::span<const LootEntry> entries, uint64_t seed, float scale);
// Rolls and drops the result as one-unit loose pieces at the position; returns the rolled stacks.
std::vector<Stack> spawn_drops(std::vector<LooseBlock>& list, glm::vec3 position,
                               std::span<const LootEntry> entries, uint64_t seed, float scale);

// One tick of motion: water, gravity, axis moves with landing and bounce, friction, settling.
void step_loose_block(const world::World& world, LooseBlock& piece);
// Merges settled neighbours of the same kind closer than 0.5.
void merge_loose_blocks(std::vector<LooseBlock>& list);
// What one tick of the loose-block stage shares between its records.
struct PickupContext {
    glm::vec3 point{0.0f};  // the feet raised by 0.78
    bool allowed = false;   // Normal mode, alive and no paired finish
    PackTaker& pack;        // the pack in use, touched only while `allowed`: the Normal pockets
    std::vector<Stack> picked;
    const world::World& world;
};

// One record's tick: ages and spins it within 32 of the pickup point, pulls it in and packs it
// when the pack has room for a unit and it lies within 2.6, else moves it by its physics. False
// when the record is spent (packed, fallen below -64 or 300 s old).
bool collect_block_drop(PickupContext& ctx, LooseBlock& piece);
// The loose-block stage: steps every record, reports what was picked up with a cue and a chat
// line, and merges resting neighbours every 15th tick (by the game `clock`). Only in the Normal
// mode does `pack`, the pack in use, take what is picked up.
void advance_loose_blocks(std::vector<LooseBlock>& list, const Player& player, PackTaker& pack,
                          Events& events, float clock, const world::World& world);

}  // namespace mf::game
