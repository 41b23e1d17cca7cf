// The ground-prop kinds' static tables: the loose props and stones, and the surface props.
#include "world/biomes/ground_props.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace mf::world {
namespace {

// "Twig 2, Leaves 1" for a yield list; "" for none.
std::string yield_text(const std::vector<std::pair<Block, uint8_t>>& yield) {
    std::string out;
    for (const auto& [block, count] : yield) {
        if (!out.empty()) out += ", ";
        out += std::string(block_name(block)) + " " + std::to_string(count);
    }
    return out;
}

TEST(GroundProps, LoosePropsAndStones) {
    struct Row {
        uint16_t kind;
        std::string_view name;
        bool rock;
        uint8_t mask;
        std::string_view model;  // the stone kinds' animated model
    };
    const Row rows[] = {
        {0, "Beach pebbles", true, 3, ""},
        {1, "Small rock", true, 3, ""},
        {2, "Weathered rock", true, 3, ""},
        {3, "Boulder", true, 3, ""},
        {4, "Mossy rock", true, 3, ""},
        {5, "Fallen log", false, 3, ""},
        {6, "Hollow log", false, 3, ""},
        {7, "Old stump", false, 3, ""},
        {8, "Branch pile", false, 3, ""},
        {9, "Leafy bush", false, 1, ""},
        {10, "Fern clump", false, 1, ""},
        {11, "Wildflowers", false, 1, ""},
        {12, "Mushroom cluster", false, 3, ""},
        {13, "Giant toadstool", false, 3, ""},
        {14, "Leaf litter", false, 3, ""},
        {15, "Exposed roots", false, 3, ""},
        {16, "Lichen slab", true, 3, ""},
        {17, "Trail cairn", false, 3, ""},
        {18, "Felled stump", false, 3, ""},
        {19, "Log stack", false, 3, ""},
        {20, "Ruined wall", false, 3, ""},
        {21, "Broken column", false, 3, ""},
        {22, "Broken fence", false, 3, ""},
        {23, "Deer bones", false, 3, ""},
        {24, "Wild beehive", false, 3, ""},
        {25, "Riverbank reeds", false, 1, ""},
        {26, "Driftwood", false, 3, ""},
        {27, "Seashells", false, 3, ""},
        {28, "Snowy rock", true, 3, ""},
        {29, "Round cobbles", true, 3, "stone-round-cobbles"},
        {30, "Flat slabs", true, 3, "stone-flat-slabs"},
        {31, "Mossy stone", true, 3, "stone-mossy-small"},
        {32, "Flint shards", true, 3, "stone-flint-shards"},
        {33, "Split boulder", true, 3, "stone-split-boulder"},
        {34, "Red sandstone", true, 3, "stone-red-sandstone"},
        {35, "Speckled granite", true, 3, "stone-speckled-granite"},
        {36, "River stone", true, 3, "stone-river-smooth"},
        {37, "Lichen rock", true, 3, "stone-orange-lichen"},
        {38, "Stone pile", true, 3, "stone-cairn-pile"},
        {39, "Pointed crag", true, 3, "stone-pointed-crag"},
        {40, "Volcanic rock", true, 3, "stone-volcanic-dark"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(ground_prop_name(r.kind), r.name);
        EXPECT_EQ(ground_prop_is_rock(r.kind), r.rock);
        EXPECT_EQ(ground_prop_thinning_mask(r.kind), r.mask);
        EXPECT_EQ(stone_model_name(r.kind), r.model);
        EXPECT_FALSE(surface_prop_spec(r.kind).has_value());
    }
}

TEST(GroundProps, SurfacePropTable) {
    struct Row {
        uint16_t kind;
        std::string_view id, name, yield;
        float draw_distance, gather_time;
        uint8_t berries, cover, bulky, on_water;
    };
    const Row rows[] = {
        {41, "surf_berry_bush", "Bramble berries", "Twig 1, Leaves 1", 44.0f, 0.7f, 3, 0, 0, 0},
        {42, "surf_blueberry_shrub", "Blueberry shrub", "Leaves 1", 40.0f, 0.5f, 2, 0, 0, 0},
        {43, "surf_hazel_bush", "Hazel bush", "Twig 2, Leaves 1", 52.0f, 0.9f, 0, 0, 0, 0},
        {44, "surf_holly_bush", "Holly bush", "Twig 1, Leaves 1", 52.0f, 0.9f, 0, 0, 0, 0},
        {45, "surf_juniper_shrub", "Juniper", "Twig 1, Leaves 1", 44.0f, 0.7f, 0, 0, 0, 0},
        {46, "surf_gorse_bush", "Gorse", "Twig 1, Leaves 1", 44.0f, 0.7f, 0, 0, 0, 0},
        {47, "surf_autumn_shrub_red", "Crimson shrub", "Twig 1, GoldLeaves 1", 44.0f, 0.7f, 0, 0, 0, 0},
        {48, "surf_autumn_shrub_gold", "Golden shrub", "GoldTwig 1, GoldLeaves 1", 44.0f, 0.7f, 0, 0, 0, 0},
        {49, "surf_small_bush", "Small bush", "Twig 1, Leaves 1", 40.0f, 0.5f, 0, 0, 0, 0},
        {50, "surf_boxwood_shrub", "Wild boxwood", "Twig 1, Leaves 1", 44.0f, 0.6f, 0, 0, 0, 0},
        {51, "surf_sapling_oak", "Oak sapling", "Twig 2", 50.0f, 0.5f, 0, 0, 0, 0},
        {52, "surf_sapling_spruce", "Spruce sapling", "Twig 2", 50.0f, 0.5f, 0, 0, 0, 0},
        {53, "surf_sapling_birch", "Birch sapling", "Twig 2", 50.0f, 0.5f, 0, 0, 0, 0},
        {54, "surf_swamp_shrub", "Swamp shrub", "Twig 1, Leaves 1", 44.0f, 0.6f, 0, 0, 0, 0},
        {55, "surf_fern_large", "Ostrich fern", "Leaves 1", 32.0f, 0.3f, 0, 1, 0, 0},
        {56, "surf_fern_bracken", "Bracken", "Leaves 1", 32.0f, 0.3f, 0, 1, 0, 0},
        {57, "surf_moss_mound", "Moss cushion", "Moss 1", 32.0f, 0.3f, 0, 1, 0, 0},
        {58, "surf_mushroom_ring", "Mushroom ring", "", 32.0f, 0.3f, 1, 1, 0, 0},
        {59, "surf_chanterelles", "Chanterelles", "", 30.0f, 0.3f, 2, 1, 0, 0},
        {60, "surf_red_toadstools", "Fly agarics", "", 32.0f, 0.3f, 0, 1, 0, 0},
        {61, "surf_bracket_log", "Log with bracket fungi", "Log 2", 56.0f, 2.0f, 0, 2, 1, 0},
        {62, "surf_mossy_log", "Mossy fallen log", "Log 2, Moss 1", 66.0f, 2.6f, 0, 2, 1, 0},
        {63, "surf_birch_log", "Fallen birch", "Birch 2", 62.0f, 2.2f, 0, 2, 1, 0},
        {64, "surf_rotting_stump", "Rotting stump", "Log 1, Moss 1", 56.0f, 2.0f, 0, 2, 1, 0},
        {65, "surf_dead_branch", "Dead branch", "Branch 1, Twig 1", 44.0f, 0.7f, 0, 2, 0, 0},
        {66, "surf_leaf_pile_red", "Red leaf pile", "GoldLeaves 1", 32.0f, 0.3f, 0, 1, 0, 0},
        {67, "surf_pine_cones", "Pine cones", "Twig 1", 28.0f, 0.3f, 0, 1, 0, 0},
        {68, "surf_wild_strawberries", "Wild strawberries", "Leaves 1", 32.0f, 0.3f, 2, 1, 0, 0},
        {69, "surf_lupins", "Lupins", "Leaves 1", 32.0f, 0.3f, 0, 1, 0, 0},
        {70, "surf_thistles", "Thistles", "Leaves 1", 32.0f, 0.4f, 0, 1, 0, 0},
        {71, "surf_cattails", "Cattails", "Leaves 1", 38.0f, 0.4f, 0, 1, 0, 0},
        {72, "surf_lily_pads", "Lily pads", "Leaves 1", 32.0f, 0.3f, 0, 1, 0, 1},
        {73, "surf_marsh_marigold", "Marsh marigolds", "Leaves 1", 32.0f, 0.3f, 0, 1, 0, 0},
        {74, "surf_horsetails", "Horsetails", "Leaves 1", 32.0f, 0.3f, 0, 1, 0, 0},
        {75, "surf_cactus_tall", "Saguaro", "Leaves 1", 70.0f, 1.6f, 0, 0, 1, 0},
        {76, "surf_cactus_barrel", "Barrel cactus", "Leaves 1", 44.0f, 0.8f, 1, 0, 0, 0},
        {77, "surf_prickly_pear", "Prickly pear", "Leaves 1", 44.0f, 0.9f, 2, 0, 0, 0},
        {78, "surf_agave", "Agave", "Leaves 1", 44.0f, 0.9f, 0, 0, 0, 0},
        {79, "surf_dead_bush", "Dead bush", "Twig 2", 44.0f, 0.4f, 0, 0, 0, 0},
        {80, "surf_animal_skull", "Bleached skull", "Calcite 1", 40.0f, 0.8f, 0, 3, 0, 0},
        {81, "surf_dry_shrub", "Sagebrush", "Twig 2", 44.0f, 0.5f, 0, 0, 0, 0},
        {82, "surf_tumbleweed", "Tumbleweed", "Twig 2", 44.0f, 0.3f, 0, 0, 0, 0},
        {83, "surf_desert_rocks", "Desert rocks", "RedSandstone 2", 56.0f, 1.6f, 0, 3, 1, 0},
        {84, "surf_snow_bush", "Snowy bush", "Twig 1, Snow 1", 44.0f, 0.7f, 0, 0, 0, 0},
        {85, "surf_snow_rocks", "Snow-capped rocks", "Stone 2, Snow 1", 60.0f, 1.8f, 0, 3, 1, 0},
        {86, "surf_ice_chunks", "Ice chunks", "PackedIce 2", 56.0f, 1.4f, 0, 3, 1, 0},
        {87, "surf_frozen_shrub", "Frosted shrub", "Twig 2", 44.0f, 0.5f, 0, 0, 0, 0},
        {88, "surf_arctic_moss", "Tundra lichen", "Moss 1", 32.0f, 0.3f, 0, 1, 0, 0},
        {89, "surf_driftwood_pile", "Driftwood pile", "Driftwood 2", 56.0f, 1.4f, 0, 2, 0, 0},
        {90, "surf_conch_shells", "Shells and starfish", "Calcite 1", 30.0f, 0.3f, 0, 3, 0, 0},
        {91, "surf_beach_grass", "Dune grass", "Leaves 1", 32.0f, 0.3f, 0, 1, 0, 0},
        {92, "surf_beehive_stump", "Beehive stump", "Log 1, Wicker 1", 56.0f, 2.0f, 3, 2, 1, 0},
        {93, "surf_anthill", "Anthill", "CoarseDirt 1", 32.0f, 0.8f, 0, 1, 0, 0},
        {94, "surf_bird_nest", "Fallen nest", "Twig 2", 40.0f, 0.5f, 1, 2, 0, 0},
    };
    // Thinning masks of kinds 57..67 below cover 2; 1 for the other light kinds.
    constexpr uint8_t kLowPlants[11] = {3, 3, 3, 3, 1, 1, 1, 1, 1, 3, 3};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const auto spec = surface_prop_spec(r.kind);
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->id, r.id);
        EXPECT_EQ(spec->name, r.name);
        EXPECT_EQ(ground_prop_name(r.kind), r.name);
        EXPECT_EQ(yield_text(spec->yield), r.yield);
        EXPECT_FLOAT_EQ(spec->draw_distance, r.draw_distance);
        EXPECT_FLOAT_EQ(spec->gather_time, r.gather_time);
        EXPECT_EQ(spec->berries, r.berries);
        EXPECT_EQ(spec->cover, r.cover);
        EXPECT_EQ(spec->bulky, r.bulky);
        EXPECT_EQ(spec->on_water, r.on_water);
        EXPECT_EQ(ground_prop_is_rock(r.kind), r.cover == 3);
        const uint8_t mask = r.cover >= 2 ? 3 : r.kind >= 57 && r.kind <= 67 ? kLowPlants[r.kind - 57] : 1;
        EXPECT_EQ(ground_prop_thinning_mask(r.kind), mask);
    }
    EXPECT_FALSE(surface_prop_spec(95).has_value());
    EXPECT_EQ(ground_prop_name(95), "");
}

}  // namespace
}  // namespace mf::world
