// The decoration catalogues, the flora index, the ground-prop kinds and the block reader of
// parsed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/json.h"
#include "models/animated.h"
#include "models/shapes.h"
#include "world/biomes/decor_catalogues.h"
#include "world/biomes/flora_catalogue.h"
#include "world/biomes/ground_props.h"

namespace mf::world {
namespace {

std::string error_of(const auto& result) {
    return result.has_value() ? std::string("(read)") : result.error().message();
}

bool contains(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

TEST(DecorationCatalogues, CountsAndEnds) {
    const auto& cave = cave_prop_specs();
    ASSERT_EQ(cave.size(), 117u);
    EXPECT_EQ(cave.front().id, "cave_stalagmite_tiny");
    EXPECT_EQ(cave.back().id, "cave_crevasse_ledge_rock");
    const auto& flora = flora_prop_specs();
    ASSERT_EQ(flora.size(), 737u);
    EXPECT_EQ(flora.front().id, "flora_hazel");
    EXPECT_EQ(flora.back().id, "flora_hell_ember_pods");
    const auto& sea = sea_prop_specs();
    ASSERT_EQ(sea.size(), 39u);
    EXPECT_EQ(sea.front().id, "sea_brain_coral");
    EXPECT_EQ(sea.back().id, "sea_ruin_column");
    const auto& life = sea_life_specs();
    ASSERT_EQ(life.size(), 20u);
    EXPECT_EQ(life.front().id, "sl_glow_kelp");
    EXPECT_EQ(life.back().id, "sl_coral_garden");

    // Maps iterate by name, whatever the document's order.
    for (const CavePropSpec& c : cave) {
        if (c.id != "cave_scattered_bones") continue;
        std::string order;
        for (const auto& [name, w] : c.habitats.entries)
            order += name + " ";
        EXPECT_EQ(order, "crevasse crystal deep dripstone frozen lush mushroom plain ");
    }
    int ruins = 0;
    for (const SeaPropSpec& s : sea)
        ruins += s.habitats.entries.count("ruins");
    EXPECT_EQ(ruins, 1);
    for (const FloraPropSpec& f : flora) {
        if (f.id == "flora_fern_lady") {
            std::string order;
            for (const auto& [name, w] : f.biomes.entries)
                order += name + " ";
            EXPECT_EQ(order, "autumn birch forest jungle swamp taiga valley ");
        }
        if (f.id == "flora_bilberry") {
            EXPECT_EQ(f.clump, 6.0f);
        }
        if (f.id == "flora_hazel") {
            EXPECT_EQ(f.clump, 5.0f);
        }
    }
}

TEST(DecorationCatalogues, StrictReaderCases) {
    const std::string cave_fields = R"("id": "a", "name": "A", "mount": "floor", "glow": false)";
    const auto cave = [&](std::string rest) {
        return read_cave_props("[{" + cave_fields + ", " + rest + "}]");
    };

    // Extra keys are skipped, whatever their value.
    const auto plain = cave(R"("material": 200, "habitats": {"plain": 1})");
    const auto sized = cave(R"("size": [1, 2, 3], "material": 200, "habitats": {"plain": 1})");
    const auto nested =
        cave(R"("extra": {"a": [1, {"b": null}]}, "material": 200, "habitats": {"plain": 1})");
    ASSERT_TRUE(plain && sized && nested);
    EXPECT_EQ((*plain)[0].habitats, (*sized)[0].habitats);
    EXPECT_EQ((*nested)[0].material, 200u);

    // Unsigned 32-bit materials: no fraction, no sign, no overflow.
    EXPECT_TRUE(cave(R"("material": 4294967295, "habitats": {})").has_value());
    for (const char* bad : {"200.0", "-1", "4294967296", "\"200\""}) {
        const auto r = cave(std::string(R"("material": )") + bad + R"(, "habitats": {})");
        EXPECT_FALSE(r.has_value()) << bad;
        EXPECT_TRUE(contains(error_of(r), "record 0")) << error_of(r);
    }

    // Maps: empty reads, a repeated name keeps its later value, a missing map is named.
    const auto empty = cave(R"("material": 1, "habitats": {})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE((*empty)[0].habitats.entries.empty());
    const auto repeated = cave(R"("material": 1, "habitats": {"plain": 1, "deep": 3, "plain": 2})");
    ASSERT_TRUE(repeated);
    EXPECT_EQ((*repeated)[0].habitats.entries.begin()->first, "deep");
    EXPECT_EQ((*repeated)[0].habitats.entries.at("plain"), 2u);
    const auto missing = cave(R"("material": 1)");
    EXPECT_TRUE(contains(error_of(missing), "missing field `habitats`")) << error_of(missing);
    const auto twice =
        read_cave_props(R"([{"id": "a", "name": "A", "mount": "floor", "glow": false, "glow": true,
                                           "material": 1, "habitats": {}}])");
    EXPECT_TRUE(contains(error_of(twice), "duplicate field `glow`")) << error_of(twice);

    // Floats take integers and fractions alike.
    const std::string flora_head =
        R"({"id": "f", "name": "F", "layer": "shrub", "collide": "soft", "material": 320, "biomes": {}, )"
        R"("light": "sun", "moist": "any", "clump": )";
    const auto six = read_flora_props("[" + flora_head + "6}]");
    const auto six_point = read_flora_props("[" + flora_head + "6.0}]");
    ASSERT_TRUE(six && six_point);
    EXPECT_EQ((*six)[0].clump, (*six_point)[0].clump);

    // The array form: all nine values, or an error naming the record type.
    const auto nine = read_flora_props(R"([["f", "F", "shrub", "soft", 320, {}, "sun", "any", 2]])");
    EXPECT_TRUE(nine.has_value()) << error_of(nine);
    const auto eight = read_flora_props(R"([["f", "F", "shrub", "soft", 320, {}, "sun", "any"]])");
    EXPECT_TRUE(contains(error_of(eight), "struct Spec with 9 elements")) << error_of(eight);
    EXPECT_FALSE(
        read_flora_props(R"([["f", "F", "shrub", "soft", 320, {}, "sun", "any", 2, 3]])").has_value());

    // After the array only whitespace.
    EXPECT_TRUE(read_sea_props("[]\n\n  \n").has_value());
    EXPECT_FALSE(read_sea_props("[] x").has_value());
    // The second record's error names it.
    const auto second =
        read_sea_props(R"([{"id": "a", "material": 1, "habitats": {}}, {"id": "b", "material": 1}])");
    EXPECT_TRUE(contains(error_of(second), "record 1")) << error_of(second);
}

TEST(FloraCatalogue, EntriesCodesAndIndex) {
    const auto& entries = flora_catalogue();
    ASSERT_EQ(entries.size(), 737u);
    const uint32_t b = models::first_shape_ids().first_flora_prop_shape;
    EXPECT_EQ(entries[0].shape, b);
    EXPECT_EQ(entries[1].shape, b + 3);
    EXPECT_EQ(entries.back().shape + 2u, b + 3 * 737 - 1);
    EXPECT_GT(entries[0].height, 0.0f);
    const auto& shapes = models::shape_atlas().shapes;
    for (int lod = 0; lod < 3; ++lod)
        EXPECT_EQ(entries[0].triangles[lod], shapes[b - 1 + lod].indices.size() / 3);
    // Each entry's three levels are one plant, lighter with each step away, and a far level
    // still draws something.
    for (const FloraPropEntry& e : entries) {
        EXPECT_GT(e.triangles[0], e.triangles[1]) << e.id;
        EXPECT_GE(e.triangles[1], e.triangles[2]) << e.id;
        EXPECT_GT(e.triangles[2], 0u) << e.id;
        const auto& full = shapes[e.shape - 1].vertices;
        const auto& far = shapes[e.shape + 1].vertices;
        ASSERT_FALSE(far.empty());
        EXPECT_EQ(far[0].position, full[0].position) << e.id << ": the far level is the full plant thinned";
    }

    EXPECT_EQ(flora_layer_of("float"), FloraLayer::Float);
    EXPECT_EQ(flora_layer_of("tree"), FloraLayer::Float);
    EXPECT_EQ(flora_moist_code("water"), 4);
    EXPECT_EQ(flora_moist_code("soggy"), 1);
    EXPECT_EQ(flora_collide_code("SOLID"), 0);
    EXPECT_EQ(flora_light_code("shade"), 1);
    EXPECT_EQ(flora_biome_of("birch"), (Biome{BiomeKind::BirchGrove, 0}));
    EXPECT_EQ(flora_biome_of("planet_belt"), Biome::extended(205));
    EXPECT_EQ(flora_biome_of("planet_Asteroid"), Biome::extended(205));
    EXPECT_EQ(flora_biome_of("planet_pluto"), std::nullopt);
    EXPECT_EQ(flora_biome_of("hell_ash"), std::nullopt);

    const FloraIndex& index = flora_index();
    const auto find = [&](std::string_view id) -> std::size_t {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].id == id) return i;
        return entries.size();
    };
    const std::size_t saguaro = find("flora_cac_saguaro_giant");
    ASSERT_LT(saguaro, entries.size());
    EXPECT_EQ(flora_group(entries[saguaro]), FloraGroup::Cacti);
    EXPECT_EQ(entries[saguaro].layer, FloraLayer::Shrub);
    const auto listed = [&](BiomeKind k, FloraGroup g, std::size_t i) {
        const auto it = index.find(FloraIndexKey{{k, 0}, g});
        if (it == index.end()) return false;
        for (const auto& [idx, w] : it->second)
            if (idx == i) return true;
        return false;
    };
    for (const BiomeKind k : {BiomeKind::Desert, BiomeKind::DuneSea, BiomeKind::Badlands})
        EXPECT_TRUE(listed(k, FloraGroup::Cacti, saguaro));
    const std::size_t cardon = find("flora_cac_cardon");
    ASSERT_LT(cardon, entries.size());
    for (const auto& [key, list] : index)
        for (const auto& [i, w] : list)
            EXPECT_NE(i, cardon) << "the cardon is never placed";

