#pragma once
// What fire and fluids run on: their own state in one world, and the world around them, which
// they read and write only through SimWorld. The World implements it; tests may too.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/seeds/world_kind.h"
#include "world/sim/burning.h"
#include "world/sim/fluids.h"

namespace mf::world {

struct PlacedTree;

// Something that happened to a block, for the game tick's sounds and particles: kind 0 a fire
// started, 1 a fire burnt out, 2 a fire put out, 3 a fluid cell turned solid (flag 1: a lava
// source became obsidian), 4 lava burnt a small block, 5 a burning tree burnt down.
struct BlockEvent {
    uint8_t kind = 0;
    uint8_t flag = 0;
    int32_t x = 0, y = 0, z = 0;
};

// The state fire and fluids keep in one world; nothing of it is saved.
struct SimState {
    BlockUpdates block_updates;
    FireState fire;
    std::vector<BlockEvent> block_events;
    uint64_t burnt = 0;                         // things burnt by lava and fire
    uint64_t fire_lcg = 0x2545F4914F6CDD1Dull;  // the random generator of fluids and fire
};

// The world as fire and fluids see it. The const half reads; the rest writes.
class SimWorld {
public:
    virtual WorldKind kind() const = 0;
    // The block as the whole game sees it.
    virtual Block block(const BlockPos& pos) const = 0;
    // The block restricted to loaded chunks: kNotLoaded (0xFF) where the chunk is not loaded.
    virtual uint8_t loaded_block(const BlockPos& pos) const = 0;
    // The state byte of an edited cell (0 when it has none); empty when the cell is not edited.
    virtual std::optional<uint8_t> edit_state(const BlockPos& pos) const = 0;
    // Whether the floor cell (x, -60, z) is open.
    virtual bool floor_open(int32_t x, int32_t z) const = 0;
    // False while the world streams chunks and pos's chunk is not loaded.
    virtual bool resident(const BlockPos& pos) const = 0;
    virtual const std::vector<PlacedTree>& standing_trees() const = 0;
    virtual const SimState& state() const = 0;

    virtual SimState& state() = 0;
    // Writes a block with its state byte; true when anything changed.
    virtual bool put(const BlockPos& pos, Block block, uint8_t aux) = 0;
    // Writes a block under the game's ground rules; true when anything changed.
    virtual bool put_by_game(const BlockPos& pos, Block block) = 0;
    // Records that no plant grows at the cell when a plant may stand there.
    virtual void clear_plant(const BlockPos& cell) = 0;
    // Takes a standing tree out of the world for good.
    virtual void remove_tree(std::array<int32_t, 2> key) = 0;
    // Takes the standing flora props within the radius; answers how many.
    virtual uint64_t burn_flora(std::array<float, 3> point, float radius) = 0;

protected:
    ~SimWorld() = default;
};

}  // namespace mf::world
