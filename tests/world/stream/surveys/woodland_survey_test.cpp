// The woodland survey: which tiles the density grids sample, the ecozone keys and layers, the
// rates against the counts they come from, the deep-forest core search and the flora checks at
// the viewer.
#include "world/stream/surveys/woodland_survey.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/num.h"
#include "base/panic.h"
#include "models/shapes.h"
#include "world/biomes/flora_catalogue.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/lod/far_survey.h"
#include "world/seeds/world_kind.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/water/column.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr uint64_t kWoodlandSurveySeed = 12345;

double woodland_number(const Value& v) {
    const double* d = std::get_if<double>(&v.data);
    return d ? *d : NAN;
}

const Value::Object& object(const Value& v, std::string_view key) {
    const Value* member = v.find(key);
    EXPECT_TRUE(member && member->as_object()) << key;
    static const Value::Object none;
    return member && member->as_object() ? *member->as_object() : none;
}

TEST(Woodland, LayersByDeepForestWeight) {
    struct Case {
        float weight;
        const char* layer;
    } const cases[] = {{0.0f, "open"}, {0.05f, "open"}, {0.0501f, "edge"},
                       {0.6f, "edge"}, {0.61f, "deep"}, {1.0f, "deep"}};
    for (const Case& c : cases)
        EXPECT_EQ(woodland_layer(c.weight), c.layer) << c.weight;
}

// The prop grid takes every second tile from ⌊(x − h)/12⌋ to ⌊(x + h)/12⌋, both ends included
// when the span is even: the hectares of all ecozones add up to the tiles sampled.
TEST(Woodland, PropGridSamplesEverySecondTile) {
    register_world_kind(kWoodlandSurveySeed, WorldKind::Biomes);
    struct Case {
        int32_t x;
        int32_t half;
        int columns;  // sampled tile columns along x (and along z for z = 0)
    } const cases[] = {
        {0, 120, 11},  // −10 … 10
        {5, 120, 11},  // ⌊−115/12⌋ = −10 … ⌊125/12⌋ = 10
        {0, 126, 11},  // −11 … 10: odd span, stops at 9
        {-30, 60, 6},  // −8 … 2
    };
    for (const Case& c : cases) {
        const Value survey = survey_woodland_density(kWoodlandSurveySeed, c.x, 0, c.half);
        double hectares = 0.0;
        const int rows =
            static_cast<int>((std::floor((0.0 + c.half) / 12) - std::floor((0.0 - c.half) / 12)) / 2) + 1;
        for (const auto& [zone, entry] : object(survey, "props_by_ecozone")) {
            hectares += woodland_number(*entry.find("hectares"));
            const double ha = woodland_number(*entry.find("hectares"));
            EXPECT_GE(woodland_number(*entry.find("props_per_ha")),
                      woodland_number(*entry.find("surf_props_per_ha")));
            EXPECT_GE(ha, 0.0144 - 1e-6);
        }
        EXPECT_NEAR(hectares / 0.0144, c.columns * rows, 0.01 * c.columns * rows) << c.x << " " << c.half;
        EXPECT_EQ(*survey.find("sample_step_cells"), Value(2));
        EXPECT_EQ(*survey.find("half_extent_m"), Value(c.half));
    }
}

