// Flora placement: the profiles, the weighted pick by light and moisture, and the ground props of
// a tile (inside the tile, spaced, standing on their columns, the same on every call).
#include "world/gen/decor/flora_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "base/num.h"
#include "world/biomes/flora_catalogue.h"
#include "world/climate/ext_biomes.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/decor/surface_ground.h"
#include "world/gen/trees/tree_layout.h"
#include "world/hell/hell_flora.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

// Flora and ground props read one ground table with two questions: props keep to the soils and
// rocks of the first overworld, flora also takes stone, ice and the later biomes' ground.
TEST(FloraPlacement, SurfaceGroundOfFloraAndGroundProps) {
    const struct {
        Block block;
        bool flora, props;
    } rows[] = {
        {Block::Grass, true, true},       {Block::Podzol, true, true},     {Block::Deepslate, true, true},
        {Block::Limestone, true, false},  {Block::PackedIce, true, false}, {Block::Terracotta, true, false},
        {Block::Blackstone, true, false}, {Block::FungusCap, true, false}, {Block::VerdantTurf, true, false},
        {Block::CometIce, true, false},   {Block::Air, false, false},      {Block::Water, false, false},
        {Block::Planks, false, false},    {Block::Farmland, false, false}, {Block::Regolith, false, false},
        {Block::SoulSand, false, false},  {Block::Log, false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(natural_surface(r.block), r.flora) << block_name(r.block);
        EXPECT_EQ(holds_ground_props(r.block), r.props) << block_name(r.block);
    }
    size_t flora = 0, props = 0;
    for (size_t i = 0; i < kBlockCount; ++i) {
        const auto b = static_cast<Block>(i);
        flora += natural_surface(b);
        props += holds_ground_props(b);
        if (holds_ground_props(b)) EXPECT_TRUE(natural_surface(b)) << block_name(b);
    }
    EXPECT_EQ(flora, 58u);
    EXPECT_EQ(props, 19u);
}

TEST(FloraPlacement, Profiles) {
    EXPECT_FALSE(flora_profile({BiomeKind::Classic, 0}));
    EXPECT_FALSE(flora_profile({BiomeKind::Ocean, 0}));
    EXPECT_FLOAT_EQ(flora_profile({BiomeKind::Forest, 0})->small_plants, 14.0f);
    EXPECT_FLOAT_EQ(flora_profile({BiomeKind::Swamp, 0})->floating, 2.0f);
    EXPECT_FLOAT_EQ(flora_profile({BiomeKind::DuneSea, 0})->shrubs, 0.6f);
    EXPECT_FLOAT_EQ(cactus_density({BiomeKind::Desert, 0}), 1.7f);
    EXPECT_FLOAT_EQ(cactus_density({BiomeKind::Steppe, 0}), 0.15f);
    EXPECT_FLOAT_EQ(flora_profile(Biome::extended(200))->small_plants, 9.0f);
    EXPECT_FLOAT_EQ(flora_profile(Biome::extended(201))->fungi, 6.0f);
    EXPECT_FLOAT_EQ(flora_profile(Biome::extended(205))->rocks, 0.7f);
    EXPECT_FALSE(flora_profile(Biome::extended(206)));
    // An extended biome blends its vegetation and floor biomes, scaled by its flora scale.
    const ExtendedBiome& e = extended_biome(0);
    const auto blend = flora_profile(Biome::extended(0));
    const auto veg = flora_profile(e.vegetation_biome);
    const auto floor = flora_profile(e.floor_biome);
    ASSERT_TRUE(blend && veg && floor);
    EXPECT_FLOAT_EQ(blend->shrubs, veg->shrubs * e.flora_scale);
    EXPECT_FLOAT_EQ(blend->fungi, floor->fungi * e.flora_scale);
    EXPECT_FLOAT_EQ(blend->rocks, floor->rocks);
    EXPECT_FLOAT_EQ(blend->vines, veg->vines);
}

TEST(FloraPlacement, PickWeighsLightAndMoisture) {
    const auto& catalogue = flora_catalogue();
    std::optional<uint64_t> sun, shade, shore;
    for (uint64_t i = 0; i < catalogue.size(); ++i) {
        const auto& e = catalogue[i];
        if (e.light == 0 && e.moist == 1 && !sun) sun = i;
        if (e.light == 1 && e.moist == 1 && !shade) shade = i;
        if (e.moist == 3 && !shore) shore = i;
    }
    ASSERT_TRUE(sun && shade && shore);
    const std::vector<std::pair<uint64_t, uint32_t>> list = {{*sun, 1}, {*shade, 1}};
    const auto at = [](double fraction) { return static_cast<uint64_t>(fraction * 16777216.0) << 40; };
    // In the open (m = 1) the sun plant weighs 1 and the shade plant 0.2 of 1.2.
    EXPECT_EQ(pick_flora_entry(list, 1.0f, false, false, at(0.8)), sun);
    EXPECT_EQ(pick_flora_entry(list, 1.0f, false, false, at(0.85)), shade);
    // In deep shade (m = 0.05) the shade plant takes most of the weight.
    EXPECT_EQ(pick_flora_entry(list, 0.05f, false, false, at(0.2)), shade);
    EXPECT_FALSE(pick_flora_entry({}, 1.0f, false, false, 0));
    const std::vector<std::pair<uint64_t, uint32_t>> shore_only = {{*shore, 5}};
    EXPECT_FALSE(pick_flora_entry(shore_only, 1.0f, true, false, 0));
    EXPECT_EQ(pick_flora_entry(shore_only, 1.0f, true, true, 0), shore);
}

TEST(FloraPlacement, GroundPropsOfATile) {
    const uint64_t seed = 0xf10a'0017;
    register_world_kind(seed, WorldKind::Biomes);
    const auto& catalogue = flora_catalogue();
    int tiles_with_props = 0;
    std::set<FloraGroup> groups;
    for (int32_t tz = -6; tz < 6; ++tz) {
        for (int32_t tx = -6; tx < 6; ++tx) {
            const auto props = generate_flora_tile(seed, tx, tz);
            tiles_with_props += !props.empty();
            const auto again = generate_flora_tile(seed, tx, tz);
            ASSERT_EQ(again.size(), props.size());
            for (std::size_t i = 0; i < props.size(); ++i) {
                const FloraProp& p = props[i];
                const FloraPropEntry& e = catalogue[p.entry];
                const float rho = p.scale * std::hypot(e.half_x, e.half_z);
                groups.insert(flora_group(e));
                EXPECT_EQ(p.serial, static_cast<int32_t>(i));
                EXPECT_EQ(again[i].entry, p.entry);
                EXPECT_EQ(again[i].x, p.x);
                EXPECT_GE(p.x - rho, 12.0f * tx);
                EXPECT_LE(p.x + rho, 12.0f * tx + 12.0f);
                EXPECT_GE(p.z - rho, 12.0f * tz);
                EXPECT_LE(p.z + rho, 12.0f * tz + 12.0f);
                EXPECT_GE(p.height_blocks, 1);
                // Clear of the ground props and of tree trunks.
                EXPECT_FALSE(
                    ground_props_near(seed, base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.z)));
                EXPECT_TRUE(clear_of_trees(seed, p.x, p.z, 0.0f));
                ASSERT_FALSE(p.supports.empty());
                for (const SupportCell& c : p.supports) {
                    if (c.block != Block::Water)
                        EXPECT_EQ(sample_column_cached(seed, c.x, c.z).height, p.level);
                }
                for (std::size_t k = 0; k < i; ++k) {
                    const FloraProp& o = props[k];
                    const float r2 =
                        o.scale * std::hypot(catalogue[o.entry].half_x, catalogue[o.entry].half_z);
                    EXPECT_GT(std::hypot(p.x - o.x, p.z - o.z),
                              std::min(rho, 1.2f) + std::min(r2, 1.2f) + 0.15f);
                }
            }
        }
    }
    EXPECT_GT(tiles_with_props, 20);
    // Only the ground groups stand on the ground.
    for (const FloraGroup g : {FloraGroup::Vines, FloraGroup::Epiphytes, FloraGroup::Lianas})
        EXPECT_FALSE(groups.contains(g));
    EXPECT_GE(groups.size(), 4u);
}

