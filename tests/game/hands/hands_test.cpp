#include "game/actions/hands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/num.h"
#include "game/actions/aim.h"
#include "game/actions/aim_lookups.h"
#include "game/actions/blows/finish.h"
#include "game/actions/blows/finish_open.h"
#include "game/actions/blows/swings.h"
#include "game/actions/blows/thrown_items.h"
#include "game/actions/hand_actions.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/mining/mining.h"
#include "game/actions/mining/prop_breaking.h"
#include "game/actions/mining/props_in_hand.h"
#include "game/actions/pack_access.h"
#include "game/actions/pickups.h"
#include "game/actions/placing/placing.h"
#include "game/actions/placing/plants.h"
#include "game/avatar/avatar.h"
#include "game/core/player_pose.h"
#include "game/core/reach/strike_services.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/creature_strikes.h"
#include "game/creatures/species.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/items/pack_service.h"
#include "game/new_game.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/text.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "stage_hands.h"
#include "stage_run.h"
#include "world/biomes/decor_catalogues.h"
#include "world/biomes/flora_catalogue.h"
#include "world/biomes/prop_yields.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/plants/tree_leaves.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;
using world::Block;
using world::BlockPos;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;

// A player standing on a stone floor at (X, Y + 1, Z), looking toward -z, with an empty pack.
// One tick of the loose blocks, which pack what they bring into the Normal pockets.
void step_loose_blocks(Game& g, const world::World& w) {
    const GameMode normal = GameMode::Normal;
    PackInUse pack(g.items, normal);
    advance_loose_blocks(g.hands.loose_blocks, g.player, pack, g.events, g.clock, w);
}

struct Hands : ::testing::Test {
    world::World w = make_test_world();
    Game g;

    void SetUp() override {
        g = testing::player_on_floor(w, X - 6, X + 6, Z - 8, Z + 6);
        g.player.velocity = glm::vec3(0.0f);
        g.player.yaw = g.player.body_yaw = g.player.pitch = 0.0f;
        g.player.grounded = 1;
    }

    void hold(Slot item, uint16_t amount = 1) { set_pack_slot(g.items, g.player.mode, 0, item, amount); }
    // One tick of the throw under way, letting go into the pack the tick hands its stages.
    void throw_tick() {
        with_stage_services(g, w, [&](Services& services) {
            advance_throw(g.hands, g.player, g.events, services.pack, held_item(g.items, g.player.mode),
                          g.clock, view_bob_offset(g.player), w);
        });
    }
    void aim_at(BlockPos cell, std::array<int32_t, 3> normal) {
        g.aim = AimRecord{};
        g.aim.target_kind = 2;
        g.aim.state = 0;
        g.aim.cell = {cell.x, cell.y, cell.z};
        g.aim.normal = normal;
        g.aim.distance = 1.5f;
    }
    bool chat_has(std::string_view line) const {
        return std::find(g.events.chat.begin(), g.events.chat.end(), line) != g.events.chat.end();
    }
    LooseBlock piece(uint8_t block, uint16_t item, uint16_t amount, glm::vec3 at = {0.0f, 0.0f, 0.0f}) const {
        LooseBlock p;
        p.block = block;
        p.item = item;
        p.amount = amount;
        p.position = at;
        return p;
    }
};

// ---- Loose blocks ----

TEST_F(Hands, AtTheCapADropMergesIntoItsKindOrForgetsTheOldest) {
    const uint8_t stone = world::block_id(Block::Stone), log = world::block_id(Block::Log);
    for (size_t i = 0; i < kMaxLooseBlocks; ++i)
        g.hands.loose_blocks.push_back(piece(i == 300 ? stone : log, kNoItem, i == 300 ? 10 : 1));
    g.hands.loose_blocks[0].amount = 7;  // the oldest, a Log

    add_loose_block(g.hands.loose_blocks, piece(stone, kNoItem, 1));
    EXPECT_EQ(g.hands.loose_blocks.size(), kMaxLooseBlocks);
    EXPECT_EQ(g.hands.loose_blocks[300].amount, 11);

    add_loose_block(g.hands.loose_blocks, piece(world::block_id(Block::Glass), kNoItem, 1));
    ASSERT_EQ(g.hands.loose_blocks.size(), kMaxLooseBlocks);
    EXPECT_EQ(g.hands.loose_blocks.front().amount, 1) << "the oldest entry is forgotten";
    EXPECT_EQ(g.hands.loose_blocks.back().block, world::block_id(Block::Glass));

    // An item drop never merges into a plain block of the same byte.
    add_loose_block(g.hands.loose_blocks, piece(0, item::Berries, 1));
    EXPECT_EQ(g.hands.loose_blocks.back().item, item::Berries);
}

TEST(LootRoll, ChancesAmountsAndScale) {
    const struct {
        LootEntry entry;
        float scale;
        uint16_t amount;  // 0: no stack
    } cases[] = {
        {{1.0f, 2, 2, item::Moss}, 1.0f, 2},
        {{1.0f, 0, 0, item::Moss}, 1.0f, 0},
        {{0.0f, 1, 5, item::Moss}, 1.0f, 0},
        {{1.0f, 1, 1, item::Moss}, 1.0005f, 1},
        {{1.0f, 1, 1, item::Moss}, 0.4f, 0},
        {{1.0f, 3, 3, item::Moss}, 2.5f, 8},  // 7.5 rounds away from zero
    };
    for (uint64_t seed : {1ull, 99ull, 0xdeadbeefull}) {
        for (const auto& c : cases) {
            const std::vector<Stack> out = roll_drops({&c.entry, 1}, seed, c.scale);
            if (c.amount == 0) {
                EXPECT_TRUE(out.empty());
            } else {
                ASSERT_EQ(out.size(), 1u);
                EXPECT_EQ(out[0].amount, c.amount);
            }
        }
    }
    // A range rolls within its bounds.
    const LootEntry range{1.0f, 2, 5, item::Bone};
    for (uint64_t seed = 0; seed < 200; ++seed) {
        const auto out = roll_drops({&range, 1}, seed, 1.0f);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_GE(out[0].amount, 2);
        EXPECT_LE(out[0].amount, 5);
    }
}

TEST_F(Hands, DroppedPlanksBecomeBlocksAndStairsStayItems) {
    const LootEntry planks{1.0f, 3, 3, item::Planks};
    spawn_drops(g.hands.loose_blocks, {X + 0.5f, Y + 2.0f, Z + 0.5f}, {&planks, 1}, 5, 1.0f);
    ASSERT_EQ(g.hands.loose_blocks.size(), 3u);
    for (const LooseBlock& p : g.hands.loose_blocks) {
        EXPECT_EQ(p.item, kNoItem);
        EXPECT_EQ(p.block, world::block_id(Block::Planks));
        EXPECT_EQ(p.amount, 1);
    }
    g.hands.loose_blocks.clear();
    const LootEntry stairs{1.0f, 1, 1, item::StoneStairs};
    spawn_drops(g.hands.loose_blocks, {X + 0.5f, Y + 2.0f, Z + 0.5f}, {&stairs, 1}, 5, 1.0f);
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    EXPECT_EQ(g.hands.loose_blocks[0].item, item::StoneStairs);
}

TEST_F(Hands, AFastFallBouncesASlowOneStops) {
    // The floor's top is at Y + 1; pieces start just above it.
    LooseBlock fast = piece(world::block_id(Block::Stone), kNoItem, 1, {X + 0.5f, Y + 1.2f, Z + 0.5f});
    fast.velocity = -20.0f;
    step_loose_block(w, fast);
    EXPECT_NEAR(fast.velocity, 4.47f, 0.05f);
    EXPECT_FLOAT_EQ(fast.position.y, Y + 1.125f);

    LooseBlock slow = piece(world::block_id(Block::Stone), kNoItem, 1, {X + 0.5f, Y + 1.14f, Z + 0.5f});
    slow.velocity = -2.0f;
    step_loose_block(w, slow);
    EXPECT_EQ(slow.velocity, 0.0f);
    EXPECT_FLOAT_EQ(slow.position.y, Y + 1.125f);
    step_loose_block(w, slow);
    EXPECT_EQ(slow.settled, 1);
}

TEST_F(Hands, SettledNeighboursMergeOnlyWhenClose) {
    for (float gap : {0.4f, 0.6f}) {
        g.hands.loose_blocks.clear();
        for (float dx : {0.0f, gap}) {
            LooseBlock p =
                piece(world::block_id(Block::Stone), kNoItem, 2, {X + 0.5f + dx, Y + 1.125f, Z + 0.5f});
            p.settled = 1;
            p.age = dx;
            g.hands.loose_blocks.push_back(p);
        }
        merge_loose_blocks(g.hands.loose_blocks);
        if (gap < 0.5f) {
            ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
            EXPECT_EQ(g.hands.loose_blocks[0].amount, 4);
            EXPECT_EQ(g.hands.loose_blocks[0].age, 0.0f);
        } else {
            EXPECT_EQ(g.hands.loose_blocks.size(), 2u);
        }
    }
}

TEST_F(Hands, APieceNearThePlayerIsCollectedOnceItHasAged) {
    add_loose_block(g.hands.loose_blocks, piece(world::block_id(Block::Dirt), kNoItem, 3,
                                                g.player.position + glm::vec3(0.0f, 0.3f, 1.2f)));
    step_loose_blocks(g, w);
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Soil), 0u) << "not before 0.35 s";
    for (int i = 0; i < 60 && !g.hands.loose_blocks.empty(); ++i)
        step_loose_blocks(g, w);
    EXPECT_TRUE(g.hands.loose_blocks.empty());
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Soil), 3u);
}

// Beyond 32 blocks of the pickup point a record is frozen; nearer it ages by a tick.
TEST_F(Hands, AFarRecordNeitherAgesNorMoves) {
    const glm::vec3 p = g.player.position + glm::vec3(0.0f, 0.78f, 0.0f);
    for (float d : {33.0f, 31.0f}) {
        g.hands.loose_blocks = {
            piece(world::block_id(Block::Dirt), kNoItem, 1, p + glm::vec3(d, 0.0f, 0.0f))};
        for (int i = 0; i < 30; ++i)
            step_loose_blocks(g, w);
        ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
        if (d > 32.0f)
            EXPECT_EQ(g.hands.loose_blocks[0].age, 0.0f);
        else
            EXPECT_NEAR(g.hands.loose_blocks[0].age, 0.5f, 1e-5f);
    }
}

// A record at the feet lies still for 20 ticks (0.35 s) and is pulled from the 21st; in Dreamer
// mode it never is.
TEST_F(Hands, APullBeginsOnTheTwentyFirstTickOnlyInNormalMode) {
    for (GameMode mode : {GameMode::Normal, GameMode::Dreamer}) {
        g.player.mode = mode;
        LooseBlock r = piece(world::block_id(Block::Dirt), kNoItem, 1,
                             g.player.position + glm::vec3(0.0f, 0.125f, 1.5f));
        r.settled = 1;
        g.hands.loose_blocks = {r};
        for (int i = 0; i < 20; ++i)
            step_loose_blocks(g, w);
        EXPECT_EQ(g.hands.loose_blocks[0].lateral[1], 0.0f);
        step_loose_blocks(g, w);
        if (mode == GameMode::Normal)
            EXPECT_LT(g.hands.loose_blocks[0].lateral[1], -0.5f) << "pulled toward the player (-z)";
        else
            EXPECT_EQ(g.hands.loose_blocks[0].lateral[1], 0.0f);
    }
}

