// Felling a tree: the timings by tool and trunk, the chops, the topple and the pieces it leaves,
// the trunk ray of the aim, and taking a tree out of the world.
#include "game/actions/trees/tree_felling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/actions/aim.h"
#include "game/actions/aim_lookups.h"
#include "game/actions/hand_actions.h"
#include "game/actions/trees/falling_trees.h"
#include "game/actions/trees/felling.h"
#include "game/avatar/avatar.h"
#include "game/core/player_pose.h"
#include "game/core/sight/trunk_ray.h"
#include "game/core/sight/world_probes.h"
#include "game/game.h"
#include "game/items/hatchet_help.h"
#include "game/items/pack.h"
#include "game_test_world.h"
#include "models/animated.h"
#include "models/instances.h"
#include "models/shapes.h"
#include "stacks.h"
#include "stage_hands.h"
#include "world/core/block.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/plants/tree_leaves.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {
namespace {

using namespace item;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

constexpr uint8_t kOakYoung = 1;  // trunk_half 0.352
constexpr uint8_t kMiddleClass = 6;

// A standing oak of trunk radius `rt` (size class 6: width factor 0.92) at the test area.
world::PlacedTree oak(float rt, int32_t x = kAreaX, int32_t z = kAreaZ) {
    world::PlacedTree t;
    t.cell_x = x;
    t.cell_z = z;
    t.x = float(x) + 0.5f;
    t.y = float(kAreaY);
    t.z = float(z) + 0.5f;
    t.species = kOakYoung;
    t.size_class = kMiddleClass;
    t.scale = rt / (world::tree_dimensions(kOakYoung).trunk_half * world::tree_size_row(kMiddleClass).width);
    return t;
}

// A tree of the species and class whose height is `h`.
world::PlacedTree of_height(uint8_t species, float h, int32_t x = 3, int32_t z = 0) {
    world::PlacedTree t;
    t.cell_x = x;
    t.cell_z = z;
    t.species = species;
    t.size_class = kMiddleClass;
    t.scale = h / (world::tree_dimensions(species).height * world::tree_size_row(kMiddleClass).height);
    return t;
}

TEST(TreeFelling, FellTimeGrowsWithTheTrunkAndDependsOnTheTool) {
    struct Case {
        float rt;
        uint16_t item;
        float seconds;
    };
    const Case cases[] = {
        {0.16f, Hatchet, 1.32f},                                // 0.5 is clamped to 0.55
        {0.16f, Pickaxe, 3.575f},                               //
        {0.32f, Hatchet, 2.4f},                                 //
        {0.704f, Sword, 14.3f},                                 // clamped to 2.2
        {2.0f, DiamondPickaxe, 14.3f}, {0.16f, Stone, 7.425f},  // no felling tool
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fell_time(c.item, oak(c.rt)), c.seconds, 1e-4f) << c.rt << " " << c.item;
}

TEST(TreeFelling, ChopMarksDeepenAndGrowWithProgressOnTheChoppersSide) {
    // Trunk radius S = 0.5; the chopper stands along +x.
    struct Case {
        float progress;
        float depth;   // of the notch faces
        float height;  // the notch height m
    };
    const Case cases[] = {{0.0f, 0.04f, 0.12f},
                          {0.5f, 0.425f, 0.29f},
                          {1.0f, 0.85f, 0.46f},
                          {1.7f, 0.85f, 0.46f},
                          {-1.0f, 0.04f, 0.12f}};
    for (const Case& c : cases) {
        TreeFelling f;
        f.tree = oak(0.5f);
        f.progress = c.progress;
        f.toward_player = {1.0f, 0.0f, 0.0f};
        std::vector<models::PosedPart> parts;
        push_chop_marks(f, parts);
        ASSERT_EQ(parts.size(), 3u);
        const float s = 0.5f;
        const float foot = f.tree.y + 0.45f * f.tree.scale;
        // Lower face: turned to face +x (its depth axis along x), 1.5 S wide.
        const glm::mat4& lower = parts[1].model;
        EXPECT_NEAR(glm::length(glm::vec3(lower[2])), c.depth, 1e-5f) << c.progress;
        EXPECT_NEAR(std::abs(lower[2].x), c.depth, 1e-5f) << c.progress;
        EXPECT_NEAR(glm::length(glm::vec3(lower[0])), 1.5f * s, 1e-5f);
        EXPECT_NEAR(glm::length(glm::vec3(lower[1])), 0.25f * c.height + 0.05f, 1e-5f) << c.progress;
        EXPECT_NEAR(lower[3].x, f.tree.x + s - c.depth / 2.0f + 0.02f, 1e-5f) << c.progress;
        EXPECT_NEAR(lower[3].y, foot - 0.1f * c.height, 1e-5f) << c.progress;
        // Upper face: tilted 0.45 rad, so its up axis leans off the vertical.
        const glm::mat4& upper = parts[0].model;
        EXPECT_NEAR(upper[3].y, foot + 0.55f * c.height, 1e-5f);
        const glm::vec3 up = glm::normalize(glm::vec3(upper[1]));
        EXPECT_NEAR(up.y, std::cos(0.45f), 1e-4f);
        // The cut line sits on the bark, 2.2 m tall.
        const glm::mat4& line = parts[2].model;
        EXPECT_NEAR(line[3].x, f.tree.x + s + 0.005f, 1e-5f);
        EXPECT_NEAR(glm::length(glm::vec3(line[1])), 2.2f * c.height, 1e-5f) << c.progress;
        // The notch faces show the planks' own side tile under the wood tint, the cut line the bark
        // (tile 6) darkened.
        const uint32_t planks =
            world::block_face_tile(world::Block::Planks, 0, 1) | models::kBlockTileMaterial;
        EXPECT_EQ(parts[0].packed_material, planks);
        EXPECT_EQ(parts[1].packed_material, planks);
        EXPECT_EQ(parts[2].packed_material, 6u | models::kBlockTileMaterial);
        EXPECT_EQ(parts[2].shape, 0);
        EXPECT_EQ(parts[0].tint, glm::vec4(0.92f, 0.82f, 0.62f, 1.0f));
        EXPECT_EQ(parts[1].tint, glm::vec4(0.92f, 0.82f, 0.62f, 1.0f));
        EXPECT_EQ(parts[2].tint, glm::vec4(0.12f, 0.08f, 0.05f, 1.0f));
    }
}

struct Felling {
    world::World w = testing::make_test_world();
    Game g;
    world::PlacedTree tree;