TEST(FloraPlacement, WorldKinds) {
    const uint64_t islands = 0xf10a'0001, hell = 0xf10a'0002;
    register_world_kind(islands, WorldKind::Islands);
    register_world_kind(hell, WorldKind::Hell);
    for (int32_t t = 0; t < 8; ++t) {
        EXPECT_TRUE(generate_flora_tile(islands, t, -t).empty());
        EXPECT_EQ(generate_flora_tile(hell, t, t).size(), hell_flora_at(hell, t, t).size());
    }
}

// A town's square and streets read as stone columns: no flora stands on them, while the town's
// soil and the land around it keep their plants.
TEST(FloraPlacement, NothingGrowsOnTownPaving) {
    constexpr uint64_t seed = 0xC171'E500'F10Aull;
    GeneratorOptions options;
    options.cities = true;
    if (!(*world_settings_of_seed(seed) == options)) register_world_settings(seed, options);
    ASSERT_TRUE(settlements_enabled(seed));
    const auto town = *settlement_info(seed);  // origin x, origin z, width, depth
    ASSERT_FALSE(town_paved_at(seed, town[0] - 1, town[1])) << "outside the footprint";
    ASSERT_FALSE(town_paved_at(seed, town[0], town[1] + town[3]));
    int paved = 0, stone_paved = 0, props = 0;
    for (int32_t z = town[1]; z < town[1] + town[3]; ++z) {
        for (int32_t x = town[0]; x < town[0] + town[2]; ++x) {
            if (!town_paved_at(seed, x, z)) continue;
            ++paved;
            stone_paved += sample_column_cached(seed, x, z).surface == Block::Limestone;
        }
    }
    EXPECT_GT(stone_paved, 0) << "the square is paved with Limestone, a natural ground block";
    const int32_t tx0 = base::floor_div(town[0], 12), tz0 = base::floor_div(town[1], 12);
    const int32_t tx1 = base::floor_div(town[0] + town[2] - 1, 12),
                  tz1 = base::floor_div(town[1] + town[3] - 1, 12);
    for (int32_t tz = tz0; tz <= tz1; ++tz) {
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            for (const FloraProp& p : generate_flora_tile(seed, tx, tz)) {
                ++props;
                for (const SupportCell& c : p.supports)
                    ASSERT_FALSE(town_paved_at(seed, c.x, c.z))
                        << "a prop on paving at " << c.x << ", " << c.z;
            }
        }
    }
    EXPECT_GT(paved, 1000);
    EXPECT_GT(props, 0) << "the town's gardens and edges keep their plants";
    // The footprint's first and last columns and rows read as the rest: stone paving is paved,
    // grass is not.
    int border_stone = 0, border_grass = 0;
    for (int32_t i = 0; i < std::max(town[2], town[3]); ++i) {
        const std::pair<int32_t, int32_t> cells[] = {{town[0], town[1] + i},
                                                     {town[0] + town[2] - 1, town[1] + i},
                                                     {town[0] + i, town[1]},
                                                     {town[0] + i, town[1] + town[3] - 1}};
        for (const auto& [x, z] : cells) {
            if (x >= town[0] + town[2] || z >= town[1] + town[3]) continue;
            const Block surface = sample_column_cached(seed, x, z).surface;
            if (surface == Block::Limestone || surface == Block::Andesite || surface == Block::Stone) {
                ++border_stone;
                EXPECT_TRUE(town_paved_at(seed, x, z)) << x << ", " << z;
            } else if (surface == Block::Grass) {
                ++border_grass;
                EXPECT_FALSE(town_paved_at(seed, x, z)) << x << ", " << z;
            }
        }
    }
    EXPECT_GT(border_stone, 0);
    EXPECT_GT(border_grass, 0);
}

