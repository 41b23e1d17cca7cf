#include "world/core/block.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "world/core/block_sounds.h"

namespace mf::world {
namespace {

TEST(Block, KindsHaveTheirFixedIds) {
    ASSERT_EQ(block_names().size(), 133u);
    const std::pair<Block, int> ids[] = {
        {Block::Air, 0},          {Block::Grass, 1},         {Block::Dirt, 2},
        {Block::Stone, 3},        {Block::Water, 18},        {Block::Lantern, 19},
        {Block::Ladder, 25},      {Block::Shutter, 26},      {Block::HangingIron, 27},
        {Block::Rug, 28},         {Block::Snow, 29},         {Block::Branch, 41},
        {Block::BirchBranch, 42}, {Block::Root, 43},         {Block::Twig, 44},
        {Block::GoldTwig, 45},    {Block::Torch, 75},        {Block::Lava, 76},
        {Block::Regolith, 88},    {Block::HellBedrock, 127}, {Block::ScorchedEarth, 132},
    };
    for (const auto& [b, id] : ids)
        EXPECT_EQ(block_id(b), id) << block_name(b);
}

TEST(Block, SolidAndOpaqueSets) {
    const std::set<std::string> not_solid = {
        "Air",  "Water", "Ladder",   "Shutter",     "HangingIron", "Rug",       "Branch", "BirchBranch",
        "Root", "Twig",  "GoldTwig", "WheatSprout", "WheatGreen",  "WheatRipe", "Torch",  "Lava"};
    const std::set<std::string> see_through = {"Leaves", "Glass", "GoldLeaves", "Lantern"};
    int solid = 0;
    int opaque = 0;
    for (std::size_t i = 0; i < kBlockCount; ++i) {
        const auto b = static_cast<Block>(i);
        const std::string name(block_name(b));
        EXPECT_EQ(is_solid(b), !not_solid.contains(name)) << name;
        EXPECT_EQ(is_opaque(b), !not_solid.contains(name) && !see_through.contains(name)) << name;
        solid += is_solid(b);
        opaque += is_opaque(b);
    }
    EXPECT_EQ(solid, 133 - 16);
    EXPECT_EQ(opaque, 133 - 20);
    EXPECT_TRUE(is_solid(Block::Leaves) && is_solid(Block::Glass) && is_solid(Block::Lantern));
}

TEST(Block, FaceTiles) {
    struct Case {
        Block b;
        int top, bottom, side_x, side_z;
    };
    const Case cases[] = {
        {Block::Grass, 1, 2, 3, 3},
        {Block::Log, 7, 7, 6, 6},
        {Block::Birch, 7, 7, 18, 18},
        {Block::BasaltColumn, 52, 52, 51, 51},
        {Block::Farmland, 90, 2, 2, 2},
        {Block::Nylium, 35, 50, 50, 50},
        {Block::ScorchedEarth, 167, 2, 2, 2},
        {Block::Torch, 0, 0, 0, 0},
        {Block::WheatRipe, 0, 0, 0, 0},
        {Block::Air, 0, 0, 0, 0},
        {Block::Water, 20, 20, 20, 20},
        {Block::Furnace, 4, 4, 4, 4},
        {Block::Workbench, 10, 10, 10, 10},
        {Block::Ladder, 17, 17, 17, 17},
        {Block::DeepslateOre, 248, 248, 248, 248},
        {Block::CharredPlanks, 166, 166, 166, 166},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(block_name(c.b)));
        EXPECT_EQ(block_face_tile(c.b, 1, 1), static_cast<uint32_t>(c.top));
        EXPECT_EQ(block_face_tile(c.b, 1, -1), static_cast<uint32_t>(c.bottom));
        EXPECT_EQ(block_face_tile(c.b, 0, 1), static_cast<uint32_t>(c.side_x));
        EXPECT_EQ(block_face_tile(c.b, 0, -1), static_cast<uint32_t>(c.side_x));
        EXPECT_EQ(block_face_tile(c.b, 2, 1), static_cast<uint32_t>(c.side_z));
        EXPECT_EQ(block_face_tile(c.b, 2, -1), static_cast<uint32_t>(c.side_z));
    }
    // The planet groups show tiles 32, 33, 34, 35, 47 in id order.
    for (int id = 88; id < 128; ++id) {
        if (id == 126) continue;  // Nylium's own top and sides
        const uint32_t expected[] = {32, 33, 34, 35, 47};
        EXPECT_EQ(block_face_tile(static_cast<Block>(id), 0, 1), expected[(id - 88) % 5]) << id;
    }
}

TEST(Block, ColoursAndDisplayNames) {
    EXPECT_EQ(block_color(Block::Water), 0x8F782Cu);
    EXPECT_EQ(block_color(Block::Air), 0u);
    EXPECT_EQ(block_color(Block::Grass), 0x236554u);
    EXPECT_EQ(block_color(Block::ScorchedEarth), 0x282F38u);
    EXPECT_EQ(block_display_name(Block::HellBrimstone), "Brimstone");
    EXPECT_EQ(block_display_name(Block::Brimstone), "Brimstone");
    EXPECT_EQ(block_display_name(Block::DarkStone), "Basalt");
    EXPECT_EQ(block_display_name(Block::Basalt), "Columnar basalt");
    EXPECT_EQ(block_display_name(Block::Dirt), "Soil");
    EXPECT_EQ(block_display_name(Block::NickelIron), "Nickel-iron");
}

// Every kind's display name, map colour (written RRGGBB, returned with red in the low byte) and
// the tile of kinds that show one tile on every face (-1: the kinds with their own faces).
TEST(Block, TableOfEveryKind) {
    struct Row {
        Block block;
        const char* name;
        uint32_t rgb;
        int tile;
    };
    const Row rows[] = {
        {Block::Air, "Air", 0x000000, 0},
        {Block::Grass, "Grass", 0x546523, -1},
        {Block::Dirt, "Soil", 0x694731, 2},
        {Block::Stone, "Fieldstone", 0x888077, 4},
        {Block::Sand, "Sand", 0xAB8B68, 5},
        {Block::Log, "Wood", 0xA86D39, -1},
        {Block::Leaves, "Leaves", 0x516021, 8},
        {Block::Brick, "Stone bricks", 0xA79683, 9},
        {Block::Planks, "Timber planks", 0x9C6D41, 10},
        {Block::Plaster, "Plaster", 0xDBAA66, 11},
        {Block::Tiles, "Roof tiles", 0xA35C3C, 12},
        {Block::DarkStone, "Basalt", 0x60646C, 13},
        {Block::Glass, "Glass", 0x709790, 14},
        {Block::Moss, "Moss", 0x776E52, 15},
        {Block::GoldLeaves, "Golden leaves", 0x9B5C32, 16},
        {Block::Timber, "Timber beam", 0x4F3C27, 17},
        {Block::Birch, "Birch", 0xBBAD9E, -1},
        {Block::Gravel, "Gravel", 0x896D52, 19},
        {Block::Water, "Water", 0x2C788F, 20},
        {Block::Lantern, "Ember lantern", 0xCD9848, 26},
        {Block::Ore, "Iron ore", 0x79857C, 27},
        {Block::Slate, "Slate", 0x4F5C72, 28},
        {Block::Copper, "Copper", 0x568F7B, 29},
        {Block::Crimson, "Crimson timber", 0x7A252C, 30},
        {Block::Limestone, "Limestone", 0xB7B299, 31},
        {Block::Ladder, "Ladder", 0x4F3C27, 17},
        {Block::Shutter, "Wooden shutter", 0x4F3C27, 17},
        {Block::HangingIron, "Ironwork", 0x60646C, 13},
        {Block::Rug, "Woven rug", 0x7A252C, 30},
        {Block::Snow, "Snow", 0xC1CCE4, 96},
        {Block::Basalt, "Columnar basalt", 0x403D3F, 97},
        {Block::Granite, "Rose granite", 0xBB8775, 98},
        {Block::Sandstone, "Sandstone", 0xC68950, 99},
        {Block::Clay, "Red clay", 0xB6603E, 100},
        {Block::CoalOre, "Coal ore", 0x514C4D, 101},
        {Block::IronOre, "Hematite ore", 0x7D6561, 102},
        {Block::Salt, "Rock salt", 0xCFBEB1, 103},
        {Block::Driftwood, "Driftwood", 0xA19692, 104},
        {Block::CoralStone, "Fossil coral", 0xD5AF94, 105},
        {Block::Marble, "Veined marble", 0xD1D4DE, 106},
        {Block::Wicker, "Wicker", 0x9C6D41, 107},
        {Block::Branch, "Oak branch", 0xA86D39, 6},
        {Block::BirchBranch, "Birch branch", 0xBBAD9E, 18},
        {Block::Root, "Tree root", 0xA86D39, 108},
        {Block::Twig, "Leafy sprig", 0x516021, 109},
        {Block::GoldTwig, "Golden sprig", 0x9B5C32, 110},
        {Block::Andesite, "Andesite", 0x888883, 111},
        {Block::Tuff, "Tuff", 0x707166, 112},
        {Block::Deepslate, "Deepslate", 0x45464E, 113},
        {Block::Calcite, "Calcite", 0xDDDCD5, 114},
        {Block::RedSandstone, "Red sandstone", 0xB4612F, 115},
        {Block::RedSand, "Red sand", 0xBD6F3E, 116},
        {Block::Terracotta, "Terracotta", 0x92583A, 117},
        {Block::OrangeTerracotta, "Orange terracotta", 0xA45525, 118},
        {Block::PaleTerracotta, "Pale terracotta", 0x8C7065, 119},
        {Block::MossyStone, "Mossy stone", 0x777B5F, 89},
        {Block::Mud, "Mud", 0x40332C, 90},
        {Block::PackedIce, "Packed ice", 0x9EBEE6, 91},
        {Block::CoarseDirt, "Coarse soil", 0x795A3F, 92},
        {Block::Podzol, "Podzol", 0x674529, 93},
        {Block::Dripstone, "Dripstone", 0x886C5B, 94},
        {Block::YellowTerracotta, "Ochre terracotta", 0xB8832F, 95},
        {Block::Furnace, "Stone furnace", 0x76726C, 4},
        {Block::DeepslateOre, "Deepslate iron ore", 0x5C5452, 248},
        {Block::DeepslateCoalOre, "Deepslate coal ore", 0x3A393F, 249},
        {Block::DeepslateIronOre, "Deepslate hematite ore", 0x603E40, 250},
        {Block::Workbench, "Workbench", 0x966C40, 10},
        {Block::Farmland, "Farmland", 0x4A3422, -1},
        {Block::WheatSprout, "Wheat sprouts", 0x68963C, 0},
        {Block::WheatGreen, "Green wheat", 0x608834, 0},
        {Block::WheatRipe, "Ripe wheat", 0xD6B054, 0},
        {Block::Quicksand, "Quicksand", 0x544632, 66},
        {Block::DiamondOre, "Diamond ore", 0x749696, 38},
        {Block::DeepslateDiamondOre, "Deepslate diamond ore", 0x466068, 39},
        {Block::Rimstone, "Rimstone", 0x16141E, 40},
        {Block::Torch, "Torch", 0xE28A34, 0},
        {Block::Lava, "Lava", 0xE66018, 68},
        {Block::Obsidian, "Obsidian", 0x1E1628, 69},
        {Block::Hellstone, "Hellstone", 0x922A22, 50},
        {Block::Blackstone, "Blackstone", 0x4A1B1A, 51},
        {Block::BasaltColumn, "Basalt column", 0x602E2A, -1},
        {Block::Magma, "Magma", 0x96421A, 53},
        {Block::Ash, "Ash", 0x696360, 54},
        {Block::GlowCrystal, "Glow crystal", 0xECBA62, 55},
        {Block::FungusStem, "Fungus stem", 0x742127, 58},
        {Block::FungusCap, "Fungus cap", 0x972024, 59},
        {Block::Bone, "Bone", 0xD1C7B1, 49},
        {Block::AscensionCore, "Ascension shrine", 0xC4D6F6, 48},
        {Block::Regolith, "Regolith", 0x7E7C78, 32},
        {Block::MareBasalt, "Mare basalt", 0x46474C, 33},
        {Block::Anorthosite, "Anorthosite", 0xB4B2AC, 34},
        {Block::MoonRock, "Moon rock", 0x64625F, 35},
        {Block::MoonIce, "Lunar ice", 0xB6C6D4, 47},
        {Block::VerdantTurf, "Verdant turf", 0x349680, 32},
        {Block::VerdantLoam, "Verdant loam", 0x5C3C54, 33},
        {Block::Verdstone, "Verdstone", 0x607468, 34},
        {Block::Glowbulb, "Glowbulb", 0x78ECE4, 35},
        {Block::Frond, "Lantern frond", 0x26847A, 47},
        {Block::Mycelium, "Mycelium", 0x8A68A0, 32},
        {Block::Sporeloam, "Spore loam", 0x463446, 33},
        {Block::Shalerock, "Violet shale", 0x585262, 34},
        {Block::Glowcap, "Glowcap", 0xC446BE, 35},
        {Block::Mushstem, "Mushroom stem", 0xD6CEC4, 47},
        {Block::Frost, "Frost crust", 0xDEECF6, 32},
        {Block::Glacite, "Glacite", 0x78B2E2, 33},
        {Block::Frostrock, "Frost rock", 0x465468, 34},
        {Block::RimeCrystal, "Rime crystal", 0xAADCFF, 35},
        {Block::Permafrost, "Permafrost", 0x788088, 47},
        {Block::RustSand, "Rust sand", 0xBE6238, 32},
        {Block::RustRock, "Rust rock", 0x92462C, 33},
        {Block::OchreClay, "Ochre clay", 0xC6924E, 34},
        {Block::Hematite, "Hematite", 0x563834, 35},
        {Block::DryIce, "Dry ice", 0xE8E2DE, 47},
        {Block::Cinder, "Cinder", 0x2C2828, 32},
        {Block::Sulphur, "Sulphur", 0xDECA46, 33},
        {Block::Scoria, "Scoria", 0x703628, 34},
        {Block::Brimstone, "Brimstone", 0xE68C28, 35},
        {Block::Pumice, "Pumice", 0xB0AAA0, 47},
        {Block::Chondrite, "Chondrite", 0x403C38, 32},
        {Block::NickelIron, "Nickel-iron", 0x8C8680, 33},
        {Block::Olivine, "Olivine", 0x6E9646, 34},
        {Block::StarCrystal, "Star crystal", 0xBE78FA, 35},
        {Block::CometIce, "Comet ice", 0xC8DEEC, 47},
        {Block::SoulSand, "Soul sand", 0x48362C, 32},
        {Block::EmberOre, "Ember ore", 0x963C26, 33},
        {Block::HellBrimstone, "Brimstone", 0xC4AA3E, 34},
        {Block::Nylium, "Crimson nylium", 0x841822, -1},
        {Block::HellBedrock, "Hell bedrock", 0x281E1E, 47},
        {Block::MagmaBrick, "Magma bricks", 0x60221E, 56},
        {Block::WeepingObsidian, "Weeping obsidian", 0x341A4E, 57},
        {Block::CharredLog, "Charred log", 0x26201C, 165},
        {Block::CharredPlanks, "Charred planks", 0x362A21, 166},
        {Block::ScorchedEarth, "Scorched earth", 0x382F28, -1},

    };
    ASSERT_EQ(std::size(rows), kBlockCount);
    for (std::size_t i = 0; i < kBlockCount; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(std::string(block_name(r.block)));
        EXPECT_EQ(static_cast<std::size_t>(r.block), i);
        EXPECT_EQ(block_display_name(r.block), r.name);
        const uint32_t want = (r.rgb >> 16) | (r.rgb & 0xFF00u) | ((r.rgb & 0xFFu) << 16);
        EXPECT_EQ(block_color(r.block), want);
        if (r.tile < 0) continue;
        for (int axis = 0; axis < 3; ++axis)
            for (const int sign : {-1, 1})
                EXPECT_EQ(block_face_tile(r.block, axis, sign), static_cast<uint32_t>(r.tile))
                    << axis << sign;
    }
}

TEST(Block, NamesRoundTrip) {
    for (std::size_t i = 0; i < kBlockCount; ++i) {
        const auto b = static_cast<Block>(i);
        EXPECT_EQ(block_from_name(block_name(b)), b);
    }
    EXPECT_EQ(block_name(Block::HangingIron), "HangingIron");
    EXPECT_FALSE(block_from_name("water").has_value());
    EXPECT_FALSE(block_from_name("").has_value());
    EXPECT_EQ(block_name(static_cast<Block>(200)), "");
}

TEST(BlockJson, WrittenAndReadAsTheVariantName) {
    for (std::size_t i = 0; i < kBlockCount; ++i) {
        const auto b = static_cast<Block>(i);
        const std::string text = block_json(b);
        EXPECT_EQ(text, "\"" + std::string(block_name(b)) + "\"");
        const auto back = read_block_json(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, b);
    }
    EXPECT_EQ(read_block_json("  \"Water\" \n").value(), Block::Water);
    // Inside a larger document it is just the name, too.
    EXPECT_EQ(base::json::to_compact(std::vector<Block>{Block::Torch, Block::Air}), "[\"Torch\",\"Air\"]");
    EXPECT_EQ(base::json::from_text<std::vector<Block>>("[\"Lava\"]").value(),
              std::vector<Block>{Block::Lava});
}

TEST(BlockJson, RejectsOtherNamesAndTrailingText) {
    const auto unknown = read_block_json("\"Mud2\"");
    ASSERT_FALSE(unknown.has_value());
    const std::string& m = unknown.error().message();
    EXPECT_EQ(m.rfind("unknown variant `Mud2`, expected one of `Air`, `Grass`, ", 0), 0u) << m;
    // Every one of the 133 names is listed, in order.
    std::size_t listed = 0;
    std::size_t at = 0;
    for (const auto name : block_names()) {
        const auto found = m.find("`" + std::string(name) + "`", at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found + name.size() + 2;
        ++listed;
    }
    EXPECT_EQ(listed, 133u);
    EXPECT_NE(m.find("`ScorchedEarth` at line 1 column"), std::string::npos) << m;

    EXPECT_FALSE(read_block_json("\"Air\" x").has_value());
    EXPECT_FALSE(read_block_json("\"air\"").has_value());
    EXPECT_FALSE(read_block_json("18").has_value());
    EXPECT_FALSE(read_block_json("").has_value());
}

// The one sound class that breaking, placing, landing and sticking share. The rows are the blocks
// the two old copies disagreed on (each now as the mining and impact tables class its material),
// a few agreed ones around them, and bytes past the table.
TEST(Block, SoundClassOfEachBlock) {
    using S = SoundClass;
    const std::pair<uint8_t, SoundClass> rows[] = {
        {block_id(Block::Farmland), S::Earth},
        {block_id(Block::Regolith), S::Earth},
        {block_id(Block::SoulSand), S::Earth},
        {block_id(Block::PackedIce), S::Glass},
        {block_id(Block::MoonIce), S::Glass},
        {block_id(Block::WheatSprout), S::Foliage},
        {block_id(Block::WheatGreen), S::Foliage},
        {block_id(Block::WheatRipe), S::Foliage},
        {block_id(Block::Nylium), S::Stone},
        {block_id(Block::Air), S::Earth},
        {block_id(Block::Grass), S::Earth},
        {block_id(Block::Moss), S::Foliage},
        {block_id(Block::Torch), S::Wood},
        {block_id(Block::HangingIron), S::Metal},
        {block_id(Block::Water), S::Water},
        {block_id(Block::Lava), S::Stone},
        {block_id(Block::VerdantTurf), S::Stone},
        {block_id(Block::ScorchedEarth), S::Stone},
        {133, S::Stone},
        {255, S::Stone},
    };
    for (const auto& [b, c] : rows)
        EXPECT_EQ(block_sound_class(b), c) << int(b) << " " << block_name(static_cast<Block>(b));
}

// A torch hangs on any solid block but leaves and the lantern; glass holds one.
TEST(Block, TorchSupport) {
    for (const Block b :
         {Block::Stone, Block::Glass, Block::Planks, Block::Farmland, Block::Furnace, Block::SoulSand})
        EXPECT_TRUE(supports_torch(b)) << block_name(b);
    for (const Block b :
         {Block::Air, Block::Water, Block::Lava, Block::Leaves, Block::GoldLeaves, Block::Lantern,
          Block::Torch, Block::Ladder, Block::Rug, Block::Twig, Block::WheatRipe})
        EXPECT_FALSE(supports_torch(b)) << block_name(b);
    // Every other block: exactly the solid ones.
    for (size_t i = 0; i < kBlockCount; ++i) {
        const auto b = static_cast<Block>(i);
        if (b == Block::Leaves || b == Block::GoldLeaves || b == Block::Lantern) continue;
        EXPECT_EQ(supports_torch(b), is_solid(b)) << block_name(b);
    }
}

}  // namespace
}  // namespace mf::world