// Five Dirt into a pack with room for three: three are taken and reported, two stay and fall back
// to their physics.
TEST_F(Hands, APartlyFittingRecordReportsWhatWasTaken) {
    for (uint32_t slot = 0; slot < 35; ++slot)
        set_pack_slot(g.items, g.player.mode, slot, item::Sword, 1);
    set_pack_slot(g.items, g.player.mode, 35, item::Soil, 61);
    g.events.sounds.clear();
    g.events.chat.clear();
    add_loose_block(g.hands.loose_blocks, piece(world::block_id(Block::Dirt), kNoItem, 5,
                                                g.player.position + glm::vec3(0.0f, 0.3f, 1.0f)));
    g.hands.loose_blocks[0].age = 0.4f;
    for (int i = 0; i < 60 && g.hands.loose_blocks[0].amount == 5; ++i)
        step_loose_blocks(g, w);
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    EXPECT_EQ(g.hands.loose_blocks[0].amount, 2);
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Soil), 64u);
    EXPECT_TRUE(chat_has("+3 " + translated_item_name(item::Soil)));
    ASSERT_EQ(g.events.sounds.size(), 1u);
    EXPECT_EQ(g.events.sounds[0].name, "forage");
    EXPECT_FLOAT_EQ(g.events.sounds[0].volume, 0.3f);
    EXPECT_FLOAT_EQ(g.events.sounds[0].pitch, 1.35f);
    const float v = g.hands.loose_blocks[0].velocity;
    step_loose_blocks(g, w);
    EXPECT_NEAR(g.hands.loose_blocks[0].velocity, v - 0.3f, 1e-4f) << "no unit fits: its physics again";
    EXPECT_EQ(g.hands.loose_blocks[0].amount, 2);
}

// A record lives while it has an amount, lies above -64 and is younger than 300 s.
TEST_F(Hands, ARecordExpiresByAgeHeightOrAmount) {
    const struct {
        float y, age;
        uint16_t amount;
        bool stays;
    } cases[] = {{-63.9f, 299.9f - 1.0f / 60.0f, 1, true},
                 {-63.9f, 299.99f, 1, false},
                 {-64.5f, 1.0f, 1, false},
                 {-63.0f, 1.0f, 0, false}};
    g.player.mode = GameMode::Dreamer;  // nothing is pulled
    g.player.position.y = -63.0f;       // within 32 of the records, so they age
    for (const auto& c : cases) {
        LooseBlock r = piece(world::block_id(Block::Dirt), kNoItem, c.amount,
                             {g.player.position.x, c.y, g.player.position.z});
        r.age = c.age;
        g.hands.loose_blocks = {r};
        step_loose_blocks(g, w);
        EXPECT_EQ(g.hands.loose_blocks.size(), c.stays ? 1u : 0u) << c.y << " " << c.age;
    }
}

// Resting records merge only with the same block and the same item (both none or equal).
TEST_F(Hands, RecordsWithAndWithoutAnItemNeverMerge) {
    for (uint16_t second : {kNoItem, uint16_t{item::Soil}}) {
        g.hands.loose_blocks.clear();
        for (uint16_t item : {kNoItem, second}) {
            LooseBlock p = piece(world::block_id(Block::Dirt), item, 1, {X + 0.5f, Y + 1.125f, Z + 0.5f});
            p.settled = 1;
            g.hands.loose_blocks.push_back(p);
        }
        merge_loose_blocks(g.hands.loose_blocks);
        EXPECT_EQ(g.hands.loose_blocks.size(), second == kNoItem ? 1u : 2u);
    }
}

// ---- Mining ----

TEST(BlockMaterial, TableAndBreakTimes) {
    const struct {
        Block block;
        MaterialClass cls;
        float hardness;
    } rows[] = {
        {Block::Stone, MaterialClass::Stone, 3.75f},    {Block::Log, MaterialClass::Wood, 2.45f},
        {Block::Leaves, MaterialClass::Foliage, 0.12f}, {Block::Glass, MaterialClass::Glass, 0.32f},
        {Block::Copper, MaterialClass::Metal, 4.3f},    {Block::Snow, MaterialClass::Earth, 0.32f},
        {Block::Rimstone, MaterialClass::Stone, 22.0f}, {Block::HellBedrock, MaterialClass::None, 0.0f},
        {Block::Water, MaterialClass::None, 0.0f}};
    for (const auto& r : rows) {
        EXPECT_EQ(block_material(r.block).material_class, r.cls) << world::block_name(r.block);
        EXPECT_FLOAT_EQ(block_material(r.block).hardness, r.hardness) << world::block_name(r.block);
    }
    EXPECT_FLOAT_EQ(mining_time(MaterialClass::Stone, 3.75f, item::IronPickaxe), 3.75f / 8.5f);
    EXPECT_FLOAT_EQ(mining_time(MaterialClass::Foliage, 0.12f, item::Sword), 0.14f);
    EXPECT_FLOAT_EQ(mining_time(MaterialClass::Glass, 0.32f, item::DiamondPickaxe), 0.32f);
}

TEST_F(Hands, TheAimRunsAlongTheCamerasViewInEveryCameraMode) {
    g.player.pitch = -0.3f;
    const glm::vec3 eye = view_bob_offset(g.player), look = look_direction(g.player);
    // First person: from the eye along the view.
    ViewRay ray = aim_ray(g.player, view_bob_offset(g.player), hand_item_transform(g.player, w));
    EXPECT_LT(glm::distance(ray.origin, eye), 1e-5f);
    EXPECT_LT(glm::distance(ray.direction, look), 5e-4f);
    // Behind the player: from the chase camera 3.5 back, still along the view.
    g.player.camera_mode = 1;
    const std::array<glm::vec3, 2> behind = hand_item_transform(g.player, w);
    EXPECT_LT(glm::distance(behind[1], behind[0] + look), 5e-4f);  // the camera looks along the view
    ray = aim_ray(g.player, view_bob_offset(g.player), behind);
    EXPECT_NEAR(glm::dot(eye - ray.origin, look), 3.5f, 0.05f);
    EXPECT_LT(glm::distance(ray.direction, look), 5e-4f);
    // In front of the player the camera looks back at the eye, but the aim leaves the eye along
    // the view.
    g.player.camera_mode = 2;
    const std::array<glm::vec3, 2> in_front = hand_item_transform(g.player, w);
    EXPECT_LT(glm::distance(in_front[1], eye), 1e-5f);
    ray = aim_ray(g.player, view_bob_offset(g.player), in_front);
    EXPECT_LT(glm::distance(ray.origin, eye), 1e-5f);
    EXPECT_LT(glm::distance(ray.direction, look), 5e-4f);
}

TEST_F(Hands, MiningRateFollowsTheFooting) {
    fill(w, X, X, Y + 2, Y + 2, Z - 2, Z - 2, Block::Stone);
    update_aim(g, w);
    ASSERT_EQ(g.aim.target_kind, 2);
    const struct {
        uint8_t grounded, head_under;
        float rate;
    } cases[] = {{1, 0, 1.0f / 60.0f}, {0, 0, 0.77f / 60.0f}, {1, 1, 0.55f / 60.0f}};
    for (const auto& c : cases) {
        g.hands.mining.item = kEmptyCell;
        g.player.grounded = c.grounded;
        g.player.head_under = c.head_under;
        mine_block_tick(testing::StageHands(g, w).work(), true);
        EXPECT_FLOAT_EQ(g.hands.mining.elapsed, c.rate);
        EXPECT_FLOAT_EQ(g.hands.mining.needed, 3.75f);
    }
    // Another slot restarts; letting go makes the record idle.
    g.player.head_under = 0;
    g.player.grounded = 1;
    mine_block_tick(testing::StageHands(g, w).work(), true);
    hold(item::Pickaxe);
    mine_block_tick(testing::StageHands(g, w).work(), true);
    EXPECT_FLOAT_EQ(g.hands.mining.elapsed, 1.0f / 60.0f);
    mine_block_tick(testing::StageHands(g, w).work(), false);
    EXPECT_EQ(g.hands.mining.item, kEmptyCell);
}

TEST_F(Hands, TooWeakAPickaxeIsRefusedWithALineEveryThreeSeconds) {
    const struct {
        Block block;
        Slot tool;
        const char* line;
    } cases[] = {{Block::DiamondOre, item::Pickaxe, "chat.mining.need_iron_pickaxe"},
                 {Block::Rimstone, item::IronPickaxe, "chat.mining.need_diamond_pickaxe"}};
    for (const auto& c : cases) {
        g.events.chat.clear();
        g.hands.pickaxe_note_time = 0.0f;
        fill(w, X, X, Y + 2, Y + 2, Z - 2, Z - 2, c.block);
        hold(c.tool);
        update_aim(g, w);
        for (int i = 0; i < 120; ++i) {
            mine_block_tick(testing::StageHands(g, w).work(), true);
            g.clock += kTick;
        }
        EXPECT_EQ(std::count(g.events.chat.begin(), g.events.chat.end(), c.line), 1);
        EXPECT_EQ(g.hands.mining.item, kEmptyCell);
        EXPECT_EQ(world::block_at(w, {X, Y + 2, Z - 2}), c.block);
        g.clock += 3.0f;
        g.hands.mining_cooldown = 0.0f;
        mine_block_tick(testing::StageHands(g, w).work(), true);
        EXPECT_EQ(std::count(g.events.chat.begin(), g.events.chat.end(), c.line), 2);
    }
}

TEST_F(Hands, UnbreakableBlocksNeverStartAndDreamerBreaksAtOnce) {
    for (Block b : {Block::Water, Block::Lava, Block::HellBedrock, Block::AscensionCore}) {
        aim_at({X, Y + 2, Z - 2}, {0, 0, 1});
        g.hands.mining_cooldown = 0.0f;
        fill(w, X, X, Y + 2, Y + 2, Z - 2, Z - 2, b);
        mine_block_tick(testing::StageHands(g, w).work(), true);
        EXPECT_EQ(g.hands.mining.item, kEmptyCell) << world::block_name(b);
    }
    fill(w, X, X, Y + 2, Y + 2, Z - 2, Z - 2, Block::Obsidian);
    g.player.mode = GameMode::Dreamer;
    mine_block_tick(testing::StageHands(g, w).work(), true);
    EXPECT_EQ(world::block_at(w, {X, Y + 2, Z - 2}), Block::Air);
    EXPECT_TRUE(g.hands.loose_blocks.empty());
}

// ---- Aim ----

