// Mining blocks: every block's class and hardness, the chips of a hit, the glass shards and the
// world floor.
#include "game/actions/mining/mining.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "base/hash.h"
#include "game/actions/aim.h"
#include "game/actions/hand_actions.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "stage_hands.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {
namespace mining_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;
using C = MaterialClass;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;

// The table of classes and hardnesses, group by group.
TEST(BlockMaterials, EveryBlockHasItsClassAndHardness) {
    using B = Block;
    const struct {
        C cls;
        float hardness;
        std::vector<Block> blocks;
    } groups[] = {
        {C::Earth, 0.32f, {B::Snow}},
        {C::Earth, 0.5f, {B::Ash, B::ScorchedEarth}},
        {C::Earth, 0.55f, {B::Regolith}},
        {C::Earth,
         0.6f,
         {B::VerdantTurf, B::VerdantLoam, B::Mycelium, B::Sporeloam, B::Frost, B::Permafrost, B::RustSand,
          B::Cinder, B::SoulSand}},
        {C::Earth,
         0.66f,
         {B::Grass, B::Dirt, B::Sand, B::Moss, B::RedSand, B::Mud, B::CoarseDirt, B::Podzol, B::Farmland,
          B::Quicksand}},
        {C::Earth, 0.93f, {B::Gravel, B::Clay, B::Salt}},
        {C::Stone,
         1.85f,
         {B::Plaster, B::Sandstone, B::CoralStone, B::Calcite, B::RedSandstone, B::Terracotta,
          B::OrangeTerracotta, B::PaleTerracotta, B::YellowTerracotta}},
        {C::Stone, 2.0f, {B::HellBrimstone}},
        {C::Stone, 2.2f, {B::MareBasalt, B::Anorthosite, B::MoonRock}},
        {C::Stone,
         2.4f,
         {B::Hellstone, B::Magma, B::Bone, B::Verdstone, B::Shalerock, B::Frostrock, B::RustRock,
          B::OchreClay, B::Sulphur, B::Scoria, B::Pumice, B::Chondrite, B::Nylium}},
        {C::Stone, 3.4f, {B::Hematite, B::Brimstone, B::NickelIron, B::Olivine}},
        {C::Stone,
         3.75f,
         {B::Stone, B::Brick, B::Tiles, B::Slate, B::Limestone, B::Andesite, B::Tuff, B::MossyStone,
          B::Dripstone, B::Furnace}},
        {C::Stone,
         4.6f,
         {B::DarkStone, B::Crimson, B::Basalt, B::Granite, B::Marble, B::Deepslate, B::Blackstone,
          B::BasaltColumn, B::StarCrystal, B::MagmaBrick}},
        {C::Stone, 5.25f, {B::Ore, B::CoalOre, B::IronOre, B::EmberOre}},
        {C::Stone, 6.0f, {B::DeepslateOre, B::DeepslateCoalOre, B::DeepslateIronOre}},
        {C::Stone, 7.0f, {B::DiamondOre, B::DeepslateDiamondOre}},
        {C::Stone, 12.0f, {B::Obsidian, B::WeepingObsidian}},
        {C::Stone, 22.0f, {B::Rimstone}},
        {C::Wood, 0.12f, {B::Torch}},
        {C::Wood, 0.78f, {B::Branch, B::BirchBranch}},
        {C::Wood, 0.8f, {B::CharredLog, B::CharredPlanks}},
        {C::Wood, 0.88f, {B::Ladder, B::Shutter, B::Wicker}},
        {C::Wood, 1.1f, {B::Root}},
        {C::Wood, 1.48f, {B::Planks, B::Driftwood}},
        {C::Wood, 1.6f, {B::FungusStem, B::Mushstem}},
        {C::Wood, 2.45f, {B::Log, B::Timber, B::Birch}},
        {C::Wood, 2.5f, {B::Workbench}},
        {C::Foliage, 0.12f, {B::Leaves, B::GoldLeaves}},
        {C::Foliage, 0.16f, {B::Twig, B::GoldTwig}},
        {C::Foliage, 0.33f, {B::Rug}},
        {C::Foliage, 0.45f, {B::FungusCap, B::Frond, B::Glowcap}},
        {C::Metal, 1.25f, {B::Lantern, B::HangingIron}},
        {C::Metal, 4.3f, {B::Copper}},
        {C::Glass, 0.32f, {B::Glass}},
        {C::Glass, 0.6f, {B::GlowCrystal}},
        {C::Glass,
         0.9f,
         {B::PackedIce, B::MoonIce, B::Glowbulb, B::Glacite, B::RimeCrystal, B::DryIce, B::CometIce}},
    };
    size_t listed = 0;
    for (const auto& g : groups) {
        for (const Block b : g.blocks) {
            ++listed;
            EXPECT_EQ(block_material(b).material_class, g.cls) << world::block_name(b);
            EXPECT_FLOAT_EQ(block_material(b).hardness, g.hardness) << world::block_name(b);
        }
    }
    for (const Block b : {B::Air, B::Water, B::WheatSprout, B::WheatGreen, B::WheatRipe, B::Lava,
                          B::AscensionCore, B::HellBedrock}) {
        ++listed;
        EXPECT_EQ(block_material(b).material_class, C::None) << world::block_name(b);
    }
    EXPECT_EQ(listed, world::kBlockCount) << "every block is in the table";
}

