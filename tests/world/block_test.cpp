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
