// The world's objects at work: furnaces and their records, buckets, breaking blocks, the block
// events of fire and fluids, eating, the wheat fields, lamps and the weather on the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/num.h"
#include "cue_counts.h"
#include "game/actions/aim.h"
#include "game/actions/hand_actions.h"
#include "game/actions/hands.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/mining/mining.h"
#include "game/actions/pack_access.h"
#include "game/actions/placing/buckets.h"
#include "game/actions/placing/placing.h"
#include "game/core/sight/world_probes.h"
#include "game/effects/fire_effects.h"
#include "game/fluids/fluids_stage.h"
#include "game/game.h"
#include "game/items/furnace.h"
#include "game/items/furnaces.h"
#include "game/items/pack.h"
#include "game/new_game.h"
#include "game/records/items/item_names.h"
#include "game/records/text.h"
#include "game/surroundings/outdoors.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "sky/weather.h"
#include "stage_hands.h"
#include "stage_run.h"
#include "world/biomes/flora_catalogue.h"
#include "world/biomes/ground_props.h"
#include "world/seeds/world_kind.h"
#include "world/sim/sim_world.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {
// Its own names: other tests built in the same unit use the same short ones.
namespace objects_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;
using world::Block;
using world::BlockPos;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;

// A player standing on a stone floor at (X, Y + 1, Z), looking toward -z, with an empty pack.
struct Objects : ::testing::Test {
    world::World w = make_test_world();
    Game g;

    void SetUp() override {
        g = testing::player_on_floor(w, X - 8, X + 8, Z - 8, Z + 8);
        g.player.velocity = glm::vec3(0.0f);
        g.player.yaw = g.player.body_yaw = g.player.pitch = 0.0f;
        g.player.grounded = 1;
        g.events.sounds.clear();
        g.events.chat.clear();
    }

    void hold(Slot item, uint16_t amount = 1) { set_pack_slot(g.items, g.player.mode, 0, item, amount); }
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
    const SoundCue* cue(std::string_view name) const {
        for (const SoundCue& c : g.events.sounds)
            if (c.name == name) return &c;
        return nullptr;
    }
    size_t cues_named(std::string_view name) const { return game::cues_named(g.events, name); }
    Stack slot(uint32_t i) const { return pack_in_use(g.items, g.player.mode).at(i); }
    void fill_pack(Slot item) {
        for (uint32_t s = 0; s < kPackSlots; ++s)
            set_pack_slot(g.items, g.player.mode, s, item, stack_limit(item));
    }
};

// ---- Furnaces ----

Furnace loaded(Slot input, uint16_t inputs, Slot fuel, uint16_t fuels) {
    Furnace f;
    f.input = {input, inputs};
    f.fuel = {fuel, fuels};
    return f;
}

// Runs the furnace for a whole number of ticks and gathers what happened.
FurnaceEvents run(Furnace& f, int ticks) {
    FurnaceEvents all;
    for (int i = 0; i < ticks; ++i) {
        const FurnaceEvents e = furnace_step(f, kTick);
        all.lit_cold |= e.lit_cold;
        all.lit_hot |= e.lit_hot;
        all.done |= e.done;
        all.died |= e.died;
        all.roar |= e.roar;
        all.crackle |= e.crackle;
    }
    return all;
}

TEST(Furnace, SmeltingSpeedFollowsTheHeatOfTheFuel) {
    const struct {
        Slot fuel;
        float speed;
    } cases[] = {{item::Planks, 1.0f},       {item::CoalOre, 1.5f},    {item::Charcoal, 1.375f},
                 {item::Leaves, 0.5625f},    {item::LavaBucket, 1.6f}, {item::Flower, 0.525f},
                 {item::EmberShard, 1.5625f}};
    for (const auto& c : cases) {
        Furnace f = loaded(item::Sand, 8, c.fuel, 1);
        furnace_step(f, kTick);
        EXPECT_NEAR(f.cook, c.speed * kTick, 1e-6f) << slot_name(c.fuel);
        EXPECT_EQ(f.burning, c.fuel);
    }
}

TEST(Furnace, OnePlankSmeltsOneItemAndLeavesTheNextHalfDoneThenItDrains) {
    Furnace f = loaded(item::Sand, 3, item::Planks, 1);
    const FurnaceEvents first = run(f, 1);
    EXPECT_TRUE(first.lit_cold);
    EXPECT_FLOAT_EQ(f.burn_total, 15.0f);
    // Heat climbs 160 degrees a second from 20.
    run(f, 59);
    EXPECT_NEAR(f.heat, 20.0f + 160.0f, 0.5f);
    const FurnaceEvents rest = run(f, 15 * 60 - 60 + 2);
    EXPECT_TRUE(rest.done);
    EXPECT_TRUE(rest.died);
    EXPECT_EQ(f.output, (Stack{item::Glass, 1}));
    EXPECT_EQ(f.input, (Stack{item::Sand, 2}));
    EXPECT_TRUE(f.fuel.empty());
    EXPECT_NEAR(f.cook, 5.0f, 0.05f);
    EXPECT_EQ(f.burning, kEmptyCell);
    // Without fire the progress drains at 2 a second and the fire dies only once.
    const FurnaceEvents after = run(f, 60);
    EXPECT_FALSE(after.died);
    EXPECT_NEAR(f.cook, 3.0f, 0.05f);
    EXPECT_LT(f.heat, 800.0f);
}

TEST(Furnace, AFullOrForeignOutputBlocksLighting) {
    for (const Stack out : {Stack{item::Glass, 64}, Stack{item::Log, 1}}) {
        Furnace f = loaded(item::Sand, 5, item::Planks, 4);
        f.output = out;
        const FurnaceEvents e = run(f, 120);
        EXPECT_FALSE(e.lit_cold || e.lit_hot) << slot_name(out.item);
        EXPECT_EQ(f.fuel, (Stack{item::Planks, 4}));
        EXPECT_EQ(f.burn, 0.0f);
        EXPECT_EQ(f.output, out);
    }
    // Without a recipe nothing burns either.
    Furnace f = loaded(item::Stone, 5, item::Planks, 4);
    run(f, 60);
    EXPECT_EQ(f.fuel.amount, 4);
}

TEST(Furnace, LavaBucketsLeaveABucketOnlyWhenTheSlotHasRoom) {
    Furnace f = loaded(item::Sand, 64, item::LavaBucket, 2);
    run(f, 1);
    EXPECT_EQ(f.fuel, (Stack{item::LavaBucket, 1}));  // the bucket had nowhere to go
    f.burn = 0.0f;
    run(f, 1);
    EXPECT_EQ(f.fuel, (Stack{item::Bucket, 1}));
    EXPECT_EQ(f.burning, item::LavaBucket);
}