    const FloraPropEntry& lily = entries[find("flora_wet_lily_white")];
    EXPECT_EQ(flora_group(lily), FloraGroup::Floating);
    EXPECT_EQ(lily.moist, 4);
    const FloraPropEntry& crimson = entries[find("flora_hell_crimson_fungus")];
    EXPECT_EQ(crimson.hell_weights, (std::vector<std::pair<uint8_t, uint32_t>>{{2, 7}, {1, 1}}));
    EXPECT_TRUE(crimson.biomes.empty());
    const FloraPropEntry& iron = entries[find("flora_planet_asteroid_iron")];
    EXPECT_EQ(iron.biomes, (std::vector<std::pair<Biome, uint32_t>>{{Biome::extended(205), 6}}));
    EXPECT_TRUE(index.contains(FloraIndexKey{Biome::extended(205), FloraGroup::Rocks}));
    EXPECT_FALSE(index.contains(FloraIndexKey{Biome::extended(204), FloraGroup::Lianas}));
    // The lists are in catalogue order.
    for (const auto& [key, list] : index)
        for (std::size_t i = 1; i < list.size(); ++i)
            EXPECT_LT(list[i - 1].first, list[i].first);

    EXPECT_FALSE(flora_switch_value("0"));
    for (const char* on : {"00", "false", "", "1"})
        EXPECT_TRUE(flora_switch_value(on)) << on;
    EXPECT_TRUE(flora_switch_value(nullptr));
}

