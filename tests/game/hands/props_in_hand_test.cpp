#include "game/actions/mining/props_in_hand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/actions/pack_access.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/new_game.h"
#include "game/records/text.h"
#include "game_test_world.h"
#include "world/biomes/decor_catalogues.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;
using world::Block;
using world::BlockPos;

uint32_t cave_entry(std::string_view id) {
    const auto& specs = world::cave_prop_specs();
    for (uint32_t i = 0; i < specs.size(); ++i)
        if (specs[i].id == id) return i;
    ADD_FAILURE() << "no cave prop " << id;
    return 0;
}

// A player on a stone floor with an empty pack, one cave prop in front of him, aimed.
struct CavePropInHand : ::testing::Test {
    world::World w = make_test_world();
    Game g;
    const BlockPos cell{kAreaX, kAreaY + 1, kAreaZ - 2};

    void SetUp() override {
        g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 6, kAreaZ + 4);
        g.events.sounds.clear();
        g.events.chat.clear();
    }

    void stand(std::string_view id) {
        world::StandingProp p;
        p.entry = cave_entry(id);
        p.cell = cell;
        p.position = {cell.x + 0.5f, static_cast<float>(cell.y), cell.z + 0.5f};
        p.height = 1.0f;
        world::place_standing_prop(state_of(w).cave_props, p);
        g.aim.cave_prop.tag = 1;
        g.aim.cave_prop.cell = {cell.x, cell.y, cell.z};
    }
    bool standing() const { return world::standing_prop_at(world::cave_prop_store(w), cell).has_value(); }
    uint32_t count_of(Slot item) const {
        uint32_t n = 0;
        for (size_t s = 0; s < kPackSlots; ++s)
            if (pack_in_use(g.items, g.player.mode).at(s).item == item)
                n += pack_in_use(g.items, g.player.mode).at(s).amount;
        return n;
    }
    bool chat_has(std::string_view line) const {
        return std::find(g.events.chat.begin(), g.events.chat.end(), line) != g.events.chat.end();
    }
};

// A stalagmite (hardness 1.3) under a Pickaxe (factor 3.5): a stage of 1.3 / 3.5 s; the first hit
// at 0.08 s of mining time, the next ones 0.3 s apart, and the prop breaks as the progress
// reaches 1, giving two Dripstone.
TEST_F(CavePropInHand, AStalagmiteUnderAPickaxeHitsAtItsTimesAndBreaks) {
    stand("cave_stalagmite_medium");
    set_pack_slot(g.items, g.player.mode, 0, item::Pickaxe, 1);
    const float stage = 1.3f / 3.5f;
    std::vector<int> hits;
    int broke = -1;
    for (int tick = 1; tick <= 40 && broke < 0; ++tick) {
        const size_t before = g.events.sounds.size();
        mine_cave_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                       g.items.selected, g.clock, w, true);
        for (size_t i = before; i < g.events.sounds.size(); ++i) {
            if (g.events.sounds[i].name != "mine_stone") continue;
            if (g.events.sounds[i].volume == 0.7f)
                broke = tick;
            else
                hits.push_back(tick);
        }
    }
    // Mining time after k ticks is k / 60 s: 0.08 is passed on tick 5, 0.38 on tick 23.
    EXPECT_EQ(hits, (std::vector<int>{5, 23}));
    EXPECT_EQ(broke, static_cast<int>(std::ceil(stage * 60.0f)));
    EXPECT_FALSE(standing());
    EXPECT_EQ(count_of(item::Dripstone), 2u);
    EXPECT_EQ(g.aim.cave_prop.tag, 2);
    EXPECT_EQ(g.hands.cave_mining.active, 0u);
}

// Hits keep 0.3 s of mining time apart, and a release on the same prop keeps the progress.
TEST_F(CavePropInHand, HitsAreSpacedAndReleasingKeepsTheProgress) {
    stand("cave_coal_boulder");  // hardness 2.0: with a bare hand a stage of 2 s
    std::vector<float> hit_times;
    for (int tick = 1; tick <= 60; ++tick) {
        const size_t before = g.events.sounds.size();
        mine_cave_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                       g.items.selected, g.clock, w, true);
        if (g.events.sounds.size() > before) hit_times.push_back(g.hands.cave_mining.progress * 2.0f);
    }
    ASSERT_GE(hit_times.size(), 3u);
    EXPECT_NEAR(hit_times[0], 5.0f / 60.0f, 1e-4f);
    for (size_t i = 1; i < hit_times.size(); ++i)
        EXPECT_GE(hit_times[i] - hit_times[i - 1], 0.3f - 1e-4f);
    const float kept = g.hands.cave_mining.progress;
    mine_cave_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                   g.items.selected, g.clock, w, false);
    EXPECT_TRUE(world::cave_prop_store(w).shake.present == false);
    mine_cave_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                   g.items.selected, g.clock, w, true);
    EXPECT_NEAR(g.hands.cave_mining.progress, kept + (1.0f / 60.0f) / 2.0f, 1e-5f);
    EXPECT_TRUE(standing());
}

// A pickup that cannot hold every drop takes nothing: the toolbox gives two Scrap then a Plank;
// with room for the Scrap only, the prop stays and the pack is unchanged.
TEST_F(CavePropInHand, APickupRefusesWhenAnyDropWouldNotFit) {
    stand("cave_toolbox");
    for (uint32_t s = 0; s < kPackSlots; ++s)
        set_pack_slot(g.items, g.player.mode, s, item::Hatchet, 1);
    set_pack_slot(g.items, g.player.mode, 5, item::Scrap, stack_limit(item::Scrap) - 2);
    EXPECT_TRUE(pick_cave_prop(g.hands, g.player, g.events, g.aim, pack_in_use(g.items, g.player.mode),
                               g.items.selected, w));
    EXPECT_TRUE(standing());
    EXPECT_TRUE(chat_has(translate_key("chat.inventory.full")));
    EXPECT_EQ(count_of(item::Scrap), stack_limit(item::Scrap) - 2u);

    // With room, the same pickup takes the prop and both drops.
    set_pack_slot(g.items, g.player.mode, 6, 0, 0);
    g.events.chat.clear();
    EXPECT_TRUE(pick_cave_prop(g.hands, g.player, g.events, g.aim, pack_in_use(g.items, g.player.mode),
                               g.items.selected, w));
    EXPECT_FALSE(standing());
    EXPECT_EQ(count_of(item::Scrap), stack_limit(item::Scrap) + 0u);
    EXPECT_EQ(count_of(item::Planks), 1u);
    EXPECT_FALSE(pick_cave_prop(g.hands, g.player, g.events, g.aim, pack_in_use(g.items, g.player.mode),
                                g.items.selected, w));  // nothing aimed any more
}

// In Dreamer mode a held mine action breaks the prop on the first tick and gives nothing.
TEST_F(CavePropInHand, DreamerBreaksAtOnceWithoutDrops) {
    stand("cave_stalagmite_medium");
    g.player.mode = GameMode::Dreamer;
    mine_cave_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                   g.items.selected, g.clock, w, true);
    EXPECT_FALSE(standing());
    EXPECT_EQ(count_of(item::Dripstone), 0u);
    ASSERT_FALSE(g.events.sounds.empty());
    EXPECT_EQ(g.events.sounds.back().volume, 0.7f);
}

}  // namespace
}  // namespace mf::game