TEST(Furnace, RecipesOfTheTable) {
    const std::pair<Slot, Slot> rows[] = {
        {item::Sand, item::Glass},         {item::RedSand, item::Glass},
        {item::Driftwood, item::Charcoal}, {item::Crimson, item::Charcoal},
        {item::Ore, item::IronIngot},      {item::IronOre, item::IronIngot},
        {item::Basalt, item::MagmaBrick},  {item::Clay, item::Terracotta},
        {item::Scrap, item::IronNugget},   {item::GoblinDagger, item::IronNugget},
        {item::Wheat, item::Bread},        {item::RawPoultry, item::CookedPoultry},
        {item::Copper, kEmptyCell},        {item::Stone, kEmptyCell},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(smelt_output(in), out) << slot_name(in);
}

TEST_F(Objects, FurnaceCuesDoorAndTheRecordLivesWithItsBlock) {
    const std::array<int32_t, 3> cell{X + 2, Y + 1, Z};
    world::put_block(w, {cell[0], cell[1], cell[2]}, Block::Furnace, 0);
    Furnace f = loaded(item::Sand, 3, item::Planks, 2);
    f.cell = cell;
    std::vector<FurnaceCue> cues;
    ASSERT_TRUE(tick_furnaces(w, std::optional(cell), cues, f));
    ASSERT_FALSE(cues.empty());
    EXPECT_EQ(cues[0].name, "furnace_whoomp");
    EXPECT_FLOAT_EQ(cues[0].volume, 0.6f);
    // Yaw 0: the door's mouth lies toward -z of the cell's bottom centre.
    EXPECT_NEAR(cues[0].position.x, cell[0] + 0.5f, 1e-5f);
    EXPECT_NEAR(cues[0].position.y, cell[1] + 0.3125f, 1e-5f);
    EXPECT_NEAR(cues[0].position.z, cell[2] + 0.5f - 0.475f, 1e-5f);
    EXPECT_NEAR(f.door, 0.0433333f, 1e-6f);
    // A hot furnace lights its next piece with the other cue; its door shuts when the panel is not on it.
    f.burn = 0.0f;
    f.heat = 300.0f;
    cues.clear();
    tick_furnaces(w, std::nullopt, cues, f);
    ASSERT_FALSE(cues.empty());
    EXPECT_EQ(cues[0].name, "furnace_fuel");
    EXPECT_FLOAT_EQ(f.door, 0.0f);
    // Burning out: one "furnace_die".
    f.burn = kTick / 2.0f;
    f.fuel = Stack{};
    cues.clear();
    for (int i = 0; i < 30; ++i)
        tick_furnaces(w, std::nullopt, cues, f);
    EXPECT_EQ(
        std::count_if(cues.begin(), cues.end(), [](const FurnaceCue& c) { return c.name == "furnace_die"; }),
        1);
    world::put_block(w, {cell[0], cell[1], cell[2]}, Block::Air, 0);
    EXPECT_FALSE(tick_furnaces(w, std::nullopt, cues, f));
}

TEST_F(Objects, FurnaceRecordsArePlacedReplacedAndSpilled) {
    const std::array<int32_t, 3> cell{X, Y + 1, Z - 2};
    place_furnace_record(g.items, g.player, cell);
    g.items.furnaces.back().fuel = {item::Log, 5};
    place_furnace_record(g.items, g.player, cell);  // a second placing starts empty
    ASSERT_EQ(g.items.furnaces.size(), 1u);
    EXPECT_TRUE(g.items.furnaces[0].fuel.empty());
    EXPECT_FLOAT_EQ(g.items.furnaces[0].heat, 20.0f);
    EXPECT_NEAR(g.items.furnaces[0].yaw, g.player.body_yaw + base::kPi, 1e-6f);

    g.items.furnaces[0].fuel = {item::Log, 5};
    g.items.furnaces[0].output = {item::Charcoal, 3};
    g.items.furnace_open = 1;
    g.items.furnace_cell = cell;
    g.hands.loose_blocks.clear();
    ASSERT_TRUE(remove_furnace_at(g, cell));
    EXPECT_TRUE(g.items.furnaces.empty());
    EXPECT_EQ(g.items.furnace_open, 0);
    ASSERT_EQ(g.hands.loose_blocks.size(), 2u);
    const LooseBlock& log = g.hands.loose_blocks[0];
    EXPECT_EQ(log.block, world::block_id(Block::Log));
    EXPECT_EQ(log.item, kNoItem);
    EXPECT_EQ(log.amount, 5);
    EXPECT_EQ(log.position, glm::vec3(cell[0] + 0.5f, cell[1] + 0.5f, cell[2] + 0.5f));
    // The fuel slot's (index 1) throw from the cell's own seed: up (|b| + 2.6) · 0.75, aside
    // 1.1 · 0.75 · (a, c).
    const uint64_t h =
        static_cast<uint64_t>(int64_t{cell[0]}) ^ (static_cast<uint64_t>(int64_t{cell[2]}) << 20);
    const glm::vec3 u = unit_triple(static_cast<uint32_t>(base::splitmix64((1 ^ h) + 0x9e3779b97f4a7c15ull)));
    EXPECT_FLOAT_EQ(log.velocity, (std::fabs(u.y) + 2.6f) * 0.75f);
    EXPECT_FLOAT_EQ(log.lateral[0], 1.1f * u.x * 0.75f);
    EXPECT_FLOAT_EQ(log.lateral[1], 1.1f * u.z * 0.75f);
    const LooseBlock& coal = g.hands.loose_blocks[1];
    EXPECT_EQ(coal.item, item::Charcoal);
    EXPECT_EQ(coal.amount, 3);
    EXPECT_NE(log.lateral, coal.lateral);  // each slot flies its own way
    EXPECT_FALSE(remove_furnace_at(g, cell));

    // A workbench whose block is gone loses its record.
    world::put_block(w, {X + 3, Y + 1, Z}, Block::Workbench, 0);
    place_workbench_record(g.items, g.player, {X + 3, Y + 1, Z});
    place_workbench_record(g.items, g.player, {X + 4, Y + 1, Z});
    prune_cells_without_block(g.items.workbenches, w);
    ASSERT_EQ(g.items.workbenches.size(), 1u);
    EXPECT_EQ(g.items.workbenches[0].cell, (std::array<int32_t, 3>{X + 3, Y + 1, Z}));
}

// The game smelts ore into ingots while the player is away; the panel shuts as the player leaves.
TEST_F(Objects, AFurnaceSmeltsWhileThePlayerIsAway) {
    const BlockPos at{X, Y + 1, Z - 2};
    hold(item::Furnace);
    aim_at({at.x, at.y - 1, at.z}, {0, 1, 0});
    place_block_item(testing::StageHands(g, w).work(), item::Furnace);
    ASSERT_EQ(world::block_at(w, at), Block::Furnace);
    ASSERT_EQ(g.items.furnaces.size(), 1u);
    g.items.furnaces[0].input = {item::IronOre, 4};
    g.items.furnaces[0].fuel = {item::CoalOre, 1};

    aim_at(at, {0, 0, 1});
    // Opening the panel drops the use and the mining under way.
    g.hands.use_target = 3;
    g.hands.use_progress = 7;
    g.hands.mining.item = item::Stone;
    ASSERT_TRUE(use_furnace(testing::StageHands(g, w).work()));
    EXPECT_EQ(g.items.furnace_open, 1);
    EXPECT_EQ(g.items.open_inventory, 1);
    EXPECT_EQ(g.hands.use_target, -1);
    EXPECT_EQ(g.hands.use_progress, 0u);
    EXPECT_EQ(g.hands.mining.item, kEmptyCell);

    // Away: 7.5 blocks from the furnace's centre the panel closes with its cue.
    g.player.position = g.player.prev_position = {X + 0.5f, Y + 1.001f, Z - 1.5f + 7.5f};
    g.events.sounds.clear();
    FrameInput input;
    game_tick(g, w, input);
    EXPECT_EQ(g.items.furnace_open, 0);
    ASSERT_NE(cue("furnace_door_close"), nullptr);
    // 24 or more blocks away the furnace's own cues are not heard, yet it keeps working.
    g.player.position = g.player.prev_position = {X + 0.5f, Y + 1.001f, Z + 30.0f};
    fill(w, X - 2, X + 2, Y, Y, Z + 28, Z + 32, Block::Stone);
    for (int i = 0; i < 30 * 60; ++i) {
        g.events.sounds.clear();
        game_tick(g, w, input);
        ASSERT_EQ(cue("furnace_done"), nullptr);
    }
    ASSERT_EQ(g.items.furnaces.size(), 1u);
    const Furnace& f = g.items.furnaces[0];
    // CoalOre burns 80 s at speed 1.5: 30 s cook four items (6.67 s each).
    EXPECT_EQ(f.output, (Stack{item::IronIngot, 4}));
    EXPECT_TRUE(f.input.empty());
    EXPECT_GT(f.heat, 900.0f);
}

// A furnace block the world was built with has no record: using it makes one facing the player,
// opens it with the door sound once, and a player on a boat cannot open it.
TEST_F(Objects, UsingARecordlessFurnaceGivesItARecord) {
    const BlockPos at{X, Y + 1, Z - 2};
    world::put_block(w, at, Block::Furnace, 0);
    aim_at(at, {0, 0, 1});
    g.ships.riding_boat = 0;
    EXPECT_FALSE(use_furnace(testing::StageHands(g, w).work()));
    g.ships.riding_boat.reset();
    g.player.body_yaw = 0.25f;
    ASSERT_TRUE(use_furnace(testing::StageHands(g, w).work()));
    ASSERT_EQ(g.items.furnaces.size(), 1u);
    EXPECT_EQ(g.items.furnaces[0].cell, (std::array<int32_t, 3>{at.x, at.y, at.z}));
    EXPECT_FLOAT_EQ(g.items.furnaces[0].yaw, 0.25f + base::kPi);
    EXPECT_FLOAT_EQ(g.items.furnaces[0].heat, 20.0f);
    ASSERT_NE(cue("furnace_door_open"), nullptr);
    EXPECT_FLOAT_EQ(cue("furnace_door_open")->position.y, at.y + 0.4f);
    g.events.sounds.clear();
    ASSERT_TRUE(use_furnace(testing::StageHands(g, w).work()));
    EXPECT_EQ(g.items.furnaces.size(), 1u);
    EXPECT_EQ(cue("furnace_door_open"), nullptr) << "already open";
}

TEST_F(Objects, BreakingAFurnaceSpillsItAndDropsTheFurnace) {
    const BlockPos at{X, Y + 1, Z - 2};
    world::put_block(w, at, Block::Furnace, 0);
    place_furnace_record(g.items, g.player, {at.x, at.y, at.z});
    g.items.furnaces[0].input = {item::Sand, 2};
    g.hands.loose_blocks.clear();
    ASSERT_TRUE(break_block(testing::StageHands(g, w).work(), {at.x, at.y, at.z}, Block::Furnace, {0, 0, 1}));
    EXPECT_TRUE(g.items.furnaces.empty());
    ASSERT_EQ(g.hands.loose_blocks.size(), 2u);  // the sand, then the furnace itself
    EXPECT_EQ(g.hands.loose_blocks[0].block, world::block_id(Block::Sand));
    EXPECT_EQ(g.hands.loose_blocks[1].block, world::block_id(Block::Furnace));
}

// A broken workbench takes its record at once, before the items' stage would prune it; a
// neighbour's record stays.
TEST_F(Objects, BreakingAWorkbenchTakesItsRecordAtOnce) {
    const BlockPos at{X, Y + 1, Z - 2}, beside{X + 1, Y + 1, Z - 2};
    for (const BlockPos& p : {at, beside}) {
        world::put_block(w, p, Block::Workbench, 0);
        place_workbench_record(g.items, g.player, {p.x, p.y, p.z});
    }
    ASSERT_EQ(g.items.workbenches.size(), 2u);
    ASSERT_TRUE(
        break_block(testing::StageHands(g, w).work(), {at.x, at.y, at.z}, Block::Workbench, {0, 0, 1}));
    ASSERT_EQ(g.items.workbenches.size(), 1u);
    EXPECT_EQ(g.items.workbenches[0].cell, (std::array<int32_t, 3>{beside.x, beside.y, beside.z}));
}

// ---- Buckets ----

TEST_F(Objects, ABucketScoopsASourceAndPoursItAgainstAFace) {
    const BlockPos pool{X, Y, Z - 2}, beside{X + 1, Y, Z - 2};
    world::put_block(w, pool, Block::Water, 0);
    world::put_block(w, beside, Block::Water, 0);
    hold(item::Bucket, 3);
    aim_at(pool, {0, 1, 0});
    g.avatar.use_gesture_time = 0.4f;  // a gesture under way starts again
    ASSERT_TRUE(use_bucket(testing::StageHands(g, w).work()));
    EXPECT_EQ(g.avatar.use_gesture_time, 0.0f);
    EXPECT_EQ(world::block_at(w, pool), Block::Air);
    EXPECT_EQ(slot(0), (Stack{item::Bucket, 2}));
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::WaterBucket), 1u);
    const SoundCue* fill_cue = cue("bucket_fill");
    ASSERT_NE(fill_cue, nullptr);
    EXPECT_EQ(fill_cue->position, glm::vec3(X + 0.5f, Y + 0.5f, Z - 1.5f));
    EXPECT_EQ(g.avatar.use_gesture, 1);
    // The water around the hole is woken.
    EXPECT_TRUE(state_of(w).sim.block_updates.scheduled.contains(beside));

    // Pouring against the side of a stone block fills the cell in front of that face.
    set_pack_slot(g.items, g.player.mode, 0, item::WaterBucket, 1);
    const BlockPos wall{X + 2, Y + 1, Z};
    world::put_block(w, wall, Block::Stone, 0);
    aim_at(wall, {-1, 0, 0});
    g.events.sounds.clear();
    ASSERT_TRUE(use_bucket(testing::StageHands(g, w).work()));
    EXPECT_EQ(world::block_at(w, {X + 1, Y + 1, Z}), Block::Water);
    EXPECT_EQ(slot(0), (Stack{item::Bucket, 1}));
    EXPECT_NE(cue("bucket_empty"), nullptr);
    // Into a full cell nothing pours.
    set_pack_slot(g.items, g.player.mode, 0, item::WaterBucket, 1);
    aim_at({X + 1, Y + 1, Z}, {0, 1, 0});
    EXPECT_FALSE(use_bucket(testing::StageHands(g, w).work()));
    EXPECT_EQ(slot(0), (Stack{item::WaterBucket, 1}));
}

