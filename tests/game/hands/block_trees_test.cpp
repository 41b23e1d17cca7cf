// Trees of world blocks: which pieces fall when a wooden block breaks, how the body turns and
// lands, and what it leaves behind.
#include "game/actions/trees/block_trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/actions/actions_state.h"
#include "game/actions/hand_actions.h"
#include "game/actions/hands_draw.h"
#include "game/actions/mining/mining.h"
#include "game/game.h"
#include "game_test_world.h"
#include "models/posed_part.h"
#include "stage_hands.h"
#include "stage_run.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace block_tree_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;
using world::BlockPos;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;
constexpr int32_t TX = X + 4;  // the tree's column, 3.5 blocks east of the player

// A stone floor under the player, a Grass cell at (TX, Y + 1, Z), a Log trunk from Y + 2 to Y + 6
// and a 3 × 3 crown of Leaves at Y + 6 and Y + 7.
struct BlockTrees : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;

    void SetUp() override {
        g = testing::player_on_floor(w, X - 8, X + 12, Z - 8, Z + 8);
        g.player.yaw = g.player.pitch = 0.0f;
        world::put_block(w, {TX, Y + 1, Z}, Block::Grass, 0);
        fill(w, TX - 1, TX + 1, Y + 6, Y + 7, Z - 1, Z + 1, Block::Leaves);
        fill(w, TX, TX, Y + 2, Y + 6, Z, Z, Block::Log);
        g.events.sounds.clear();
    }
    void break_log(int32_t y) {
        ASSERT_TRUE(break_block(testing::StageHands(g, w).work(), {TX, y, Z}, Block::Log, {-1, 0, 0}));
    }
    size_t count(uint8_t block, const ToppleBody& body) const {
        return static_cast<size_t>(std::count_if(body.blocks.begin(), body.blocks.end(),
                                                 [&](const ToppleBlock& b) { return b.block == block; }));
    }
    bool cued(std::string_view name) const {
        return std::any_of(g.events.sounds.begin(), g.events.sounds.end(),
                           [&](const SoundCue& c) { return c.name == name; });
    }
};

// Breaking the lowest log: the trunk above and its crown leave the world as one body that tips
// away from the player about the east edge of its base.
TEST_F(BlockTrees, TheTrunkAboveABreakFallsWithItsCrown) {
    break_log(Y + 2);
    ASSERT_EQ(g.hands.toppling.size(), 1u);
    const ToppleBody& body = g.hands.toppling[0];
    EXPECT_EQ(count(world::block_id(Block::Log), body), 4u);
    EXPECT_EQ(count(world::block_id(Block::Leaves), body), 17u);
    EXPECT_EQ(body.blocks.front().block, world::block_id(Block::Log)) << "wood first";
    for (int32_t y = Y + 2; y <= Y + 7; ++y)
        EXPECT_EQ(world::block_at(w, {TX, y, Z}), Block::Air);
    EXPECT_EQ(world::block_at(w, {TX, Y + 1, Z}), Block::Grass);
    EXPECT_FLOAT_EQ(body.pivot.x, TX + 1.0f);
    EXPECT_FLOAT_EQ(body.pivot.y, Y + 3.0f);
    EXPECT_FLOAT_EQ(body.pivot.z, Z + 0.5f);
    EXPECT_FLOAT_EQ(body.axis.z, -1.0f);
    EXPECT_FLOAT_EQ(body.angular_speed, 0.32f);
    EXPECT_EQ(body.drops, 1);
    // Weighted height: 4 logs at 0.5..3.5, leaves at 0.3.
    const float mass = 4.0f + 0.3f * 17.0f;
    const float moment = (0.5f + 1.5f + 2.5f + 3.5f) + 0.3f * (8 * 3.5f + 9 * 4.5f);
    EXPECT_NEAR(body.push, 29.43f / (4.0f * (moment / mass)), 1e-4f);
    EXPECT_TRUE(cued("break_wood") && cued("tree_crack"));
}