TEST_F(Hands, TheAimLabelsTheNearestThing) {
    fill(w, X, X, Y + 2, Y + 2, Z - 3, Z - 3, Block::Stone);
    update_aim(g, w);
    EXPECT_EQ(g.aim.target_kind, 2);
    EXPECT_EQ(g.aim.cell, (std::array<int32_t, 3>{X, Y + 2, Z - 3}));
    EXPECT_EQ(g.aim.normal, (std::array<int32_t, 3>{0, 0, 1}));
    EXPECT_NEAR(g.aim.distance, 2.5f, 1e-4f);

    // A torch in front of the stone is aimed as a whole cell.
    fill(w, X, X, Y + 2, Y + 2, Z - 2, Z - 2, Block::Torch);
    update_aim(g, w);
    EXPECT_EQ(g.aim.cell, (std::array<int32_t, 3>{X, Y + 2, Z - 2}));

    // With a bucket the ray stops on water; without one it passes.
    fill(w, X, X, Y + 2, Y + 2, Z - 2, Z - 2, Block::Water);
    update_aim(g, w);
    EXPECT_EQ(g.aim.cell[2], Z - 3);
    hold(item::Bucket);
    update_aim(g, w);
    EXPECT_EQ(g.aim.cell[2], Z - 2);
    hold(0, 0);

    // A ground prop on the way is the label; no block face is aimed.
    world::place_ground_prop(w, {0, {X, Y + 1, Z - 1}, {X + 0.5f, Y + 1.0f, Z - 0.5f}, 4.0f, true});
    g.player.pitch = -0.9f;
    update_aim(g, w);
    EXPECT_EQ(g.aim.target_kind, -1);
    EXPECT_EQ(g.aim.ground_prop.tag, 1);
    EXPECT_EQ(g.aim.text, "Beach pebbles");

    g.player.health = 0.0f;
    update_aim(g, w);
    EXPECT_EQ(g.aim.state, 2u);
    EXPECT_EQ(g.aim.ground_prop.tag, 2);
}

TEST_F(Hands, SpeciesCreaturesAreAimedByTheirBodies) {
    // A creature 3 m ahead: its species name is the label and the bar its share of full health.
    const glm::vec3 eye = view_bob_offset(g.player);
    uint16_t walker = 0xFFFF, flier = 0xFFFF;
    for (uint16_t k = 0; k < kBuiltinSpecies; ++k) {
        const SpeciesBody b = species_body(k);
        if (walker == 0xFFFF && b.posture == 0 && b.health > 20) walker = k;
        // A flier or swimmer whose centre, raised like a walker's, would leave the ray.
        if (flier == 0xFFFF && (b.posture == 5 || b.posture == 6) && b.radius < 0.5f * b.height) flier = k;
    }
    ASSERT_NE(walker, 0xFFFF);
    Creature c;
    c.id = 9;
    c.kind = walker;
    c.position = {eye.x, eye.y - 0.55f * species_body(walker).height, eye.z - 3.0f};
    c.health = static_cast<uint16_t>(species_body(walker).health / 2);
    g.creatures.creatures = {c};
    update_aim(g, w);
    EXPECT_EQ(g.aim.target_kind, 0);
    EXPECT_EQ(g.aim.state, 1u);
    EXPECT_EQ(g.aim.text, species_name(walker));
    EXPECT_NEAR(g.aim.bar, float(c.health) / float(species_body(walker).health), 1e-6f);

    if (flier == 0xFFFF) GTEST_SKIP() << "no flier with a slim body";
    const SpeciesBody b = species_body(flier);
    Creature f;
    f.id = 10;
    f.kind = flier;
    f.health = b.health;
    // Scaled so that a walker's raise of 0.55 × height would lift the ball clear of the ray.
    f.size = 0.3f / (0.55f * b.height - std::max(b.radius, 0.5f * b.height));
    const float r = std::max(b.radius, 0.5f * b.height) * f.size + 0.08f;
    f.position = {eye.x, eye.y, eye.z - 2.0f - r};
    g.creatures.creatures = {f};
    update_aim(g, w);
    EXPECT_EQ(g.aim.target_kind, 0) << "a flier is centred on its position";
}

TEST_F(Hands, WildCatchesAndTreeTrunksAreAimed) {
    // A catch 2 m ahead is labelled with its name and id; behind a wall it is not seen.
    const glm::vec3 ahead = view_bob_offset(g.player) + glm::vec3(0.0f, 0.0f, -2.0f);
    g.creatures.wildlife.creatures = {
        WildCreature{.id = 77, .previous = ahead, .position = ahead, .kind = 12, .fresh = 0, .shown = 1}};
    update_aim(g, w);
    EXPECT_EQ(g.aim.target_kind, 1);
    EXPECT_EQ(g.aim.hit_slot, std::optional<uint16_t>{12});
    EXPECT_EQ(g.aim.target_id, 77u);
    EXPECT_EQ(g.aim.text, world_thing_text("Mountain boulder"));
    fill(w, X, X, Y + 2, Y + 2, Z - 1, Z - 1, Block::Stone);
    update_aim(g, w);
    EXPECT_EQ(g.aim.target_kind, 2) << "the wall is the label";
    fill(w, X, X, Y + 2, Y + 2, Z - 1, Z - 1, Block::Air);
    g.creatures.wildlife.creatures.clear();

    // A standing tree's trunk 2 m away is the label; once taken it is not.
    const auto trees = world::trees_around(w.seed(), w.spawn_point()[0], w.spawn_point()[2], 80.0f);
    ASSERT_FALSE(trees.empty());
    const world::PlacedTree& tree = trees.front();
    state_of(w).trees.standing = {tree};
    g.player.position = g.player.prev_position = {tree.x + 2.0f, tree.y, tree.z};
    g.player.yaw = -base::kHalfPi;  // looking toward -x
    update_aim(g, w);
    EXPECT_EQ(g.aim.tree.flag, 1u);
    EXPECT_EQ(g.aim.tree.id, (std::array<int32_t, 2>{tree.cell_x, tree.cell_z}));
    const float trunk = std::clamp(world::tree_dimensions(tree.species).trunk_half, 0.12f, 1.5f) *
                        tree.scale * world::tree_size_row(tree.size_class).width;
    EXPECT_NEAR(g.aim.tree.distance, 2.0f - (trunk + 0.08f), 0.05f);
    EXPECT_EQ(g.aim.target_kind, -1);
    EXPECT_EQ(g.aim.state, 0u);
    // Named by its species.
    ASSERT_NE(world::tree_species_row(tree.species), nullptr);
    EXPECT_EQ(g.aim.text, world_thing_text(world::tree_species_row(tree.species)->display_name));
    EXPECT_NE(g.aim.text, world_thing_text("Tree"));
    ASSERT_TRUE(world::take_tree(w, tree.cell_x, tree.cell_z));
    update_aim(g, w);
    EXPECT_EQ(g.aim.tree.flag, 0u);
}

TEST_F(Hands, ABeastBeyondReachIsNotAimed) {
    fill(w, X, X, Y + 2, Y + 2, Z - 8, Z - 8, Block::Stone);
    HostileCreature beast;
    beast.id = 7;
    beast.kind = CreatureKind::Thornhound;
    beast.position = {X + 0.5f, Y + 2.0f, Z - 5.6f};  // 6 m from the eye
    g.creatures.hostiles.push_back(beast);
    update_aim(g, w);
    EXPECT_NE(g.aim.target_kind, 0);
    g.creatures.hostiles[0].position.z = Z - 2.5f;
    update_aim(g, w);
    EXPECT_EQ(g.aim.target_kind, 0);
    EXPECT_EQ(g.aim.text, "Thornhound");
}

// ---- Placing ----

TEST_F(Hands, PlacingRules) {
    // Against the side of the floor block under the player's own cell: nothing.
    hold(item::Planks, 5);
    aim_at({X, Y, Z}, {0, 1, 0});
    place_block_item(testing::StageHands(g, w).work(), item::Planks);
    EXPECT_EQ(world::block_at(w, {X, Y + 1, Z}), Block::Air);

    // Into water: replaced, neighbours woken 5 ticks later; one plank used.
    fill(w, X + 2, X + 2, Y + 1, Y + 2, Z, Z, Block::Water);
    aim_at({X + 2, Y, Z}, {0, 1, 0});
    place_block_item(testing::StageHands(g, w).work(), item::Planks);
    EXPECT_EQ(world::block_at(w, {X + 2, Y + 1, Z}), Block::Planks);
    EXPECT_TRUE(state_of(w).sim.block_updates.scheduled.contains(BlockPos{X + 2, Y + 2, Z}));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Planks), 4u);

    // Dreamer keeps the stack.
    g.player.mode = GameMode::Dreamer;
    set_pack_slot(g.items, g.player.mode, 0, item::Planks, 5);
    const uint32_t before = pack_stock(g.items, g.player.mode, item::Planks);
    aim_at({X + 3, Y, Z}, {0, 1, 0});
    place_block_item(testing::StageHands(g, w).work(), item::Planks);
    EXPECT_EQ(world::block_at(w, {X + 3, Y + 1, Z}), Block::Planks);
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Planks), before);
}

// The place key (Q, which is also the heavy strike) puts the held block before the face the view
// meets, in one tick, and once however long the frame; a melee weapon places nothing and takes the
// heavy key as an overhead swing.
TEST_F(Hands, ThePlaceKeyPlacesTheHeldBlockAndAMeleeWeaponStrikesInstead) {
    struct Case {
        const char* what;
        Slot item;
        bool special;  // Q sets the heavy key with the place key
        bool placed;
        bool overhead;
    };
    const Case cases[] = {
        {"planks, Q", item::Planks, true, true, false},
        {"planks, the place key alone", item::Planks, false, true, false},
        {"a sword, Q", item::Sword, true, false, true},
        {"a sword, the place key alone", item::Sword, false, false, false},
    };
    // A wall cell ahead at eye height: the view meets its near face, and the block goes before it.
    const BlockPos wall{X, Y + 2, Z - 2}, before{X, Y + 2, Z - 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        world::put_block(w, wall, Block::Stone, 0);
        world::put_block(w, before, Block::Air, 0);
        hold(c.item, 5);
        FrameInput in;
        in.place_key = 1;
        in.special_key = c.special ? 1 : 0;
        game_tick(g, w, in);
        EXPECT_EQ(in.place_key, 0) << "the press is spent";
        EXPECT_EQ(world::block_at(w, before), c.placed ? Block::Planks : Block::Air);
        if (c.item == item::Planks)
            EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Planks), c.placed ? 4u : 5u);
        EXPECT_EQ(g.hands.melee_swing.item != -1, c.overhead);
        if (c.overhead) EXPECT_EQ(g.hands.melee_swing.kind, static_cast<uint8_t>(SwingKind::Overhead));
        // The next tick of the same frame does not place again.
        world::put_block(w, before, Block::Air, 0);
        game_tick(g, w, in);
        EXPECT_EQ(world::block_at(w, before), Block::Air);
    }
}

// A block is not placed into a living beast's body; a fallen beast or one beside the cell does
// not stand in the way.
TEST_F(Hands, PlacingKeepsOutOfLivingBeasts) {
    struct Case {
        CreatureKind kind;
        float dx;  // the beast's feet from the cell's centre, along x
        uint16_t health;
        bool placed;
    };
    const Case cases[] = {
        {CreatureKind::Thornhound, 0.0f, 54, false},
        {CreatureKind::Rirarod, 0.0f, 54, false},
        {CreatureKind::Rirarod, 0.0f, 0, true},
        {CreatureKind::Thornhound, 1.0f, 54, true},
    };
    hold(item::Planks, 20);
    int32_t z = Z - 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "kind " << static_cast<int>(c.kind) << ", dx " << c.dx << ", health " << c.health);
        HostileCreature beast;
        beast.kind = c.kind;
        beast.health = c.health;
        beast.position = {X + 2.5f + c.dx, Y + 1.0f, z + 0.5f};
        g.creatures.hostiles = {beast};
        aim_at({X + 2, Y, z}, {0, 1, 0});
        place_block_item(testing::StageHands(g, w).work(), item::Planks);
        EXPECT_EQ(world::block_at(w, {X + 2, Y + 1, z}), c.placed ? Block::Planks : Block::Air);
        z -= 2;
    }
}