TEST_F(Objects, BucketRefusals) {
    const BlockPos flowing{X, Y, Z - 2};
    world::set_fluid_cell(w, flowing, Block::Water, 3);
    hold(item::Bucket, 1);
    aim_at(flowing, {0, 1, 0});
    EXPECT_FALSE(use_bucket(testing::StageHands(g, w).work()));  // a flowing cell is not scooped
    EXPECT_EQ(world::block_at(w, flowing), Block::Water);

    // A full pack with a stack of buckets: refused with a line, the water stays.
    const BlockPos source{X + 1, Y, Z - 2};
    world::put_block(w, source, Block::Lava, 0);
    fill_pack(item::Stone);
    hold(item::Bucket, 3);
    aim_at(source, {0, 1, 0});
    EXPECT_TRUE(use_bucket(testing::StageHands(g, w).work()));
    EXPECT_TRUE(chat_has(translate_key("chat.inventory.full")));
    EXPECT_EQ(world::block_at(w, source), Block::Lava);
    EXPECT_EQ(slot(0), (Stack{item::Bucket, 3}));

    // A single bucket simply turns into the full one, and lava hisses as it is poured.
    hold(item::Bucket, 1);
    EXPECT_TRUE(use_bucket(testing::StageHands(g, w).work()));
    EXPECT_EQ(slot(0), (Stack{item::LavaBucket, 1}));

    // In Dreamer mode the bucket in hand never changes.
    g.player.mode = GameMode::Dreamer;
    set_pack_slot(g.items, g.player.mode, 0, item::Bucket, 1);
    world::put_block(w, source, Block::Water, 0);
    EXPECT_TRUE(use_bucket(testing::StageHands(g, w).work()));
    EXPECT_EQ(slot(0), (Stack{item::Bucket, 1}));
    EXPECT_EQ(world::block_at(w, source), Block::Air);
}

