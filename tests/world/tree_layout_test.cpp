// The placed trees: species from the biome's own list (asked with the wet-ground flag) or from
// the forest lists, and a layout that is the same on every thread.
#include "world/gen/tree_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "world/climate/biome.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

TEST(TreeLayout, SpeciesComeFromTheBiomeListOrTheForestList) {
    struct Case {
        const char* what;
        Biome biome;
        int32_t height;
        uint8_t terrain_class;
        std::set<uint8_t> rows;
    };
    const Case cases[] = {
        // Every Tropical entry falls back to the palm.
        {"tropical", {BiomeKind::Tropical, 0}, 20, 3, {12}},
        {"savanna", {BiomeKind::Savanna, 0}, 20, 3, {13, 16, 11}},
        // Desert has its own list only on wet ground: palms at the water, else the dry forest.
        {"desert wet", {BiomeKind::Desert, 0}, 5, 1, {12}},
        {"desert dry", {BiomeKind::Desert, 0}, 20, 3, {11, 4, 13, 16, 12}},
        {"plains dry", {BiomeKind::Plains, 0}, 20, 3, {0, 1, 9, 2, 11}},
        {"plains river bank", {BiomeKind::Plains, 0}, 20, 2, {8, 1, 2, 11}},
        {"crystal forest", Biome::extended(0), 20, 3, {2, 3}},
    };
    for (const Case& c : cases) {
        Column column;
        column.biome = c.biome;
        column.height = c.height;
        column.terrain_class = c.terrain_class;
        std::set<uint8_t> seen;
        for (uint64_t h = 0; h < 2000; ++h)
            seen.insert(pick_tree_species(column, h * 0x9e3779b97f4a7c15ull));
        EXPECT_EQ(seen, c.rows) << c.what;
    }
}

TEST(TreeLayout, TreesAroundAPointAreTheSameOnEveryThread) {
    const uint64_t seed = 0x7ee5'0017;
    register_world_kind(seed, WorldKind::Biomes);
    const auto here = trees_around(seed, 0.0f, 0.0f, 300.0f);
    ASSERT_FALSE(here.empty());
    for (const TreeInstance& t : here) {
        EXPECT_LE(std::hypot(t.x, t.z), 300.0f);
        EXPECT_EQ(t.key_x, static_cast<int32_t>(std::floor(t.x)));
        EXPECT_FALSE(tree_model_id(t.model).empty());
        EXPECT_LT(t.size, 15);
    }
    std::vector<TreeInstance> there;
    std::thread([&] { there = trees_around(seed, 0.0f, 0.0f, 300.0f); }).join();
    EXPECT_EQ(here, there);
}

}  // namespace
}  // namespace mf::world
