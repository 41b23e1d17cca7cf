#pragma once
// The voxel kinds and their fixed property tables. Every table is a pure selection on the
// block byte; none depends on the world or on the auxiliary byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace mf::base::json {
template <class T>
struct Tag;
}  // namespace mf::base::json

namespace mf::world {

// One byte per cell. The order is fixed: saves name the variant, chunk data stores the byte.
enum class Block : uint8_t {
    Air,
    Grass,
    Dirt,
    Stone,
    Sand,
    Log,
    Leaves,
    Brick,
    Planks,
    Plaster,
    Tiles,
    DarkStone,
    Glass,
    Moss,
    GoldLeaves,
    Timber,
    Birch,
    Gravel,
    Water,
    Lantern,
    Ore,
    Slate,
    Copper,
    Crimson,
    Limestone,
    Ladder,
    Shutter,
    HangingIron,
    Rug,
    Snow,
    Basalt,
    Granite,
    Sandstone,
    Clay,
    CoalOre,
    IronOre,
    Salt,
    Driftwood,
    CoralStone,
    Marble,
    Wicker,
    Branch,
    BirchBranch,
    Root,
    Twig,
    GoldTwig,
    Andesite,
    Tuff,
    Deepslate,
    Calcite,
    RedSandstone,
    RedSand,
    Terracotta,
    OrangeTerracotta,
    PaleTerracotta,
    MossyStone,
    Mud,
    PackedIce,
    CoarseDirt,
    Podzol,
    Dripstone,
    YellowTerracotta,
    Furnace,
    DeepslateOre,
    DeepslateCoalOre,
    DeepslateIronOre,
    Workbench,
    Farmland,
    WheatSprout,
    WheatGreen,
    WheatRipe,
    Quicksand,
    DiamondOre,
    DeepslateDiamondOre,
    Rimstone,
    Torch,
    Lava,
    Obsidian,
    Hellstone,
    Blackstone,
    BasaltColumn,
    Magma,
    Ash,
    GlowCrystal,
    FungusStem,
    FungusCap,
    Bone,
    AscensionCore,
    Regolith,
    MareBasalt,
    Anorthosite,
    MoonRock,
    MoonIce,
    VerdantTurf,
    VerdantLoam,
    Verdstone,
    Glowbulb,
    Frond,
    Mycelium,
    Sporeloam,
    Shalerock,
    Glowcap,
    Mushstem,
    Frost,
    Glacite,
    Frostrock,
    RimeCrystal,
    Permafrost,
    RustSand,
    RustRock,
    OchreClay,
    Hematite,
    DryIce,
    Cinder,
    Sulphur,
    Scoria,
    Brimstone,
    Pumice,
    Chondrite,
    NickelIron,
    Olivine,
    StarCrystal,
    CometIce,
    SoulSand,
    EmberOre,
    HellBrimstone,
    Nylium,
    HellBedrock,
    MagmaBrick,
    WeepingObsidian,
    CharredLog,
    CharredPlanks,
    ScorchedEarth,
};

inline constexpr std::size_t kBlockCount = 133;

constexpr uint8_t block_id(Block b) {
    return static_cast<uint8_t>(b);
}

// A table over every byte a block id may hold: `of` gives the value of each block, the bytes past
// the last block hold `rest`.
template <class T, class Of>
constexpr std::array<T, 256> block_table(Of of, T rest = T{}) {
    std::array<T, 256> t{};
    t.fill(rest);
    for (std::size_t i = 0; i < kBlockCount; ++i)
        t[i] = of(static_cast<Block>(i));
    return t;
}

// Whether the block stops movement, supports a body and counts as ground.
constexpr bool is_solid(Block b) {
    switch (b) {
        case Block::Air:
        case Block::Water:
        case Block::Ladder:
        case Block::Shutter:
        case Block::HangingIron:
        case Block::Rug:
        case Block::Branch:
        case Block::BirchBranch:
        case Block::Root:
        case Block::Twig:
        case Block::GoldTwig:
        case Block::WheatSprout:
        case Block::WheatGreen:
        case Block::WheatRipe:
        case Block::Torch:
        case Block::Lava:
            return false;
        default:
            return true;
    }
}

// Whether the block hides what lies behind it.
constexpr bool is_opaque(Block b) {
    switch (b) {
        case Block::Leaves:
        case Block::Glass:
        case Block::GoldLeaves:
        case Block::Lantern:
            return false;
        default:
            return is_solid(b);
    }
}

// Whether a torch may hang on the block: any solid block but leaves and the lantern (glass holds
// one).
constexpr bool supports_torch(Block b) {
    return is_solid(b) && b != Block::Leaves && b != Block::GoldLeaves && b != Block::Lantern;
}

// Branch, BirchBranch, Root, Twig and GoldTwig: the thin tree blocks whose auxiliary byte is
// their connection form.
constexpr bool is_branch_like(Block b) {
    return block_id(b) >= 41 && block_id(b) <= 45;
}

// Water and Lava.
constexpr bool is_fluid(Block b) {
    return b == Block::Water || b == Block::Lava;
}

// WheatSprout, WheatGreen and WheatRipe: the crop stages.
constexpr bool is_crop(Block b) {
    return block_id(b) >= 68 && block_id(b) <= 70;
}

// A cell water can spread into: air, a crop, or falling water (levels 0xF1 to 0xF8).
constexpr bool opens_water(Block block, uint8_t aux) {
    if (block == Block::Water) return aux >= 0xF1 && aux <= 0xF8;
    return block == Block::Air || is_crop(block);
}

// The material-atlas tile of one face of a full block: axis 0 x, 1 y, 2 z; sign +1 or -1.
uint32_t block_face_tile(Block b, int axis, int sign);

// Map colour: red in bits 0-7, green 8-15, blue 16-23.
uint32_t block_color(Block b);

// The English name shown for the block (item names).
std::string_view block_display_name(Block b);

// The variant name, as saves write it ("Air", "Grass", ...). Values past the table give "".
std::string_view block_name(Block b);
std::span<const std::string_view> block_names();
std::optional<Block> block_from_name(std::string_view name);

// Saves write a Block as its variant name.
std::span<const std::string_view> json_names(base::json::Tag<Block>);
// The JSON text of a Block: its variant name, double-quoted.
std::string block_json(Block b);
// Reads a Block from JSON text by variant name; any other name, or text after the value other
// than whitespace, fails.
Result<Block> read_block_json(std::string_view text);

}  // namespace mf::world
