// Loose blocks and dropped items on their own: the drop's guards, the loot's scale band, the bits a
// toss is drawn from, and one tick of a piece: its fall, landing and bounce, the pull into the
// pack of a living walker, the end of a piece that falls out of the world, and the rubble that
// lands as loose blocks.
#include "game/actions/mining/loose_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/destruction_drain.h"
#include "game/core/reach/strike_services.h"
#include "game/records/headings.h"
#include "game/records/items/loot.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "test_world.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// A toss is drawn from bits 0–9, 10–19 and 20–29 of a hash, each over 511.5 less 1.
TEST(LooseBlocks, ATossIsDrawnFromThreeTenBitFields) {
    const uint32_t h = 1023u | (0u << 10) | (767u << 20) | (1u << 30);
    const glm::vec3 u = unit_triple(h);
    EXPECT_NEAR(u.x, 1023.0f / 511.5f - 1.0f, 1e-6f);
    EXPECT_NEAR(u.y, -1.0f, 1e-6f);
    EXPECT_NEAR(u.z, 767.0f / 511.5f - 1.0f, 1e-6f);
}

// Nothing is dropped for the empty hand, an empty cell or an amount of 0.
TEST(LooseBlocks, NothingIsDroppedForAnEmptyHandCellOrAmount) {
    struct Case {
        Slot item;
        uint16_t amount;
        size_t dropped;
    };
    for (const Case c : {Case{item::Empty, 3, 0}, Case{kEmptyCell, 3, 0}, Case{item::Arrow, 0, 0},
                         Case{item::Arrow, 3, 1}}) {
        std::vector<LooseBlock> list;
        drop_item_in_world(list, c.item, c.amount, glm::vec3(1.0f), glm::vec3(0.0f));
        ASSERT_EQ(list.size(), c.dropped) << c.item << " " << c.amount;
        if (c.dropped) EXPECT_EQ(list[0].amount, c.amount);
    }
}

// A roll's amounts are scaled only outside 0.999..1.001: 2000 stays 2000 at 0.9995 and 1.0005,
// and becomes round(2000 · 0.998) = 1996 at 0.998.
TEST(LooseBlocks, ALootRollIsScaledOnlyOutsideItsBand) {
    const LootEntry sure[] = {{1.0f, 2000, 2000, item::Arrow}};
    for (const auto& [scale, amount] :
         {std::pair{0.9995f, 2000}, {1.0005f, 2000}, {0.998f, 1996}, {1.002f, 2004}}) {
        const std::vector<Stack> got = roll_drops(sure, 77, scale);
        ASSERT_EQ(got.size(), 1u) << scale;
        EXPECT_EQ(got[0].amount, amount) << scale;
    }
}

// The pack in use as the loose blocks reach it: these pockets.
struct PocketsTaker final : PackTaker {
    Pockets& pockets;
    explicit PocketsTaker(Pockets& pockets) : pockets(pockets) {}
    uint16_t take(Slot item, uint16_t amount) override {
        return static_cast<uint16_t>(amount - add_to_pack(pockets, item, amount));
    }
    bool takes_all(Slot item, uint16_t amount) override {
        Pockets trial = pockets;
        return add_to_pack(trial, item, amount) == 0;
    }
    void spend_held() override {}
    Pockets& contents() override { return pockets; }
};

struct LooseBlockStep : ::testing::Test {
    world::World w = testing::make_test_world();
    Pockets pockets{};
    PocketsTaker pack{pockets};
    Player player;
    Events events;
    // A stone floor whose top is at kAreaY + 1.
    LooseBlockStep() {
        testing::fill(w, kAreaX - 3, kAreaX + 3, kAreaY, kAreaY, kAreaZ - 3, kAreaZ + 3, world::Block::Stone);
        player.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 20.5f};  // out of reach
    }
    LooseBlock arrow_at(glm::vec3 p, float velocity = 0.0f) const {
        LooseBlock piece;
        piece.position = p;
        piece.velocity = velocity;
        piece.item = item::Arrow;
        piece.age = 1.0f;
        return piece;
    }
    // At a clock whose tick does not merge resting neighbours.
    void tick(std::vector<LooseBlock>& list) { advance_loose_blocks(list, player, pack, events, 0.1f, w); }
};