// The game's block writer keeps grass only under open sky: grass put under a solid block is
// stored as dirt, and a solid block put on grass turns that grass to dirt; out of the world's
// height it refuses.
TEST_F(Hands, GameEditsTurnCoveredGrassToDirt) {
    fill(w, X + 2, X + 2, Y + 3, Y + 3, Z, Z, Block::Stone);
    EXPECT_TRUE(world::set_block_by_game(w, {X + 2, Y + 2, Z}, Block::Grass));
    EXPECT_EQ(world::block_at(w, {X + 2, Y + 2, Z}), Block::Dirt);
    EXPECT_TRUE(world::set_block_by_game(w, {X + 3, Y + 2, Z}, Block::Grass));
    EXPECT_EQ(world::block_at(w, {X + 3, Y + 2, Z}), Block::Grass);

    EXPECT_TRUE(world::set_block_by_game(w, {X + 3, Y + 3, Z}, Block::Leaves));  // not opaque
    EXPECT_EQ(world::block_at(w, {X + 3, Y + 2, Z}), Block::Grass);
    EXPECT_TRUE(world::set_block_by_game(w, {X + 3, Y + 3, Z}, Block::Stone));
    EXPECT_EQ(world::block_at(w, {X + 3, Y + 3, Z}), Block::Stone);
    EXPECT_EQ(world::block_at(w, {X + 3, Y + 2, Z}), Block::Dirt);

    EXPECT_FALSE(world::set_block_by_game(w, {X, 1024, Z}, Block::Stone));
    EXPECT_FALSE(world::set_block_by_game(w, {X, -61, Z}, Block::Stone));
    EXPECT_FALSE(world::set_block_by_game(w, {1048577, Y, Z}, Block::Stone));

    // Breaking sea ice over water below the column's water level (at least 3) lets the water in;
    // at the level or over anything but water it leaves air.
    const int32_t level = world::sample_column_cached(w.seed(), X + 5, Z).water_level;
    const int32_t top = level >= 4 ? level : 3;
    const struct {
        int32_t y;
        Block below;
        Block left;
    } ice[] = {{top - 1, Block::Water, Block::Water},
               {top, Block::Water, Block::Air},
               {top - 1, Block::Stone, Block::Air}};
    for (const auto& c : ice) {
        world::put_block(w, {X + 5, c.y - 1, Z}, c.below, 0);
        world::put_block(w, {X + 5, c.y, Z}, Block::PackedIce, 0);
        EXPECT_TRUE(world::set_block_by_game(w, {X + 5, c.y, Z}, Block::Air)) << c.y;
        EXPECT_EQ(world::block_at(w, {X + 5, c.y, Z}), c.left)
            << c.y << " over " << world::block_name(c.below);
    }
}

TEST_F(Hands, SlabsStairsAndTorches) {
    const struct {
        Slot item;
        std::array<int32_t, 3> normal;
        float yaw;
        uint8_t shape;
    } cases[] = {
        {item::StoneSlab, {0, -1, 0}, 0.0f, 2},
        {item::StoneSlab, {0, 1, 0}, 0.0f, 1},
        {item::StoneStairs, {0, 1, 0}, base::kHalfPi, 4},  // looking along +x
        {item::StoneStairs, {0, 1, 0}, 0.0f, 3},           // looking along -z
    };
    int32_t x = X + 3;
    for (const auto& c : cases) {
        fill(w, x, x, Y + 3, Y + 3, Z, Z, Block::Stone);
        hold(c.item, 3);
        g.player.yaw = c.yaw;
        aim_at({x, c.normal[1] < 0 ? Y + 3 : Y, Z}, c.normal);
        place_block_item(testing::StageHands(g, w).work(), c.item);
        const BlockPos at{x, c.normal[1] < 0 ? Y + 2 : Y + 1, Z};
        EXPECT_EQ(world::block_at(w, at), Block::Stone);
        EXPECT_EQ(w.aux_at(at), c.shape);
        x += 1;
    }
    // A torch on glass stands; beside leaves only it does not.
    g.player.yaw = 0.0f;
    fill(w, X - 3, X - 3, Y + 1, Y + 1, Z, Z, Block::Glass);
    hold(item::Torch, 2);
    aim_at({X - 3, Y + 1, Z}, {0, 1, 0});
    place_block_item(testing::StageHands(g, w).work(), item::Torch);
    EXPECT_EQ(world::block_at(w, {X - 3, Y + 2, Z}), Block::Torch);
    fill(w, X - 5, X - 5, Y + 4, Y + 4, Z, Z, Block::Leaves);
    aim_at({X - 5, Y + 4, Z}, {0, 1, 0});
    place_block_item(testing::StageHands(g, w).work(), item::Torch);
    EXPECT_EQ(world::block_at(w, {X - 5, Y + 5, Z}), Block::Air);
    EXPECT_TRUE(chat_has("chat.torch_needs_support"));
}

// ---- Ground props ----

TEST_F(Hands, TapsAndHoldsBreakGroundProps) {
    const BlockPos cell{X, Y + 1, Z - 1};
    const auto place = [&](uint16_t kind) {
        state_of(w).broken_props.clear();  // a new prop on a cell whose last one was taken
        world::place_ground_prop(w, {kind, cell, {X + 0.5f, Y + 1.0f, Z - 0.5f}, 1.0f, true});
        g.aim.ground_prop = {"", {cell.x, cell.y, cell.z}, 1};
        g.hands.prop_hit = {};
    };
    // Bare-handed "Round cobbles": 0.55, then 1.10 breaks into one Stone piece.
    place(29);
    tap_ground_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                    g.items.selected, w);
    EXPECT_FLOAT_EQ(g.hands.prop_hit.progress, 0.55f);
    EXPECT_TRUE(world::ground_prop_at(w, cell));
    tap_ground_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                    g.items.selected, w);
    EXPECT_FALSE(world::ground_prop_at(w, cell));
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    EXPECT_EQ(g.hands.loose_blocks[0].block, world::block_id(Block::Stone));

    // Anything in hand breaks it in one tap.
    g.hands.loose_blocks.clear();
    hold(item::Twig);
    place(29);
    tap_ground_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                    g.items.selected, w);
    EXPECT_FALSE(world::ground_prop_at(w, cell));

    // A boulder ignores taps and breaks after 2.8 s of holding by hand, into three Stone pieces
    // lifted out of the wall it stands in.
    g.hands.loose_blocks.clear();
    hold(0, 0);
    fill(w, X, X, Y + 1, Y + 1, Z - 1, Z - 1, Block::Stone);
    place(3);
    tap_ground_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                    g.items.selected, w);
    EXPECT_TRUE(world::ground_prop_at(w, cell));
    int ticks = 0;
    while (world::ground_prop_at(w, cell) && ticks < 400) {
        hold_ground_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                         g.items.selected, g.clock, w, true);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 168, 1);  // 2.8 s, give or take the rounding of the summed steps
    ASSERT_EQ(g.hands.loose_blocks.size(), 3u);
    for (const LooseBlock& p : g.hands.loose_blocks)
        EXPECT_GE(p.position.y, Y + 2.0f);
}

TEST_F(Hands, ForageGoesToThePackWholeOrNotAtAll) {
    const BlockPos cell{X, Y + 1, Z - 1};
    world::place_ground_prop(w, {12, cell, {X + 0.5f, Y + 1.0f, Z - 0.5f}, 1.0f, true});  // Mushroom cluster
    g.aim.ground_prop = {"", {cell.x, cell.y, cell.z}, 1};
    for (int i = 0; i < 18 && world::ground_prop_at(w, cell); ++i)
        hold_ground_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                         g.items.selected, g.clock, w, true);
    EXPECT_FALSE(world::ground_prop_at(w, cell));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Mushroom), 2u);
    EXPECT_TRUE(chat_has("+2 " + translated_item_name(item::Mushroom)));
    EXPECT_TRUE(g.hands.loose_blocks.empty());

    for (uint32_t s = 0; s < kPackSlots; ++s)
        set_pack_slot(g.items, g.player.mode, s, item::Planks, 64);
    state_of(w).broken_props.clear();  // a new prop on the cell
    world::place_ground_prop(w, {12, cell, {X + 0.5f, Y + 1.0f, Z - 0.5f}, 1.0f, true});
    g.aim.ground_prop.tag = 1;
    for (int i = 0; i < 18 && world::ground_prop_at(w, cell); ++i)
        hold_ground_prop(g.hands, g.player, g.events, g.effects, g.aim, pack_in_use(g.items, g.player.mode),
                         g.items.selected, g.clock, w, true);
    EXPECT_TRUE(chat_has("chat.inventory.full"));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Mushroom), 0u);
}

// ---- Pickups and loot ----

TEST_F(Hands, PickingUpAGroundProp) {
    const BlockPos cell{X, Y + 1, Z - 1};
    const auto place = [&](uint16_t kind) {
        state_of(w).broken_props.clear();  // a new prop on a cell whose last one was taken
        world::place_ground_prop(w, {kind, cell, {X + 0.5f, Y + 1.0f, Z - 0.5f}, 1.0f, true});
        g.aim.ground_prop = {"", {cell.x, cell.y, cell.z}, 1};
    };
    // "Leafy bush" gives Berries 2 and Leaves 1: with room for the berries only, nothing moves.
    for (uint32_t s = 0; s < kPackSlots; ++s)
        set_pack_slot(g.items, g.player.mode, s, item::Planks, 64);
    set_pack_slot(g.items, g.player.mode, 5, item::Berries, 60);
    place(9);
    EXPECT_TRUE(interact_in_reach(testing::StageHands(g, w).work()));
    EXPECT_TRUE(world::ground_prop_at(w, cell));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Berries), 60u);
    EXPECT_TRUE(chat_has("chat.inventory.full"));

    set_pack_slot(g.items, g.player.mode, 6, 0, 0);
    set_translator([](std::string_view key) {
        return key == "chat.pickup.picked_up" ? std::string("Picked up {list}.") : std::string(key);
    });
    EXPECT_TRUE(pick_ground_prop(g.hands, g.player, g.events, g.aim, pack_in_use(g.items, g.player.mode),
                                 g.items.selected, w));
    EXPECT_FALSE(world::ground_prop_at(w, cell));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Berries), 62u);
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Leaves), 1u);
    EXPECT_EQ(g.aim.ground_prop.tag, 2);
    EXPECT_TRUE(chat_has("Picked up 2 " + translated_item_name(item::Berries) + ", 1 " +
                         translated_item_name(item::Leaves) + "."));
    set_translator(nullptr);

    // Dreamer: the prop goes and the line lists the loot, but the pack stays.
    g.player.mode = GameMode::Dreamer;
    const Pockets before = pack_in_use(g.items, g.player.mode);
    g.events.chat.clear();
    place(0);
    EXPECT_TRUE(pick_ground_prop(g.hands, g.player, g.events, g.aim, pack_in_use(g.items, g.player.mode),
                                 g.items.selected, w));
    EXPECT_FALSE(world::ground_prop_at(w, cell));
    EXPECT_EQ(pack_in_use(g.items, g.player.mode), before);
    EXPECT_EQ(g.events.chat.size(), 1u);
    EXPECT_FALSE(pick_ground_prop(g.hands, g.player, g.events, g.aim, pack_in_use(g.items, g.player.mode),
                                  g.items.selected, w))
        << "nothing aimed any more";
}