// A player on a stone floor looking toward -z at a block two cells ahead, at eye height.
struct MiningWorld : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    void SetUp() override {
        g = testing::player_on_floor(w, X - 6, X + 6, Z - 6, Z + 6);
        g.player.yaw = g.player.pitch = 0.0f;
        g.player.grounded = 1;
        g.events.sounds.clear();
    }
};

// Each hit sounds the class's hit at the face centre and throws two chips of the class colour.
TEST_F(MiningWorld, HitsSoundAndChipByMaterialClass) {
    const struct {
        Block block;
        std::string_view sound;
        std::array<float, 4> colour;
    } cases[] = {
        {Block::Dirt, "mine_earth", {0.35f, 0.22f, 0.11f, 1.0f}},
        {Block::Stone, "mine_stone", {0.40f, 0.40f, 0.36f, 1.0f}},
        {Block::Planks, "mine_wood", {0.50f, 0.29f, 0.13f, 1.0f}},
        {Block::Rug, "mine_earth", {0.23f, 0.39f, 0.12f, 1.0f}},
        {Block::Copper, "mine_metal", {0.53f, 0.39f, 0.26f, 1.0f}},
        {Block::Glass, "mine_glass", {0.59f, 0.76f, 0.78f, 1.0f}},
    };
    const world::BlockPos cell{X, Y + 2, Z - 2};
    for (const auto& c : cases) {
        world::put_block(w, cell, c.block, 0);
        update_aim(g, w);
        ASSERT_EQ(g.aim.target_kind, 2) << world::block_name(c.block);
        g.hands.mining.item = kEmptyCell;
        g.hands.mining_cooldown = 0.0f;
        g.events.sounds.clear();
        g.effects.debris.clear();
        for (int t = 0; t < 10 && g.effects.debris.empty(); ++t)
            mine_block_tick(testing::StageHands(g, w).work(), true);
        ASSERT_EQ(g.effects.debris.size(), 2u) << world::block_name(c.block);
        for (const DebrisPiece& p : g.effects.debris)
            EXPECT_EQ(p.color, c.colour) << world::block_name(c.block);
        const auto hit = std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                                      [](const SoundCue& s) { return s.name.starts_with("mine_"); });
        ASSERT_NE(hit, g.events.sounds.end());
        EXPECT_EQ(hit->name, c.sound) << world::block_name(c.block);
        EXPECT_FLOAT_EQ(hit->volume, 0.42f);
        EXPECT_LT(glm::distance(hit->position, glm::vec3(X + 0.5f, Y + 2.5f, Z - 2.0f + 0.5f + 0.505f)),
                  1e-3f);
    }
}

// A broken pane throws 18 shards from G = centre + 0.36 normal, each from the splitmix64 hash of
// the cell's seed plus its index.
TEST_F(MiningWorld, ABrokenPaneThrowsEighteenShards) {
    const world::BlockPos cell{X + 1, Y + 2, Z - 3};
    world::put_block(w, cell, Block::Glass, 0);
    g.effects.debris.clear();
    ASSERT_TRUE(
        break_block(testing::StageHands(g, w).work(), {cell.x, cell.y, cell.z}, Block::Glass, {0, 0, 1}));
    ASSERT_EQ(g.effects.debris.size(), 18u);
    const glm::vec3 pane =
        glm::vec3(cell.x + 0.5f, cell.y + 0.5f, cell.z + 0.5f) + glm::vec3(0.0f, 0.0f, 0.36f);
    const uint64_t x = uint64_t(int64_t(cell.x)), y = uint64_t(int64_t(cell.y)),
                   z = uint64_t(int64_t(cell.z));
    const uint64_t seed = (std::rotl(x, 27) ^ std::rotl(z, 51) ^ y) + 0x9e3779b97f4a7c15ull;
    for (uint64_t i = 0; i < 18; ++i) {
        const glm::vec3 u = unit_triple(static_cast<uint32_t>(base::splitmix64(seed + i)));
        const float s = 0.058f * std::fabs(u.x) + 0.035f;
        const DebrisPiece& p = g.effects.debris[i];
        EXPECT_EQ(p.glass, 1);
        EXPECT_EQ(p.color, (std::array<float, 4>{0.64f, 0.89f, 0.94f, 1.0f}));
        EXPECT_NEAR(glm::distance(p.position, pane + 0.34f * u), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(p.size.x, 0.5f * s, 1e-6f) << i;
        EXPECT_NEAR(p.size.y, 1.55f * s, 1e-6f) << i;
        EXPECT_NEAR(p.size.z, 0.19f * s, 1e-6f) << i;
        EXPECT_NEAR(p.life, 0.33f * std::fabs(u.z) + 0.38f, 1e-6f) << i;
    }
}

// Below y = -59 lies the world floor: Normal mode refuses it silently; the cell above breaks.
TEST_F(MiningWorld, NormalModeLeavesTheWorldFloor) {
    for (const int32_t y : {-60, -59}) {
        const world::BlockPos cell{X + 2, y, Z};
        world::put_block(w, cell, Block::Stone, 0);
        g.events.sounds.clear();
        const bool broke =
            break_block(testing::StageHands(g, w).work(), {cell.x, cell.y, cell.z}, Block::Stone, {0, 1, 0});
        EXPECT_EQ(broke, y == -59) << y;
        EXPECT_EQ(world::block_at(w, cell), y == -59 ? Block::Air : Block::Stone) << y;
        EXPECT_EQ(g.events.sounds.empty(), y != -59) << y;
    }
}

}  // namespace mining_cases
}  // namespace
}  // namespace mf::game