// What stays: a trunk below the break, a trunk touching stone anywhere, a piece reaching beyond the
// search box; roots neither hold a tree up nor fall with it.
TEST_F(BlockTrees, GroundedOrOversizedPiecesStay) {
    struct Case {
        const char* what;
        void (*setup)(world::World&);
        int32_t broken_y;
        size_t bodies;
    };
    const Case cases[] = {
        {"the middle of the trunk", [](world::World&) {}, Y + 4, 1},
        {"stone against the trunk",
         [](world::World& w) {
             world::put_block(w, {TX + 1, Y + 5, Z}, Block::Stone, 0);
         },
         Y + 2, 0},
        {"a limb 15 blocks out",
         [](world::World& w) { fill(w, TX + 1, TX + 15, Y + 5, Y + 5, Z, Z, Block::Branch); }, Y + 2, 0},
        {"a limb 14 blocks out",
         [](world::World& w) { fill(w, TX + 1, TX + 14, Y + 5, Y + 5, Z, Z, Block::Branch); }, Y + 2, 1},
        {"a root beside the trunk",
         [](world::World& w) {
             world::put_block(w, {TX - 1, Y + 3, Z}, Block::Root, 0);
         },
         Y + 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g.hands.toppling.clear();
        c.setup(w);
        break_log(c.broken_y);
        EXPECT_EQ(g.hands.toppling.size(), c.bodies);
        if (c.broken_y == Y + 4 && !g.hands.toppling.empty()) {
            EXPECT_EQ(world::block_at(w, {TX, Y + 3, Z}), Block::Log) << "the stump stays";
            EXPECT_EQ(count(world::block_id(Block::Log), g.hands.toppling[0]), 2u);
        }
        if (std::string_view(c.what) == "a root beside the trunk")
            EXPECT_EQ(world::block_at(w, {TX - 1, Y + 3, Z}), Block::Root);
        // Clear the column and limbs for the next case.
        fill(w, TX - 1, TX + 16, Y + 1, Y + 8, Z - 1, Z + 1, Block::Air);
    }
}

// Foliage more than 10 face steps from the wood stays.
TEST_F(BlockTrees, FarFoliageStaysInTheWorld) {
    fill(w, TX - 12, TX - 2, Y + 7, Y + 7, Z, Z, Block::Leaves);
    break_log(Y + 2);
    ASSERT_EQ(g.hands.toppling.size(), 1u);
    EXPECT_EQ(world::block_at(w, {TX - 9, Y + 7, Z}), Block::Air) << "10 face steps from the top log";
    EXPECT_EQ(world::block_at(w, {TX - 10, Y + 7, Z}), Block::Leaves);
}

// With the player at the base the fall follows the look; in Dreamer mode the body yields nothing.
TEST_F(BlockTrees, AtTheBaseTheLookChoosesTheSide) {
    g.player.position = {TX + 0.55f, Y + 2.0f, Z + 0.5f};
    g.player.yaw = 0.0f;  // looking toward -z
    g.player.mode = GameMode::Dreamer;
    break_log(Y + 2);
    ASSERT_EQ(g.hands.toppling.size(), 1u);
    const ToppleBody& body = g.hands.toppling[0];
    EXPECT_FLOAT_EQ(body.pivot.z, Z + 0.5f - 0.5f);
    EXPECT_NEAR(body.axis.x, -1.0f, 1e-6f);
    EXPECT_EQ(body.drops, 0);
}

// The body turns until it rests at 1.62, crashes once, lands and 1.2 s later breaks up into its
// logs and every fifth other block as loose blocks.
TEST_F(BlockTrees, TheBodyLandsAndBreaksUpIntoLooseBlocks) {
    break_log(Y + 2);
    g.hands.loose_blocks.clear();
    const size_t yielded =
        falling_tree_yield(g.hands.toppling[0], turn_about(g.hands.toppling[0].axis, 0.0f)).size();
    EXPECT_EQ(yielded, 4u + 4u);  // the logs, and blocks 5, 10, 15 and 20 of the foliage
    g.events.sounds.clear();
    int landed_at = -1;
    for (int t = 0; t < 600 && !g.hands.toppling.empty(); ++t) {
        advance_toppling(g.hands.toppling, g.hands.loose_blocks, g.effects, g.events.sounds, g.clock, w);
        if (landed_at < 0 && !g.hands.toppling.empty() && g.hands.toppling[0].landed) {
            landed_at = t;
            EXPECT_LE(g.hands.toppling[0].angle, 1.62f);
            EXPECT_GT(g.hands.toppling[0].angle, 1.4f);
        }
    }
    ASSERT_GE(landed_at, 0);
    EXPECT_TRUE(g.hands.toppling.empty());
    EXPECT_EQ(std::count_if(g.events.sounds.begin(), g.events.sounds.end(),
                            [](const SoundCue& c) { return c.name == "tree_crash"; }),
              1);
    EXPECT_EQ(g.hands.loose_blocks.size(), yielded);
    for (const LooseBlock& b : g.hands.loose_blocks)
        EXPECT_GT(b.position.x, TX + 1.0f) << "lying east of the pivot";
}

// A block within 1.6 of the pivot never stops the turn; one farther out stops it on a solid cell,
// not on leaves.
TEST_F(BlockTrees, OnlyFarBlocksMeetTheGround) {
    ToppleBody body;
    body.pivot = {X + 0.5f, Y + 1.0f, Z + 0.5f};
    const glm::vec4 still = turn_about({0.0f, 0.0f, 1.0f}, 0.0f);
    world::put_block(w, {X, Y + 1, Z}, Block::Stone, 0);
    world::put_block(w, {X, Y + 2, Z}, Block::Leaves, 0);
    EXPECT_FALSE(body_point_block(body, still, w, {{0.0f, 0.5f, 0.0f}, 1}));
    world::put_block(w, {X + 2, Y + 1, Z}, Block::Stone, 0);
    EXPECT_TRUE(body_point_block(body, still, w, {{2.0f, 0.5f, 0.0f}, 1}));
    world::put_block(w, {X + 2, Y + 1, Z}, Block::Leaves, 0);
    EXPECT_FALSE(body_point_block(body, still, w, {{2.0f, 0.5f, 0.0f}, 1}));
}

// A landed body lies still for 1.2 s before it breaks up; a crown of many leaves sheds
// three leaf pieces for each of at most 28 sampled leaf blocks (every ninth block of the body).
TEST_F(BlockTrees, ALandedBodyLiesStillThenShedsAtMost28LeafSprays) {
    fill(w, TX - 4, TX + 4, Y + 7, Y + 10, Z - 4, Z + 4, Block::Leaves);
    break_log(Y + 2);
    ASSERT_EQ(g.hands.toppling.size(), 1u);
    size_t sampled = 0;
    const std::vector<ToppleBlock>& blocks = g.hands.toppling[0].blocks;
    for (size_t j = 0; j < blocks.size(); j += 9)
        if (blocks[j].block == world::block_id(Block::Leaves)) ++sampled;
    ASSERT_GT(sampled, 28u) << "a crown with more leaf samples than the cap";
    const auto step = [&] {
        advance_toppling(g.hands.toppling, g.hands.loose_blocks, g.effects, g.events.sounds, g.clock, w);
    };
    int t = 0;
    for (; t < 600 && !g.hands.toppling[0].landed; ++t)
        step();
    ASSERT_EQ(g.hands.toppling[0].landed, 1);
    int still = 0;
    for (; still < 100; ++still) {
        g.effects.debris.clear();
        step();
        if (g.hands.toppling.empty()) break;
    }
    // Seventy-two steps of 1/60 s in f32 stay just short of 1.2: it breaks up on the 73rd.
    EXPECT_EQ(still + 1, 73) << "ticks from landing to breaking up";
    EXPECT_EQ(g.effects.debris.size(), 3u * 28u);
}

// The tick's loose-block stage steps the toppling bodies too, and what they throw reaches the
// effects' debris as a direct step on the effects leaves it: each piece with its spin by the list's
// length, the oldest dropped once 144 are held.
TEST_F(BlockTrees, TheTickStageThrowsTheToppleDebrisIntoTheEffects) {
    fill(w, TX - 4, TX + 4, Y + 7, Y + 10, Z - 4, Z + 4, Block::Leaves);
    break_log(Y + 2);
    ASSERT_EQ(g.hands.toppling.size(), 1u);
    DebrisPiece old;
    old.life = old.initial_life = 5.0f;
    for (size_t i = 0; i < kMaxDebris - 20; ++i) {
        old.position.x = float(i);
        g.effects.debris.push_back(old);
    }
    std::vector<ToppleBody> toppling = g.hands.toppling;
    std::vector<LooseBlock> loose = g.hands.loose_blocks;
    EffectsState effects = g.effects;
    std::vector<SoundCue> sounds;
    int t = 0;
    for (; t < 600 && !toppling.empty(); ++t) {
        advance_toppling(toppling, loose, effects, sounds, g.clock, w);
        testing::run_tick_stage(g, w, "advance_loose_blocks");
        ASSERT_EQ(g.effects.debris.size(), effects.debris.size()) << t;
        for (size_t i = 0; i < effects.debris.size(); ++i) {
            EXPECT_EQ(g.effects.debris[i].position, effects.debris[i].position) << t << " " << i;
            EXPECT_EQ(g.effects.debris[i].spin, effects.debris[i].spin) << t << " " << i;
        }
    }
    EXPECT_TRUE(g.hands.toppling.empty());
    // The crown's leaves went over the limit, which the oldest pieces made room for.
    ASSERT_EQ(g.effects.debris.size(), kMaxDebris);
    const auto laid_before = std::count_if(g.effects.debris.begin(), g.effects.debris.end(),
                                           [](const DebrisPiece& p) { return p.initial_life == 5.0f; });
    EXPECT_LT(laid_before, std::ptrdiff_t(kMaxDebris - 20));
    EXPECT_GT(laid_before, 0) << "the newest of them stay";
}

// The crash sounds at the point 0.55 of the way from the pivot to the body's farthest block.
TEST_F(BlockTrees, TheCrashSoundsBetweenThePivotAndTheFarthestBlock) {
    break_log(Y + 2);
    ToppleBody& body = g.hands.toppling[0];
    g.events.sounds.clear();
    for (int t = 0; t < 600 && !cued("tree_crash"); ++t)
        advance_toppling(g.hands.toppling, g.hands.loose_blocks, g.effects, g.events.sounds, g.clock, w);
    ASSERT_TRUE(cued("tree_crash"));
    const glm::vec4 q = turn_about(body.axis, body.angle);
    glm::vec3 far = body.pivot;
    float far2 = -1.0f;
    for (const ToppleBlock& b : body.blocks)
        if (glm::dot(b.offset, b.offset) > far2) {
            far2 = glm::dot(b.offset, b.offset);
            far = body.pivot + rotate_by(q, b.offset);
        }
    const auto crash = std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                                    [](const SoundCue& c) { return c.name == "tree_crash"; });
    const glm::vec3 expected = 0.45f * body.pivot + 0.55f * far;
    EXPECT_NEAR(crash->position.x, expected.x, 1e-4f);
    EXPECT_NEAR(crash->position.y, expected.y, 1e-4f);
    EXPECT_NEAR(crash->position.z, expected.z, 1e-4f);
}

