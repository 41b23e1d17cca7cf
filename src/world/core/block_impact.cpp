#include "world/core/block_impact.h"

#include <array>

namespace mf::world {
namespace {

using B = Block;
using C = ImpactClass;

constexpr BlockImpactProps props_of(Block b) {
    switch (b) {
        case B::Air:
        case B::Water:
        case B::Rimstone:
        case B::Lava:
        case B::AscensionCore:
        case B::HellBedrock:
            return {};
        case B::Grass:
        case B::Dirt:
        case B::Sand:
        case B::RedSand:
        case B::Mud:
        case B::CoarseDirt:
        case B::Podzol:
        case B::Farmland:
        case B::Quicksand:
        case B::Ash:
        case B::Regolith:
        case B::VerdantTurf:
        case B::VerdantLoam:
        case B::Mycelium:
        case B::Sporeloam:
        case B::Frost:
        case B::Permafrost:
        case B::RustSand:
        case B::Cinder:
        case B::SoulSand:
            return {30000.0f, 1500.0f, 3, C::Earth};
        case B::Log:
        case B::Timber:
        case B::Birch:
        case B::FungusStem:
        case B::Mushstem:
            return {25000.0f, 650.0f, 8, C::Wood};
        case B::Leaves:
        case B::GoldLeaves:
        case B::FungusCap:
        case B::Frond:
        case B::Glowcap:
            return {500.0f, 30.0f, 6, C::Foliage};
        case B::Brick:
        case B::MagmaBrick:
            return {40000.0f, 1900.0f, 5, C::Stone};
        case B::Planks:
        case B::Driftwood:
            return {12000.0f, 450.0f, 6, C::Wood};
        case B::Plaster:
            return {15000.0f, 1200.0f, 4, C::Stone};
        case B::Tiles:
        case B::Terracotta:
        case B::OrangeTerracotta:
        case B::PaleTerracotta:
        case B::YellowTerracotta:
            return {20000.0f, 1600.0f, 4, C::Stone};
        case B::DarkStone:
        case B::Crimson:
        case B::Basalt:
        case B::Granite:
        case B::Marble:
        case B::Deepslate:
        case B::Blackstone:
        case B::BasaltColumn:
            return {90000.0f, 2700.0f, 12, C::Stone};
        case B::Glass:
            return {2000.0f, 60.0f, 2, C::Glass};
        case B::Moss:
            return {4000.0f, 400.0f, 2, C::Earth};
        case B::Gravel:
        case B::Clay:
        case B::Salt:
            return {35000.0f, 1700.0f, 3, C::Earth};
        case B::Lantern:
            return {1500.0f, 25.0f, 2, C::Metal};
        case B::Ore:
        case B::CoalOre:
        case B::IronOre:
        case B::DeepslateOre:
        case B::DeepslateCoalOre:
        case B::DeepslateIronOre:
        case B::EmberOre:
            return {110000.0f, 3000.0f, 12, C::Stone};
        case B::Copper:
            return {150000.0f, 7800.0f, 10, C::Metal};
        case B::Ladder:
        case B::Shutter:
        case B::HangingIron:
        case B::Rug:
        case B::Torch:
            return {300.0f, 10.0f, 2, C::Wood};
        case B::Snow:
            return {3000.0f, 300.0f, 2, C::Earth};
        case B::Sandstone:
        case B::CoralStone:
        case B::Calcite:
        case B::RedSandstone:
            return {30000.0f, 2000.0f, 6, C::Stone};
        case B::Wicker:
            return {3000.0f, 80.0f, 3, C::Wood};
        case B::Branch:
        case B::BirchBranch:
        case B::Root:
            return {800.0f, 40.0f, 4, C::Wood};
        case B::Twig:
        case B::GoldTwig:
        case B::WheatSprout:
        case B::WheatGreen:
        case B::WheatRipe:
            return {150.0f, 5.0f, 3, C::Foliage};
        case B::PackedIce:
        case B::GlowCrystal:
        case B::MoonIce:
        case B::Glowbulb:
        case B::Glacite:
        case B::RimeCrystal:
        case B::DryIce:
        case B::CometIce:
            return {6000.0f, 300.0f, 3, C::Glass};
        case B::Furnace:
            return {40000.0f, 1900.0f, 4, C::Stone};
        case B::Workbench:
            return {12000.0f, 400.0f, 4, C::Wood};
        case B::DiamondOre:
        case B::DeepslateDiamondOre:
            return {160000.0f, 3200.0f, 12, C::Stone};
        case B::Obsidian:
        case B::WeepingObsidian:
            return {600000.0f, 2600.0f, 16, C::Stone};
        case B::Hematite:
        case B::Brimstone:
        case B::NickelIron:
        case B::Olivine:
        case B::StarCrystal:
            return {150000.0f, 5000.0f, 12, C::Metal};
        case B::CharredLog:
        case B::CharredPlanks:
            return {4000.0f, 250.0f, 4, C::Wood};
        case B::ScorchedEarth:
            return {20000.0f, 1400.0f, 3, C::Earth};
        default:
            return {60000.0f, 2400.0f, 12, C::Stone};
    }
}

constexpr std::array<BlockImpactProps, 256> kTable = block_table<BlockImpactProps>(props_of);

}  // namespace

BlockImpactProps block_impact_props(Block block) {
    return kTable[static_cast<uint8_t>(block)];
}

}  // namespace mf::world