// A flower of the flora props, picked by hand, goes into the pack as one Wildflower; a pack with
// no room for it refuses and leaves the flower standing.
TEST_F(Hands, AFlowerPickedByHandGoesIntoThePack) {
    const auto& specs = world::flora_prop_specs();
    const auto bluebell = std::find_if(
        specs.begin(), specs.end(), [](const world::FloraPropSpec& s) { return s.id == "flora_bluebell"; });
    ASSERT_NE(bluebell, specs.end());
    const uint64_t entry = static_cast<uint64_t>(bluebell - specs.begin());
    const uint8_t layer = flora_prop_layer(static_cast<uint32_t>(entry));
    ASSERT_EQ(layer, 3) << "a flower";
    ASSERT_TRUE(world::flora_prop_pickable(layer, world::flora_catalogue()[entry].height, 1.0f));

    const BlockPos cell{X, Y + 1, Z - 2};
    world::FloraFeed& feed = state_of(w).flora_props;
    const auto plant = [&](int32_t serial) {
        world::FloraProp p;
        p.entry = entry;
        const world::CellKey tile = world::cell_of_block(cell.x, cell.z, world::kFloraCellSide);
        p.cell_x = tile.x;
        p.cell_z = tile.z;
        p.serial = serial;
        p.x = static_cast<float>(cell.x) + 0.5f;
        p.y = static_cast<float>(cell.y) - 0.01f;
        p.z = static_cast<float>(cell.z) + 0.5f;
        p.level = cell.y;
        p.height_blocks = 1;
        p.supports = {{cell.x, cell.z, Block::Stone}};
        p.present = true;
        feed.cells[tile] = {p};
        g.aim.flora_prop = {"", {cell.x, cell.y, cell.z}, 1};
    };

    // Full pack: refused, nothing moves, the flower still stands.
    for (uint32_t s = 0; s < kPackSlots; ++s)
        set_pack_slot(g.items, g.player.mode, s, item::Planks, 64);
    plant(0);
    EXPECT_TRUE(interact_in_reach(testing::StageHands(g, w).work()));
    EXPECT_TRUE(chat_has("chat.inventory.full"));
    EXPECT_TRUE(world::standing_prop_at(feed, cell));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Flower), 0u);

    set_pack_slot(g.items, g.player.mode, 7, 0, 0);
    g.events.chat.clear();
    EXPECT_TRUE(interact_in_reach(testing::StageHands(g, w).work()));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Flower), 1u);
    EXPECT_TRUE(chat_has("+1 " + translated_item_name(item::Flower)));
    EXPECT_FALSE(world::standing_prop_at(feed, cell));
    EXPECT_EQ(g.aim.flora_prop.tag, 2) << "nothing aimed any more";
    EXPECT_FALSE(interact_in_reach(testing::StageHands(g, w).work()));
}

TEST_F(Hands, CatchesAndBeastRewards) {
    // A reef shark (catch kind 5) is not collected.
    const glm::vec3 at{X, Y + 1.0f, Z};
    g.creatures.wildlife.creatures.push_back(
        WildCreature{.id = 11, .previous = at, .position = at, .kind = 5, .fresh = 0, .shown = 1});
    g.aim.target_kind = 1;
    g.aim.hit_slot = 5;
    g.aim.target_id = 11;
    collect_pickup(testing::StageHands(g, w).work());
    EXPECT_EQ(g.creatures.wildlife.creatures.size(), 1u);
    // A mackerel is, once.
    g.creatures.wildlife.creatures[0].kind = 0;
    g.aim.hit_slot = 0;
    collect_pickup(testing::StageHands(g, w).work());
    EXPECT_TRUE(g.creatures.wildlife.creatures.empty());
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Fish), 1u);
    collect_pickup(testing::StageHands(g, w).work());
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Fish), 1u);

    HostileCreature beast;
    beast.id = 42;
    beast.kind = CreatureKind::Thornhound;
    beast.position = {X + 0.5f, Y + 1.0f, Z - 2.0f};
    g.creatures.hostiles.push_back(beast);
    testing::StageHands(g, w).kills().beast(42, CreatureKind::Thornhound);
    testing::StageHands(g, w).kills().beast(42, CreatureKind::Thornhound);
    EXPECT_EQ(g.hands.kills, 1u);
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Berries), 1u);
    EXPECT_FLOAT_EQ(g.creatures.ready_pose_timer, 2.55f);
    g.hands.kills = 4294967295u;
    testing::StageHands(g, w).kills().beast(43, CreatureKind::Rirarod);
    EXPECT_EQ(g.hands.kills, 4294967295u);
}

// A defeated Rirarod (whose moss always drops) leaves its drops where it stands, in the Normal
// mode only and only when it is still in the hostile list.
TEST_F(Hands, ADefeatedBeastsDropsLieWhereItStands) {
    struct Case {
        GameMode mode;
        bool listed;
        bool drops;
    };
    const Case cases[] = {
        {GameMode::Normal, true, true}, {GameMode::Normal, false, false}, {GameMode::Dreamer, true, false}};
    uint64_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << ", listed " << c.listed);
        g.player.mode = c.mode;
        g.hands.loose_blocks.clear();
        HostileCreature beast;
        beast.id = ++id;
        beast.kind = CreatureKind::Rirarod;
        beast.position = {X + 0.5f, Y + 1.0f, Z - 2.0f};
        g.creatures.hostiles.clear();
        if (c.listed) g.creatures.hostiles.push_back(beast);
        testing::StageHands(g, w).kills().beast(beast.id, CreatureKind::Rirarod);
        EXPECT_EQ(!g.hands.loose_blocks.empty(), c.drops);
        for (const LooseBlock& piece : g.hands.loose_blocks) {
            EXPECT_FLOAT_EQ(piece.position.x, beast.position.x);
            EXPECT_NEAR(piece.position.y, beast.position.y + 1.012f + 0.15f, 1e-5f);
            EXPECT_FLOAT_EQ(piece.position.z, beast.position.z);
        }
    }
}

TEST_F(Hands, ASwordStrikeDefeatsTheBeastInFrontAndRewardsIt) {
    // A Sword crosscut at full stamina strikes once at 0.18 s for 18: the hound 1.5 m ahead with
    // 18 health falls and is rewarded; the one behind and the one beyond reach are untouched.
    // Finishing moves are off here: the killing blow ends the beast at once.
    g.hands.finish_hold = 0;
    hold(item::Sword);
    const auto beast = [](uint64_t id, glm::vec3 at) {
        HostileCreature b;
        b.id = id;
        b.kind = CreatureKind::Thornhound;
        b.position = at;
        b.health = 18;
        return b;
    };
    g.creatures.hostiles = {beast(1, {X + 0.5f, Y + 1.0f, Z - 1.0f}),
                            beast(2, {X + 0.5f, Y + 1.0f, Z + 2.0f}),
                            beast(3, {X + 0.5f, Y + 1.0f, Z - 3.5f})};
    FrameInput press;
    press.attack_key = 1;
    press.mine_held = 1;
    hands_actions(testing::StageHands(g, w).work(), press);
    ASSERT_EQ(g.hands.melee_swing.item, item::Sword);
    int ticks = 0;
    while (g.creatures.hostiles[0].health > 0 && ticks < 60) {
        FrameInput none;
        hands_actions(testing::StageHands(g, w).work(), none);
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);  // the press tick steps the swing too: 11 steps reach 0.18 s
    EXPECT_EQ(g.creatures.hostiles[1].health, 18);
    EXPECT_EQ(g.creatures.hostiles[2].health, 18);
    EXPECT_TRUE(g.creatures.defeated.contains(1));
    EXPECT_EQ(g.hands.kills, 1u);
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Berries), 1u);
    // One strike per swing: a second hound stepping in is not hit by the same swing.
    g.creatures.hostiles[1].position = g.creatures.hostiles[0].position;
    for (int i = 0; i < 5; ++i) {
        FrameInput none;
        hands_actions(testing::StageHands(g, w).work(), none);
    }
    EXPECT_EQ(g.creatures.hostiles[1].health, 18);
}

TEST_F(Hands, AKillingBlowPlaysAPairedFinishToItsEnd) {
    // The same blow with finishing moves on: the hound keeps its 18 health while a Sidestep (the
    // first Thornhound finish) plays; it dies at the script's kill, 0.84 s, and the finish ends at
    // 1.8 s with the reward. Each cue of the script plays once.
    hold(item::Sword);
    HostileCreature hound;
    hound.id = 1;
    hound.kind = CreatureKind::Thornhound;
    hound.position = {X + 0.5f, Y + 1.0f, Z - 1.0f};
    hound.health = 18;
    g.creatures.hostiles = {hound};
    FrameInput press;
    press.attack_key = 1;
    hands_actions(testing::StageHands(g, w).work(), press);
    for (int i = 0; i < 60 && !g.player.paired_finish; ++i) {
        FrameInput none;
        hands_actions(testing::StageHands(g, w).work(), none);
    }
    ASSERT_TRUE(g.player.paired_finish);
    const Finish opened = *g.player.paired_finish;
    EXPECT_EQ(opened.sequence, Sequence::Sidestep);
    EXPECT_EQ(opened.side, 1.0f);
    EXPECT_EQ(opened.creature_health, 18);
    EXPECT_EQ(g.hands.finish_counts[1], 1u);
    EXPECT_EQ(g.hands.melee_swing.item, -1) << "the swing ends when the finish opens";
    EXPECT_EQ(g.creatures.hostiles[0].health, 18);
    EXPECT_GE(opened.lunge, -0.8f);
    EXPECT_LE(opened.lunge, 1.9f);
    g.events.sounds.clear();
    const size_t debris_before = g.effects.debris.size();
    int ticks = 0;
    int kill_tick = -1;
    while (g.player.paired_finish && ticks < 400) {
        testing::StageHands(g, w).finish_step();
        ++ticks;
        if (kill_tick < 0 && g.creatures.hostiles[0].finish_mark == 1) kill_tick = ticks;
    }
    EXPECT_EQ(kill_tick, 51) << "the first tick whose end reaches 0.84 s";
    EXPECT_EQ(ticks, 109) << "the clock summed in f32 is just under 1.8 s after 108 ticks";
    EXPECT_FALSE(g.player.paired_finish);
    EXPECT_EQ(g.creatures.hostiles[0].health, 0);
    EXPECT_TRUE(g.creatures.defeated.contains(1));
    EXPECT_EQ(g.hands.kills, 1u);
    const auto count = [&](std::string_view name) {
        return std::count_if(g.events.sounds.begin(), g.events.sounds.end(),
                             [&](const SoundCue& c) { return c.name == name; });
    };
    EXPECT_EQ(count("swing_riposte"), 2) << "before the hit and before the kill";
    EXPECT_EQ(count("weapon_hit"), 1);
    EXPECT_EQ(count("hound_hurt"), 1) << "the 0.33 s reaction; the death event is silent";
    EXPECT_EQ(count("finisher_hit"), 1);
    EXPECT_EQ(count("hound_death"), 1);
    const auto gore = std::count_if(g.effects.debris.begin() + std::ptrdiff_t(debris_before),
                                    g.effects.debris.end(), [](const DebrisPiece& d) { return d.kind == 2; });
    EXPECT_EQ(gore, 6 + 14 + 24) << "blood at the hit and at the kill, then the carcass's gore";
    // The blood at the hit spurts along the finish's facing, in three reds by turn, and lives
    // 0.32 to 0.62 s.
    std::vector<DebrisPiece> spurt;
    for (size_t i = debris_before; i < g.effects.debris.size() && spurt.size() < 6; ++i)
        if (g.effects.debris[i].kind == 2) spurt.push_back(g.effects.debris[i]);
    ASSERT_EQ(spurt.size(), 6u);
    const glm::vec3 along{1.4f * std::sin(opened.yaw), 1.2f, -1.4f * std::cos(opened.yaw)};
    for (size_t i = 0; i < spurt.size(); ++i) {
        const DebrisPiece& d = spurt[i];
        EXPECT_LE(std::fabs(d.velocity.x - along.x), 1.4f + 1e-4f) << i;
        EXPECT_LE(std::fabs(d.velocity.y - along.y), 1.0f + 1e-4f) << i;
        EXPECT_LE(std::fabs(d.velocity.z - along.z), 1.4f + 1e-4f) << i;
        EXPECT_GE(d.size.x, 0.03f) << i;
        EXPECT_LE(d.size.x, 0.065f + 1e-5f) << i;
        EXPECT_GE(d.initial_life, 0.32f) << i;
        EXPECT_LE(d.initial_life, 0.62f + 1e-5f) << i;
        EXPECT_EQ(d.color, spurt[i % 3].color) << i;
    }
    EXPECT_NE(spurt[0].color, spurt[1].color);
    EXPECT_FLOAT_EQ(spurt[0].color[0], 0.34f);
    // The player lunged along the finish direction and was turned toward the partner.
    EXPECT_LT(g.player.position.z, Z + 0.5f + 1e-4f);
}