    explicit Felling(float rt, Slot tool) : tree(oak(rt)) {
        world::state_of(w).trees.standing.push_back(tree);
        g.player.position = {tree.x + 1.5f, tree.y, tree.z};
        g.aim.tree = {1, {tree.cell_x, tree.cell_z}, 1.2f};
        g.items.pocket_sets.pockets[0].bar[0] = S(tool, 1);
        g.items.selected = 0;
    }

    // The hands' felling step of one tick, with the items' axe help as the guide.
    void fell(bool acting) {
        HatchetGuideInUse guide(g.items, g.player.mode);
        advance_tree_felling(g.hands, g.aim, g.player, g.events, g.effects, held_item(g.items, g.player.mode),
                             guide, g.clock, w, acting);
    }

    size_t chops() const {
        return size_t(std::count_if(g.events.sounds.begin(), g.events.sounds.end(),
                                    [](const SoundCue& c) { return c.name == "chop_wood"; }));
    }
};

TEST(TreeFelling, AHatchetChopsThriceAndTopplesTheTreeOnTheEightiethTick) {
    Felling f(0.16f, Hatchet);
    std::vector<int> chop_ticks;
    int toppled = 0;
    for (int tick = 1; tick <= 100 && !toppled; ++tick) {
        const size_t before = f.chops();
        f.g.clock += kTick;
        f.fell(true);
        if (f.chops() > before) chop_ticks.push_back(tick);
        if (!f.g.hands.falling_trees.empty()) toppled = tick;
        if (!toppled) EXPECT_EQ(f.g.hands.tree_strike.active, 1u) << tick;
    }
    // Chops are due at 0.12, 0.54 and 0.96 s of felling: the first ticks at or past them.
    EXPECT_EQ(chop_ticks, (std::vector<int>{8, 33, 58}));
    EXPECT_EQ(toppled, 80);  // 1.32 s is 79.2 ticks
    EXPECT_FALSE(f.g.hands.felling.active);
    EXPECT_EQ(f.g.hands.tree_strike.active, 0u);
    EXPECT_TRUE(world::tree_feed_of(f.w).standing.empty());
    EXPECT_TRUE(world::tree_felled(f.w, f.tree.cell_x, f.tree.cell_z));
    const FallingTree& falling = f.g.hands.falling_trees.front();
    EXPECT_TRUE(falling.drops);
    // It falls away from the player, who stands on its +x side.
    EXPECT_NEAR(falling.axis.x, 0.0f, 1e-6f);
    EXPECT_NEAR(falling.axis.z, 1.0f, 1e-6f);
    EXPECT_NEAR(falling.pivot.x, f.tree.x - 0.16f, 1e-5f);
}

// The HUD's marker floats over the foot of the tree under the axe; its value's integer part is the
// trunk's strength (100 × trunk radius, 5..400) and its fraction the felling progress, negated.
TEST(TreeFelling, TheHudMarkerCarriesTheTrunksStrengthAndTheFellingProgress) {
    struct Case {
        float rt;
        float strength;
    };
    const Case cases[] = {{0.5f, 50.0f}, {0.03f, 5.0f}, {5.0f, 400.0f}, {0.1249f, 12.0f}};
    for (const Case& c : cases) {
        Felling f(c.rt, Pickaxe);
        EXPECT_FALSE(tree_hud_marker(f.g.hands.felling)) << c.rt;
        for (int i = 0; i < 20; ++i)
            f.fell(true);
        const auto marker = tree_hud_marker(f.g.hands.felling);
        ASSERT_TRUE(marker) << c.rt;
        const float p = f.g.hands.felling.progress;
        ASSERT_GT(p, 0.0f);
        EXPECT_NEAR(marker->value, -(c.strength + p), 1e-4f) << c.rt;
        EXPECT_FLOAT_EQ(marker->position[0], f.tree.x);
        EXPECT_FLOAT_EQ(marker->position[1], f.tree.y + 0.45f * f.tree.scale + 0.12f) << c.rt;
    }
    // Once the tree topples no tree is under work.
    Felling f(0.16f, Hatchet);
    for (int i = 0; i < 90; ++i)
        f.fell(true);
    ASSERT_FALSE(f.g.hands.falling_trees.empty());
    EXPECT_FALSE(tree_hud_marker(f.g.hands.felling));
}

TEST(TreeFelling, AnotherTreeRestartsAndALongPauseForgets) {
    Felling f(0.5f, Pickaxe);
    const world::PlacedTree other = oak(0.5f, kAreaX + 6, kAreaZ);
    world::state_of(f.w).trees.standing.push_back(other);
    for (int i = 0; i < 30; ++i)
        f.fell(true);
    const float progress = f.g.hands.felling.progress;
    EXPECT_GT(progress, 0.0f);
    // Idle for 25 s keeps it; the next strike carries on.
    for (int i = 0; i < 1499; ++i)
        f.fell(false);
    f.fell(true);
    EXPECT_GT(f.g.hands.felling.progress, progress);
    // Striking the other tree starts afresh, and back again from 0.
    f.g.aim.tree.id = {other.cell_x, other.cell_z};
    f.fell(true);
    EXPECT_EQ(f.g.hands.felling.cell_x, other.cell_x);
    f.g.aim.tree.id = {f.tree.cell_x, f.tree.cell_z};
    f.fell(true);
    EXPECT_NEAR(f.g.hands.felling.progress, kTick / fell_time(Pickaxe, f.tree), 1e-7f);
    // More than 25 s without a strike: gone.
    for (int i = 0; i < 1502; ++i)
        f.fell(false);
    EXPECT_FALSE(f.g.hands.felling.active);
}

TEST(TreeFelling, TheDreamerTopplesAtOnceWithoutDrops) {
    Felling f(0.16f, Stone);
    f.g.player.mode = GameMode::Dreamer;
    f.fell(true);
    ASSERT_EQ(f.g.hands.falling_trees.size(), 1u);
    EXPECT_FALSE(f.g.hands.falling_trees.front().drops);
    EXPECT_TRUE(f.g.hands.loose_blocks.empty());  // no root drop either
}

// The surface roots by the stump come up with it, each with its own root drop; roots farther out
// and other props stay.
TEST(TreeFelling, TheStumpTakesTheSurfaceRootsNearIt) {
    Felling f(0.3f, Hatchet);
    const auto place = [&](uint16_t kind, int32_t index, float dx) {
        const world::BlockPos id{kAreaX, kAreaZ, index};
        world::place_ground_prop(f.w, {kind, id, {f.tree.x + dx, f.tree.y, f.tree.z}, 1.0f, true});
        return id;
    };
    // The roots' ring ends at the root reach (at least 0.5 beyond the trunk's 0.3 + 0.35); the
    // roots go out to 0.3 beyond it.
    const float reach = world::tree_dimensions(f.tree.species).model_radius *
                        world::tree_size_row(f.tree.size_class).width * f.tree.scale;
    const float r_out = std::max(reach, 0.3f + 0.35f + 0.5f);
    const world::BlockPos near = place(world::kExposedRootsKind, 1, -(r_out + 0.25f));
    const world::BlockPos far = place(world::kExposedRootsKind, 2, -(r_out + 0.35f));
    const world::BlockPos other = place(world::kExposedRootsKind - 1, 3, -0.8f);
    topple_tree(f.g.hands, f.g.player, f.g.events, f.g.effects, f.w, f.tree.cell_x, f.tree.cell_z);
    EXPECT_FALSE(world::ground_prop_at(f.w, near));
    EXPECT_TRUE(world::ground_prop_at(f.w, far));
    EXPECT_TRUE(world::ground_prop_at(f.w, other));
    EXPECT_EQ(f.g.hands.loose_blocks.size(), 2u);  // the stump's root drop and the root's
}

TEST(TreeFelling, AFallenTreeSettlesAndLeavesItsPieces) {
    Felling f(0.3f, Hatchet);
    testing::fill(f.w, kAreaX - 20, kAreaX + 20, kAreaY - 1, kAreaY - 1, kAreaZ - 20, kAreaZ + 20,
                  world::Block::Stone);
    for (int i = 0; i < 600 && f.g.hands.falling_trees.empty(); ++i)
        f.fell(true);
    ASSERT_EQ(f.g.hands.falling_trees.size(), 1u);
    const size_t roots = f.g.hands.loose_blocks.size();
    EXPECT_EQ(roots, 1u);  // the root drop
    const std::vector<TreePiece> pieces = felled_tree_pieces(f.g.hands.falling_trees.front());
    int ticks = 0;
    while (!f.g.hands.falling_trees.empty() && ticks < 600) {
        const FallingTree before = f.g.hands.falling_trees.front();
        advance_falling_trees(f.g.hands.falling_trees, f.g.hands.loose_blocks, f.w);
        ++ticks;
        if (!f.g.hands.falling_trees.empty())
            EXPECT_GE(f.g.hands.falling_trees.front().angle, before.angle - 0.03f);
    }
    EXPECT_TRUE(f.g.hands.falling_trees.empty()) << "still falling after 10 s";
    EXPECT_GT(ticks, 20);  // it takes a moment to fall
    EXPECT_EQ(f.g.hands.loose_blocks.size(), roots + pieces.size());
    // The pieces lie near the ground, away from the player's side.
    for (size_t i = roots; i < f.g.hands.loose_blocks.size(); ++i) {
        EXPECT_LT(f.g.hands.loose_blocks[i].position.x, f.tree.x + 0.1f);
        EXPECT_LT(f.g.hands.loose_blocks[i].position.y, float(kAreaY) + 3.0f);
    }
}

TEST(TreeFelling, PiecesByTreeHeight) {
    const uint8_t birch = 2;  // twigs of its own
    ASSERT_NE(world::tree_species_row(birch)->twig_block, world::kNoTwigBlock);
    struct Case {
        uint8_t species;
        float height;
        int32_t cell_x;
        size_t trunk, planks;
    };
    const Case cases[] = {
        {kOakYoung, 5.0f, 3, 2, 0},  // round(1.925)
        {kOakYoung, 3.8f, 4, 1, 0},  // round(1.463)
        {birch, 4.0f, 3, 2, 0},      // odd cell: two twigs
        {birch, 4.0f, 4, 2, 0},      // even: one
        {kOakYoung, 6.0f, 3, 3, 1},  // at least 3 from height 6; (3 + 0) mod 3 + 1 planks
        {kOakYoung, 30.0f, 4, 10, 2},
    };
    for (const Case& c : cases) {
        FallingTree f;
        f.tree = of_height(c.species, c.height, c.cell_x);
        const auto pieces = felled_tree_pieces(f);
        const uint8_t trunk = world::tree_species_row(c.species)->trunk_block;
        const auto count = [&](uint8_t block) {
            return size_t(std::count_if(pieces.begin(), pieces.end(),
                                        [&](const TreePiece& p) { return p.block == block; }));
        };
        EXPECT_EQ(count(trunk), c.trunk) << c.height;
        EXPECT_EQ(count(world::block_id(world::Block::Planks)), c.planks) << c.height;
        const bool twiggy = world::tree_species_row(c.species)->twig_block != world::kNoTwigBlock;
        const size_t twigs = twiggy ? (c.cell_x % 2 != 0 ? 2 : 1) : 0;
        EXPECT_EQ(pieces.size(), c.trunk + c.planks + twigs) << c.height;
        // Upright, the pieces stand on the trunk axis.
        for (const TreePiece& p : pieces)
            EXPECT_NEAR(p.position.x, f.tree.x, 1e-5f);
    }
}

TEST(TreeFelling, TrunkRayHits) {
    const world::PlacedTree a = oak(0.3f, 0, 0);
    const world::PlacedTree b = oak(0.3f, 0, 4);
    const std::vector<world::PlacedTree> trees{a, b};
    const float r = 0.3f + 0.08f;
    struct Case {
        const char* what;
        glm::vec3 origin, dir;
        std::optional<float> t;
        std::array<int32_t, 2> id;
    };
    const glm::vec3 foot{a.x, a.y, a.z};
    const float trunk = std::clamp(world::tree_dimensions(kOakYoung).trunk_height, 1.2f, 6.0f) * a.scale;
    const Case cases[] = {
        {"from inside", foot + glm::vec3(0.1f, 1.0f, 0.0f), {1, 0, 0}, 0.0f, {0, 0}},
        {"from the side", foot + glm::vec3(3.0f, 1.0f, 0.0f), {-1, 0, 0}, 3.0f - r, {0, 0}},
        {"straight down", foot + glm::vec3(0.0f, 5.0f, 0.0f), {0, -1, 0}, std::nullopt, {}},
        {"below the foot margin", foot + glm::vec3(3.0f, -0.05f, 0.0f), {-1, 0, 0}, 3.0f - r, {0, 0}},
        {"under the foot", foot + glm::vec3(3.0f, -0.15f, 0.0f), {-1, 0, 0}, std::nullopt, {}},
        {"over the trunk",
         foot + glm::vec3(3.0f, std::max(trunk, 2.2f) + 0.05f, 0.0f),
         {-1, 0, 0},
         std::nullopt,
         {}},
        {"the nearer of two", foot + glm::vec3(0.0f, 1.0f, 8.0f), {0, 0, -1}, 4.0f - r, {0, 4}},
        {"out of reach", foot + glm::vec3(3.0f, 1.0f, 0.0f), {-1, 0, 0}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const float max_t = std::string_view(c.what) == "out of reach" ? 2.0f : 20.0f;
        const auto hit = trunk_ray_hit(trees, c.origin, c.dir, max_t);
        ASSERT_EQ(hit.has_value(), c.t.has_value()) << c.what;
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, *c.t, 1e-4f) << c.what;
        EXPECT_EQ(hit->id, c.id) << c.what;
    }
}

TEST(TreeFelling, TakingATreeFromASaplingLeavesNoTrace) {
    world::World w = testing::make_test_world();
    auto& ws = world::state_of(w);
    const world::PlacedTree wild = oak(0.3f, 10, 10);
    const world::PlacedTree grown = oak(0.3f, 20, 20);
    ws.trees.standing = {wild, grown};
    ws.saplings.push_back({{20, kAreaY, 20}, 1.0f, 1.0f});
    ASSERT_TRUE(world::take_tree(w, 20, 20));
    EXPECT_TRUE(ws.saplings.empty());
    EXPECT_FALSE(world::tree_felled(w, 20, 20));
    ASSERT_TRUE(world::take_tree(w, 10, 10));
    EXPECT_TRUE(world::tree_felled(w, 10, 10));
    EXPECT_FALSE(world::take_tree(w, 10, 10));
    EXPECT_TRUE(ws.trees.standing.empty());
}

// The chips of a chop are seeded by the tree's cell and the game time × 61: the same burst as one
// thrown with that seed at the chop point.
TEST(TreeFelling, AChopsChipsAreSeededByTheCellAndTheTime) {
    Felling f(0.16f, Hatchet);
    f.g.clock = 37.25f;
    for (int tick = 1; tick <= 20 && f.chops() == 0; ++tick) {
        f.g.effects.debris.clear();
        f.g.clock += kTick;
        f.fell(true);
    }
    ASSERT_EQ(f.chops(), 1u);
    const auto chop = std::find_if(f.g.events.sounds.begin(), f.g.events.sounds.end(),
                                   [](const SoundCue& c) { return c.name == "chop_wood"; });
    const uint64_t seed = std::rotl(uint64_t(int64_t(f.tree.cell_z)), 17) ^ uint64_t(int64_t(f.tree.cell_x)) ^
                          uint64_t(f.g.clock * 61.0f);
    EffectsState expected;
    const uint32_t chips = 3 + uint32_t(std::floor(3.0f * f.g.hands.felling.progress));
    spawn_debris_burst(expected, chop->position, seed, {0.78f, 0.62f, 0.40f, 1.0f}, chips);
    ASSERT_GE(f.g.effects.debris.size(), expected.debris.size());
    for (size_t i = 0; i < expected.debris.size(); ++i) {
        EXPECT_EQ(f.g.effects.debris[i].velocity, expected.debris[i].velocity) << i;
        EXPECT_EQ(f.g.effects.debris[i].color, expected.debris[i].color) << i;
    }
}

// Standing at the foot, the tree falls along the look; with no usable look it falls toward +x.
TEST(TreeFelling, AtTheFootTheLookOrElsePlusXChoosesTheSide) {
    const struct {
        float yaw;
        glm::vec2 d;
    } cases[] = {{0.0f, {0.0f, -1.0f}}, {std::nanf(""), {1.0f, 0.0f}}};
    for (const auto& c : cases) {
        Felling f(0.3f, Hatchet);
        f.g.player.position = {f.tree.x + 0.1f, f.tree.y, f.tree.z};
        f.g.player.yaw = c.yaw;
        f.g.player.pitch = 0.0f;
        topple_tree(f.g.hands, f.g.player, f.g.events, f.g.effects, f.w, f.tree.cell_x, f.tree.cell_z);
        ASSERT_EQ(f.g.hands.falling_trees.size(), 1u);
        const FallingTree& t = f.g.hands.falling_trees[0];
        const float rt = world::trunk_half_width(f.tree);
        EXPECT_NEAR(t.pivot.x, f.tree.x + c.d.x * rt, 1e-5f) << c.yaw;
        EXPECT_NEAR(t.pivot.z, f.tree.z + c.d.y * rt, 1e-5f) << c.yaw;
        EXPECT_NEAR(t.axis.x, c.d.y, 1e-6f) << c.yaw;
        EXPECT_NEAR(t.axis.z, -c.d.x, 1e-6f) << c.yaw;
    }
}

// The contact points are the eight corners of every shaped bone's box of the tree at rest, drawn
// to 35 % of their distance from the foot, in bone order, the stump's root bone left out; in open
// air every one more than 1.5 above the pivot is kept and no other. The turn's gain is
// 29.43 / (4 h), h the height above the pivot of the bones' centre of mass weighed by box volume
// (at least 1).
TEST(TreeFelling, ContactPointsAreTheBoneBoxCornersDrawnToTheFoot) {
    for (const float rt : {0.6f, 4.0f}) {
        SCOPED_TRACE(rt);
        Felling f(rt, Hatchet);
        topple_tree(f.g.hands, f.g.player, f.g.events, f.g.effects, f.w, f.tree.cell_x, f.tree.cell_z);
        ASSERT_EQ(f.g.hands.falling_trees.size(), 1u);
        const FallingTree& t = f.g.hands.falling_trees[0];

        const world::TreeModel& row = world::tree_model(f.tree.species);
        ASSERT_EQ(row.root_has_shape, 1u) << "the fixture's oak leaves a stump";
        const auto bones = world::tree_instance_pose(f.tree, world::tree_instance_transform(f.tree));
        const auto& bounds = models::shape_bounds();
        const glm::vec3 foot{f.tree.x, f.tree.y, f.tree.z};
        std::vector<glm::vec3> kept;
        double mass = 0.0, moment = 0.0;
        size_t shaped = 0;
        for (size_t b = 0; b < bones.size(); ++b) {
            const auto id = models::bone_shape_id(*row.model, b);
            if (!id || b == row.root_bone) continue;
            ++shaped;
            const models::ShapeBox& box = bounds.at(*id);
            const glm::vec3 c{box.centre[0], box.centre[1], box.centre[2]};
            const glm::vec3 e{box.half[0], box.half[1], box.half[2]};
            const double v = std::max(e.x * e.y * e.z, 0.0001f) * std::pow(double(f.tree.scale), 3.0);
            mass += v;
            moment += (glm::vec3(bones[b] * glm::vec4(c, 1.0f)).y - t.pivot.y) * v;
            for (const float sz : {-1.0f, 1.0f})
                for (const float sy : {-1.0f, 1.0f})
                    for (const float sx : {-1.0f, 1.0f}) {
                        const glm::vec3 corner{bones[b] * glm::vec4(c + glm::vec3(sx, sy, sz) * e, 1.0f)};
                        const glm::vec3 drawn = foot + (corner - foot) * 0.35f - t.pivot;
                        if (drawn.y > 1.5f) kept.push_back(drawn);
                    }
        }
        ASSERT_GT(shaped, 2u);
        ASSERT_GE(kept.size(), 8u);
        ASSERT_EQ(t.contacts.size(), kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_LT(glm::distance(t.contacts[i], kept[i]), 1e-4f) << i;
        const double h = std::max(moment / mass, 1.0);
        EXPECT_NEAR(t.gain, 29.43 / (4.0 * h), 1e-4 * t.gain);
    }
}

// A strike at a crown breaks the nearest leaf bone off with a rustle at its centre and six leaf
// chips; an aimed block nearer than the leaves keeps them on.
TEST(TreeFelling, AStrikeBreaksOneLeafBoneShortOfTheAimedBlock) {
    world::World w = testing::make_test_world();
    world::PlacedTree t;
    t.cell_x = kAreaX;
    t.cell_z = kAreaZ - 3;
    t.x = kAreaX + 0.5f;
    t.y = kAreaY + 1.0f;
    t.z = kAreaZ - 2.5f;
    t.species = 0;
    world::state_of(w).trees.standing = {t};
    const glm::vec3 eye{kAreaX + 0.5f, kAreaY + 2.6f, kAreaZ + 0.5f};
    // Look up the tree until a leaf bone is the first thing on the ray.
    ViewRay ray{eye, {}};
    std::optional<world::LeafHit> leaf;
    for (float pitch = 0.0f; pitch < 1.5f && !leaf; pitch += 0.02f) {
        ray.direction = {0.0f, std::sin(pitch), -std::cos(pitch)};
        leaf = world::tree_leaves_ray_hit(w, {eye.x, eye.y, eye.z},
                                          {ray.direction.x, ray.direction.y, ray.direction.z}, kReach);
        const auto trunk = tree_trunk_hit(w, eye, ray.direction, kReach);
        if (leaf && trunk && trunk->distance < leaf->t) leaf.reset();
    }
    ASSERT_TRUE(leaf);
    Events events;
    EffectsState effects;
    AimRecord aim;
    aim.target_kind = 2;
    aim.distance = leaf->t * 0.5f;
    EXPECT_FALSE(break_tree_leaves(aim, ray, events, effects, 3.0f, w)) << "the block is nearer";
    aim.distance = leaf->t + 1.0f;
    ASSERT_TRUE(break_tree_leaves(aim, ray, events, effects, 3.0f, w));
    ASSERT_EQ(events.sounds.size(), 1u);
    EXPECT_EQ(events.sounds[0].name, "break_foliage");
    EXPECT_FLOAT_EQ(events.sounds[0].volume, 0.8f);
    EXPECT_FLOAT_EQ(events.sounds[0].pitch, 1.0f);
    ASSERT_EQ(effects.debris.size(), 6u);
    for (const DebrisPiece& p : effects.debris)
        EXPECT_EQ(p.color, (std::array<float, 4>{0.26f, 0.42f, 0.14f, 1.0f}));
    const auto removed = world::removed_tree_bones(w, {t.cell_x, t.cell_z});
    EXPECT_EQ(std::vector<uint64_t>(removed.begin(), removed.end()), std::vector<uint64_t>{leaf->bone});
}

// Toppling: the roots come up with a sound at the foot, the wood breaks at the pivot and the
// crack sounds 1.5 above it.
TEST(TreeFelling, ATopplingTreeSoundsAtItsFootAndPivot) {
    Felling f(0.3f, Hatchet);
    topple_tree(f.g.hands, f.g.player, f.g.events, f.g.effects, f.w, f.tree.cell_x, f.tree.cell_z);
    ASSERT_EQ(f.g.hands.falling_trees.size(), 1u);
    const glm::vec3 pivot = f.g.hands.falling_trees[0].pivot;
    const struct {
        std::string_view name;
        glm::vec3 at;
        float volume, pitch;
    } cues[] = {
        {"uproot_roots", {f.tree.x, f.tree.y + 0.15f, f.tree.z}, 0.8f, 1.0f},
        {"break_wood", pivot, 0.9f, 0.55f},
        {"tree_crack", pivot + glm::vec3(0.0f, 1.5f, 0.0f), 0.85f, 1.0f},
    };
    for (const auto& c : cues) {
        const auto cue = std::find_if(f.g.events.sounds.begin(), f.g.events.sounds.end(),
                                      [&](const SoundCue& s) { return s.name == c.name; });
        ASSERT_NE(cue, f.g.events.sounds.end()) << c.name;
        EXPECT_LT(glm::distance(cue->position, c.at), 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(cue->volume, c.volume) << c.name;
        EXPECT_FLOAT_EQ(cue->pitch, c.pitch) << c.name;
    }
}

// In the tick an attack press at a crown breaks a leaf bone when the aim holds no trunk; with a
// trunk aimed the press goes to the felling and the leaves stay.
TEST(TreeFelling, AnAttackAtACrownBreaksALeafBoneUnlessATrunkIsAimed) {
    world::World w = testing::make_test_world();
    Game base = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 6, kAreaZ + 4);
    world::PlacedTree t;
    t.cell_x = kAreaX;
    t.cell_z = kAreaZ - 3;
    t.x = kAreaX + 0.5f;
    t.y = kAreaY + 1.0f;
    t.z = kAreaZ - 2.5f;
    t.species = 0;
    world::state_of(w).trees.standing = {t};
    base.player.yaw = base.player.body_yaw = 0.0f;
    base.player.velocity = glm::vec3(0.0f);
    // Look up the tree until a leaf bone is the first thing on the view.
    std::optional<world::LeafHit> leaf;
    for (float pitch = 0.0f; pitch < 1.5f && !leaf; pitch += 0.02f) {
        base.player.pitch = pitch;
        const ViewRay ray =
            aim_ray(base.player, view_bob_offset(base.player), hand_item_transform(base.player, w));
        leaf = world::tree_leaves_ray_hit(w, {ray.origin.x, ray.origin.y, ray.origin.z},
                                          {ray.direction.x, ray.direction.y, ray.direction.z}, kReach);
        const auto trunk = tree_trunk_hit(w, ray.origin, ray.direction, kReach);
        if (leaf && trunk && trunk->distance < leaf->t) leaf.reset();
    }
    ASSERT_TRUE(leaf);
    // The leaves stay without a fresh press, without the mining held, and with a trunk aimed even
    // where it stands beyond the leaf; a broken bone stays broken, so the breaking case comes last.
    const struct {
        const char* name;
        uint8_t press, mine_held;
        uint32_t trunk_aimed;
        float trunk_distance;
        bool breaks;
    } rows[] = {
        {"a near trunk aimed", 1, 1, 1, 0.0f, false},
        {"a trunk aimed beyond the leaf", 1, 1, 1, kReach, false},
        {"no fresh press", 0, 1, 0, 0.0f, false},
        {"the mining not held", 1, 0, 0, 0.0f, false},
        {"no trunk aimed", 1, 1, 0, 0.0f, true},
    };
    for (const auto& r : rows) {
        Game g = base;
        g.aim = AimRecord{};
        g.aim.tree.flag = r.trunk_aimed;
        g.aim.tree.distance = r.trunk_distance;
        FrameInput in;
        in.attack_key = r.press;
        in.mine_held = r.mine_held;
        hands_actions(testing::StageHands(g, w).work(), in);
        EXPECT_EQ(world::removed_tree_bones(w, {t.cell_x, t.cell_z}).empty(), !r.breaks) << r.name;
        // The leaves take the press: the bare fists throw no punch after them.
        if (r.breaks) EXPECT_EQ(g.hands.punch_state, 2) << r.name;
    }
}

}  // namespace
}  // namespace mf::game