TEST(Woodland, RatesComeFromThePlacedPropsAndTrees) {
    register_world_kind(kWoodlandSurveySeed, WorldKind::Biomes);
    const Value survey = survey_woodland_density(kWoodlandSurveySeed, 0, 0, 240);
    // Props: the sum over ecozones of rate × hectares is the number placed on the sampled tiles.
    double props = 0.0, surface = 0.0;
    for (const auto& [zone, entry] : object(survey, "props_by_ecozone")) {
        const double ha = woodland_number(*entry.find("hectares"));
        props += woodland_number(*entry.find("props_per_ha")) * ha;
        surface += woodland_number(*entry.find("surf_props_per_ha")) * ha;
    }
    std::size_t placed = 0, placed_surface = 0;
    for (int32_t tz = -20; tz <= 20; tz += 2) {
        for (int32_t tx = -20; tx <= 20; tx += 2) {
            for (const GroundProp& p : place_ground_props(kWoodlandSurveySeed, tx, tz)) {
                ++placed;
                placed_surface += p.kind >= 41;
            }
        }
    }
    EXPECT_GT(placed, 0u);
    EXPECT_NEAR(props, static_cast<double>(placed), 0.01 * placed + 0.5);
    EXPECT_NEAR(surface, static_cast<double>(placed_surface), 0.01 * placed_surface + 0.5);

    // Trees: ecozone "Biome/layer" of wooded biomes only; rates add up.
    const auto& trees = object(survey, "trees_by_ecozone");
    for (const auto& [zone, entry] : trees) {
        const auto slash = zone.find('/');
        ASSERT_NE(slash, std::string::npos) << zone;
        const std::string layer = zone.substr(slash + 1);
        EXPECT_TRUE(layer == "deep" || layer == "edge" || layer == "open") << zone;
        if (!deep_forest_enabled()) EXPECT_EQ(layer, "open") << zone;
        const std::string biome = zone.substr(0, slash);
        EXPECT_TRUE(biome != "Plains" && biome != "Ocean" && biome != "Beach" && biome != "Desert") << zone;
        const double total = woodland_number(*entry.find("trees_per_ha"));
        EXPECT_NEAR(
            total, woodland_number(*entry.find("main_per_ha")) + woodland_number(*entry.find("extra_per_ha")),
            1e-3 * total + 1e-6);
    }
}

// Flora density per hectare from 12 × 12 block tiles, whole and rounded; null without tiles.
TEST(WoodlandFlora, EntriesPerBiome) {
    const Value entries =
        flora_props_entries({{"Forest", {10, 3, 2}}, {"Plains", {0, 0, 0}}, {"Taiga", {4, 9, 1}}});
    const Value::Object& forest = object(entries, "Forest");
    EXPECT_EQ(forest.at("props_per_ha"), Value(21));  // 3 / 0.144 = 20.83
    EXPECT_EQ(forest.at("cells"), Value(10));
    EXPECT_EQ(forest.at("props"), Value(3));
    EXPECT_EQ(forest.at("species"), Value(2));
    EXPECT_TRUE(object(entries, "Plains").at("props_per_ha").is_null());
    EXPECT_EQ(object(entries, "Taiga").at("props_per_ha"), Value(156));  // 9 / 0.0576 = 156.25
}

// The square's props are a part of what the wide sample adds to per biome, and the baked statistics
// count every catalogue entry once per layer.
TEST(WoodlandFlora, PlacementSurveyAgreesWithItself) {
    register_world_kind(kWoodlandSurveySeed, WorldKind::Biomes);
    const Value survey = survey_flora_placement(kWoodlandSurveySeed, 40.0f, -30.0f);
    const auto& catalogue = flora_catalogue();
    ASSERT_NE(survey.find("species_baked"), nullptr);
    EXPECT_EQ(*survey.find("species_baked"), Value(catalogue.size()));
    uint64_t baked = 0;
    for (const auto& [layer, n] : object(survey, "species_baked_per_layer"))
        baked += std::get<uint64_t>(n.data);
    EXPECT_EQ(baked, catalogue.size());
    uint64_t per_layer = 0, per_biome = 0;
    for (const auto& [layer, n] : object(survey, "props_per_layer"))
        per_layer += std::get<uint64_t>(n.data);
    for (const auto& [biome, entry] : object(survey, "per_biome"))
        per_biome += std::get<uint64_t>(entry.find("props")->data);
    const uint64_t placed = std::get<uint64_t>(survey.find("props_placed")->data);
    EXPECT_GT(placed, 0u);
    EXPECT_EQ(per_layer, placed);
    EXPECT_GE(per_biome, placed);
    const std::array<double, 3> means = mean_species_triangles({0, 1, 2}, double(catalogue.size()));
    EXPECT_EQ(*survey.find("mean_triangles_full_reduced_far"),
              Value(Value::Array{Value(means[0]), Value(means[1]), Value(means[2])}));
    // Levels are taken in the order given.
    const std::array<double, 3> reversed = mean_species_triangles({2, 1, 0}, double(catalogue.size()));
    EXPECT_EQ(reversed[0], means[2]);
    EXPECT_EQ(reversed[2], means[0]);
}

bool woodland_core_column(uint64_t seed, int32_t x, int32_t z) {
    const Column c = sample_column_cached(seed, x, z);
    return c.height > 4 && tree_spot_weight(seed, float(x) + 0.5f, float(z) + 0.5f,
                                            static_cast<uint8_t>(c.biome.kind), c.biome.ext) >= 0.9f;
}

