#include "game/actions/picking.h"

#include <gtest/gtest.h>

#include "base/num.h"
#include "game/actions/hand_actions.h"
#include "game/actions/pack_access.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/new_game.h"
#include "game_test_world.h"
#include "stage_hands.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world_state.h"
#include "world/trees/tree_species.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

// A Dreamer on a stone floor; the aim is set by hand and refreshed by the pick itself, so the
// cases aim where the refresh finds the same thing: the block under the crosshair.
struct Picking : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;

    void SetUp() override {
        g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 6, kAreaZ + 4);
        g.player.yaw = 0.0f;
        g.player.pitch = -1.2f;  // looking down at the floor in front
        g.player.mode = GameMode::Dreamer;
        g.items.selected = 2;
        g.events.sounds.clear();
    }
    Slot in_hand() const { return pack_in_use(g.items, g.player.mode).at(2).item; }
};

TEST_F(Picking, TheBlockInFrontGivesItsItemAndOnlyADreamerPicks) {
    pick_block(testing::StageHands(g, w).work());
    ASSERT_FALSE(g.events.sounds.empty());
    EXPECT_EQ(g.events.sounds.back().name, "ui_pick_block");
    EXPECT_EQ(in_hand(), item::Stone);

    fill(w, kAreaX - 4, kAreaX + 4, kAreaY, kAreaY, kAreaZ - 6, kAreaZ + 4, Block::Magma);
    pick_block(testing::StageHands(g, w).work());
    EXPECT_EQ(in_hand(), item::Basalt);  // an exotic block gives the item of the block it stands for

    g.player.mode = GameMode::Normal;
    set_pack_slot(g.items, g.player.mode, 2, 0, 0);
    g.events.sounds.clear();
    pick_block(testing::StageHands(g, w).work());
    EXPECT_TRUE(g.events.sounds.empty());
    EXPECT_TRUE(pack_in_use(g.items, g.player.mode).at(2).empty());
}

TEST_F(Picking, AnAimedTreeGivesBirchOrLogAndAGoneTreeNothing) {
    const auto species_named = [](std::string_view id) {
        const auto rows = world::tree_species();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id) return static_cast<uint8_t>(i);
        ADD_FAILURE() << id;
        return uint8_t{0};
    };
    const struct {
        const char* id;
        Slot item;
    } rows[] = {{"tree-birch", item::Birch},
                {"tree-birch-pair", item::Birch},
                {"tree-oak-old", item::Log},
                {"tree-pine", item::Log}};
    for (const auto& r : rows) {
        // The tree stands 2 m toward -x of the player, who looks at its trunk.
        world::PlacedTree t;
        t.x = kAreaX + 0.5f - 2.0f;
        t.y = kAreaY + 1.0f;
        t.z = kAreaZ + 0.5f;
        t.cell_x = kAreaX - 2;
        t.cell_z = kAreaZ;
        t.species = species_named(r.id);
        t.size_class = 6;
        world::state_of(w).trees.standing = {t};
        g.player.yaw = -base::kHalfPi;
        g.player.pitch = 0.0f;
        set_pack_slot(g.items, g.player.mode, 2, 0, 0);
        pick_block(testing::StageHands(g, w).work());
        EXPECT_EQ(g.aim.tree.flag, 1u) << r.id;
        EXPECT_EQ(in_hand(), r.item) << r.id;
    }
    // With the tree gone and nothing else in sight the pick only complains.
    world::state_of(w).trees.standing.clear();
    set_pack_slot(g.items, g.player.mode, 2, 0, 0);
    g.events.sounds.clear();
    pick_block(testing::StageHands(g, w).work());
    ASSERT_FALSE(g.events.sounds.empty());
    EXPECT_EQ(g.events.sounds.back().name, "ui_error");
    EXPECT_TRUE(pack_in_use(g.items, g.player.mode).at(2).empty());
}

}  // namespace
}  // namespace mf::game