// A piece falling onto the floor lands with its bottom (0.125 below its middle) on the floor's
// top and bounces back up at 0.22 of its speed when it came faster than 2.5; a slower one stops.
TEST_F(LooseBlockStep, APieceLandsOnTheFloorAndBouncesWhenFast) {
    for (const auto& [falling, bounce] : {std::pair{-10.0f, 0.22f * 10.3f}, {-2.0f, 0.0f}}) {
        // Just above the floor, so this tick's fall (0.3 more) takes it in.
        std::vector<LooseBlock> list{arrow_at({kAreaX + 0.5f, kAreaY + 1.13f, kAreaZ + 0.5f}, falling)};
        tick(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_NEAR(list[0].position.y, kAreaY + 1.125f, 1e-4f) << falling;
        EXPECT_NEAR(list[0].velocity, bounce, 1e-4f) << falling;
    }
}

// Under water a piece's drift is damped to 0.9466667 of itself each tick.
TEST_F(LooseBlockStep, WaterDampsAPiecesDrift) {
    testing::fill(w, kAreaX - 3, kAreaX + 3, kAreaY + 1, kAreaY + 4, kAreaZ - 3, kAreaZ + 3,
                  world::Block::Water);
    player.mode = GameMode::Dreamer;
    player.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    std::vector<LooseBlock> list{arrow_at({kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ + 0.5f})};
    list[0].lateral = {1.0f, -0.5f};
    tick(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NEAR(list[0].lateral[0], 0.9466667f, 1e-5f);
    EXPECT_NEAR(list[0].lateral[1], -0.5f * 0.9466667f, 1e-5f);
}

// In the open a piece falls 0.3 faster each tick; one at the world's floor of -64 is gone, one just
// above it is kept.
TEST_F(LooseBlockStep, APieceFallsAndIsGoneBelowMinusSixtyFour) {
    player.mode = GameMode::Dreamer;  // picking nothing up
    std::vector<LooseBlock> high{arrow_at({kAreaX + 0.5f, kAreaY + 10.5f, kAreaZ + 0.5f})};
    player.position = {kAreaX + 0.5f, kAreaY + 5.0f, kAreaZ + 0.5f};
    tick(high);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_NEAR(high[0].velocity, -0.3f, 1e-6f);
    EXPECT_NEAR(high[0].position.y, kAreaY + 10.5f - 0.3f / 60.0f, 1e-4f);
    std::vector<LooseBlock> deep{arrow_at({kAreaX + 0.5f, -63.9f, kAreaZ + 0.5f}),
                                 arrow_at({kAreaX + 2.5f, -64.0f, kAreaZ + 0.5f})};
    player.position = {kAreaX + 0.5f, -60.0f, kAreaZ + 0.5f};
    tick(deep);
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0].position.x, kAreaX + 0.5f);
    EXPECT_GT(deep[0].position.y, -64.0f);
}

