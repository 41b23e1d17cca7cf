// Breaking ground props: every kind's hold time, tap rule, material, block drops and forage, and
// the tool factors of the hold.
#include "game/actions/mining/prop_breaking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/actions/mining/block_items.h"
#include "game/actions/pack_access.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game_test_world.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {
namespace prop_breaking_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;
using world::BlockPos;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;

struct Count {
    Block block;
    uint16_t count;
};
struct Loot {
    Slot item;
    uint16_t count;
};
// One kind: hold time by hand, material ('W' wood, 'S' stone, 'F' soft: no block drops), whether
// a tap works, the block drops and the forage.
struct Row {
    uint16_t kind;
    float hold;
    char material;
    bool tap;
    std::vector<Count> drops;
    std::vector<Loot> forage;
};

const std::vector<Row>& rows() {
    using B = Block;
    static const std::vector<Row> table = {
        {0, 0.5f, 'S', true, {{B::Stone, 1}}, {}},                                    // Beach pebbles
        {1, 1.5f, 'S', false, {{B::Stone, 2}}, {}},                                   // Small rock
        {2, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                   // Weathered rock
        {3, 2.8f, 'S', false, {{B::Stone, 3}}, {}},                                   // Boulder
        {4, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                   // Mossy rock
        {5, 2.4f, 'W', false, {{B::Log, 2}}, {}},                                     // Fallen log
        {6, 2.4f, 'W', false, {{B::Log, 2}}, {}},                                     // Hollow log
        {7, 2.8f, 'W', false, {{B::Log, 2}}, {}},                                     // Old stump
        {8, 0.7f, 'W', true, {{B::Log, 1}, {B::Twig, 1}}, {}},                        // Branch pile
        {9, 0.3f, 'F', true, {}, {{item::Berries, 2}, {item::Leaves, 1}}},            // Leafy bush
        {10, 0.3f, 'F', true, {}, {{item::Leaves, 1}}},                               // Fern clump
        {11, 0.3f, 'F', true, {}, {{item::Flower, 2}}},                               // Wildflowers
        {12, 0.3f, 'F', true, {}, {{item::Mushroom, 2}}},                             // Mushroom cluster
        {13, 1.2f, 'F', false, {}, {{item::Mushroom, 4}}},                            // Giant toadstool
        {14, 0.3f, 'F', true, {}, {{item::Leaves, 1}}},                               // Leaf litter
        {15, 1.0f, 'W', false, {{B::Log, 1}, {B::Root, 1}}, {}},                      // Exposed roots
        {16, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                  // Lichen slab
        {17, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                  // Trail cairn
        {18, 2.8f, 'W', false, {{B::Log, 2}}, {}},                                    // Felled stump
        {19, 2.2f, 'W', false, {{B::Log, 3}}, {}},                                    // Log stack
        {20, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                  // Ruined wall
        {21, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                  // Broken column
        {22, 1.2f, 'W', false, {{B::Planks, 2}}, {}},                                 // Broken fence
        {23, 1.0f, 'S', false, {{B::Bone, 2}}, {}},                                   // Deer bones
        {24, 1.6f, 'W', false, {{B::Log, 1}}, {}},                                    // Wild beehive
        {25, 0.3f, 'F', true, {}, {{item::Wicker, 1}}},                               // Riverbank reeds
        {26, 0.9f, 'W', false, {{B::Log, 1}}, {}},                                    // Driftwood
        {27, 0.3f, 'F', true, {}, {{item::Shell, 2}}},                                // Seashells
        {28, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                  // Snowy rock
        {29, 0.8f, 'S', true, {{B::Stone, 1}}, {}},                                   // Round cobbles
        {30, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                  // Flat slabs
        {31, 1.5f, 'S', false, {{B::Stone, 2}}, {}},                                  // Mossy stone
        {32, 0.5f, 'S', true, {{B::Stone, 1}}, {}},                                   // Flint shards
        {33, 2.8f, 'S', false, {{B::Stone, 3}}, {}},                                  // Split boulder
        {34, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                  // Red sandstone
        {35, 2.2f, 'S', false, {{B::Granite, 2}}, {}},                                // Speckled granite
        {36, 0.8f, 'S', true, {{B::Stone, 1}}, {}},                                   // River stone
        {37, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                  // Lichen rock
        {38, 2.0f, 'S', false, {{B::Stone, 2}}, {}},                                  // Stone pile
        {39, 2.8f, 'S', false, {{B::Stone, 3}}, {}},                                  // Pointed crag
        {40, 2.2f, 'S', false, {{B::Basalt, 2}}, {}},                                 // Volcanic rock
        {41, 0.7f, 'W', true, {{B::Twig, 1}, {B::Leaves, 1}}, {{item::Berries, 3}}},  // Bramble berries
        {42, 0.5f, 'W', true, {{B::Leaves, 1}}, {{item::Berries, 2}}},                // Blueberry shrub
        {43, 0.9f, 'W', true, {{B::Twig, 2}, {B::Leaves, 1}}, {}},                    // Hazel bush
        {44, 0.9f, 'W', true, {{B::Twig, 1}, {B::Leaves, 1}}, {}},                    // Holly bush
        {45, 0.7f, 'W', true, {{B::Twig, 1}, {B::Leaves, 1}}, {}},                    // Juniper
        {46, 0.7f, 'W', true, {{B::Twig, 1}, {B::Leaves, 1}}, {}},                    // Gorse
        {47, 0.7f, 'W', true, {{B::Twig, 1}, {B::GoldLeaves, 1}}, {}},                // Crimson shrub
        {48, 0.7f, 'W', true, {{B::GoldTwig, 1}, {B::GoldLeaves, 1}}, {}},            // Golden shrub
        {49, 0.5f, 'W', true, {{B::Twig, 1}, {B::Leaves, 1}}, {}},                    // Small bush
        {50, 0.6f, 'W', true, {{B::Twig, 1}, {B::Leaves, 1}}, {}},                    // Wild boxwood
        {51, 0.5f, 'W', true, {{B::Twig, 2}}, {}},                                    // Oak sapling
        {52, 0.5f, 'W', true, {{B::Twig, 2}}, {}},                                    // Spruce sapling
        {53, 0.5f, 'W', true, {{B::Twig, 2}}, {}},                                    // Birch sapling
        {54, 0.6f, 'W', true, {{B::Twig, 1}, {B::Leaves, 1}}, {}},                    // Swamp shrub
        {55, 0.3f, 'S', true, {{B::Leaves, 1}}, {}},                                  // Ostrich fern
        {56, 0.3f, 'S', true, {{B::Leaves, 1}}, {}},                                  // Bracken
        {57, 0.3f, 'S', true, {{B::Moss, 1}}, {}},                                    // Moss cushion
        {58, 0.3f, 'F', true, {}, {{item::Mushroom, 2}}},                             // Mushroom ring
        {59, 0.3f, 'F', true, {}, {{item::Mushroom, 3}}},                             // Chanterelles
        {60, 0.3f, 'F', true, {}, {{item::Mushroom, 2}}},                             // Fly agarics
        {61, 2.0f, 'W', false, {{B::Log, 2}}, {}},                      // Log with bracket fungi
        {62, 2.6f, 'W', false, {{B::Log, 2}, {B::Moss, 1}}, {}},        // Mossy fallen log
        {63, 2.2f, 'W', false, {{B::Birch, 2}}, {}},                    // Fallen birch
        {64, 2.0f, 'W', false, {{B::Log, 1}, {B::Moss, 1}}, {}},        // Rotting stump
        {65, 0.7f, 'W', true, {{B::Branch, 1}, {B::Twig, 1}}, {}},      // Dead branch
        {66, 0.3f, 'S', true, {{B::GoldLeaves, 1}}, {}},                // Red leaf pile
        {67, 0.3f, 'S', true, {{B::Twig, 1}}, {}},                      // Pine cones
        {68, 0.3f, 'S', true, {{B::Leaves, 1}}, {{item::Berries, 2}}},  // Wild strawberries
        {69, 0.3f, 'S', true, {{B::Leaves, 1}}, {{item::Flower, 1}}},   // Lupins
        {70, 0.4f, 'S', true, {{B::Leaves, 1}}, {}},                    // Thistles
        {71, 0.4f, 'S', true, {{B::Leaves, 1}}, {}},                    // Cattails
        {72, 0.3f, 'S', true, {{B::Leaves, 1}}, {}},                    // Lily pads
        {73, 0.3f, 'S', true, {{B::Leaves, 1}}, {{item::Flower, 1}}},   // Marsh marigolds
        {74, 0.3f, 'S', true, {{B::Leaves, 1}}, {}},                    // Horsetails
        {75, 1.6f, 'W', false, {{B::Leaves, 1}}, {}},                   // Saguaro
        {76, 0.8f, 'W', true, {{B::Leaves, 1}}, {{item::Berries, 1}}},  // Barrel cactus
        {77, 0.9f, 'W', true, {{B::Leaves, 1}}, {{item::Berries, 2}}},  // Prickly pear
        {78, 0.9f, 'W', true, {{B::Leaves, 1}}, {}},                    // Agave
        {79, 0.4f, 'W', true, {{B::Twig, 2}}, {}},                      // Dead bush
        {80, 0.8f, 'S', true, {{B::Calcite, 1}}, {}},                   // Bleached skull
        {81, 0.5f, 'W', true, {{B::Twig, 2}}, {}},                      // Sagebrush
        {82, 0.3f, 'W', true, {{B::Twig, 2}}, {}},                      // Tumbleweed
        {83, 1.6f, 'S', false, {{B::RedSandstone, 2}}, {}},             // Desert rocks
        {84, 0.7f, 'W', true, {{B::Twig, 1}, {B::Snow, 1}}, {}},        // Snowy bush
        {85, 1.8f, 'S', false, {{B::Stone, 2}, {B::Snow, 1}}, {}},      // Snow-capped rocks
        {86, 1.4f, 'S', false, {{B::PackedIce, 2}}, {}},                // Ice chunks
        {87, 0.5f, 'W', true, {{B::Twig, 2}}, {}},                      // Frosted shrub
        {88, 0.3f, 'S', true, {{B::Moss, 1}}, {}},                      // Tundra lichen
        {89, 1.4f, 'W', true, {{B::Driftwood, 2}}, {}},                 // Driftwood pile
        {90, 0.3f, 'S', true, {{B::Calcite, 1}}, {{item::Shell, 2}}},   // Shells and starfish
        {91, 0.3f, 'S', true, {{B::Leaves, 1}}, {}},                    // Dune grass
        {92, 2.0f, 'W', false, {{B::Log, 1}, {B::Wicker, 1}}, {{item::Berries, 3}}},  // Beehive stump
        {93, 0.8f, 'S', true, {{B::CoarseDirt, 1}}, {}},                              // Anthill
        {94, 0.5f, 'W', true, {{B::Twig, 2}}, {{item::Berries, 1}}},                  // Fallen nest
    };
    return table;
}

struct PropBreaking : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    void SetUp() override { g = testing::player_on_floor(w, X - 6, X + 6, Z - 6, Z + 6); }
    void aim(const BlockPos& cell, uint16_t kind) {
        world::place_ground_prop(w, {kind, cell, {cell.x + 0.5f, float(cell.y), cell.z + 0.5f}, 1.0f, true});
        g.aim.ground_prop = {"", {cell.x, cell.y, cell.z}, 1};
        g.hands.prop_hit = {};
    }
    void empty_hands() {
        for (uint32_t s = 0; s < kPackSlots; ++s)
            set_pack_slot(g.items, g.player.mode, s, 0, 0);
        g.hands.loose_blocks.clear();
        g.events.sounds.clear();
        g.events.chat.clear();
        g.effects.debris.clear();
    }
};

// Each kind by the table: a bare-handed tap, then a hold until it breaks, what it drops and gives.
TEST_F(PropBreaking, EveryKindBreaksByItsRow) {
    ASSERT_EQ(rows().size(), 95u);
    for (const Row& r : rows()) {
        SCOPED_TRACE(r.kind);
        ASSERT_EQ(r.kind, &r - rows().data());
        const BlockPos tap_cell{X - 47 + r.kind, Y + 1, Z - 20};
        const BlockPos hold_cell{X - 47 + r.kind, Y + 1, Z + 20};
        // A bare-handed tap: nothing on a kind that is not tapped; a kind with forage breaks at
        // once, one without takes 0.55 with the hit sound of its material.
        empty_hands();
        aim(tap_cell, r.kind);
        tap_ground_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                        g.items.selected, w);
        if (!r.tap) {
            EXPECT_TRUE(world::ground_prop_at(w, tap_cell));
            EXPECT_EQ(g.hands.prop_hit.active, 0u);
        } else if (!r.forage.empty()) {
            EXPECT_FALSE(world::ground_prop_at(w, tap_cell));
        } else {
            EXPECT_TRUE(world::ground_prop_at(w, tap_cell));
            EXPECT_FLOAT_EQ(g.hands.prop_hit.progress, 0.55f);
            ASSERT_FALSE(g.events.sounds.empty());
            EXPECT_EQ(g.events.sounds.back().name, r.material == 'W' ? "mine_wood" : "mine_stone");
        }
        // Held by hand it breaks after its hold time (at least 0.25 s).
        empty_hands();
        aim(hold_cell, r.kind);
        int ticks = 0;
        std::string first_hit;
        while (world::ground_prop_at(w, hold_cell) && ticks < 400) {
            hold_ground_prop(g.hands, g.player, g.events, g.effects, g.aim,
                             pack_in_use(g.items, g.player.mode), g.items.selected, g.clock, w, true);
            ++ticks;
            if (first_hit.empty() && !g.events.sounds.empty()) first_hit = g.events.sounds.front().name;
        }
        EXPECT_NEAR(ticks, 60.0f * std::max(r.hold, 0.25f), 1.0f);
        EXPECT_EQ(first_hit, r.material == 'F' ? "forage" : r.material == 'W' ? "mine_wood" : "mine_stone");
        // The break: its sound and ten chips of its material.
        ASSERT_FALSE(g.events.sounds.empty());
        const SoundCue& cue = g.events.sounds.back();
        EXPECT_EQ(cue.name, r.drops.empty() ? "forage" : r.material == 'W' ? "break_wood" : "break_stone");
        EXPECT_FLOAT_EQ(cue.volume, r.drops.empty() ? 0.6f : 0.7f);
        const std::array<float, 4> chips = r.drops.empty()     ? std::array{0.36f, 0.52f, 0.24f, 1.0f}
                                           : r.material == 'W' ? std::array{0.42f, 0.29f, 0.15f, 1.0f}
                                                               : std::array{0.48f, 0.47f, 0.43f, 1.0f};
        ASSERT_GE(g.effects.debris.size(), 10u);
        for (size_t i = g.effects.debris.size() - 10; i < g.effects.debris.size(); ++i)
            EXPECT_EQ(g.effects.debris[i].color, chips) << i;
        // Block drops and the forage that places a block lie as loose blocks; the rest is packed.
        std::vector<Count> loose = r.drops;
        for (const Loot& f : r.forage) {
            const uint8_t placed = item_block(f.item);
            if (placed != kNoBlock)
                loose.push_back({static_cast<Block>(placed), f.count});
            else
                EXPECT_EQ(pack_stock(g.items, g.player.mode, f.item), f.count) << f.item;
        }
        size_t pieces = 0;
        for (const Count& c : loose) {
            pieces += c.count;
            const size_t n = static_cast<size_t>(std::count_if(
                g.hands.loose_blocks.begin(), g.hands.loose_blocks.end(), [&](const LooseBlock& p) {
                    return p.block == world::block_id(c.block) && p.item == kNoItem && p.amount == 1;
                }));
            size_t expected = 0;
            for (const Count& d : loose)
                if (d.block == c.block) expected += d.count;
            EXPECT_EQ(n, expected) << world::block_name(c.block);
        }
        EXPECT_EQ(g.hands.loose_blocks.size(), pieces);
    }
}

// Tool factors: a pickaxe 3.5 on stone and 1.6 on wood, a hatchet 3.5 on wood and 1.6 on stone,
// a warhammer 2.4 on stone and 1.6 on wood, a sword, spear or shovel 1.6 on both, anything else 1.
TEST_F(PropBreaking, ToolsShortenTheHoldByTheirFactors) {
    const struct {
        Slot tool;
        float stone, wood;
    } tools[] = {
        {item::Pickaxe, 3.5f, 1.6f}, {item::IronPickaxe, 3.5f, 1.6f}, {item::DiamondPickaxe, 3.5f, 1.6f},
        {item::Hatchet, 1.6f, 3.5f}, {item::Warhammer, 2.4f, 1.6f},   {item::Sword, 1.6f, 1.6f},
        {item::Spear, 1.6f, 1.6f},   {item::Shovel, 1.6f, 1.6f},      {item::Twig, 1.0f, 1.0f},
    };
    int n = 0;
    for (const auto& t : tools) {
        for (const auto& [kind, hold, wood] :
             {std::tuple<uint16_t, float, bool>{3, 2.8f, false}, {5, 2.4f, true}}) {
            SCOPED_TRACE(std::to_string(t.tool) + " on kind " + std::to_string(kind));
            empty_hands();
            set_pack_slot(g.items, g.player.mode, 0, t.tool, 1);
            const BlockPos cell{X - 40 + n++, Y + 1, Z - 30};
            aim(cell, kind);
            int ticks = 0;
            while (world::ground_prop_at(w, cell) && ticks < 400) {
                hold_ground_prop(g.hands, g.player, g.events, g.effects, g.aim,
                                 pack_in_use(g.items, g.player.mode), g.items.selected, g.clock, w, true);
                ++ticks;
            }
            EXPECT_NEAR(ticks, 60.0f * hold / (wood ? t.wood : t.stone), 1.0f);
        }
    }
}

}  // namespace prop_breaking_cases
}  // namespace
}  // namespace mf::game