// The core search walks rings of 16 blocks outward: a qualifying spot is its own core, and a spot
// one ring step west (or south) of a core finds it at the ring's first (or third) point.
TEST(WoodlandScene, CoreSearchWalksRingsOutward) {
    register_world_kind(kWoodlandSurveySeed, WorldKind::Biomes);
    const auto core = deep_forest_core(kWoodlandSurveySeed, 0, 0);
    ASSERT_TRUE(core) << "seed 12345 has deep forest within 1.5 km of the origin";
    const auto [cx, cz] = *core;
    EXPECT_TRUE(woodland_core_column(kWoodlandSurveySeed, cx, cz));
    EXPECT_EQ(deep_forest_core(kWoodlandSurveySeed, cx, cz), core);
    struct Case {
        int32_t dx, dz;                              // the spot, from the core
        std::vector<std::array<int32_t, 2>> before;  // ring points visited before the core
    } const cases[] = {
        {-16, 0, {{0, 0}}},
        {0, -16, {{0, 0}, {16, 0}, {11, 11}}},
    };
    for (const Case& c : cases) {
        const int32_t sx = cx + c.dx, sz = cz + c.dz;
        bool earlier = false;
        for (const auto& [ox, oz] : c.before)
            earlier = earlier || woodland_core_column(kWoodlandSurveySeed, sx + ox, sz + oz);
        if (earlier) continue;  // an earlier point is a core of its own
        EXPECT_EQ(deep_forest_core(kWoodlandSurveySeed, sx, sz), core) << c.dx << ", " << c.dz;
    }
    // Every ring point visited before the core fails the test, and the core is a ring point.
    bool found = false;
    for (int32_t ring = 0; ring <= 94 && !found; ++ring) {
        const int32_t n = std::max(8 * ring, 1);
        for (int32_t m = 0; m < n && !found; ++m) {
            const float a = (float(m) / float(n)) * base::kTwoPi;
            const auto x = static_cast<int32_t>(std::round(std::cos(a) * float(16 * ring)));
            const auto z = static_cast<int32_t>(std::round(std::sin(a) * float(16 * ring)));
            found = x == cx && z == cz;
            if (!found) ASSERT_FALSE(woodland_core_column(kWoodlandSurveySeed, x, z)) << x << ", " << z;
        }
    }
    EXPECT_TRUE(found) << "the core lies on a ring point";
}

// Flora parts by level: a shape's place among the three of its catalogue entry; the triangles of a
// part list come from the atlas, and a shape the atlas lacks stops the thread.
TEST(WoodlandScene, FloraLevelsAndTriangles) {
    const uint16_t b = static_cast<uint16_t>(models::first_shape_ids().first_flora_prop_shape);
    const auto& shapes = models::shape_atlas().shapes;
    std::vector<models::PosedPart> parts(4);
    const uint16_t ids[] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 4)};
    uint64_t triangles = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        parts[i].shape = ids[i];
        triangles += shapes[ids[i] - 1u].indices.size() / 3;
    }
    EXPECT_EQ(count_props_by_cycle({0, 1, 2}, parts), (std::array<uint64_t, 3>{1, 2, 1}));
    // Targets are matched one by one; a shape below the first flora shape wraps as an unsigned
    // difference (2^64 - 1 is 0 mod 3).
    EXPECT_EQ(count_props_by_cycle({1, 1, 5}, parts), (std::array<uint64_t, 3>{2, 2, 0}));
    std::vector<models::PosedPart> below(1);
    below[0].shape = uint16_t(b - 1);
    EXPECT_EQ(count_props_by_cycle({0, 1, 2}, below), (std::array<uint64_t, 3>{1, 0, 0}));
    EXPECT_EQ(part_triangles(parts), triangles);
    EXPECT_EQ(part_triangles({}), 0u);
    parts[1].shape = 0;
    EXPECT_THROW(part_triangles(parts), Panic);
    parts[1].shape = static_cast<uint16_t>(std::min<std::size_t>(shapes.size() + 1, 65535));
    EXPECT_THROW(part_triangles(parts), Panic);
}