TEST(FloraCatalogue, TextCodesWithTheirFallbacks) {
    const struct {
        const char* text;
        uint8_t collide, light, moist;
    } rows[] = {
        {"none", 0, 2, 1}, {"soft", 1, 2, 1}, {"solid", 2, 2, 1}, {"sun", 0, 0, 1},   {"shade", 0, 1, 1},
        {"any", 0, 2, 1},  {"dry", 0, 2, 0},  {"wet", 0, 2, 2},   {"shore", 0, 2, 3}, {"water", 0, 2, 4},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(flora_collide_code(r.text), r.collide) << r.text;
        EXPECT_EQ(flora_light_code(r.text), r.light) << r.text;
        EXPECT_EQ(flora_moist_code(r.text), r.moist) << r.text;
    }
    const char* layers[] = {"sapling", "shrub", "fern", "flower", "herb",     "grass", "ground", "fungus",
                            "log",     "stump", "rock", "vine",   "epiphyte", "liana", "float"};
    for (uint8_t i = 0; i < 15; ++i) {
        EXPECT_EQ(static_cast<uint8_t>(flora_layer_of(layers[i])), i) << layers[i];
        EXPECT_EQ(flora_layer_text(static_cast<FloraLayer>(i)), layers[i]);
    }
    EXPECT_EQ(flora_biome_of("planet_CEINTURE"), Biome::extended(205));
    EXPECT_EQ(flora_biome_of("planet_asteroids"), std::nullopt);
}