TEST(FloraPlacement, ProfileOfEveryPlainBiome) {
    // saplings, shrubs, small plants, ground cover, fungi, deadwood, rocks, floating, vines,
    // epiphytes, lianas, cacti
    struct Row {
        BiomeKind biome;
        std::array<float, 12> d;
    };
    using K = BiomeKind;
    const Row rows[] = {
        {K::Beach, {0.2f, 1, 5, 1.5f, 0, 0.6f, 1, 0, 0, 0, 0, 0}},
        {K::River, {0.4f, 2, 10, 1, 0.2f, 0.3f, 1, 1, 0.2f, 0, 0.1f, 0}},
        {K::Plains, {0.3f, 1.5f, 10, 0.5f, 0.3f, 0.2f, 0.6f, 0, 0.1f, 0, 0, 0}},
        {K::Forest, {1.5f, 5, 14, 5, 2, 1.2f, 0.8f, 0, 0.55f, 0.35f, 0.06f, 0}},
        {K::Taiga, {2, 4, 10, 7, 2.5f, 1.5f, 1.2f, 0, 0.35f, 0.3f, 0.25f, 0}},
        {K::Autumn, {1.5f, 5, 10, 7, 2.5f, 1.2f, 0.6f, 0, 0.45f, 0.3f, 0.05f, 0}},
        {K::Swamp, {1, 4, 12, 6, 1.5f, 1.5f, 0.2f, 2, 0.3f, 0.3f, 0.8f, 0}},
        {K::Desert, {0, 2, 1.5f, 0.3f, 0, 0.2f, 0.6f, 0, 0, 0, 0, 1.7f}},
        {K::Badlands, {0.3f, 2, 2, 0, 0, 0.2f, 1, 0, 0, 0, 0, 1.3f}},
        {K::Crags, {0.6f, 3, 6, 2, 0.3f, 0.4f, 2, 0, 0.1f, 0.1f, 0.1f, 0}},
        {K::Peaks, {0.3f, 1, 2, 1.5f, 0, 0, 1.6f, 0, 0, 0, 0, 0}},
        {K::Tundra, {0.4f, 2, 4, 4, 0, 0.2f, 1.2f, 0, 0.1f, 0, 0.1f, 0}},
        {K::Valley, {0.6f, 2.5f, 12, 1, 0.4f, 0.4f, 0.6f, 0.5f, 0.3f, 0.1f, 0.05f, 0}},
        {K::Savanna, {0.4f, 2, 10, 0.3f, 0, 0.2f, 0.5f, 0, 0, 0, 0, 0}},
        {K::Jungle, {2.5f, 9, 14, 5, 1.5f, 1.5f, 0.6f, 0.3f, 0.8f, 0.7f, 0.8f, 0}},
        {K::Tropical, {1, 4, 6, 2, 0, 0.6f, 0.6f, 0.3f, 0.3f, 0.3f, 0.2f, 0}},
        {K::Mangrove, {1.5f, 3, 6, 1, 0, 1.5f, 0, 1, 0.2f, 0.4f, 0.5f, 0}},
        {K::Volcanic, {0.4f, 1.5f, 2, 0.5f, 0.2f, 0.6f, 2, 0, 0, 0, 0, 0}},
        {K::Mushroom, {0.2f, 2, 4, 4, 6, 0.8f, 0.8f, 0, 0.2f, 0.3f, 0.3f, 0}},
        {K::Cherry, {1.5f, 5, 10, 4, 0.5f, 0.5f, 0.8f, 0, 0.3f, 0, 0.25f, 0}},
        {K::BirchGrove, {2, 4, 12, 4, 2, 1.2f, 0.6f, 0, 0.2f, 0.3f, 0.03f, 0}},
        {K::AlpineMeadow, {0.2f, 2, 12, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
        {K::Steppe, {0, 1.5f, 10, 0, 0, 0, 0.6f, 0, 0, 0, 0, 0.15f}},
        {K::SaltFlats, {0, 0.8f, 1, 0, 0, 0.2f, 0.6f, 0, 0, 0, 0, 0}},
        {K::Oasis, {1.5f, 3, 6, 0.5f, 0, 0.3f, 0.6f, 0.6f, 0.3f, 0, 0, 0}},
        {K::DuneSea, {0, 0.6f, 0.8f, 0, 0, 0.1f, 0.2f, 0, 0, 0, 0, 0.45f}},
    };
    for (const Row& r : rows) {
        const auto p = flora_profile({r.biome, 0});
        ASSERT_TRUE(p) << int(r.biome);
        const std::array<float, 12> got = {p->saplings, p->shrubs,   p->small_plants, p->ground_cover,
                                           p->fungi,    p->deadwood, p->rocks,        p->floating,
                                           p->vines,    p->epiphytes, p->lianas,      cactus_density({r.biome, 0})};
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ(got[i], r.d[i]) << int(r.biome) << " column " << i;
    }
}

// Over a stretch of land: floating plants sit only on water one to three blocks deep (or on a sea
// bed at 0 to 2), 0.012 above its level; rocks take no boost from the forest weight, so a tile
// never holds more of them than its profile's density rounded up.
TEST(FloraPlacement, FloatingPlantsAndRocksOverAStretchOfLand) {
    const uint64_t seed = 0xf10a'0017;
    register_world_kind(seed, WorldKind::Biomes);
    const auto& catalogue = flora_catalogue();
    int floating = 0, rock_tiles = 0;
    for (int32_t tz = -20; tz < 20; ++tz) {
        for (int32_t tx = -20; tx < 20; ++tx) {
            const Biome biome = sample_column_cached(seed, 12 * tx + 6, 12 * tz + 6).biome;
            const auto profile = flora_profile(biome);
            int rocks = 0;
            for (const FloraProp& p : generate_flora_tile(seed, tx, tz)) {
                const FloraGroup g = flora_group(catalogue[p.entry]);
                rocks += g == FloraGroup::Rocks;
                if (g != FloraGroup::Floating) continue;
                ++floating;
                EXPECT_FLOAT_EQ(p.y, float(p.level) + 0.012f);
                for (const SupportCell& c : p.supports) {
                    const Column col = sample_column_cached(seed, c.x, c.z);
                    const int32_t depth = col.water_level - col.height;
                    EXPECT_TRUE((col.height >= 0 && col.height < 3) || (depth >= 1 && depth <= 3))
                        << "a floating plant over ground " << col.height << ", water " << col.water_level;
                }
            }
            ASSERT_TRUE(profile || rocks == 0);
            if (!profile) continue;
            rock_tiles += rocks > 0;
            EXPECT_LE(rocks, int(std::ceil(profile->rocks))) << tx << ", " << tz;
        }
    }
    EXPECT_GT(floating, 10);
    EXPECT_GT(rock_tiles, 50);
}

// Ground within four blocks of a column at or below its water (or sea) level is wet in every
// biome: among the plants of one biome that want dry ground (0.25 wet, 1 dry) or wet ground
// (2.5 wet, 0.06 dry), the wet ones take a far larger share beside water, outside the swamps and
// mangroves as well.
TEST(FloraPlacement, WetPlantsGrowBesideWaterOutsideWetBiomes) {
    const uint64_t seed = 0xf10a'0017;
    register_world_kind(seed, WorldKind::Biomes);
    const auto& catalogue = flora_catalogue();
    const auto beside_water = [&](float px, float pz) {
        for (int32_t z = base::floor_to<int32_t>(pz) - 5; z <= base::floor_to<int32_t>(pz) + 5; ++z)
            for (int32_t x = base::floor_to<int32_t>(px) - 5; x <= base::floor_to<int32_t>(px) + 5; ++x) {
                const Column c = sample_column_cached(seed, x, z);
                const float dx = float(x) + 0.5f - px, dz = float(z) + 0.5f - pz;
                if (c.height <= std::max<int32_t>(c.water_level, 3) && dx * dx + dz * dz < 16.0f) return true;
            }
        return false;
    };
    // [biome kind][beside water][wants wet ground]
    std::map<BiomeKind, std::array<std::array<int, 2>, 2>> counts;
    for (int32_t tz = -20; tz < 20; ++tz) {
        for (int32_t tx = -20; tx < 20; ++tx) {
            const BiomeKind kind = sample_column_cached(seed, 12 * tx + 6, 12 * tz + 6).biome.kind;
            if (kind == BiomeKind::Swamp || kind == BiomeKind::Mangrove) continue;
            for (const FloraProp& p : generate_flora_tile(seed, tx, tz)) {
                const FloraPropEntry& e = catalogue[p.entry];
                if (e.moist != 0 && e.moist != 2) continue;
                counts[kind][beside_water(p.x, p.z)][e.moist == 2] += 1;
            }
        }
    }
    int biomes = 0, wetter = 0;
    for (const auto& [kind, n] : counts) {
        const int beside = n[1][0] + n[1][1], away = n[0][0] + n[0][1];
        if (beside < 5 || away < 5) continue;
        ++biomes;
        wetter += double(n[1][1]) / beside > 2.0 * double(n[0][1]) / away + 0.1;
    }
    ASSERT_GT(biomes, 0);
    EXPECT_GE(wetter, biomes);
}

}  // namespace
}  // namespace mf::world