// ---- Breaking blocks ----

TEST_F(Objects, BreakingPlaysItsSoundDebrisAndWakesTheWaterBeside) {
    const BlockPos stone{X, Y + 1, Z - 2};
    world::put_block(w, stone, Block::Stone, 0);
    world::put_block(w, {X + 1, Y + 1, Z - 2}, Block::Water, 0);
    state_of(w).sim.block_updates.scheduled.clear();
    g.effects.debris.clear();
    ASSERT_TRUE(
        break_block(testing::StageHands(g, w).work(), {stone.x, stone.y, stone.z}, Block::Stone, {0, 0, 1}));
    EXPECT_EQ(world::block_at(w, stone), Block::Air);
    EXPECT_TRUE(state_of(w).sim.block_updates.scheduled.contains(BlockPos{X + 1, Y + 1, Z - 2}));
    const SoundCue* s = cue("break_stone");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->volume, 0.72f);
    EXPECT_NEAR(s->position.z, Z - 2 + 0.5f + 0.39f, 1e-5f);
    EXPECT_EQ(g.effects.debris.size(), 8u);
    EXPECT_EQ(std::count_if(g.effects.debris.begin(), g.effects.debris.end(),
                            [](const DebrisPiece& d) { return d.glass != 0; }),
              0);
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    EXPECT_EQ(g.hands.loose_blocks[0].block, world::block_id(Block::Stone));

    // Glass shatters into eighteen shards.
    const BlockPos pane{X - 1, Y + 1, Z - 2};
    world::put_block(w, pane, Block::Glass, 0);
    g.effects.debris.clear();
    g.events.sounds.clear();
    ASSERT_TRUE(
        break_block(testing::StageHands(g, w).work(), {pane.x, pane.y, pane.z}, Block::Glass, {0, 0, 1}));
    EXPECT_EQ(g.effects.debris.size(), 18u);
    EXPECT_TRUE(std::all_of(g.effects.debris.begin(), g.effects.debris.end(), [](const DebrisPiece& d) {
        return d.kind == 1 && d.life >= 0.38f && d.life <= 0.71f;
    }));
    EXPECT_NE(cue("break_glass"), nullptr);
    EXPECT_TRUE(std::all_of(g.effects.debris.begin(), g.effects.debris.end(), [](const DebrisPiece& d) {
        return d.glass == 1;
    })) << "the shards are drawn as glass";
}

TEST_F(Objects, WhatABrokenBlockGives) {
    g.hands.loose_blocks.clear();
    // Diamond ore gives the gem although no item places the ore.
    world::put_block(w, {X, Y + 1, Z - 2}, Block::DiamondOre, 0);
    ASSERT_TRUE(break_block(testing::StageHands(g, w).work(), {X, Y + 1, Z - 2}, Block::DiamondOre));
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    EXPECT_EQ(g.hands.loose_blocks[0].item, item::Diamond);
    // Slab and stairs shapes give their items; thin snow shapes give nothing.
    const struct {
        uint8_t shape;
        Slot item;
    } shapes[] = {
        {1, item::StoneSlab}, {2, item::StoneSlab}, {3, item::StoneStairs}, {217, item::StoneStairs}};
    for (const auto& c : shapes)
        EXPECT_EQ(shaped_drop_item(Block::Stone, c.shape), c.item) << int(c.shape);
    EXPECT_EQ(shaped_drop_item(Block::Stone, 218), kNoDrop);
    EXPECT_EQ(shaped_drop_item(Block::Stone, 0), kDropBlock);
    EXPECT_EQ(shaped_drop_item(Block::Dirt, 3), kDropBlock);
    g.hands.loose_blocks.clear();
    world::put_block(w, {X + 1, Y + 1, Z - 2}, Block::Granite, 2);
    ASSERT_TRUE(break_block(testing::StageHands(g, w).work(), {X + 1, Y + 1, Z - 2}, Block::Granite));
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    EXPECT_EQ(g.hands.loose_blocks[0].item, item::GraniteSlab);
    // Farmland gives dirt.
    g.hands.loose_blocks.clear();
    world::put_block(w, {X + 2, Y + 1, Z - 2}, Block::Farmland, 0);
    ASSERT_TRUE(break_block(testing::StageHands(g, w).work(), {X + 2, Y + 1, Z - 2}, Block::Farmland));
    EXPECT_EQ(g.hands.loose_blocks.at(0).block, world::block_id(Block::Dirt));

    // Lava never goes; a refusal is silent.
    world::put_block(w, {X + 3, Y + 1, Z - 2}, Block::Lava, 0);
    g.events.sounds.clear();
    for (GameMode m : {GameMode::Normal, GameMode::Dreamer}) {
        g.player.mode = m;
        EXPECT_FALSE(break_block(testing::StageHands(g, w).work(), {X + 3, Y + 1, Z - 2}, Block::Lava));
    }
    EXPECT_TRUE(g.events.sounds.empty());
    // Water goes only in Dreamer mode; a block that changed since the mining saw it does not go.
    world::put_block(w, {X + 4, Y + 1, Z - 2}, Block::Water, 0);
    g.player.mode = GameMode::Normal;
    EXPECT_FALSE(break_block(testing::StageHands(g, w).work(), {X + 4, Y + 1, Z - 2}, Block::Water));
    EXPECT_FALSE(break_block(testing::StageHands(g, w).work(), {X + 4, Y + 1, Z - 2}, Block::Stone));
    g.player.mode = GameMode::Dreamer;
    EXPECT_TRUE(break_block(testing::StageHands(g, w).work(), {X + 4, Y + 1, Z - 2}, Block::Water));
}

