#include "world/core/block.h"

#include <array>

#include "base/json.h"

namespace mf::world {
namespace {

constexpr std::array<std::string_view, kBlockCount> kBlockNames = {
    "Air",
    "Grass",
    "Dirt",
    "Stone",
    "Sand",
    "Log",
    "Leaves",
    "Brick",
    "Planks",
    "Plaster",
    "Tiles",
    "DarkStone",
    "Glass",
    "Moss",
    "GoldLeaves",
    "Timber",
    "Birch",
    "Gravel",
    "Water",
    "Lantern",
    "Ore",
    "Slate",
    "Copper",
    "Crimson",
    "Limestone",
    "Ladder",
    "Shutter",
    "HangingIron",
    "Rug",
    "Snow",
    "Basalt",
    "Granite",
    "Sandstone",
    "Clay",
    "CoalOre",
    "IronOre",
    "Salt",
    "Driftwood",
    "CoralStone",
    "Marble",
    "Wicker",
    "Branch",
    "BirchBranch",
    "Root",
    "Twig",
    "GoldTwig",
    "Andesite",
    "Tuff",
    "Deepslate",
    "Calcite",
    "RedSandstone",
    "RedSand",
    "Terracotta",
    "OrangeTerracotta",
    "PaleTerracotta",
    "MossyStone",
    "Mud",
    "PackedIce",
    "CoarseDirt",
    "Podzol",
    "Dripstone",
    "YellowTerracotta",
    "Furnace",
    "DeepslateOre",
    "DeepslateCoalOre",
    "DeepslateIronOre",
    "Workbench",
    "Farmland",
    "WheatSprout",
    "WheatGreen",
    "WheatRipe",
    "Quicksand",
    "DiamondOre",
    "DeepslateDiamondOre",
    "Rimstone",
    "Torch",
    "Lava",
    "Obsidian",
    "Hellstone",
    "Blackstone",
    "BasaltColumn",
    "Magma",
    "Ash",
    "GlowCrystal",
    "FungusStem",
    "FungusCap",
    "Bone",
    "AscensionCore",
    "Regolith",
    "MareBasalt",
    "Anorthosite",
    "MoonRock",
    "MoonIce",
    "VerdantTurf",
    "VerdantLoam",
    "Verdstone",
    "Glowbulb",
    "Frond",
    "Mycelium",
    "Sporeloam",
    "Shalerock",
    "Glowcap",
    "Mushstem",
    "Frost",
    "Glacite",
    "Frostrock",
    "RimeCrystal",
    "Permafrost",
    "RustSand",
    "RustRock",
    "OchreClay",
    "Hematite",
    "DryIce",
    "Cinder",
    "Sulphur",
    "Scoria",
    "Brimstone",
    "Pumice",
    "Chondrite",
    "NickelIron",
    "Olivine",
    "StarCrystal",
    "CometIce",
    "SoulSand",
    "EmberOre",
    "HellBrimstone",
    "Nylium",
    "HellBedrock",
    "MagmaBrick",
    "WeepingObsidian",
    "CharredLog",
    "CharredPlanks",
    "ScorchedEarth",
};

constexpr std::array<std::string_view, kBlockCount> kDisplayNames = {
    "Air",                     // 0 Air
    "Grass",                   // 1 Grass
    "Soil",                    // 2 Dirt
    "Fieldstone",              // 3 Stone
    "Sand",                    // 4 Sand
    "Wood",                    // 5 Log
    "Leaves",                  // 6 Leaves
    "Stone bricks",            // 7 Brick
    "Timber planks",           // 8 Planks
    "Plaster",                 // 9 Plaster
    "Roof tiles",              // 10 Tiles
    "Basalt",                  // 11 DarkStone
    "Glass",                   // 12 Glass
    "Moss",                    // 13 Moss
    "Golden leaves",           // 14 GoldLeaves
    "Timber beam",             // 15 Timber
    "Birch",                   // 16 Birch
    "Gravel",                  // 17 Gravel
    "Water",                   // 18 Water
    "Ember lantern",           // 19 Lantern
    "Iron ore",                // 20 Ore
    "Slate",                   // 21 Slate
    "Copper",                  // 22 Copper
    "Crimson timber",          // 23 Crimson
    "Limestone",               // 24 Limestone
    "Ladder",                  // 25 Ladder
    "Wooden shutter",          // 26 Shutter
    "Ironwork",                // 27 HangingIron
    "Woven rug",               // 28 Rug
    "Snow",                    // 29 Snow
    "Columnar basalt",         // 30 Basalt
    "Rose granite",            // 31 Granite
    "Sandstone",               // 32 Sandstone
    "Red clay",                // 33 Clay
    "Coal ore",                // 34 CoalOre
    "Hematite ore",            // 35 IronOre
    "Rock salt",               // 36 Salt
    "Driftwood",               // 37 Driftwood
    "Fossil coral",            // 38 CoralStone
    "Veined marble",           // 39 Marble
    "Wicker",                  // 40 Wicker
    "Oak branch",              // 41 Branch
    "Birch branch",            // 42 BirchBranch
    "Tree root",               // 43 Root
    "Leafy sprig",             // 44 Twig
    "Golden sprig",            // 45 GoldTwig
    "Andesite",                // 46 Andesite
    "Tuff",                    // 47 Tuff
    "Deepslate",               // 48 Deepslate
    "Calcite",                 // 49 Calcite
    "Red sandstone",           // 50 RedSandstone
    "Red sand",                // 51 RedSand
    "Terracotta",              // 52 Terracotta
    "Orange terracotta",       // 53 OrangeTerracotta
    "Pale terracotta",         // 54 PaleTerracotta
    "Mossy stone",             // 55 MossyStone
    "Mud",                     // 56 Mud
    "Packed ice",              // 57 PackedIce
    "Coarse soil",             // 58 CoarseDirt
    "Podzol",                  // 59 Podzol
    "Dripstone",               // 60 Dripstone
    "Ochre terracotta",        // 61 YellowTerracotta
    "Stone furnace",           // 62 Furnace
    "Deepslate iron ore",      // 63 DeepslateOre
    "Deepslate coal ore",      // 64 DeepslateCoalOre
    "Deepslate hematite ore",  // 65 DeepslateIronOre
    "Workbench",               // 66 Workbench
    "Farmland",                // 67 Farmland
    "Wheat sprouts",           // 68 WheatSprout
    "Green wheat",             // 69 WheatGreen
    "Ripe wheat",              // 70 WheatRipe
    "Quicksand",               // 71 Quicksand
    "Diamond ore",             // 72 DiamondOre
    "Deepslate diamond ore",   // 73 DeepslateDiamondOre
    "Rimstone",                // 74 Rimstone
    "Torch",                   // 75 Torch
    "Lava",                    // 76 Lava
    "Obsidian",                // 77 Obsidian
    "Hellstone",               // 78 Hellstone
    "Blackstone",              // 79 Blackstone
    "Basalt column",           // 80 BasaltColumn
    "Magma",                   // 81 Magma
    "Ash",                     // 82 Ash
    "Glow crystal",            // 83 GlowCrystal
    "Fungus stem",             // 84 FungusStem
    "Fungus cap",              // 85 FungusCap
    "Bone",                    // 86 Bone
    "Ascension shrine",        // 87 AscensionCore
    "Regolith",                // 88 Regolith
    "Mare basalt",             // 89 MareBasalt
    "Anorthosite",             // 90 Anorthosite
    "Moon rock",               // 91 MoonRock
    "Lunar ice",               // 92 MoonIce
    "Verdant turf",            // 93 VerdantTurf
    "Verdant loam",            // 94 VerdantLoam
    "Verdstone",               // 95 Verdstone
    "Glowbulb",                // 96 Glowbulb
    "Lantern frond",           // 97 Frond
    "Mycelium",                // 98 Mycelium
    "Spore loam",              // 99 Sporeloam
    "Violet shale",            // 100 Shalerock
    "Glowcap",                 // 101 Glowcap
    "Mushroom stem",           // 102 Mushstem
    "Frost crust",             // 103 Frost
    "Glacite",                 // 104 Glacite
    "Frost rock",              // 105 Frostrock
    "Rime crystal",            // 106 RimeCrystal
    "Permafrost",              // 107 Permafrost
    "Rust sand",               // 108 RustSand
    "Rust rock",               // 109 RustRock
    "Ochre clay",              // 110 OchreClay
    "Hematite",                // 111 Hematite
    "Dry ice",                 // 112 DryIce
    "Cinder",                  // 113 Cinder
    "Sulphur",                 // 114 Sulphur
    "Scoria",                  // 115 Scoria
    "Brimstone",               // 116 Brimstone
    "Pumice",                  // 117 Pumice
    "Chondrite",               // 118 Chondrite
    "Nickel-iron",             // 119 NickelIron
    "Olivine",                 // 120 Olivine
    "Star crystal",            // 121 StarCrystal
    "Comet ice",               // 122 CometIce
    "Soul sand",               // 123 SoulSand
    "Ember ore",               // 124 EmberOre
    "Brimstone",               // 125 HellBrimstone
    "Crimson nylium",          // 126 Nylium
    "Hell bedrock",            // 127 HellBedrock
    "Magma bricks",            // 128 MagmaBrick
    "Weeping obsidian",        // 129 WeepingObsidian
    "Charred log",             // 130 CharredLog
    "Charred planks",          // 131 CharredPlanks
    "Scorched earth",          // 132 ScorchedEarth
};

// 0xBBGGRR: red in the low byte.
constexpr std::array<uint32_t, kBlockCount> kColors = {
    0x000000u, 0x236554u, 0x314769u, 0x778088u, 0x688BABu, 0x396DA8u, 0x216051u, 0x8396A7u, 0x416D9Cu,
    0x66AADBu, 0x3C5CA3u, 0x6C6460u, 0x909770u, 0x526E77u, 0x325C9Bu, 0x273C4Fu, 0x9EADBBu, 0x526D89u,
    0x8F782Cu, 0x4898CDu, 0x7C8579u, 0x725C4Fu, 0x7B8F56u, 0x2C257Au, 0x99B2B7u, 0x273C4Fu, 0x273C4Fu,
    0x6C6460u, 0x2C257Au, 0xE4CCC1u, 0x3F3D40u, 0x7587BBu, 0x5089C6u, 0x3E60B6u, 0x4D4C51u, 0x61657Du,
    0xB1BECFu, 0x9296A1u, 0x94AFD5u, 0xDED4D1u, 0x416D9Cu, 0x396DA8u, 0x9EADBBu, 0x396DA8u, 0x216051u,
    0x325C9Bu, 0x838888u, 0x667170u, 0x4E4645u, 0xD5DCDDu, 0x2F61B4u, 0x3E6FBDu, 0x3A5892u, 0x2555A4u,
    0x65708Cu, 0x5F7B77u, 0x2C3340u, 0xE6BE9Eu, 0x3F5A79u, 0x294567u, 0x5B6C88u, 0x2F83B8u, 0x6C7276u,
    0x52545Cu, 0x3F393Au, 0x403E60u, 0x406C96u, 0x22344Au, 0x3C9668u, 0x348860u, 0x54B0D6u, 0x324654u,
    0x969674u, 0x686046u, 0x1E1416u, 0x348AE2u, 0x1860E6u, 0x28161Eu, 0x222A92u, 0x1A1B4Au, 0x2A2E60u,
    0x1A4296u, 0x606369u, 0x62BAECu, 0x272174u, 0x242097u, 0xB1C7D1u, 0xF6D6C4u, 0x787C7Eu, 0x4C4746u,
    0xACB2B4u, 0x5F6264u, 0xD4C6B6u, 0x809634u, 0x543C5Cu, 0x687460u, 0xE4EC78u, 0x7A8426u, 0xA0688Au,
    0x463446u, 0x625258u, 0xBE46C4u, 0xC4CED6u, 0xF6ECDEu, 0xE2B278u, 0x685446u, 0xFFDCAAu, 0x888078u,
    0x3862BEu, 0x2C4692u, 0x4E92C6u, 0x343856u, 0xDEE2E8u, 0x28282Cu, 0x46CADEu, 0x283670u, 0x288CE6u,
    0xA0AAB0u, 0x383C40u, 0x80868Cu, 0x46966Eu, 0xFA78BEu, 0xECDEC8u, 0x2C3648u, 0x263C96u, 0x3EAAC4u,
    0x221884u, 0x1E1E28u, 0x1E2260u, 0x4E1A34u, 0x1C2026u, 0x212A36u, 0x282F38u,
};

// The tile of kinds that show one tile on every face; the few exceptions are handled in
// block_face_tile.
constexpr std::array<uint16_t, kBlockCount> kTiles = {
    0,   0,   2,   4,  5,  0,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  0,   19,  20,
    26,  27,  28,  29, 30, 31,  17,  17,  13,  30,  96,  97,  98,  99,  100, 101, 102, 103, 104,
    105, 106, 107, 6,  18, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 89,  90,
    91,  92,  93,  94, 95, 4,   248, 249, 250, 10,  0,   0,   0,   0,   66,  38,  39,  40,  0,
    68,  69,  50,  51, 0,  53,  54,  55,  58,  59,  49,  48,  32,  33,  34,  35,  47,  32,  33,
    34,  35,  47,  32, 33, 34,  35,  47,  32,  33,  34,  35,  47,  32,  33,  34,  35,  47,  32,
    33,  34,  35,  47, 32, 33,  34,  35,  47,  32,  33,  34,  0,   47,  56,  57,  165, 166, 0,
};

}  // namespace

uint32_t block_face_tile(Block b, int axis, int sign) {
    const bool top = axis == 1 && sign > 0;
    const bool vertical = axis == 1;
    switch (b) {
        case Block::Grass:
            return top ? 1 : (vertical ? 2 : 3);
        case Block::Log:
            return vertical ? 7 : 6;
        case Block::Birch:
            return vertical ? 7 : 18;
        case Block::BasaltColumn:
            return vertical ? 52 : 51;
        case Block::Farmland:
            return top ? 90 : 2;
        case Block::Nylium:
            return top ? 35 : 50;
        case Block::ScorchedEarth:
            return top ? 167 : 2;
        default: {
            const auto id = block_id(b);
            return id < kBlockCount ? kTiles[id] : 0;
        }
    }
}

uint32_t block_color(Block b) {
    const auto id = block_id(b);
    return id < kBlockCount ? kColors[id] : 0;
}

std::string_view block_display_name(Block b) {
    const auto id = block_id(b);
    return id < kBlockCount ? kDisplayNames[id] : std::string_view{};
}

std::string_view block_name(Block b) {
    const auto id = block_id(b);
    return id < kBlockCount ? kBlockNames[id] : std::string_view{};
}

std::span<const std::string_view> block_names() {
    return kBlockNames;
}

std::optional<Block> block_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kBlockCount; ++i) {
        if (kBlockNames[i] == name) return static_cast<Block>(i);
    }
    return std::nullopt;
}

std::span<const std::string_view> json_names(base::json::Tag<Block>) {
    return kBlockNames;
}

std::string block_json(Block b) {
    return base::json::to_compact(b);
}

Result<Block> read_block_json(std::string_view text) {
    return base::json::from_text<Block>(text);
}

}  // namespace mf::world
