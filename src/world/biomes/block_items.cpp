#include "world/biomes/block_items.h"

#include <array>
#include <utility>

namespace mf::world {
namespace {

using B = Block;

constexpr std::array<std::pair<Block, Block>, 45> kSearchAs{{
    {B::DeepslateOre, B::Ore},
    {B::DeepslateCoalOre, B::CoalOre},
    {B::DeepslateIronOre, B::IronOre},
    {B::Hellstone, B::Basalt},
    {B::Blackstone, B::Basalt},
    {B::BasaltColumn, B::Basalt},
    {B::Magma, B::Basalt},
    {B::GlowCrystal, B::Lantern},
    {B::FungusStem, B::Crimson},
    {B::Bone, B::Calcite},
    {B::Regolith, B::Gravel},
    {B::MareBasalt, B::Basalt},
    {B::Anorthosite, B::Calcite},
    {B::MoonRock, B::Andesite},
    {B::MoonIce, B::PackedIce},
    {B::VerdantTurf, B::Dirt},
    {B::VerdantLoam, B::Dirt},
    {B::Verdstone, B::Stone},
    {B::Glowbulb, B::Lantern},
    {B::Frond, B::Leaves},
    {B::Mycelium, B::Dirt},
    {B::Sporeloam, B::Dirt},
    {B::Shalerock, B::Slate},
    {B::Glowcap, B::Lantern},
    {B::Mushstem, B::Crimson},
    {B::Frost, B::Snow},
    {B::Glacite, B::PackedIce},
    {B::Frostrock, B::Slate},
    {B::RimeCrystal, B::Lantern},
    {B::Permafrost, B::Gravel},
    {B::RustSand, B::RedSand},
    {B::RustRock, B::RedSandstone},
    {B::OchreClay, B::Terracotta},
    {B::Hematite, B::IronOre},
    {B::DryIce, B::PackedIce},
    {B::Cinder, B::Gravel},
    {B::Sulphur, B::YellowTerracotta},
    {B::Scoria, B::Basalt},
    {B::Brimstone, B::CoalOre},
    {B::Pumice, B::Calcite},
    {B::Chondrite, B::Basalt},
    {B::NickelIron, B::IronOre},
    {B::Olivine, B::Copper},
    {B::CometIce, B::PackedIce},
    {B::Nylium, B::Basalt},
}};

struct ShapedRow {
    Block block;
    const char* name;  // the slab's display name
    uint16_t slab;
    uint16_t stairs;
};

// Item numbers: StoneSlab 107 … SandstoneStairs 118, in (slab, stairs) pairs.
constexpr std::array<ShapedRow, 6> kShaped{{
    {B::Stone, "Fieldstone slab", 107, 108},
    {B::Granite, "Rose granite slab", 111, 112},
    {B::Sandstone, "Sandstone slab", 117, 118},
    {B::Andesite, "Andesite slab", 109, 110},
    {B::Deepslate, "Deepslate slab", 115, 116},
    {B::MossyStone, "Mossy stone slab", 113, 114},
}};

}  // namespace

Block item_search_block(Block block) {
    for (const auto& [from, to] : kSearchAs)
        if (from == block) return to;
    return block;
}

uint16_t shaped_block_item(Block block, uint8_t shape) {
    if (shape == 0 || shape >= 220) return kNotShaped;
    if (shape >= 218) return kNoItem;
    for (const ShapedRow& row : kShaped)
        if (row.block == block) return shape <= 2 ? row.slab : row.stairs;
    return kNotShaped;
}

std::optional<Block> slab_block_of(uint16_t item) {
    for (const ShapedRow& row : kShaped)
        if (row.slab == item || row.stairs == item) return row.block;
    return std::nullopt;
}

}  // namespace mf::world