// Within 2.6 of the pickup point (0.78 above the feet) a living walker in the Normal mode pulls a
// piece in: its motion moves 35 % of the way toward (1 - d / 2.6) · 7.5 + 2.5 a second at the
// point. A fallen player, the Dreamer or a full pack leave it to fall.
TEST_F(LooseBlockStep, ALivingWalkerPullsAPieceIn) {
    struct Case {
        const char* what;
        float health;
        GameMode mode;
        bool full;
        bool pulled;
    };
    const Case cases[] = {
        {"a walker", 1.0f, GameMode::Normal, false, true},
        {"a walker at the last of their health", 0.05f, GameMode::Normal, false, true},
        {"a fallen player", 0.0f, GameMode::Normal, false, false},
        {"the Dreamer", 1.0f, GameMode::Dreamer, false, false},
        {"a full pack", 1.0f, GameMode::Normal, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
        player.health = c.health;
        player.mode = c.mode;
        pockets = Pockets{};
        if (c.full)
            for (size_t s = 0; s < kPackSlots; ++s)
                pockets.at(s) = Stack{item::Stone, 64};
        // 1.3 from the pickup point (1.2 east and 0.5 below), in the air, drifting east and falling.
        const glm::vec3 point = player.position + glm::vec3(0.0f, 0.78f, 0.0f);
        std::vector<LooseBlock> list{arrow_at(point + glm::vec3(1.2f, -0.5f, 0.0f), -1.0f)};
        list[0].lateral = {0.5f, 0.0f};
        tick(list);
        ASSERT_EQ(list.size(), 1u);
        if (c.pulled) {
            const float u = (1.0f - 1.3f / 2.6f) * 7.5f + 2.5f;  // 6.25
            EXPECT_NEAR(list[0].lateral[0], 0.65f * 0.5f - 0.35f * u * 1.2f / 1.3f, 1e-3f);
            EXPECT_NEAR(list[0].velocity, 0.65f * -1.0f + 0.35f * u * 0.5f / 1.3f, 1e-3f);
        } else {
            EXPECT_EQ(list[0].lateral[0], 0.5f) << "in the air it keeps its drift";
            EXPECT_NEAR(list[0].velocity, -1.3f, 1e-6f) << "it falls";
        }
    }
}

// A rubble drop's loose block spins from the heading (3.3 z + 7.1 x) modulo 2π, made non-negative.
TEST(RubbleDrops, SpinFromWhereTheyFell) {
    struct Case {
        glm::vec3 at;
        float heading;
    };
    for (const Case& k : {Case{{0.0f, 5.0f, 0.0f}, 0.0f}, Case{{0.0f, 0.0f, 1.0f}, 3.3f},
                          Case{{1.0f, 0.0f, 0.0f}, 7.1f - base::kTwoPi},
                          Case{{-1.0f, 0.0f, 0.0f}, 2.0f * base::kTwoPi - 7.1f},
                          Case{{0.0f, 0.0f, -1.0f}, base::kTwoPi - 3.3f}}) {
        SCOPED_TRACE(::testing::Message() << k.at.x << " " << k.at.z);
        EXPECT_NEAR(drop_spin(k.at), k.heading, 1e-5f);
    }
}

// The drops that give an item land as loose blocks of one, in order, where they fell; a drop of a
// block with no item (air) is skipped and one of block 0xFF ends the list.
TEST(RubbleDrops, LandAsLooseBlocksOfOneUpToTheListsEnd) {
    const glm::vec3 a{1.5f, 70.0f, -2.5f}, b{-4.0f, 71.0f, 3.0f}, c{0.5f, 72.0f, 0.5f};
    const RubbleDrop drops[] = {{world::Block::Stone, a},
                                {world::Block::Air, c},
                                {world::Block::Planks, b},
                                {static_cast<world::Block>(0xFF), c},
                                {world::Block::Stone, c}};
    std::vector<LooseBlock> list;
    land_rubble(list, drops);
    ASSERT_EQ(list.size(), 2u);
    for (const auto& [piece, block, at] :
         {std::tuple{list[0], world::Block::Stone, a}, std::tuple{list[1], world::Block::Planks, b}}) {
        EXPECT_EQ(piece.block, static_cast<uint8_t>(block));
        EXPECT_EQ(piece.position, at);
        EXPECT_EQ(piece.amount, 1);
        EXPECT_EQ(piece.item, kNoItem);
        EXPECT_EQ(piece.spin, drop_spin(at));
    }
}

}  // namespace
}  // namespace mf::game