TEST_F(Objects, LeavesForageABerryOnlyWhenThePackHasRoom) {
    for (const bool full : {false, true}) {
        SetUp();
        if (full) fill_pack(item::Stone);
        world::put_block(w, {X, Y + 1, Z - 2}, Block::Leaves, 0);
        ASSERT_TRUE(
            break_block(testing::StageHands(g, w).work(), {X, Y + 1, Z - 2}, Block::Leaves, {0, 0, 1}));
        EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Berries), full ? 0u : 1u);
        EXPECT_EQ(cue("forage") != nullptr, !full);
        EXPECT_EQ(g.hands.loose_blocks.size(), 1u);  // the leaves drop either way
    }
}

// The world's floor layer: only Dreamer mode may ask, and a world that cannot open it says why only
// where it has a core (a planet); Hell refuses in silence, Normal mode always. A refused break plays
// nothing and starts no stroke.
TEST_F(Objects, TheFloorLayerAnswersByModeAndWorld) {
    const BlockPos floor{X, -60, Z - 2};
    const struct {
        const char* name;
        GameMode mode;
        world::WorldKind kind;
        bool core_line;
    } cases[] = {{"planet, Dreamer", GameMode::Dreamer, world::planet_world_kind(2), true},
                 {"Hell, Dreamer", GameMode::Dreamer, world::WorldKind::Hell, false},
                 {"planet, Normal", GameMode::Normal, world::planet_world_kind(2), false}};
    for (const auto& c : cases) {
        SetUp();
        world::put_block(w, floor, Block::Stone, 0);
        ASSERT_EQ(world::block_at(w, floor), Block::Stone) << c.name;
        state_of(w).kind = c.kind;
        g.player.mode = c.mode;
        g.hands.melee_swing.item = -1;
        EXPECT_FALSE(break_block(testing::StageHands(g, w).work(), {floor.x, floor.y, floor.z}, Block::Stone,
                                 {0, 1, 0}))
            << c.name;
        EXPECT_EQ(world::block_at(w, floor), Block::Stone) << c.name;
        EXPECT_EQ(chat_has(translate_key("chat.world.core")), c.core_line) << c.name;
        EXPECT_TRUE(g.events.sounds.empty()) << c.name;
        EXPECT_EQ(g.hands.melee_swing.item, -1) << c.name;
    }
    // The same block one layer up breaks and strokes.
    state_of(w).kind = world::planet_world_kind(2);
    world::put_block(w, {X, -59, Z - 2}, Block::Stone, 0);
    g.player.mode = GameMode::Dreamer;
    EXPECT_TRUE(break_block(testing::StageHands(g, w).work(), {X, -59, Z - 2}, Block::Stone, {0, 1, 0}));
    EXPECT_NE(g.hands.melee_swing.item, -1);
}

// ---- Block events of fire and fluids ----

TEST_F(Objects, BlockEventsAreDrainedIntoCuesAndParticles) {
    auto& events = state_of(w).sim.block_events;
    events.push_back({0, 0, X, Y + 1, Z - 3});        // a fire caught
    events.push_back({2, 0, X + 1, Y + 1, Z - 3});    // put out
    events.push_back({3, 1, X + 2, Y + 1, Z - 3});    // lava turned to obsidian
    events.push_back({1, 0, X + 130, Y + 1, Z - 3});  // burnt out, too far away
    blaze(w, g.player.position, g.effects, g.events.sounds);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(cues_named("fire_catch"), 1u);
    EXPECT_EQ(cues_named("fire_sizzle"), 1u);
    const SoundCue* burst = cue("steam_burst");
    ASSERT_NE(burst, nullptr);
    EXPECT_FLOAT_EQ(burst->volume, 0.9f);
    const auto& parts = g.effects.fire_particles;
    const auto kind = [&](uint8_t k) {
        return std::count_if(parts.begin(), parts.end(), [&](auto& p) { return p.kind == k; });
    };
    EXPECT_EQ(kind(2), 15 + 20);  // steam of strength 0.7 and 1.0
    EXPECT_EQ(kind(3), 8);
    EXPECT_EQ(kind(1), 0);  // the far embers were consumed without effect
    // Droplets fall and every particle is gone once its life ends.
    for (int i = 0; i < 3 * 60; ++i)
        advance_fire_particles(g.effects, 0.0f);
    EXPECT_TRUE(g.effects.fire_particles.empty());
}

// Steam comes in trunc(14 x + 6) puffs; a full list skips the puffs that do not fit, yet every puff
// moves the counter, so the next cloud looks the same whether or not these fitted.
TEST(Steam, PuffCountsCapAndCounter) {
    const struct {
        float strength;
        size_t already;
        size_t added;
        uint64_t counted;
    } cases[] = {{0.7f, 0, 15, 15},  {1.0f, 0, 20, 20}, {1.0f, 895, 5, 20},
                 {1.0f, 900, 0, 20}, {-0.5f, 0, 0, 0},  {NAN, 0, 0, 0}};
    for (const auto& c : cases) {
        EffectsState fx;
        fx.fire_particles.assign(c.already, FireParticle{{}, {}, 0.0f, 10.0f, 0.1f, 1});
        spawn_steam(fx, glm::vec3(0.0f), c.strength);
        EXPECT_EQ(fx.fire_particles.size() - c.already, c.added) << c.strength << " " << c.already;
        EXPECT_EQ(fx.fire_random, c.counted) << c.strength << " " << c.already;
        for (size_t i = c.already; i < fx.fire_particles.size(); ++i) {
            const FireParticle& p = fx.fire_particles[i];
            EXPECT_EQ(p.kind, 2);
            EXPECT_FLOAT_EQ(p.size, 0.2f * c.strength + 0.22f);
            EXPECT_GE(p.life, 1.4f);
            EXPECT_LE(p.life, 2.6f);
            EXPECT_LE(glm::length(p.position), 0.35f * std::sqrt(3.0f) + 1e-5f);
        }
    }
}