TEST(CellsAtLevel, KeepsTheCellsOfOneLayerInOrder) {
    const std::vector<world::BlockPos> cells = {{1, 5, 1}, {2, 4, 2}, {3, 5, 3}, {4, 6, 4}, {5, 5, 5}};
    const std::vector<const world::BlockPos*> five = cells_at_level(cells, 5);
    ASSERT_EQ(five.size(), 3u);
    EXPECT_EQ(five[0], &cells[0]);
    EXPECT_EQ(five[1], &cells[2]);
    EXPECT_EQ(five[2], &cells[4]);
    EXPECT_TRUE(cells_at_level(cells, 7).empty());
    EXPECT_TRUE(cells_at_level({}, 5).empty());
}

// A toppling body within 96 of the eye (from its pivot, 96 itself included) draws each block as a
// unit cube in the block's side tile under a white tint (grass side 3, bark 6), turned with the
// body; one farther off draws nothing.
TEST(ToppleDraw, EachBlockIsACubeInItsSideTileWithinNinetySixOfTheEye) {
    ToppleBody body;
    body.axis = {0.0f, 0.0f, 1.0f};
    body.angle = 1.5707964f;  // a quarter turn about +z: up goes to −x
    body.blocks = {{{0.0f, 1.0f, 0.0f}, uint8_t(Block::Grass)}, {{0.0f, 2.0f, 0.0f}, uint8_t(Block::Log)}};
    const FallingTreeParts no_trees = [](const world::PlacedTree&, const glm::mat4&,
                                         std::vector<models::PosedPart>&) {};
    struct Case {
        float distance;
        size_t cubes;
    };
    for (const Case c : {Case{10.0f, 2}, Case{96.0f, 2}, Case{96.01f, 0}, Case{200.0f, 0}}) {
        SCOPED_TRACE(c.distance);
        HandsState hands;
        body.pivot = {c.distance, 0.0f, 0.0f};
        hands.toppling = {body};
        std::vector<models::PosedPart> parts;
        draw_felled_trees(hands, glm::vec3(0.0f), no_trees, parts);
        ASSERT_EQ(parts.size(), c.cubes);
        if (c.cubes == 0) continue;
        EXPECT_EQ(parts[0].packed_material, 3u | models::kBlockTileMaterial);
        EXPECT_EQ(parts[1].packed_material, 6u | models::kBlockTileMaterial);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(parts[k].tint, glm::vec4(1.0f));
            const glm::vec3 centre(parts[k].model[3]);
            EXPECT_NEAR(centre.x, c.distance - float(k + 1), 1e-4f) << k;
            EXPECT_NEAR(centre.y, 0.0f, 1e-4f) << k;
            EXPECT_NEAR(glm::length(glm::vec3(parts[k].model[0])), 1.0f, 1e-5f) << k;
        }
    }
}

}  // namespace block_tree_cases
}  // namespace
}  // namespace mf::game