// The flora near the viewer: standing props within 30 blocks in three dimensions, counted by
// layer and species; grass is looked for under every centre but a floating plant's, and only
// where the prop's base is within a block of the ground.
TEST(WoodlandScene, FloraNearTheViewer) {
    constexpr uint64_t seed = 0xf10a'3150;
    World w = World::create(seed, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    constexpr int32_t X = 4800, Z = 4800;
    const ChunkKey lo = chunk_key_of(X - 60, Z - 60), hi = chunk_key_of(X + 60, Z + 60);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(ChunkKey{cx, cz}, ChunkKey{cx, cz});
    // A grass column where a plant grows.
    std::optional<std::array<int32_t, 3>> grassy;
    for (int32_t dx = 0; dx < 200 && !grassy; ++dx) {
        put_block(w, {X + dx, world_height_at(w, X + dx, Z) - 1, Z}, Block::Grass, 0);
        const int32_t h = world_height_at(w, X + dx, Z);
        if (plant_cell_ok(w, {X + dx, h, Z}).kind != 2) grassy = std::array<int32_t, 3>{X + dx, h, Z};
    }
    ASSERT_TRUE(grassy) << "a plant grows on one of 200 grass columns";
    const auto [gx, gy, gz] = *grassy;

    const auto& catalogue = flora_catalogue();
    const auto of_layer = [&](FloraLayer layer) {
        for (std::size_t i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].layer == layer) return uint64_t(i);
        ADD_FAILURE() << "no entry of the layer";
        return uint64_t{0};
    };
    const uint64_t flower = of_layer(FloraLayer::Flower), fern = of_layer(FloraLayer::Fern),
                   floating = of_layer(FloraLayer::Float);
    struct Case {
        uint64_t entry;
        float dx, dy, dz;  // from the grass cell's centre, at its ground
        bool present;
        bool near;
        bool grass;
    } const cases[] = {
        {flower, 0.0f, 0.0f, 0.0f, true, true, true},
        {fern, 0.2f, 1.0f, 0.2f, true, true, true},        // one block above the ground
        {fern, 0.0f, 2.0f, 0.0f, true, true, false},       // two blocks above: not tested
        {floating, 0.0f, 0.0f, 0.0f, true, true, false},   // a floating plant never is
        {flower, 0.0f, 0.0f, 0.0f, false, false, false},   // not standing
        {flower, 0.0f, 29.0f, 5.0f, true, true, false},    // within 30 blocks, far above
        {flower, 21.3f, 0.0f, 21.3f, true, false, false},  // 30.1 blocks away
    };
    const glm::vec3 eye{float(gx) + 0.5f, float(gy), float(gz) + 0.5f};
    FloraTile tile;
    uint64_t near = 0, grass = 0;
    std::set<uint64_t> species;
    std::map<std::string, uint64_t> layers;
    for (const Case& c : cases) {
        FloraProp p;
        p.entry = c.entry;
        p.serial = static_cast<int32_t>(tile.size());
        p.x = eye.x + c.dx;
        p.y = eye.y + c.dy;
        p.z = eye.z + c.dz;
        p.present = c.present;
        tile.push_back(p);
        near += c.near;
        grass += c.grass;
        if (c.near) {
            species.insert(c.entry);
            ++layers[std::string(flora_layer_text(catalogue[c.entry].layer))];
        }
    }
    state_of(w).flora_props.cells[CellKey{gx / 12, gz / 12}] = tile;

    std::vector<models::PosedPart> draw(3);
    draw[0].packed_material = 320;
    draw[1].packed_material = 383;
    draw[2].packed_material = 384;
    const Value::Object checks = flora_near_checks(w, eye, draw);
    EXPECT_EQ(checks.at("within_30m"), Value(near));
    EXPECT_EQ(checks.at("species_within_30m"), Value(uint64_t(species.size())));
    EXPECT_EQ(checks.at("grass_at_flora_centres"), Value(grass));
    EXPECT_EQ(checks.at("parts_drawn"), Value(uint64_t{2}));
    Value::Object want_layers;
    for (const auto& [layer, n] : layers)
        want_layers[layer] = Value(n);
    EXPECT_EQ(checks.at("within_30m_per_layer"), Value(want_layers));
    // Every preset, in byte order of its name.
    const Value::Object* presets = checks.at("per_detail_preset").as_object();
    ASSERT_NE(presets, nullptr);
    std::vector<std::string> names;
    for (const auto& [name, entry] : *presets)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Extreme", "High", "Low", "Max", "Normal", "Ultra"}));
}

}  // namespace
}  // namespace mf::world