TEST_F(Hands, ABeastDyingFromACutShortFinishNeitherHuntsNorTakesBlows) {
    // The finish was dropped after its killing blow (the player fell): the beast keeps its health
    // but lies dying; swings pass it by and it does not chase.
    hold(item::Sword);
    HostileCreature hound;
    hound.id = 5;
    hound.kind = CreatureKind::Thornhound;
    hound.position = {X + 0.5f, Y + 1.0f, Z - 1.0f};
    hound.health = 18;
    hound.finish_mark = 1;
    g.creatures.hostiles = {hound};
    FrameInput press;
    press.attack_key = 1;
    hands_actions(testing::StageHands(g, w).work(), press);
    for (int i = 0; i < 40; ++i) {
        FrameInput none;
        hands_actions(testing::StageHands(g, w).work(), none);
        testing::run_tick_stage(g, w, "hunt_player");
    }
    EXPECT_EQ(g.creatures.hostiles[0].health, 18);
    EXPECT_FALSE(g.player.paired_finish);
    EXPECT_EQ(g.creatures.hostiles[0].position, hound.position);
}

TEST_F(Hands, OpeningAFinishPicksSequenceSideAndLunge) {
    // Rirarod counters 0..3 give Crown, Turning, Cleave, Crown with sides +1, −1, +1, −1; a
    // Thornhound of the beast list alternates Sidestep and Leap.
    const Sequence rirarod[4] = {Sequence::Crown, Sequence::Turning, Sequence::Cleave, Sequence::Crown};
    for (uint32_t c = 0; c < 4; ++c) {
        const Finish f =
            open_paired_finish(9, 0, c, item::Sword, {0, 1, -2}, 0.0f, 0.0f, 5, 2.0f, 0.32f, std::nullopt);
        EXPECT_EQ(f.sequence, rirarod[c]) << c;
        EXPECT_EQ(f.side, c % 2 == 0 ? 1.0f : -1.0f) << c;
    }
    EXPECT_EQ(open_paired_finish(9, 1, 0, item::Sword, {}, 0, 0, 5, 2, 0.31f, std::nullopt).sequence,
              Sequence::Sidestep);
    EXPECT_EQ(open_paired_finish(9, 1, 1, item::Sword, {}, 0, 0, 5, 2, 0.31f, std::nullopt).sequence,
              Sequence::Leap);
    EXPECT_EQ(open_paired_finish(9, 1, 2, item::Sword, {}, 0, 0, 5, 2, 0.31f, Species{3}).sequence,
              Sequence::Pin);
    // The lunge closes the distance down to the blade's reach, within −0.8 .. 1.9.
    EXPECT_EQ(open_paired_finish(9, 0, 0, item::Sword, {}, 0, 0, 5, 40.0f, 0.32f, std::nullopt).lunge, 1.9f);
    EXPECT_EQ(open_paired_finish(9, 0, 0, item::Sword, {}, 0, 0, 5, 0.0f, 0.32f, std::nullopt).lunge, -0.8f);
    const Finish mid = open_paired_finish(9, 0, 0, item::Sword, {}, 0, 0, 5, 1.5f, 0.32f, std::nullopt);
    EXPECT_GT(mid.lunge, -0.8f);
    EXPECT_LT(mid.lunge, 1.9f);
    EXPECT_FLOAT_EQ(finish_blade_reach(item::Spear), 0.95f);
    EXPECT_FLOAT_EQ(finish_blade_reach(item::Hatchet), 0.42f);
    EXPECT_FLOAT_EQ(finish_blade_reach(kEmptyHand), 0.25f);
}

TEST_F(Hands, EndingAFinishEarlyKillsThePartnerAndClearsTheGore) {
    HostileCreature hound;
    hound.id = 4;
    hound.kind = CreatureKind::Thornhound;
    hound.finish_mark = 1;
    g.creatures.hostiles = {hound};
    g.player.paired_finish =
        open_paired_finish(4, 1, 0, item::Sword, {}, 0, 0, 18, 1.0f, 0.31f, std::nullopt);
    spawn_debris_piece(g.effects, {}, {}, glm::vec3(0.1f), {1, 1, 1, 1}, 2, 1.0f);
    spawn_debris_piece(g.effects, {}, {}, glm::vec3(0.1f), {1, 1, 1, 1}, 1, 1.0f);
    testing::StageHands(g, w).end_finish();
    EXPECT_FALSE(g.player.paired_finish);
    EXPECT_EQ(g.creatures.hostiles[0].health, 0);
    EXPECT_EQ(g.creatures.hostiles[0].finish_mark, 0);
    EXPECT_EQ(g.hands.kills, 1u);
    ASSERT_EQ(g.effects.debris.size(), 1u);
    EXPECT_EQ(g.effects.debris[0].kind, 1);
    testing::StageHands(g, w).end_finish();  // nothing under way: nothing more happens
    EXPECT_EQ(g.hands.kills, 1u);
}

TEST_F(Hands, AFinishLungeSlipsPastAWallOnlyWhenTheWholeBodyClearsIt) {
    // The lunge's path is checked with the body's own half width, 0.28: a wall standing 0.27 beside
    // the feet holds the player where they are, one 0.29 away lets them lunge along the facing.
    fill(w, X + 1, X + 1, Y + 1, Y + 2, Z - 4, Z + 1, Block::Stone);
    struct Case {
        float gap;
        bool lunges;
    };
    for (const Case c : {Case{0.27f, false}, Case{0.29f, true}}) {
        SetUp();
        g.player.position = g.player.prev_position = {X + 1 - c.gap, Y + 1.001f, Z + 0.5f};
        const glm::vec3 start = g.player.position;
        g.player.paired_finish =
            open_paired_finish(4, 1, 0, item::Sword, start + glm::vec3(0.0f, 1.0f, -3.0f), 0.0f, 0.0f, 18,
                               3.0f, 0.31f, std::nullopt);
        ASSERT_GT(g.player.paired_finish->lunge, 1.0f);
        for (int i = 0; i < 20; ++i)
            testing::StageHands(g, w).finish_step();
        EXPECT_EQ(g.player.position.x, start.x) << c.gap;
        if (c.lunges)
            EXPECT_LT(g.player.position.z, start.z - 0.05f) << c.gap;
        else
            EXPECT_EQ(g.player.position.z, start.z) << c.gap;
    }
}

// ---- Plants, saplings, farming ----

TEST_F(Hands, CuttingAPlantOnTheWayPausesMining) {
    fill(w, X - 1, X + 1, Y, Y, Z - 4, Z, Block::Grass);
    fill(w, X, X, Y + 1, Y + 1, Z - 4, Z - 4, Block::Stone);
    g.player.pitch = -0.35f;  // down toward the low plant at (X, Y + 1, Z - 2)
    update_aim(g, w);
    ASSERT_EQ(g.aim.target_kind, 2);
    const BlockPos plant{g.aim.cell[0], g.aim.cell[1] + 1, g.aim.cell[2] + 1};
    ASSERT_NE(world::plant_cell_ok(w, {X, Y + 1, Z - 1}).kind, 2);
    mine_block_tick(testing::StageHands(g, w).work(), true);
    EXPECT_EQ(g.hands.mining.item, kEmptyCell);
    EXPECT_FLOAT_EQ(g.hands.mining_cooldown, 0.22f);
    EXPECT_FALSE(world::list_plant_cells(w).empty());
    EXPECT_EQ(world::plant_cell_ok(w, world::list_plant_cells(w).front()).kind, 2) << "cut cells stay bare";
    (void)plant;
}

TEST_F(Hands, RipeWheatGivesWheatAndSeeds) {
    fill(w, X, X, Y + 1, Y + 1, Z - 2, Z - 2, Block::WheatRipe);
    fill(w, X, X, Y + 1, Y + 1, Z - 3, Z - 3, Block::Stone);
    g.player.pitch = -0.3f;
    update_aim(g, w);
    ASSERT_EQ(g.aim.target_kind, 2);
    EXPECT_TRUE(cut_plants_along_aim(
        g.hands, g.player, g.events, g.effects, held_item(g.items, g.player.mode), g.clock, g.aim,
        aim_ray(g.player, view_bob_offset(g.player), hand_item_transform(g.player, w)),
        view_bob_offset(g.player), w));
    EXPECT_EQ(world::block_at(w, {X, Y + 1, Z - 2}), Block::Air);
    ASSERT_EQ(g.hands.loose_blocks.size(), 2u);
    EXPECT_EQ(g.hands.loose_blocks[0].item, item::Wheat);
    EXPECT_EQ(g.hands.loose_blocks[1].item, item::WheatSeeds);
    EXPECT_GE(g.hands.loose_blocks[1].amount, 1);
    EXPECT_LE(g.hands.loose_blocks[1].amount, 2);
}

TEST_F(Hands, SaplingRules) {
    fill(w, X - 6, X + 6, Y, Y, Z - 8, Z + 6, Block::Grass);
    fill(w, X + 4, X + 4, Y, Y, Z - 4, Z - 4, Block::Sand);
    const auto use = [&](BlockPos aimed, std::array<int32_t, 3> normal) {
        hold(item::Sapling, 5);
        g.events.chat.clear();
        aim_at(aimed, normal);
        return use_sapling(g.hands, g.player, g.events, pack_in_use(g.items, g.player.mode), g.items.selected,
                           g.aim, w);
    };
    EXPECT_TRUE(use({X + 2, Y, Z - 2}, {1, 0, 0}));
    EXPECT_TRUE(chat_has("chat.sapling.where"));
    EXPECT_TRUE(use({X + 4, Y, Z - 4}, {0, 1, 0}));
    EXPECT_TRUE(chat_has("chat.sapling.needs"));
    EXPECT_TRUE(use({X + 2, Y, Z - 2}, {0, 1, 0}));
    EXPECT_TRUE(chat_has("chat.sapling.planted"));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Sapling), 4u);
    EXPECT_TRUE(use({X + 3, Y, Z - 3}, {0, 1, 0}));  // the diagonal neighbour
    EXPECT_TRUE(chat_has("chat.sapling.needs"));
    EXPECT_TRUE(use({X + 4, Y, Z - 2}, {0, 1, 0}));  // two cells along x
    EXPECT_TRUE(chat_has("chat.sapling.planted"));
    EXPECT_TRUE(use({X, Y, Z}, {0, 1, 0}));  // into the player's feet
    EXPECT_TRUE(g.events.chat.empty());
    ASSERT_EQ(state_of(w).saplings.size(), 2u);
    EXPECT_FLOAT_EQ(state_of(w).saplings[0].light, 1.0f);
    fill(w, X - 4, X - 4, Y + 20, Y + 20, Z - 4, Z - 4, Block::Stone);
    EXPECT_FLOAT_EQ(world::sapling_light_at(w, {X - 4, Y + 1, Z - 4}), 0.25f);
}

