// A live world and game saved and opened again: the edits, the player and the explored map come
// back, and the record built from the reopened game is the one saved.
#include "save/session.h"

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/new_game.h"
#include "save/worlds.h"
#include "support.h"
#include "world/stream/world.h"

namespace mf::save {
namespace {

TEST(WorldSession, SaveAndReopenALiveWorld) {
    test::TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    constexpr uint64_t kSeed = 4242;

    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    game::Game g = game::new_game(w, false);
    w.replace_edits({{{3, 70, 4}, world::Block::Brick}, {{-2, 65, 9}, world::Block::Air}});
    g.position = {5.5f, 72.0f, -8.25f};
    g.yaw = 2.0f;
    g.health = 0.5f;
    g.clock = 321.5f;
    g.fallen = game::PlayerFall{.cause = game::FallCause::Beast, .beast_kind = 9, .style = 5, .time = 0.25f};
    g.fall_pose.resize(130);            // more than a pose keeps
    g.fall_pose[0].transform[0] = NAN;  // skipped on restore
    WorldSession session(kSeed);
    update_map_survey(*session.map, 0.0f, 70.0f, 0.0f, 100.0f);
    session.map->markers.push_back({1.0f, 2.0f, "home", "Base"});

    ASSERT_TRUE(save_open_world(store, w, g, session));
    const Saved first = build_saved(w, g, session);
    EXPECT_EQ(first.player.fall_pose.size(), 130u);
    EXPECT_TRUE(read_world_meta(dir.path(), "4242"));

    auto loaded = load_world_save(store, kSeed);
    ASSERT_TRUE(loaded && *loaded) << (loaded ? "no save" : loaded.error().chain());
    world::World w2 = world::World::create(kSeed, (*loaded)->forest, (*loaded)->terrain, 1, 1);
    game::Game g2 = game::new_game(w2, false);
    WorldSession session2(kSeed);
    apply_saved(**loaded, w2, g2, session2);

    EXPECT_EQ(w2.collect_edits(), w.collect_edits());
    EXPECT_EQ(g2.position, g.position);
    EXPECT_EQ(g2.clock, g.clock);
    ASSERT_TRUE(g2.fallen);
    EXPECT_EQ(g2.fallen->beast_kind, 9);
    EXPECT_EQ(g2.fallen->style, 5);
    // The restored pose drops the broken joint and keeps at most 128.
    EXPECT_EQ(g2.fall_pose.size(), 128u);
    EXPECT_EQ(map_state_snapshot(*session2.map), map_state_snapshot(*session.map));
    EXPECT_TRUE(session2.environment);

    Saved second = build_saved(w2, g2, session2);
    Saved expected = first;
    expected.player.fall_pose = g2.fall_pose;
    expected.environment = session2.environment;
    EXPECT_EQ(second, expected);
}

}  // namespace
}  // namespace mf::save