TEST_F(Objects, RainShortensFlamesAndTheParticleListIsCapped) {
    const world::BlockEvent ember{1, 0, X, Y + 1, Z - 3};
    const auto life_in = [&](float rain) {
        g.effects.fire_particles.clear();
        block_event_effects(g.effects, g.events.sounds, g.player.position, {ember});
        int ticks = 0;
        while (!g.effects.fire_particles.empty() && ticks < 1000) {
            advance_fire_particles(g.effects, rain);
            ++ticks;
        }
        return ticks / 60.0f;
    };
    EXPECT_NEAR(life_in(0.0f), 3.5f, 0.05f);
    EXPECT_NEAR(life_in(1.0f), 1.75f, 0.05f);
    g.effects.fire_particles.assign(kMaxFireParticles, FireParticle{{}, {}, 0.0f, 10.0f, 0.1f, 0});
    block_event_effects(g.effects, g.events.sounds, g.player.position, {ember});
    EXPECT_EQ(g.effects.fire_particles.size(), kMaxFireParticles);
}

// ---- Eating ----

TEST_F(Objects, EatingRestoresHealthAndUsesTheFood) {
    hold(item::CookedVenison, 2);
    g.player.health = 0.9f;
    g.player.stamina = 0.5f;
    use_held_item(testing::StageHands(g, w).work());
    EXPECT_FLOAT_EQ(g.player.health, 1.0f);
    EXPECT_FLOAT_EQ(g.player.stamina, 0.7f);
    EXPECT_EQ(slot(0), (Stack{item::CookedVenison, 1}));
    const SoundCue* eat = cue("eat");
    ASSERT_NE(eat, nullptr);
    EXPECT_FLOAT_EQ(eat->pitch, 1.08f);
    EXPECT_FLOAT_EQ(g.avatar.reward_flash, 2.55f);
    // At full health only the line.
    g.events.sounds.clear();
    use_held_item(testing::StageHands(g, w).work());
    EXPECT_TRUE(chat_has(translate_key("chat.food.not_hungry")));
    EXPECT_EQ(slot(0).amount, 1);
    EXPECT_EQ(cue("eat"), nullptr);
    // The last bread empties the slot; Dreamer mode eats for free.
    hold(item::Bread, 1);
    g.player.health = 0.2f;
    use_held_item(testing::StageHands(g, w).work());
    EXPECT_TRUE(slot(0).empty());
    EXPECT_NEAR(g.player.health, 0.65f, 1e-6f);
    g.player.mode = GameMode::Dreamer;
    hold(item::Fish, 1);
    pack_in_use(g.items, g.player.mode).bar[0] = {item::Fish, 1};
    g.player.health = 0.2f;
    use_held_item(testing::StageHands(g, w).work());
    EXPECT_EQ(pack_in_use(g.items, g.player.mode).bar[0], (Stack{item::Fish, 1}));
    EXPECT_TRUE(chat_has(translate_key("chat.food.fish")));
}

TEST_F(Objects, ASelectionPastTheBarBitesTheLastBarSlotItHolds) {
    // The hand holds the last bar slot when the selection lies past the bar; the bite comes from
    // that stack and no other.
    Pockets& pack = pack_in_use(g.items, g.player.mode);
    pack.bar[kBarSlots - 1] = {item::Bread, 2};
    pack.bar[kBarSlots - 2] = {item::Bread, 2};
    g.items.selected = kBarSlots;
    g.player.health = 0.2f;
    use_held_item(testing::StageHands(g, w).work());
    EXPECT_NEAR(g.player.health, 0.65f, 1e-6f);
    EXPECT_EQ(pack.bar[kBarSlots - 1], (Stack{item::Bread, 1}));
    EXPECT_EQ(pack.bar[kBarSlots - 2], (Stack{item::Bread, 2}));
}

TEST_F(Objects, ASwordNeitherEatsNorPlaces) {
    hold(item::Sword, 1);
    g.player.health = 0.5f;
    aim_at({X, Y, Z - 2}, {0, 1, 0});
    use_held_item(testing::StageHands(g, w).work());
    EXPECT_FLOAT_EQ(g.player.health, 0.5f);
    EXPECT_EQ(world::block_at(w, {X, Y + 1, Z - 2}), Block::Air);
}

// ---- Cacti ----

TEST_F(Objects, ACactusGroundPropTouchesOnlyABoxBesideItsBody) {
    const BlockPos id{X + 2, Y + 1, Z};
    const glm::vec3 base{X + 2.5f, Y + 1.0f, Z + 0.5f};
    world::place_ground_prop(w, {76, id, {base.x, base.y, base.z}, 1.0f, true});  // Barrel cactus
    const world::GroundPropSize size = world::ground_prop_sizes()[76];
    const float reach = 0.3f + 0.75f * std::max(size.half_x, size.half_z) + 0.12f;
    const auto box_at = [](glm::vec3 feet) {
        return std::pair{feet + glm::vec3(-0.3f, 0.05f, -0.3f), feet + glm::vec3(0.3f, 1.7f, 0.3f)};
    };
    const struct {
        glm::vec3 feet;
        bool touches;
    } cases[] = {
        {base - glm::vec3(reach - 0.01f, 0.0f, 0.0f), true},
        {base - glm::vec3(reach + 0.01f, 0.0f, 0.0f), false},
        {base + glm::vec3(0.0f, 0.9f * size.top + 0.01f, 0.0f), false},  // above its top
        {base + glm::vec3(0.0f, 0.9f * size.top - 0.06f, 0.0f), true},
        {base - glm::vec3(0.0f, 1.75f, 0.0f), false},  // the box top only 0.0 above the base
    };
    for (const auto& c : cases) {
        const auto [lo, hi] = box_at(c.feet);
        EXPECT_EQ(prickly_plant_in_box(w, lo, hi).has_value(), c.touches) << c.feet.x << " " << c.feet.y;
    }

    // In play: pushed away along +x from a cactus right under the feet' column, and hurt.
    g.player.position = g.player.prev_position = {base.x, Y + 1.001f, base.z};
    g.player.velocity = glm::vec3(0.0f);
    g.player.health = 1.0f;
    g.avatar.hurt_cooldown = 0.0f;
    FrameInput input;
    game_tick(g, w, input);
    EXPECT_LT(g.player.health, 1.0f);
    EXPECT_GT(g.player.velocity.x, 1.0f);
    EXPECT_NEAR(g.player.velocity.z, 0.0f, 1e-3f);
    // In Dreamer mode cacti do nothing.
    g.player.mode = GameMode::Dreamer;
    g.player.health = 1.0f;
    g.avatar.hurt_cooldown = 0.0f;
    g.player.position = g.player.prev_position = {base.x, Y + 1.001f, base.z};
    g.player.velocity = glm::vec3(0.0f);
    game_tick(g, w, input);
    EXPECT_FLOAT_EQ(g.player.health, 1.0f);
}

