// Water caught mid-flow by a save flows on once the world is opened again.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game/new_game.h"
#include "save/session.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::save {
namespace {

TEST(WorldSession, FluidsCaughtMidFlowFlowOnAfterTheReopen) {
    constexpr uint64_t kSeed = 4444;
    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    game::Game g = game::new_game(w, false);
    for (int32_t z = -6; z <= 6; ++z) {
        for (int32_t x = -6; x <= 6; ++x) {
            world::put_block(w, {x, 199, z}, world::Block::Stone, 0);
            world::put_block(w, {x, 200, z}, world::Block::Air, 0);
        }
    }
    ASSERT_TRUE(world::pour_fluid_at(w, {0, 200, 0}, false));
    for (int i = 0; i < 8; ++i)
        world::tick_fluids(w, {0.0f, 200.0f, 0.0f}, [] { return 0.0; });
    ASSERT_EQ(world::block_at(w, {1, 200, 0}), world::Block::Water);
    ASSERT_EQ(world::block_at(w, {4, 200, 0}), world::Block::Air);
    WorldSession session(kSeed);
    const Saved saved = build_saved(w, g, session);

    world::World w2 = world::World::create(kSeed, saved.forest, saved.terrain, 1, 1);
    game::Game g2 = game::new_game(w2, false);
    WorldSession session2(kSeed);
    apply_saved(saved, w2, g2, session2);
    EXPECT_FALSE(state_of(w2).sim.block_updates.scheduled.empty());
    for (int i = 0; i < 200; ++i)
        world::tick_fluids(w2, {0.0f, 200.0f, 0.0f}, [] { return 0.0; });
    EXPECT_EQ(world::block_at(w2, {4, 200, 0}), world::Block::Water);
    EXPECT_EQ(world::fluid_level(w2, {4, 200, 0}), 4);
}

}  // namespace
}  // namespace mf::save
