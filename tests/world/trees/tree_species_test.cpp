#include "world/trees/tree_species.h"

#include <gtest/gtest.h>

#include <string>

#include "world/climate/biome.h"
#include "world/core/block.h"

namespace mf::world {
namespace {

TEST(TreePhysics, EmbeddedDocumentHoldsEverySpeciesInOrder) {
    const auto& physics = tree_physics();
    ASSERT_EQ(physics.size(), kTreeSpeciesCount);
    for (std::size_t i = 0; i < physics.size(); ++i) {
        EXPECT_EQ(physics[i].id, tree_species()[i].id) << i;
        EXPECT_EQ(physics[i].id, tree_model_id(static_cast<uint8_t>(i))) << i;
    }
    // Rows with values worth pinning: the first, the leafless one, the odd last one.
    const Physics& oak = physics[0];
    EXPECT_FLOAT_EQ(oak.trunk_half, 1.422f);
    EXPECT_FLOAT_EQ(oak.trunk_height, 7.8f);
    EXPECT_FLOAT_EQ(oak.crown_radius, 9.141f);
    EXPECT_FLOAT_EQ(oak.stump, 0.812f);
    EXPECT_FLOAT_EQ(oak.leaf_radius, 6.259f);
    EXPECT_FLOAT_EQ(oak.leaf_bottom, 6.094f);
    EXPECT_FLOAT_EQ(oak.leaf_top, 13.0f);
    const Physics* dead = find_tree_physics("tree-dead-tree");
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->leaf_radius, 0.0f);
    EXPECT_EQ(dead->leaf_top, 0.0f);
    const Physics* krummholz = find_tree_physics("tree-krummholz");
    ASSERT_NE(krummholz, nullptr);
    EXPECT_FLOAT_EQ(krummholz->trunk_height, 0.65f);
    EXPECT_FLOAT_EQ(krummholz->leaf_top, 3.05f);
    EXPECT_EQ(find_tree_physics("tree-oak"), nullptr);
}

TEST(TreePhysics, ReaderFormsAndErrors) {
    // `height` and other unknown keys are skipped; the leaf measures default to 0.
    const auto plain = load_tree_physics(
        R"([{"stump": 0.5, "id": "a", "trunk_half": 1, "trunk_height": 2, "crown_radius": 3}])");
    ASSERT_TRUE(plain) << plain.error().message();
    const auto with_height = load_tree_physics(
        R"([{"id": "a", "trunk_half": 1, "trunk_height": 2, "crown_radius": 3, "stump": 0.5, "height": 9, "x": [1]}])");
    ASSERT_TRUE(with_height) << with_height.error().message();
    ASSERT_EQ(plain->size(), 1u);
    for (const auto* read : {&*plain, &*with_height}) {
        const Physics& p = read->front();
        EXPECT_EQ(p.id, "a");
        EXPECT_EQ(p.trunk_half, 1.0f);
        EXPECT_EQ(p.trunk_height, 2.0f);
        EXPECT_EQ(p.crown_radius, 3.0f);
        EXPECT_EQ(p.stump, 0.5f);
        EXPECT_EQ(p.leaf_radius, 0.0f);
        EXPECT_EQ(p.leaf_bottom, 0.0f);
        EXPECT_EQ(p.leaf_top, 0.0f);
    }
    // The array form: five to eight values in field order.
    const auto array = load_tree_physics(R"([["b", 1, 2, 3, 4, 5, 6]])");
    ASSERT_TRUE(array) << array.error().message();
    EXPECT_EQ(array->front().leaf_radius, 5.0f);
    EXPECT_EQ(array->front().leaf_bottom, 6.0f);
    EXPECT_EQ(array->front().leaf_top, 0.0f);

    struct Bad {
        const char* text;
        const char* message_part;
    };
    const Bad bad[] = {
        {R"([{"id": "a", "trunk_half": 1, "trunk_height": 2, "crown_radius": 3}])", "stump"},
        {R"([{"trunk_half": 1, "trunk_height": 2, "crown_radius": 3, "stump": 1}])", "id"},
        {R"([{"id": "a", "id": "b", "trunk_half": 1, "trunk_height": 2, "crown_radius": 3, "stump": 1}])",
         "id"},
        {R"([["b", 1, 2, 3]])", "struct Physics with 8 elements"},
        {R"([{"id": "a", "trunk_half": 1, "trunk_height": 2, "crown_radius": 3, "stump": 1}] x)", ""},
    };
    for (const Bad& b : bad) {
        const auto read = load_tree_physics(b.text);
        ASSERT_FALSE(read) << b.text;
        EXPECT_NE(read.error().message().find(b.message_part), std::string::npos)
            << b.text << " -> " << read.error().message();
    }
    EXPECT_TRUE(load_tree_physics("[]\n\t\r "));
}

TEST(TreeSpecies, TableRows) {
    const auto table = tree_species();
    ASSERT_EQ(table.size(), kTreeSpeciesCount);
    struct Row {
        uint8_t n;
        const char* id;
        const char* name;
        Block trunk;
        uint8_t twig;
    };
    const Row rows[] = {
        {0, "tree-oak-old", "Old oak", Block::Log, block_id(Block::Twig)},
        {2, "tree-birch", "Silver birch", Block::Birch, block_id(Block::Twig)},
        {3, "tree-birch-pair", "Twin birch", Block::Birch, block_id(Block::Twig)},
        {10, "tree-maple", "Field maple", Block::Log, block_id(Block::GoldTwig)},
        {11, "tree-dead-tree", "Dead tree", Block::Log, kNoTwigBlock},
        {14, "tree-jungle", "Rainforest giant", Block::Log, block_id(Block::Twig)},
        {21, "tree-krummholz", "Krummholz spruce", Block::Log, block_id(Block::Twig)},
    };
    for (const Row& r : rows) {
        const TreeSpecies* s = tree_species_row(r.n);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->id, r.id);
        EXPECT_EQ(s->display_name, r.name);
        EXPECT_EQ(s->trunk_block, block_id(r.trunk)) << r.id;
        EXPECT_EQ(s->twig_block, r.twig) << r.id;
    }
    EXPECT_EQ(block_id(Block::Log), 5);
    EXPECT_EQ(block_id(Block::Birch), 16);
    EXPECT_EQ(tree_species_row(22), nullptr);
}