// ---- Wheat ----

struct Field : Objects {
    static constexpr int32_t kSide = 10;
    void plant() {
        for (int32_t dx = 0; dx < kSide; ++dx)
            for (int32_t dz = 0; dz < kSide; ++dz) {
                world::put_block(w, {X - 5 + dx, Y, Z - 5 + dz}, Block::Farmland, 0);
                world::put_block(w, {X - 5 + dx, Y + 1, Z - 5 + dz}, Block::WheatSprout, 0);
            }
    }
    std::array<int, 3> stages() const {
        std::array<int, 3> n{};
        for (int32_t dx = 0; dx < kSide; ++dx)
            for (int32_t dz = 0; dz < kSide; ++dz) {
                const Block b = world::block_at(w, {X - 5 + dx, Y + 1, Z - 5 + dz});
                if (b == Block::WheatSprout) ++n[0];
                if (b == Block::WheatGreen) ++n[1];
                if (b == Block::WheatRipe) ++n[2];
            }
        return n;
    }
    // Steps the crop stage over `seconds` of game time.
    void grow(float seconds) {
        const int ticks = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < ticks; ++i) {
            g.clock += kTick;
            testing::run_tick_stage(g, w, "advance_crops");
        }
    }
};

TEST_F(Field, WheatRipensOverDaysAndNeverPastRipe) {
    plant();
    g.clock = 0.0f;
    grow(60.0f);
    const auto early = stages();
    EXPECT_EQ(early[0] + early[1] + early[2], kSide * kSide);
    // A roll of 0.0153 every 2 s: about a quarter of the sprouts have grown after a minute.
    EXPECT_GT(early[0], 55);
    EXPECT_LT(early[0], 90);
    EXPECT_LT(early[2], 15);
    grow(19.0f * 60.0f);
    const auto late = stages();
    EXPECT_EQ(late[2], kSide * kSide);
    grow(120.0f);
    EXPECT_EQ(stages()[2], kSide * kSide);
}

TEST_F(Field, WheatOffFarmlandDropsItsSeedsOnTheTwoSecondStep) {
    const BlockPos c{X + 3, Y + 1, Z};
    world::put_block(w, c, Block::WheatGreen, 0);  // on stone
    g.hands.loose_blocks.clear();
    g.clock = 2.5f;
    testing::run_tick_stage(g, w, "advance_crops");
    EXPECT_EQ(world::block_at(w, c), Block::WheatGreen);
    g.clock = 2.0f;
    testing::run_tick_stage(g, w, "advance_crops");
    EXPECT_EQ(world::block_at(w, c), Block::Air);
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    const LooseBlock& seeds = g.hands.loose_blocks[0];
    EXPECT_EQ(seeds.item, item::WheatSeeds);
    EXPECT_EQ(seeds.block, world::block_id(Block::Air));
    EXPECT_LE(std::abs(seeds.lateral[0]), 0.825f);
    EXPECT_GE(seeds.velocity, 0.75f * 2.6f);
    EXPECT_LE(seeds.velocity, 0.75f * 3.6f);
}

// A whole field losing its farmland drops the seeds of every plant in the one step, however many.
TEST_F(Field, AFieldOffFarmlandDropsEverySeedInOneStep) {
    for (int32_t dx = 0; dx < kSide; ++dx)
        for (int32_t dz = 0; dz < kSide; ++dz)
            world::put_block(w, {X - 5 + dx, Y + 1, Z - 5 + dz}, Block::WheatRipe, 0);  // on stone
    g.hands.loose_blocks.clear();
    g.clock = 4.0f;
    testing::run_tick_stage(g, w, "advance_crops");
    EXPECT_EQ(stages()[2], 0);
    ASSERT_EQ(g.hands.loose_blocks.size(), size_t{kSide * kSide});
    for (const LooseBlock& seeds : g.hands.loose_blocks)
        EXPECT_EQ(seeds.item, item::WheatSeeds);
}

// ---- Lamps and weather ----

TEST_F(Objects, OnlyTheNearestFourLampsSound) {
    for (int i = 0; i < 5; ++i)
        world::put_block(w, {X + 2 + i, Y + 2, Z}, Block::Torch, 0);
    advance_lamp_sounds(g.surroundings, g.player.position, g.clock,
                        held_item(g.items, g.player.mode) == item::Torch, g.events, w);
    ASSERT_EQ(g.surroundings.lamp_sounds.size(), 4u);
    EXPECT_EQ(g.surroundings.lamp_sounds.back().cell, (std::array<int32_t, 3>{X + 5, Y + 2, Z}));
    for (int i = 0; i < 4 * 60; ++i)
        advance_lamp_sounds(g.surroundings, g.player.position, g.clock,
                            held_item(g.items, g.player.mode) == item::Torch, g.events, w);
    EXPECT_GE(cues_named("torch_crackle"), 4u);
    for (const SoundCue& c : g.events.sounds)
        EXPECT_LT(c.position.x, X + 6.0f);  // the fifth never sounds
}

struct Rain : Objects {
    void SetUp() override {
        Objects::SetUp();
        sky::take_strikes();
    }
    void TearDown() override {
        sky::publish_weather({});
        sky::take_strikes();
    }
};

