#include "world/stream/sim/world_sim.h"

#include "base/panic.h"
#include "world/sim/burning.h"
#include "world/stream/edits/floor.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

// The World as fire and fluids see it. Made from a const World it only reads.
class WorldSim final : public SimWorld {
public:
    explicit WorldSim(World& world) : world_(&world), read_(world) {}
    explicit WorldSim(const World& world) : read_(world) {}

    WorldKind kind() const override { return read_.kind(); }
    Block block(const BlockPos& pos) const override { return block_at(read_, pos); }
    uint8_t loaded_block(const BlockPos& pos) const override { return world_cell_block(read_, pos); }
    std::optional<uint8_t> edit_state(const BlockPos& pos) const override {
        if (!is_edited(read_, pos)) return std::nullopt;
        return read_.aux_at(pos);
    }
    bool floor_open(int32_t x, int32_t z) const override { return floor_cell_is_open(read_, x, z); }
    bool resident(const BlockPos& pos) const override {
        const WorldState& s = state_of(read_);
        return !s.wanted_key.has_value() || s.loaded.contains(chunk_key_of(pos));
    }
    const std::vector<PlacedTree>& standing_trees() const override {
        return state_of(read_).trees.standing;
    }
    const SimState& state() const override { return state_of(read_).sim; }

    SimState& state() override { return state_of(writable()).sim; }
    bool put(const BlockPos& pos, Block block, uint8_t aux) override {
        return put_block(writable(), pos, block, aux);
    }
    bool put_by_game(const BlockPos& pos, Block block) override {
        return set_block_by_game(writable(), pos, block);
    }
    void clear_plant(const BlockPos& cell) override { add_plant_cell(writable(), cell); }
    void remove_tree(std::array<int32_t, 2> key) override { remove_tree_at(writable(), {key[0], key[1]}); }
    uint64_t burn_flora(std::array<float, 3> point, float radius) override {
        FloraFeed& flora = state_of(writable()).flora_props;
        uint64_t taken = 0;
        for (const BlockPos& cell : standing_flora_within(flora, point, radius)) {
            if (take_standing_prop(flora, cell)) taken += 1;
        }
        return taken;
    }

private:
    World& writable() {
        if (world_ == nullptr) mf::panic("fire and fluids wrote to a world they may only read");
        return *world_;
    }

    World* world_ = nullptr;
    const World& read_;
};

}  // namespace

bool ignite_cell(World& world, const BlockPos& cell) {
    WorldSim sim(world);
    return ignite_cell(sim, cell);
}

void advance_fire(World& world, float dt, std::array<float, 3> player, float rain) {
    WorldSim sim(world);
    advance_fire(sim, dt, player, rain);
}

std::vector<FirePoint> fire_points_near(const World& world, std::array<float, 3> player) {
    return fire_points_near(state_of(world).sim.fire, player);
}

bool cell_is_burning(const World& world, const BlockPos& cell) {
    return state_of(world).sim.fire.cells.contains(cell);
}

BlockBreakReport break_block_list(World& world, const std::vector<BlockBreakEntry>& entries,
                                  std::array<float, 3> origin, float budget, BlockDamageMap& damage) {
    WorldSim sim(world);
    return break_block_list(sim, entries, origin, budget, damage);
}

void heat_burst(World& world, std::array<float, 3> point, float radius) {
    WorldSim sim(world);
    heat_burst(sim, point, radius);
}

uint8_t fluid_level(const World& world, const BlockPos& pos) {
    return fluid_level(WorldSim(world), pos);
}

bool set_fluid_cell(World& world, const BlockPos& pos, Block block, uint8_t level) {
    WorldSim sim(world);
    return set_fluid_cell(sim, pos, block, level);
}

void wake_fluids_around(World& world, const BlockPos& pos) {
    WorldSim sim(world);
    wake_fluids_around(sim, pos);
}

void wake_fluids_at_edits(World& world) {
    std::vector<BlockPos> cells;
    for (const BlockEdit& e : world.collect_edits())
        cells.push_back(e.pos);
    WorldSim sim(world);
    wake_fluids_at_edits(sim, cells);
}

bool pour_fluid_at(World& world, const BlockPos& pos, bool lava) {
    WorldSim sim(world);
    return pour_fluid_at(sim, pos, lava);
}

void tick_fluids(World& world, std::array<float, 3> viewer, const FluidClock& elapsed_ms) {
    WorldSim sim(world);
    tick_fluids(sim, viewer, elapsed_ms);
}

void advance_fluids(World& world, std::array<float, 3> viewer) {
    WorldSim sim(world);
    advance_fluids(sim, viewer);
}

bool point_in_lava(const World& world, std::array<float, 3> position) {
    return point_in_lava(WorldSim(world), position);
}

std::optional<BlockPos> find_lava_surface(const World& world, int32_t x, int32_t y, int32_t z,
                                          int32_t range) {
    return find_lava_surface(WorldSim(world), x, y, z, range);
}

}  // namespace mf::world