TEST(TreeSpecies, ShapeIdRunsTileTheTreeRange) {
    constexpr uint32_t E = kTreeSpeciesCount;
    EXPECT_EQ(tree_shape_bases(0, E).shape_base, 3429);
    EXPECT_EQ(tree_shape_bases(0, E).detail_base, 3561);
    EXPECT_EQ(tree_shape_bases(0, E).extra_base, 3825);
    EXPECT_EQ(tree_shape_bases(E - 1, E).shape_base + 6 - 1, 3560);
    EXPECT_EQ(tree_shape_bases(E - 1, E).detail_base + 12 - 1, 3824);
    EXPECT_EQ(tree_shape_bases(E - 1, E).extra_base + 33 - 1, 4550);
    // Every id of 3429..4550 belongs to exactly one run of one model.
    std::vector<int> hits(4551, 0);
    for (uint32_t k = 0; k < E; ++k) {
        const TreeShapeBases b = tree_shape_bases(k, E);
        for (int i = 0; i < 6; ++i)
            ++hits[b.shape_base + i];
        for (int i = 0; i < 12; ++i)
            ++hits[b.detail_base + i];
        for (int i = 0; i < 33; ++i)
            ++hits[b.extra_base + i];
    }
    for (int id = 3429; id <= 4550; ++id)
        EXPECT_EQ(hits[id], 1) << id;
    EXPECT_EQ(4550 - 3429 + 1, int(E * kTreeShapesPerModel));
    // The ids are 16-bit and wrap.
    EXPECT_EQ(tree_shape_bases(2000, 2000).extra_base, uint16_t(3429 + 18 * 2000 + 33 * 2000));
}

TEST(TreeSpecies, TreeCutSwitchValues) {
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    const Case cases[] = {
        {std::nullopt, true}, {"0", false}, {" 0 ", false}, {"\t0\n", false}, {"00", true},
        {"false", true},      {"", true},   {"1", true},    {"\xff", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree_cut_value_enabled(c.value), c.on) << (c.value ? "\"" + *c.value + "\"" : "unset");
}

}  // namespace
}  // namespace mf::world