// A strike hurts within 4.5 of the chest, more the nearer it falls, never less than 0.1, and only
// a living player in Normal mode; the queue is drained either way.
TEST_F(Rain, LightningHurtsThePlayerItFallsBeside) {
    struct Case {
        float dx;  // strike offset from the chest along x
        GameMode mode;
        float damage;  // before the difficulty scale; 0 when unhurt
    };
    const Case cases[] = {
        {0.0f, GameMode::Normal, 0.45f}, {2.25f, GameMode::Normal, 0.225f}, {4.4f, GameMode::Normal, 0.1f},
        {4.6f, GameMode::Normal, 0.0f},  {1.0f, GameMode::Dreamer, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        g.player.mode = c.mode;
        g.player.health = 1.0f;
        g.avatar.hurt_cooldown = 0.0f;
        g.events.chat.clear();
        sky::publish_strike(g.player.position + glm::vec3(c.dx, 1.0f, 0.0f));
        testing::run_tick_stage(g, w, "advance_weather");
        EXPECT_NEAR(1.0f - g.player.health, c.damage * world::player_damage_scale(), 1e-5f);
        EXPECT_EQ(chat_has(translate_key("chat.weather.struck")), c.damage > 0.0f);
        EXPECT_TRUE(sky::take_strikes().empty());
    }
}

// Two strikes of one tick beside the player: the first fells them, and the second is neither felt
// nor told.
TEST_F(Rain, AStrikeAfterTheFellingOneIsNotTold) {
    g.player.mode = GameMode::Normal;
    g.player.health = 0.01f;
    g.avatar.hurt_cooldown = 0.0f;
    g.events.chat.clear();
    for (int i = 0; i < 2; ++i)
        sky::publish_strike(g.player.position + glm::vec3(0.0f, 1.0f, 0.0f));
    testing::run_tick_stage(g, w, "advance_weather");
    EXPECT_EQ(g.player.health, 0.0f);
    const auto& chat = g.events.chat;
    EXPECT_EQ(std::count(chat.begin(), chat.end(), translate_key("chat.weather.struck")), 1);
}

// One step of the weather in the open, from the avatar's marks: wet through under a cold rain the
// chill climbs 1/1200 towards 0.9 of the cold (0.55 over 0.45 wet, held to 0.45) and the frost shows
// it; a shiver due is heard and waits 5 − 2.5 · 0.55 s; the line of a torch put out waits on. A warm
// rain chills no one and leaves the frost alone.
TEST_F(Rain, TheWeatherStepKeepsItsMarksOnTheAvatar) {
    struct Case {
        const char* what;
        float cold;
        float chill, shiver_timer, frost;  // after the step
    };
    constexpr float dt = 1.0f / 60.0f;
    const Case cases[] = {
        {"cold", 1.0f, 0.1f + 0.0008333334f, 5.0f - 2.5f * 0.55f, 0.1f + 0.0008333334f},
        {"warm", 0.0f, 0.1f, 0.01f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sky::publish_weather({1.0f, 0.0f, 0.0f, c.cold});
        g.player.mode = GameMode::Normal;
        g.avatar.body_wetness = 1.0f;
        g.avatar.chill = 0.1f;
        g.avatar.shiver_timer = 0.01f;
        g.avatar.torch_out_cooldown = 5.0f;
        g.avatar.frost = 0.3f;
        g.events.sounds.clear();
        testing::run_tick_stage(g, w, "advance_weather");
        EXPECT_EQ(g.avatar.body_wetness, 1.0f);
        EXPECT_NEAR(g.avatar.chill, c.chill, 1e-6f);
        EXPECT_NEAR(g.avatar.shiver_timer, c.shiver_timer, 1e-6f);
        EXPECT_NEAR(g.avatar.frost, c.frost, 1e-6f);
        EXPECT_NEAR(g.avatar.torch_out_cooldown, 5.0f - dt, 1e-6f);
        EXPECT_EQ(cue("cold_shiver") != nullptr, c.cold > 0.0f);
    }
}

TEST_F(Rain, RainSoaksInTheOpenAndTheRoofDries) {
    sky::publish_weather({1.0f, 0.0f, 0.0f, 0.0f});
    fill(w, X - 1, X + 1, Y + 6, Y + 6, Z - 1, Z + 1, Block::Leaves);  // leaves keep no rain off
    for (int i = 0; i < 60 * 60; ++i)
        testing::run_tick_stage(g, w, "advance_weather");
    EXPECT_NEAR(g.avatar.body_wetness, 1.0f, 1e-3f);
    fill(w, X - 1, X + 1, Y + 7, Y + 7, Z - 1, Z + 1, Block::Stone);
    for (int i = 0; i < 60 * 60; ++i)
        testing::run_tick_stage(g, w, "advance_weather");
    EXPECT_NEAR(g.avatar.body_wetness, 0.5f, 2e-3f);  // 1/120 a second
}

TEST_F(Rain, HeavyRainPutsOutExposedTorches) {
    sky::publish_weather({1.0f, 0.0f, 0.0f, 0.0f});
    const BlockPos open{X + 2, Y + 1, Z}, roofed{X - 2, Y + 1, Z};
    world::put_block(w, open, Block::Torch, 0);
    world::put_block(w, roofed, Block::Torch, 0);
    world::put_block(w, {roofed.x, roofed.y + 3, roofed.z}, Block::Stone, 0);
    g.hands.loose_blocks.clear();
    for (int i = 0; i < 60 * 60 && world::block_at(w, open) == Block::Torch; ++i)
        testing::run_tick_stage(g, w, "advance_weather");
    EXPECT_EQ(world::block_at(w, open), Block::Air);
    EXPECT_EQ(world::block_at(w, roofed), Block::Torch);
    ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
    EXPECT_EQ(g.hands.loose_blocks[0].block, world::block_id(Block::Torch));
    EXPECT_TRUE(chat_has(translate_key("chat.weather.torch_out")));
    EXPECT_NE(cue("lava_hiss"), nullptr);
}

// A modelled cactus pricks a box that comes within 0.12 of its footprint at three quarters, on each
// of the four sides; 0.13 off it does not, and above the cactus's reach nothing pricks.
TEST_F(Objects, AModelledCactusPricksABoxWithinATenthAndABitOfItsSide) {
    const auto& catalogue = world::flora_catalogue();
    uint64_t entry = 0;
    while (entry < catalogue.size() && !catalogue[entry].id.starts_with("flora_cac_"))
        ++entry;
    ASSERT_LT(entry, catalogue.size());
    const world::FloraPropEntry& e = catalogue[entry];
    ASSERT_GT(e.height, 0.2f);
    world::FloraProp prop;
    prop.entry = entry;
    prop.x = X + 0.5f;
    prop.y = Y + 1.0f;
    prop.z = Z - 3.5f;
    prop.scale = 1.0f;
    prop.yaw = 0.0f;
    state_of(w).flora_props.solid_props = {prop};
    const float ex = 0.75f * e.half_x, ez = 0.75f * e.half_z;
    // A 0.6-wide box beside the cactus on one side, `gap` off its footprint.
    const auto box = [&](int side, float gap) {
        const float h = 0.3f;
        glm::vec3 c{prop.x, prop.y + 0.05f, prop.z};
        if (side == 0) c.x += ex + gap + h;
        if (side == 1) c.x -= ex + gap + h;
        if (side == 2) c.z += ez + gap + h;
        if (side == 3) c.z -= ez + gap + h;
        return std::pair{glm::vec3(c.x - h, c.y, c.z - h), glm::vec3(c.x + h, c.y + 1.65f, c.z + h)};
    };
    for (int side = 0; side < 4; ++side)
        for (const float gap : {0.11f, 0.13f}) {
            const auto [lo, hi] = box(side, gap);
            EXPECT_EQ(prickly_plant_in_box(w, lo, hi).has_value(), gap < 0.12f)
                << "side " << side << " gap " << gap;
        }
    const auto [lo, hi] = box(0, 0.0f);
    const float up = 0.92f * e.height + 0.01f;
    EXPECT_FALSE(prickly_plant_in_box(w, lo + glm::vec3(0, up, 0), hi + glm::vec3(0, up, 0))) << "above it";
}

}  // namespace objects_cases
}  // namespace
}  // namespace mf::game