TEST_F(Hands, TillingAndSowing) {
    fill(w, X + 2, X + 2, Y, Y, Z - 2, Z - 2, Block::Moss);
    hold(item::Shovel);
    aim_at({X + 2, Y, Z - 2}, {0, 1, 0});
    EXPECT_FALSE(till_or_sow(g.hands, g.player, g.events, g.effects, pack_in_use(g.items, g.player.mode),
                             g.items.selected, g.aim, w))
        << "moss is not tillable";
    aim_at({X + 1, Y, Z - 2}, {0, 1, 0});
    fill(w, X + 1, X + 1, Y, Y, Z - 2, Z - 2, Block::Dirt);
    EXPECT_TRUE(till_or_sow(g.hands, g.player, g.events, g.effects, pack_in_use(g.items, g.player.mode),
                            g.items.selected, g.aim, w));
    EXPECT_EQ(world::block_at(w, {X + 1, Y, Z - 2}), Block::Farmland);
    hold(item::WheatSeeds, 3);
    EXPECT_TRUE(till_or_sow(g.hands, g.player, g.events, g.effects, pack_in_use(g.items, g.player.mode),
                            g.items.selected, g.aim, w));
    EXPECT_EQ(world::block_at(w, {X + 1, Y + 1, Z - 2}), Block::WheatSprout);
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::WheatSeeds), 2u);
    EXPECT_FALSE(till_or_sow(g.hands, g.player, g.events, g.effects, pack_in_use(g.items, g.player.mode),
                             g.items.selected, g.aim, w))
        << "the cell above is taken now";
}

// ---- Swings ----

TEST_F(Hands, SwingsChargeStaminaAndKeepTheCombo) {
    hold(item::ArmingSword);
    ASSERT_NE(arsenal_weapon(item::ArmingSword), nullptr);
    g.player.stamina = 0.1f;
    start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                SwingKind::Rising);
    EXPECT_EQ(g.hands.melee_swing.item, -1) << "0.1806 is more than 0.1";
    start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                SwingKind::Crosscut);
    EXPECT_EQ(g.hands.melee_swing.item, item::ArmingSword);
    EXPECT_NEAR(g.player.stamina, 0.1f - 0.085f * arsenal_weapon(item::ArmingSword)->stamina * 1.25f, 1e-6f);

    hold(item::Sword);
    g.player.stamina = 1.0f;
    g.hands.combo_step = 0;
    std::vector<int> kinds;
    for (int i = 0; i < 5; ++i) {
        const SwingKind k = combo_kind(item::Sword, g.hands.combo_step);
        kinds.push_back(static_cast<int>(k));
        start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player), k);
    }
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3, 0}));

    const float stamina = g.player.stamina;
    const uint8_t step = g.hands.combo_step;
    g.events.sounds.clear();
    start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                SwingKind::HandAction);
    EXPECT_EQ(g.player.stamina, stamina);
    EXPECT_EQ(g.hands.combo_step, step);
    EXPECT_TRUE(g.events.sounds.empty());

    g.player.mode = GameMode::Dreamer;
    start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                SwingKind::Overhead);
    EXPECT_EQ(g.player.stamina, stamina);
    EXPECT_GE(g.hands.swing_cooldown, 0.95f);
}

TEST_F(Hands, TheThrowKeyLetsOneHeldItemGoAtTheRelease) {
    // Through the tick: the key starts the wind-up, the stone leaves the hand at 0.34 s as one
    // thrown Stone, and the throw ends at 0.74 s.
    hold(item::Stone, 3);
    FrameInput press;
    press.throw_key = 1;
    game_tick(g, w, press);
    ASSERT_EQ(g.hands.throw_item, item::Stone);
    int ticks = 1;
    while (!(g.hands.throw_released & 1) && ticks < 100) {
        FrameInput none;
        game_tick(g, w, none);
        ++ticks;
    }
    EXPECT_EQ(ticks, 22);
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Stone), 2u);
    ASSERT_EQ(g.hands.thrown.size(), 1u);
    EXPECT_EQ(g.hands.thrown[0].item, item::Stone);
    while (g.hands.throw_item != -1 && ticks < 100) {
        FrameInput none;
        game_tick(g, w, none);
        ++ticks;
    }
    EXPECT_EQ(ticks, 46);

    // A spear goes later; changing the held item before the release ends the throw with nothing
    // taken.
    const struct {
        Slot item;
        GameMode mode;
        bool swap;
        int release;  // ticks to the release, -1 never
        size_t pieces;
    } rows[] = {{item::Spear, GameMode::Normal, false, 24, 1},
                {item::Stone, GameMode::Normal, true, -1, 0},
                {item::Stone, GameMode::Dreamer, false, 21, 1}};
    for (const auto& r : rows) {
        g.player.mode = r.mode;
        g.hands.thrown.clear();
        for (uint32_t s = 0; s < kPackSlots; ++s)
            set_pack_slot(g.items, g.player.mode, s, 0, 0);
        hold(r.item, 2);
        start_throw(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                    false);
        ASSERT_EQ(g.hands.throw_item, r.item);
        if (r.swap) hold(item::Planks, 2);
        int released = -1;
        for (int t = 1; t <= 60 && g.hands.throw_item != -1; ++t) {
            throw_tick();
            if (released < 0 && (g.hands.throw_released & 1)) released = t;
        }
        EXPECT_NEAR(released, r.release, r.release == 24 ? 1 : 0) << r.item;  // 0.4 s sits on a tick
        EXPECT_EQ(g.hands.throw_item, -1);
        EXPECT_EQ(pack_stock(g.items, g.player.mode, r.swap ? item::Planks : r.item), r.release < 0 ? 2u : 1u)
            << r.item;
        EXPECT_EQ(g.hands.thrown.size(), r.pieces) << r.item;
    }
}

// The throw lets go of the held item at once, so what the player walks over in the same stage
// finds the slot it left: a full pack takes a lying arrow on the tick the last stone leaves the
// hand, not before.
TEST_F(Hands, AThrowFreesItsSlotForWhatIsPickedUpInTheSameStage) {
    for (uint32_t s = 0; s < kPackSlots; ++s)
        set_pack_slot(g.items, g.player.mode, s, item::Sword, 1);
    hold(item::Stone, 1);
    ThrownItem arrow;
    arrow.state = 2;  // lying
    arrow.item = item::Arrow;
    arrow.amount = 1;
    arrow.age = 1.0f;
    arrow.position = g.player.position + glm::vec3(0.3f, 0.5f, 0.0f);
    g.hands.thrown = {arrow};
    start_throw(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player), false);
    ASSERT_EQ(g.hands.throw_item, item::Stone);
    int ticks = 0;
    while (!(g.hands.throw_released & 1) && ticks < 60) {
        ASSERT_EQ(pack_stock(g.items, g.player.mode, item::Arrow), 0u) << ticks;
        testing::run_tick_stage(g, w, "advance_throw");
        ++ticks;
    }
    ASSERT_EQ(ticks, 21);  // released at 0.34 s
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Stone), 0u);
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Arrow), 1u);
    ASSERT_EQ(g.hands.thrown.size(), 1u);
    EXPECT_EQ(g.hands.thrown[0].item, item::Stone);
}

TEST_F(Hands, AThrowWhooshesByWhatLeavesTheHand) {
    // A spear or a weapon thrown point first whooshes as a spear, a throwing weapon that spins as
    // one, anything else plainly; the released weapon then hurts by its own thrown damage.
    const auto arsenal = [](std::string_view name) { return *slot_from_name(name); };
    const struct {
        Slot item;
        std::string_view cue;
        float volume;
    } rows[] = {{item::Spear, "spear_whoosh", 0.62f},
                {arsenal("Javelin"), "spear_whoosh", 0.62f},
                {arsenal("Francisca"), "arsenal_throw_spin", 0.5f},
                {arsenal("Bolas"), "arsenal_throw_spin", 0.5f},
                {arsenal("ArmingSword"), "throw_whoosh", 0.5f},
                {item::Sword, "throw_whoosh", 0.5f},
                {item::Stone, "throw_whoosh", 0.5f}};
    for (const auto& r : rows) {
        g.hands.thrown.clear();
        for (uint32_t s = 0; s < kPackSlots; ++s)
            set_pack_slot(g.items, g.player.mode, s, 0, 0);
        hold(r.item, 2);
        start_throw(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                    false);
        ASSERT_EQ(g.hands.throw_item, r.item);
        std::vector<audio::SoundCue> cues;
        for (int t = 1; t <= 60 && g.hands.throw_item != -1; ++t) {
            g.events.sounds.clear();
            throw_tick();
            for (const audio::SoundCue& c : g.events.sounds)
                if (c.name.ends_with("whoosh") || c.name == "arsenal_throw_spin") cues.push_back(c);
        }
        ASSERT_EQ(cues.size(), 1u) << r.item;
        EXPECT_EQ(cues[0].name, r.cue) << r.item;
        EXPECT_EQ(cues[0].volume, r.volume) << r.item;
        EXPECT_EQ(cues[0].pitch, 1.0f) << r.item;
    }
}

TEST(ItemForBlock, ExoticBlocksGiveTheItemOfACommonOne) {
    const struct {
        Block block;
        Slot item;
    } rows[] = {{Block::Stone, item::Stone},      {Block::Dirt, item::Soil},
                {Block::DeepslateOre, item::Ore}, {Block::Hellstone, item::Basalt},
                {Block::Olivine, item::Copper},   {Block::Glowbulb, item::Lantern},
                {Block::Water, item::Water}};
    for (const auto& r : rows)
        EXPECT_EQ(item_for_block(r.block), r.item) << world::block_name(r.block);
    EXPECT_EQ(item_for_block(Block::Air), kEmptyCell);
}

// What a prop yields: its direct loot first, then its blocks as items (Bone as Calcite).
TEST_F(Hands, PropLootByKind) {
    struct Case {
        uint16_t kind;
        std::vector<Stack> loot;
    };
    const Case cases[] = {
        {9, {{item::Berries, 2}, {item::Leaves, 1}}},                    // Leafy bush
        {13, {{item::Mushroom, 4}}},                                     // Giant toadstool
        {25, {{item::Wicker, 1}}},                                       // Riverbank reeds
        {3, {{item::Stone, 3}}},                                         // Boulder
        {8, {{item::Log, 1}, {item::Twig, 1}}},                          // Branch pile
        {23, {{item::Calcite, 2}}},                                      // Deer bones
        {59, {{item::Mushroom, 3}}},                                     // a mushroom kind of the catalogue
        {41, {{item::Berries, 3}, {item::Twig, 1}, {item::Leaves, 1}}},  // berries by the catalogue's count
        {90, {{item::Shell, 2}, {item::Calcite, 1}}},
        {95, {}},  // past the kinds
    };
    for (const Case& c : cases)
        EXPECT_EQ(ground_prop_loot(c.kind), c.loot) << "kind " << c.kind;
}

