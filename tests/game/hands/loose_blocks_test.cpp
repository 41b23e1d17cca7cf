// Loose blocks: the unit triple of their hashes, items dropped in the world, one tick of motion and
// the reach at which a pulled record is packed.
#include "game/actions/mining/loose_blocks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/actions/mining/block_items.h"
#include "game/actions/pack_access.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/items/pack_service.h"
#include "game_test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace loose_block_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;

// Each ten-bit field n of the hash gives n / 511.5 - 1: bits 0-9, 10-19 and 20-29 in turn.
TEST(LooseBlocks, TheUnitTripleReadsThreeTenBitFields) {
    const struct {
        uint32_t h;
        glm::vec3 t;
    } cases[] = {
        {0u, {-1.0f, -1.0f, -1.0f}},
        {0x3FFu, {1023.0f / 511.5f - 1.0f, -1.0f, -1.0f}},
        {0x3FFu << 10, {-1.0f, 1023.0f / 511.5f - 1.0f, -1.0f}},
        {0x3FFu << 20, {-1.0f, -1.0f, 1023.0f / 511.5f - 1.0f}},
        {(512u << 20) | (1u << 10) | 3u,
         {3.0f / 511.5f - 1.0f, 1.0f / 511.5f - 1.0f, 512.0f / 511.5f - 1.0f}},
        {0xC0000000u, {-1.0f, -1.0f, -1.0f}},  // the top two bits are not read
    };
    for (const auto& c : cases) {
        const glm::vec3 t = unit_triple(c.h);
        EXPECT_FLOAT_EQ(t.x, c.t.x) << std::hex << c.h;
        EXPECT_FLOAT_EQ(t.y, c.t.y) << std::hex << c.h;
        EXPECT_FLOAT_EQ(t.z, c.t.z) << std::hex << c.h;
    }
}

// Nothing is dropped for the empty item, no item or amount 0; a block item lies as its block, an
// item placing no block and a stairs item as themselves.
TEST(LooseBlocks, DroppedItemsLieAsTheirBlockOrAsThemselves) {
    const glm::vec3 p{X + 0.5f, Y + 2.0f, Z + 0.5f}, v{0.3f, 1.5f, -0.2f};
    for (const auto& [item, amount] :
         {std::pair<Slot, uint16_t>{item::Empty, 3}, {kEmptyCell, 3}, {item::Planks, 0}}) {
        std::vector<LooseBlock> list;
        drop_item_in_world(list, item, amount, p, v);
        EXPECT_TRUE(list.empty()) << item << " " << amount;
    }
    const struct {
        Slot item;
        uint8_t block;
        uint16_t kept;
    } cases[] = {
        {item::Planks, world::block_id(Block::Planks), kNoItem},
        {item::Berries, world::block_id(Block::Air), item::Berries},
        {item::StoneStairs, item_block(item::StoneStairs), item::StoneStairs},
    };
    for (const auto& c : cases) {
        std::vector<LooseBlock> list;
        drop_item_in_world(list, c.item, 2, p, v);
        ASSERT_EQ(list.size(), 1u) << c.item;
        EXPECT_EQ(list[0].block, c.block) << c.item;
        EXPECT_EQ(list[0].item, c.kept) << c.item;
        EXPECT_EQ(list[0].amount, 2) << c.item;
        EXPECT_EQ(list[0].position, p);
        EXPECT_EQ(list[0].velocity, v.y);
        EXPECT_EQ(list[0].lateral[0], v.x);
        EXPECT_EQ(list[0].lateral[1], v.z);
    }
}

struct LooseBlockWorld : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    const GameMode normal = GameMode::Normal;  // the loose blocks pack into the Normal pockets
    void SetUp() override { g = testing::player_on_floor(w, X - 6, X + 6, Z - 6, Z + 6); }
};

// In the air each axis moves by its own speed; a moving piece is not settled.
TEST_F(LooseBlockWorld, EachAxisMovesByItsOwnSpeedInTheAir) {
    LooseBlock p;
    p.block = world::block_id(Block::Stone);
    p.amount = 1;
    p.position = {X + 0.5f, Y + 6.0f, Z + 0.5f};
    p.lateral = {1.2f, -0.6f};
    step_loose_block(w, p);
    EXPECT_FLOAT_EQ(p.velocity, -0.3f);
    EXPECT_FLOAT_EQ(p.position.y, Y + 6.0f - 0.3f / 60.0f);
    EXPECT_FLOAT_EQ(p.position.x, X + 0.5f + 1.2f / 60.0f);
    EXPECT_FLOAT_EQ(p.position.z, Z + 0.5f - 0.6f / 60.0f);
    EXPECT_EQ(p.lateral[0], 1.2f) << "no friction in the air";
    EXPECT_EQ(p.settled, 0);
}

// A pulled record is packed once its new distance to the pickup point is below 0.65.
TEST_F(LooseBlockWorld, APulledRecordIsPackedWithin0_65OfThePoint) {
    const glm::vec3 point = g.player.position + glm::vec3(0.0f, 0.78f, 0.0f);
    for (const float d : {0.75f, 0.68f}) {
        // One pull from rest covers 0.35 u / 60 with u = (1 - d / 2.6) × 7.5 + 2.5.
        const float after = d - 0.35f * ((1.0f - d / 2.6f) * 7.5f + 2.5f) / 60.0f;
        LooseBlock p;
        p.block = world::block_id(Block::Dirt);
        p.item = kNoItem;
        p.amount = 1;
        p.age = 1.0f;
        p.position = point + glm::vec3(0.0f, 0.0f, d);
        PackInUse pack(g.items, normal);
        PickupContext ctx{point, true, pack, {}, w};
        const bool stays = collect_block_drop(ctx, p);
        EXPECT_NEAR(glm::length(point - p.position), after, 1e-3f);
        EXPECT_EQ(stays, after >= 0.65f) << d;
        EXPECT_EQ(ctx.picked.size(), after >= 0.65f ? 0u : 1u) << d;
    }
}

// A record is gone on the tick its age reaches 300 s.
TEST_F(LooseBlockWorld, ARecordExpiresAsItsAgeReaches300) {
    const float last = 300.0f - kTick;
    ASSERT_EQ(last + kTick, 300.0f);
    for (const float age : {last - kTick, last}) {
        LooseBlock p;
        p.block = world::block_id(Block::Dirt);
        p.amount = 1;
        p.age = age;
        p.position = g.player.position + glm::vec3(4.0f, 0.2f, 0.0f);
        PackInUse pack(g.items, normal);
        PickupContext ctx{g.player.position, false, pack, {}, w};
        EXPECT_EQ(collect_block_drop(ctx, p), age < last) << age;
    }
}

}  // namespace loose_block_cases
}  // namespace
}  // namespace mf::game
