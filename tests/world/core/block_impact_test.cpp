// The destruction properties of every block kind against the material table: the listed groups,
// the kinds nothing breaks, and the stone row every other kind takes.
#include "world/core/block_impact.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "world/core/block.h"

namespace mf::world {
namespace {

struct MaterialGroup {
    ImpactClass material;
    float toughness, density;
    uint16_t span;
    std::vector<Block> blocks;
};
const MaterialGroup kMaterialGroups[] = {
    {ImpactClass::None,
     0.0f,
     0.0f,
     0,
     {Block::Air, Block::Water, Block::Rimstone, Block::Lava, Block::AscensionCore, Block::HellBedrock}},
    {ImpactClass::Earth, 30000.0f, 1500.0f, 3, {Block::Grass,       Block::Dirt,       Block::Sand,
                                                Block::RedSand,     Block::Mud,        Block::CoarseDirt,
                                                Block::Podzol,      Block::Farmland,   Block::Quicksand,
                                                Block::Ash,         Block::Regolith,   Block::VerdantTurf,
                                                Block::VerdantLoam, Block::Mycelium,   Block::Sporeloam,
                                                Block::Frost,       Block::Permafrost, Block::RustSand,
                                                Block::Cinder,      Block::SoulSand}},
    {ImpactClass::Wood,
     25000.0f,
     650.0f,
     8,
     {Block::Log, Block::Timber, Block::Birch, Block::FungusStem, Block::Mushstem}},
    {ImpactClass::Foliage,
     500.0f,
     30.0f,
     6,
     {Block::Leaves, Block::GoldLeaves, Block::FungusCap, Block::Frond, Block::Glowcap}},
    {ImpactClass::Stone, 40000.0f, 1900.0f, 5, {Block::Brick, Block::MagmaBrick}},
    {ImpactClass::Wood, 12000.0f, 450.0f, 6, {Block::Planks, Block::Driftwood}},
    {ImpactClass::Stone, 15000.0f, 1200.0f, 4, {Block::Plaster}},
    {ImpactClass::Stone,
     20000.0f,
     1600.0f,
     4,
     {Block::Tiles, Block::Terracotta, Block::OrangeTerracotta, Block::PaleTerracotta,
      Block::YellowTerracotta}},
    {ImpactClass::Stone,
     90000.0f,
     2700.0f,
     12,
     {Block::DarkStone, Block::Crimson, Block::Basalt, Block::Granite, Block::Marble, Block::Deepslate,
      Block::Blackstone, Block::BasaltColumn}},
    {ImpactClass::Glass, 2000.0f, 60.0f, 2, {Block::Glass}},
    {ImpactClass::Earth, 4000.0f, 400.0f, 2, {Block::Moss}},
    {ImpactClass::Earth, 35000.0f, 1700.0f, 3, {Block::Gravel, Block::Clay, Block::Salt}},
    {ImpactClass::Metal, 1500.0f, 25.0f, 2, {Block::Lantern}},
    {ImpactClass::Stone,
     110000.0f,
     3000.0f,
     12,
     {Block::Ore, Block::CoalOre, Block::IronOre, Block::DeepslateOre, Block::DeepslateCoalOre,
      Block::DeepslateIronOre, Block::EmberOre}},
    {ImpactClass::Metal, 150000.0f, 7800.0f, 10, {Block::Copper}},
    {ImpactClass::Wood,
     300.0f,
     10.0f,
     2,
     {Block::Ladder, Block::Shutter, Block::HangingIron, Block::Rug, Block::Torch}},
    {ImpactClass::Earth, 3000.0f, 300.0f, 2, {Block::Snow}},
    {ImpactClass::Stone,
     30000.0f,
     2000.0f,
     6,
     {Block::Sandstone, Block::CoralStone, Block::Calcite, Block::RedSandstone}},
    {ImpactClass::Wood, 3000.0f, 80.0f, 3, {Block::Wicker}},
    {ImpactClass::Wood, 800.0f, 40.0f, 4, {Block::Branch, Block::BirchBranch, Block::Root}},
    {ImpactClass::Foliage,
     150.0f,
     5.0f,
     3,
     {Block::Twig, Block::GoldTwig, Block::WheatSprout, Block::WheatGreen, Block::WheatRipe}},
    {ImpactClass::Glass,
     6000.0f,
     300.0f,
     3,
     {Block::PackedIce, Block::GlowCrystal, Block::MoonIce, Block::Glowbulb, Block::Glacite,
      Block::RimeCrystal, Block::DryIce, Block::CometIce}},
    {ImpactClass::Stone, 40000.0f, 1900.0f, 4, {Block::Furnace}},
    {ImpactClass::Wood, 12000.0f, 400.0f, 4, {Block::Workbench}},
    {ImpactClass::Stone, 160000.0f, 3200.0f, 12, {Block::DiamondOre, Block::DeepslateDiamondOre}},
    {ImpactClass::Stone, 600000.0f, 2600.0f, 16, {Block::Obsidian, Block::WeepingObsidian}},
    {ImpactClass::Metal,
     150000.0f,
     5000.0f,
     12,
     {Block::Hematite, Block::Brimstone, Block::NickelIron, Block::Olivine, Block::StarCrystal}},
    {ImpactClass::Wood, 4000.0f, 250.0f, 4, {Block::CharredLog, Block::CharredPlanks}},
    {ImpactClass::Earth, 20000.0f, 1400.0f, 3, {Block::ScorchedEarth}},
};
const MaterialGroup kOtherBlocks{ImpactClass::Stone, 60000.0f, 2400.0f, 12, {}};

TEST(BlockImpact, EveryKindHasItsMaterialRow) {
    int listed = 0, others = 0;
    for (const std::string_view name : block_names()) {
        const Block b = *block_from_name(name);
        const MaterialGroup* want = &kOtherBlocks;
        for (const MaterialGroup& g : kMaterialGroups)
            for (const Block listed_block : g.blocks)
                if (listed_block == b) want = &g;
        (want == &kOtherBlocks ? others : listed) += 1;
        const BlockImpactProps got = block_impact_props(b);
        EXPECT_EQ(got.material_class, want->material) << name;
        EXPECT_FLOAT_EQ(got.toughness, want->toughness) << name;
        EXPECT_FLOAT_EQ(got.density, want->density) << name;
        EXPECT_EQ(got.span, want->span) << name;
    }
    // Stone, Slate, Limestone, Andesite, Tuff, MossyStone, Dripstone, Hellstone, Magma, Bone,
    // MareBasalt, Anorthosite, MoonRock, Verdstone, Shalerock, Frostrock, RustRock, OchreClay,
    // Sulphur, Scoria, Pumice, Chondrite, HellBrimstone and Nylium at least.
    EXPECT_GE(others, 24);
    EXPECT_GT(listed, 100);
}

}  // namespace
}  // namespace mf::world