// A strike that met nothing strips the crown of the tree ahead: a rustle of leaves, two puffs of
// leaf bits and, in Normal mode, one loose Leaves block; a stripped crown gives nothing more.
TEST_F(Hands, AStrikeStripsTheCrownAheadOnce) {
    world::PlacedTree oak;
    oak.cell_x = X;
    oak.cell_z = Z - 3;
    oak.x = X + 0.5f;
    oak.y = Y + 1.0f;
    oak.z = Z - 2.5f;
    oak.species = 0;
    state_of(w).trees.standing = {oak};
    // Look up the tree until the crown, and not its trunk, is the first thing on the ray.
    bool found = false;
    for (float pitch = 0.0f; pitch < 1.5f && !found; pitch += 0.02f) {
        g.player.pitch = pitch;
        const glm::vec3 eye = view_bob_offset(g.player), d = look_direction(g.player);
        const auto crown = world::drop_tree_leaves(w, {eye.x, eye.y, eye.z}, {d.x, d.y, d.z}, 5.4f);
        const auto trunk = tree_trunk_hit(w, eye, d, 5.4f);
        found = crown && (!trunk || trunk->distance > crown->t);
    }
    ASSERT_TRUE(found);
    const glm::vec3 d = look_direction(g.player);
    const size_t foliage = world::leaf_bones_of_tree(oak).size();

    struct Case {
        const char* what;
        GameMode mode;
        float health;
        uint8_t flag;
        bool strips, leaves;
    };
    const Case cases[] = {
        {"no strike", GameMode::Normal, 1.0f, 0, false, false},
        {"fallen", GameMode::Normal, 0.0f, 1, false, false},
        {"Dreamer", GameMode::Dreamer, 1.0f, 1, true, false},
        {"Normal", GameMode::Normal, 1.0f, 1, true, true},
    };
    for (const Case& c : cases) {
        state_of(w).removed_bones.clear();
        g.events.sounds.clear();
        g.hands.loose_blocks.clear();
        g.effects.debris.clear();
        g.player.mode = c.mode;
        g.player.health = c.health;
        g.hands.strike_flag = c.flag;
        break_foliage_around(g.hands, g.player, g.events, g.effects, g.clock, view_bob_offset(g.player),
                             look_direction(g.player), w);
        EXPECT_EQ(g.hands.strike_flag, 0) << c.what;
        EXPECT_EQ(world::removed_tree_bones(w, {X, Z - 3}).size(), c.strips ? foliage : 0u) << c.what;
        if (c.strips) {
            ASSERT_EQ(g.events.sounds.size(), 1u) << c.what;
            EXPECT_EQ(g.events.sounds[0].name, "break_foliage");
            EXPECT_FLOAT_EQ(g.events.sounds[0].volume, 0.8f);
            EXPECT_FLOAT_EQ(g.events.sounds[0].pitch, 0.95f);
            EXPECT_EQ(g.effects.debris.size(), 22u) << c.what;
        } else {
            EXPECT_TRUE(g.events.sounds.empty()) << c.what;
        }
        ASSERT_EQ(g.hands.loose_blocks.size(), c.leaves ? 1u : 0u) << c.what;
        if (c.leaves) {
            const LooseBlock& p = g.hands.loose_blocks[0];
            EXPECT_EQ(p.block, world::block_id(Block::Leaves));
            EXPECT_EQ(p.amount, 1);
            EXPECT_EQ(p.item, kNoItem);
            EXPECT_FLOAT_EQ(p.lateral[0], -0.6f * d.x);
            EXPECT_FLOAT_EQ(p.lateral[1], -0.6f * d.z);
            EXPECT_FLOAT_EQ(p.velocity, 1.2f - 0.6f * d.y);
            EXPECT_EQ(p.position, g.events.sounds[0].position);
        }
    }
    // Stripped, the crown is no longer found: a second strike does nothing.
    g.events.sounds.clear();
    g.hands.strike_flag = 1;
    break_foliage_around(g.hands, g.player, g.events, g.effects, g.clock, view_bob_offset(g.player),
                         look_direction(g.player), w);
    EXPECT_TRUE(g.events.sounds.empty());
    EXPECT_EQ(g.hands.loose_blocks.size(), 1u);
}

// Walking briskly past a rustling prop rustles, then not again until the cooldown has run out.
TEST_F(Hands, BriskWalksPastBushesRustle) {
    struct Case {
        const char* what;
        uint16_t kind;
        float speed;
        bool rustles;
    };
    const Case cases[] = {
        {"leafy bush, walking", 9, 2.0f, true},
        {"reeds, running", 25, 4.0f, true},
        {"leafy bush, creeping", 9, 0.8f, false},
        {"boulder", 3, 2.0f, false},
    };
    const BlockPos cell{X + 1, Y + 1, Z};
    for (const Case& c : cases) {
        state_of(w).broken_props.clear();
        (void)world::take_ground_prop(w, cell);
        state_of(w).broken_props.clear();
        world::place_ground_prop(w, {c.kind, cell, {X + 1.5f, Y + 1.0f, Z + 0.5f}, 1.0f, true});
        g.events.sounds.clear();
        g.hands.rustle_cooldown = 0.0f;
        g.player.velocity = {0.0f, 0.0f, -c.speed};
        rustle_foliage_near(g.hands, g.player, g.events, g.clock, w);
        if (!c.rustles) {
            EXPECT_TRUE(g.events.sounds.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(g.events.sounds.size(), 1u) << c.what;
        const float m = c.speed;
        EXPECT_EQ(g.events.sounds[0].name, "rustle_foliage");
        EXPECT_FLOAT_EQ(g.events.sounds[0].volume, std::min(std::clamp(0.25f * m, 0.5f, 1.2f) * 0.42f, 0.8f))
            << c.what;
        EXPECT_EQ(g.events.sounds[0].position, g.player.position + glm::vec3(0.0f, 0.9f, 0.0f));
        const float cooldown = 0.42f * std::clamp(3.2f / m, 0.6f, 1.5f);
        EXPECT_FLOAT_EQ(g.hands.rustle_cooldown, cooldown) << c.what;
        // Silent until the cooldown has run out, tick by tick.
        int ticks = 1;
        while (g.events.sounds.size() == 1 && ticks < 200) {
            rustle_foliage_near(g.hands, g.player, g.events, g.clock, w);
            ++ticks;
        }
        EXPECT_EQ(ticks, static_cast<int>(std::ceil(cooldown * 60.0f - 1e-3f)) + 1) << c.what;
    }
}

// The guard is up only while the use key is held with a melee weapon, no swing runs and stamina
// is left; its time runs on while it stays up and starts again when it drops.
TEST(Guard, RisesOnlyWithAWeaponAtRestAndStamina) {
    struct Case {
        bool use_held, melee_in_hand, swinging;
        float stamina;
        bool guards;
    };
    for (const Case& c : {Case{true, true, false, 0.5f, true}, Case{true, true, false, 0.016f, true},
                          Case{true, true, false, 0.015f, false}, Case{false, true, false, 0.5f, false},
                          Case{true, false, false, 0.5f, false}, Case{true, true, true, 0.5f, false}}) {
        HandsState hands;
        hands.melee_swing.item = c.swinging ? 0 : -1;
        guard_step(hands, c.use_held, c.melee_in_hand, c.stamina);
        EXPECT_EQ(hands.guarding != 0, c.guards) << c.use_held << c.melee_in_hand << c.swinging << c.stamina;
        EXPECT_EQ(hands.guard_time, 0.0f);
        EXPECT_NEAR(hands.guard_weight, c.guards ? 0.29527f : 0.0f, 1e-6f);
    }
    HandsState hands;
    hands.melee_swing.item = -1;
    for (int i = 0; i < 3; ++i)
        guard_step(hands, true, true, 0.5f);
    EXPECT_NEAR(hands.guard_time, 2.0f * kTick, 1e-6f);
    guard_step(hands, false, true, 0.5f);
    EXPECT_EQ(hands.guard_time, 0.0f);
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

// The aim meets a wild creature on its drawn shapes, and using the empty hand on it catches it.
TEST_F(Hands, AWildCreatureAimedOnItsShapesIsCaughtByHand) {
    struct Case {
        WildKind kind;
        Slot item;
    };
    const Case cases[] = {{0, item::Fish}, {1, item::Fish}, {12, item::Granite}, {14, item::Stone}};
    uint64_t id = 500;
    for (const Case& c : cases) {
        const glm::vec3 ahead = view_bob_offset(g.player) + glm::vec3(0.0f, 0.0f, -2.5f);
        WildCreature wild{
            .id = ++id, .previous = ahead, .position = ahead, .kind = c.kind, .fresh = 0, .shown = 1};
        g.creatures.wildlife.creatures = {wild};
        g.creatures.wildlife.last_update = g.clock;
        hold(kEmptyCell, 0);
        update_aim(g, w);
        ASSERT_EQ(g.aim.target_kind, 1) << c.kind;
        EXPECT_EQ(g.aim.target_id, id);
        EXPECT_EQ(g.aim.text, world_thing_text(wild_kind_name(c.kind)));
        const uint32_t before = pack_stock(g.items, g.player.mode, c.item);
        use_held_item(testing::StageHands(g, w).work());
        EXPECT_TRUE(g.creatures.wildlife.creatures.empty()) << c.kind;
        EXPECT_TRUE(g.creatures.wildlife.taken.contains(id));
        EXPECT_EQ(pack_stock(g.items, g.player.mode, c.item), before + 1) << c.kind;
        // Hidden, or out of reach, it is not aimed.
        wild.id = ++id;
        wild.shown = 0;
        g.creatures.wildlife.creatures = {wild};
        update_aim(g, w);
        EXPECT_NE(g.aim.target_kind, 1);
        wild.shown = 1;
        wild.previous = wild.position = ahead + glm::vec3(0.0f, 0.0f, -3.5f);
        g.creatures.wildlife.creatures = {wild};
        update_aim(g, w);
        EXPECT_NE(g.aim.target_kind, 1);
    }
}

// The hand's use opens a workbench only when the aim rests on its block; an aimed item or nothing
// aimed leaves it shut though the aim's cell still names it.
TEST_F(Hands, TheUseOpensAWorkbenchOnlyWhenItsBlockIsAimedAt) {
    const BlockPos bench{X, Y + 1, Z - 2};
    struct Case {
        int32_t kind;
        bool opens;
    };
    for (const Case c : {Case{2, true}, Case{1, false}, Case{-1, false}}) {
        SetUp();
        world::put_block(w, bench, Block::Workbench, 0);
        aim_at(bench, {0, 0, 1});
        g.aim.target_kind = c.kind;
        use_held_item(testing::StageHands(g, w).work());
        EXPECT_EQ(g.items.open_inventory == 1, c.opens) << c.kind;
        EXPECT_EQ(g.items.workbenches.size(), c.opens ? 1u : 0u) << c.kind;
    }
}

}  // namespace
}  // namespace mf::game