TEST(FloraCatalogue, SizesComeFromTheFullModel) {
    const auto& shapes = models::shape_atlas().shapes;
    for (const FloraPropEntry& e : flora_catalogue()) {
        const auto& vertices = shapes[e.shape - 1].vertices;
        ASSERT_FALSE(vertices.empty()) << e.id;
        float hx = 0.0f, hz = 0.0f, top = -1e30f, reach = -1e30f;
        for (const models::ShapeVertex& v : vertices) {
            hx = std::max(hx, std::fabs(v.position[0]));
            hz = std::max(hz, std::fabs(v.position[2]));
            top = std::max(top, v.position[1]);
            reach = std::max(reach, v.position[2]);
        }
        ASSERT_EQ(e.half_x, hx) << e.id;
        ASSERT_EQ(e.half_z, hz) << e.id;
        ASSERT_EQ(e.height, top) << e.id;
        ASSERT_EQ(e.depth, reach) << e.id;
    }
}

TEST(GroundProps, KindsAndSizeTable) {
    EXPECT_FALSE(surface_prop_spec(40).has_value());
    EXPECT_FALSE(surface_prop_spec(95).has_value());
    const auto berry = surface_prop_spec(41);
    ASSERT_TRUE(berry);
    EXPECT_EQ(berry->id, "surf_berry_bush");
    EXPECT_EQ(berry->berries, 3);
    for (uint16_t k : {58, 59, 60})
        EXPECT_TRUE(surface_prop_spec(k)->yield.empty()) << k;
    EXPECT_EQ(surface_prop_spec(72)->on_water, 1);
    EXPECT_EQ(ground_prop_name(40), "Volcanic rock");
    EXPECT_EQ(ground_prop_name(94), "Fallen nest");
    EXPECT_EQ(stone_model_name(40), "stone-volcanic-dark");
    EXPECT_TRUE(ground_prop_is_rock(85));
    EXPECT_FALSE(ground_prop_is_rock(84));
    EXPECT_TRUE(ground_prop_is_rock(16));
    EXPECT_EQ(ground_prop_thinning_mask(9), 1);
    EXPECT_EQ(ground_prop_thinning_mask(61), 3);
    EXPECT_EQ(ground_prop_thinning_mask(60), 3);
    EXPECT_EQ(ground_prop_thinning_mask(62), 3) << "wood";
    EXPECT_EQ(ground_prop_thinning_mask(66), 3);
    EXPECT_EQ(ground_prop_thinning_mask(68), 1);

    EXPECT_EQ(stone_shape(0), 3346);
    EXPECT_EQ(stone_shape(28), 3374);
    EXPECT_EQ(stone_shape(41), 3375);
    EXPECT_EQ(stone_shape(94), 3428);
    const auto& sizes = ground_prop_sizes();
    for (uint16_t kind = 0; kind < kGroundPropKinds; ++kind) {
        const models::OrganicShape& mesh = models::shape_atlas().shapes.at(stone_shape(kind) - 1u);
        float hx = 0, top = -1e9f;
        for (const models::ShapeVertex& v : mesh.vertices) {
            hx = std::max(hx, std::fabs(v.position[0]));
            top = std::max(top, v.position[1]);
        }
        EXPECT_EQ(sizes[kind].half_x, hx) << kind;
        EXPECT_EQ(sizes[kind].top, top) << kind;
    }
    // A stone kind's size comes from its model's first bone, among the animated shapes, not from
    // the numbered range.
    for (uint16_t kind = 29; kind <= 40; ++kind) {
        const auto& model = models::animated_model(stone_model_name(kind));
        EXPECT_EQ(stone_shape(kind), models::bone_shape_id(model, 0)) << kind;
        EXPECT_GE(stone_shape(kind), 105) << kind;
        EXPECT_LT(stone_shape(kind), 105 + 3211) << kind;
    }
}

TEST(BlockReader, ParsedValues) {
    const auto block = [](std::string_view text) {
        auto tree = base::json::parse(text);
        EXPECT_TRUE(tree.has_value());
        return base::json::from_value<Block>(std::move(*tree));
    };
    EXPECT_EQ(block(R"("Air")").value(), Block::Air);
    EXPECT_EQ(block(R"("ScorchedEarth")").value(), Block::ScorchedEarth);
    EXPECT_EQ(block(R"({"Glass": null})").value(), Block::Glass);
    EXPECT_TRUE(contains(error_of(block(R"("stone")")), "unknown variant"));
    EXPECT_TRUE(contains(error_of(block(R"({"Glass": {}})")), "unit"));
    EXPECT_TRUE(contains(error_of(block(R"({"Stone": 1})")), "unit"));
    EXPECT_TRUE(contains(error_of(block("{}")), "map with a single key"));
    EXPECT_TRUE(contains(error_of(block(R"({"Glass": null, "Stone": null})")), "map with a single key"));
    EXPECT_TRUE(contains(error_of(block("3")), "string or map"));
}

}  // namespace
}  // namespace mf::world
