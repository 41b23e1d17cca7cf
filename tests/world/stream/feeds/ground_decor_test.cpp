// The frame's ground decorations: which props are drawn at which distance, with which shape and
// matrix, in which order, and that every prop that blocks a body is drawn where it blocks.
#include "world/stream/feeds/ground_decor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "base/num.h"
#include "models/animated.h"
#include "models/shapes.h"
#include "world/biomes/flora_catalogue.h"
#include "world/biomes/ground_props.h"
#include "world/gen/decor/cave_props.h"
#include "world/gen/waters/river_life.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/ground_prop_cells.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

GroundProp ground_prop(uint16_t kind, glm::vec3 at, float scale = 1.0f) {
    GroundProp p;
    p.kind = kind;
    p.x = at.x;
    p.y = at.y;
    p.z = at.z;
    p.scale = scale;
    p.standing = 1;
    p.tile_x = 3;
    p.tile_z = -2;
    p.index = 5;
    return p;
}

glm::vec3 origin_of(const models::PosedPart& p) {
    return glm::vec3(p.model[3]);
}

size_t drawn_ground(const GroundProp& p, const glm::vec3& viewer, float detail = 1.6f) {
    std::vector<models::PosedPart> out;
    append_ground_props({p}, StruckProp{}, viewer, detail, out);
    return out.size();
}

// Reach = (0.75 + 0.25·scale) · the kind's distance · detail: drawn just inside, not just beyond.
TEST(GroundDecor, GroundPropReachByKindScaleAndDetail) {
    struct Case {
        uint16_t kind;
        float scale;
        float detail;
        float distance;  // before the factors
    };
    const Case cases[] = {
        {0, 1.0f, 1.6f, 34.0f},   {39, 1.0f, 1.6f, 70.0f}, {40, 0.72f, 1.0f, 62.0f},
        {13, 1.32f, 2.2f, 62.0f}, {75, 1.0f, 1.6f, 70.0f}, {67, 0.9f, 1.6f, 28.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind);
        EXPECT_EQ(ground_prop_draw_distance(c.kind), c.distance);
        const float limit = (0.75f + 0.25f * c.scale) * c.distance * c.detail;
        const GroundProp p = ground_prop(c.kind, {100.0f, 20.0f, -40.0f}, c.scale);
        EXPECT_EQ(drawn_ground(p, {100.0f + limit * 0.99f, 20.0f, -40.0f}, c.detail), 1u);
        EXPECT_EQ(drawn_ground(p, {100.0f, 20.0f + limit * 1.01f, -40.0f}, c.detail), 0u);
    }
    GroundProp fallen = ground_prop(3, {0.0f, 0.0f, 0.0f});
    fallen.standing = 0;
    EXPECT_EQ(drawn_ground(fallen, {0.5f, 0.0f, 0.0f}), 0u);
}

// The draw distances of the loose kinds 0 to 40, before the size and detail factors.
TEST(GroundDecor, LooseKindsDrawToTheirOwnDistances) {
    constexpr float kDistances[41] = {34, 46, 62, 62, 62, 62, 62, 46, 34, 46, 34, 34, 34, 62,
                                      34, 34, 46, 46, 46, 62, 62, 62, 46, 34, 62, 46, 46, 34,
                                      62, 46, 46, 40, 34, 62, 62, 62, 40, 62, 52, 70, 62};
    for (uint16_t kind = 0; kind <= 40; ++kind)
        EXPECT_EQ(ground_prop_draw_distance(kind), kDistances[kind]) << kind;
}

TEST(GroundDecor, GroundPropModelPlacesTheKindsShape) {
    const GroundProp p = ground_prop(41, {10.0f, 5.0f, 7.0f}, 1.2f);
    GroundProp turned = p;
    turned.yaw = base::kHalfPi;
    std::vector<models::PosedPart> out;
    append_ground_props({p, turned}, StruckProp{}, {10.0f, 5.0f, 8.0f}, 1.6f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].shape, stone_shape(41));
    EXPECT_EQ(origin_of(out[0]), glm::vec3(10.0f, 5.0f, 7.0f));
    // The prop's x axis turns by its yaw toward -z, at its scale.
    EXPECT_NEAR(out[1].model[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(out[1].model[0].z, -1.2f, 1e-5f);
    EXPECT_NEAR(out[1].model[1].y, 1.2f, 1e-5f);
}

// Loose props read a material each from 136 on, loose stones their own model's material, surface
// props the surface-prop pages nine table rows to a page.
TEST(GroundDecor, GroundPropMaterialsByKind) {
    const std::pair<uint16_t, uint32_t> cases[] = {{0, 136},  {9, 145},  {28, 164}, {41, 240}, {49, 240},
                                                   {50, 241}, {85, 244}, {86, 245}, {94, 245}};
    for (const auto& [kind, material] : cases)
        EXPECT_EQ(ground_prop_model(kind, glm::mat4(1.0f)).packed_material, material) << kind;
    for (const uint16_t kind : {uint16_t{29}, uint16_t{34}, uint16_t{40}})
        EXPECT_EQ(ground_prop_model(kind, glm::mat4(1.0f)).packed_material,
                  models::animated_model(stone_model_name(kind)).material)
            << kind;
}

// Soft props bend with the wind, stiff ones stand: loose bushes, ferns, wildflowers and reeds, and
// every surface prop but the fourteen wood, stone, bone and bulky ones.
TEST(GroundDecor, SoftPropsSwayAndStiffOnesStand) {
    const std::set<uint16_t> stiff_surface = {61, 62, 63, 64, 65, 75, 80, 83, 85, 86, 89, 90, 92, 94};
    for (uint16_t kind = 0; kind < kGroundPropKinds; ++kind) {
        bool soft = kind == 9 || kind == 10 || kind == 11 || kind == 25;
        if (kind >= 41) soft = !stiff_surface.contains(kind);
        EXPECT_EQ(ground_prop_model(kind, glm::mat4(1.0f)).sway, soft ? 1.0f : 0.0f) << kind;
    }
    // The tint stays white and opaque: the shaders read its fourth channel as alpha.
    EXPECT_EQ(ground_prop_model(9, glm::mat4(1.0f)).tint, glm::vec4(1.0f));
}

// The colour a ground-prop vertex shows, by name: its shade is linear, named here as seen.
std::string ground_prop_colour_name(const models::ShapeVertex& v) {
    const float r = std::pow(v.shade[0], 1.0f / 2.2f), g = std::pow(v.shade[1], 1.0f / 2.2f);
    const float b = std::pow(v.shade[2], 1.0f / 2.2f);
    if (std::min({r, g, b}) > 0.85f) return "white";
    if (std::max({r, g, b}) - std::min({r, g, b}) < 0.08f) return "grey";
    if (g > r * 1.15f && g > b * 1.15f) return "green";
    if (r > 0.75f && g > 0.6f && b < 0.35f) return "yellow";
    if (r > 0.6f && g < 0.3f && b < 0.35f) return "red";
    if (r > 0.75f && b > 0.5f && g < 0.6f) return "pink";
    if (r > g * 1.1f && b > g * 1.3f) return "violet";
    if (b > r * 1.3f && b > g * 1.2f) return "blue";
    if (r > g && g > b && r < 0.6f && r - b > 0.1f) return "brown";
    return "other";
}

// Each kind is drawn as what it is named, in the colours of its parts, not as a grey stone: the
// shape holds at least a few vertices of every colour named for it.
TEST(GroundDecor, GroundPropsWearTheColoursOfWhatTheyAre) {
    struct Case {
        uint16_t kind;
        std::set<std::string> colours;
    };
    const Case cases[] = {
        {11, {"green", "white", "yellow", "pink", "violet", "blue"}},  // Wildflowers
        {69, {"green", "violet", "pink"}},                             // Lupins
        {73, {"green", "yellow"}},                                     // Marsh marigolds
        {9, {"green"}},                                                // Leafy bush
        {41, {"green", "red"}},                                        // Bramble berries
        {25, {"green", "brown"}},                                      // Riverbank reeds
        {5, {"brown"}},                                                // Fallen log
        {13, {"red", "white"}},                                        // Giant toadstool
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << ground_prop_name(c.kind));
        const models::OrganicShape& shape = models::shape_atlas().shapes.at(stone_shape(c.kind) - 1u);
        std::map<std::string, size_t> seen;
        for (const models::ShapeVertex& v : shape.vertices)
            seen[ground_prop_colour_name(v)] += 1;
        for (const std::string& name : c.colours)
            EXPECT_GE(seen[name], 8u) << name;
        EXPECT_LT(seen["grey"] * 4, shape.vertices.size());
    }
    // The rocks are the stones themselves.
    for (const uint16_t kind : {uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
        const models::OrganicShape& shape = models::shape_atlas().shapes.at(stone_shape(kind) - 1u);
        for (const models::ShapeVertex& v : shape.vertices)
            EXPECT_EQ(ground_prop_colour_name(v), "grey") << ground_prop_name(kind);
    }
}

// A kind's size (its half widths and top, measured from its shape) decides where its props fit,
// and the plants and flora that keep out of them: the shapes fill the boxes of the stones that
// stood for them before, so no prop moved when they came. Recorded from those stones.
TEST(GroundDecor, GroundPropShapesKeepTheBoxesTheirPlacementWasMeasuredFrom) {
    struct Case {
        uint16_t kind;
        GroundPropSize size;
    };
    const Case cases[] = {
        {5, {0.361153364f, 0.285848796f, 0.397704571f}},  {11, {0.360337883f, 0.404933095f, 0.633306861f}},
        {25, {0.828995883f, 0.865732551f, 0.846033216f}}, {41, {0.200120032f, 0.183313549f, 0.196866453f}},
        {69, {0.207750678f, 0.272279322f, 0.279139787f}}, {73, {0.409261554f, 0.395346582f, 0.363179982f}},
        {94, {1.50634503f, 1.37750852f, 1.58529615f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << ground_prop_name(c.kind));
        const GroundPropSize& size = ground_prop_sizes()[c.kind];
        EXPECT_FLOAT_EQ(size.half_x, c.size.half_x);
        EXPECT_FLOAT_EQ(size.half_z, c.size.half_z);
        EXPECT_FLOAT_EQ(size.top, c.size.top);
    }
}

// A struck prop shakes by its wobble; at wobble 0 it is drawn exactly like the others.
TEST(GroundDecor, StruckPropShakesAroundItsBase) {
    const GroundProp p = ground_prop(2, {4.0f, 9.0f, 4.0f});
    const glm::vec3 viewer(5.0f, 9.0f, 4.0f);
    std::vector<models::PosedPart> still, zero, shaken, other;
    append_ground_props({p}, StruckProp{}, viewer, 1.6f, still);
    append_ground_props({p}, StruckProp{true, {3, -2, 5}, 0.0f}, viewer, 1.6f, zero);
    append_ground_props({p}, StruckProp{true, {3, -2, 5}, 0.5f}, viewer, 1.6f, shaken);
    append_ground_props({p}, StruckProp{true, {3, -2, 6}, 0.5f}, viewer, 1.6f, other);
    EXPECT_EQ(zero[0].model, still[0].model);
    EXPECT_EQ(other[0].model, still[0].model);
    EXPECT_NE(shaken[0].model, still[0].model);
    EXPECT_EQ(origin_of(shaken[0]), origin_of(still[0]));
    // Squashed by 1 − 0.6·0.5 along its own y axis, widened by 1 + 0.4·0.5 along x.
    EXPECT_NEAR(glm::length(glm::vec3(shaken[0].model[1])), 0.7f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(shaken[0].model[0])), 1.2f, 1e-5f);
}

TEST(GroundDecor, ShakeTurnsAboutXThenZ) {
    const glm::mat4 w = prop_shake(0.3f, 0.3f, 0.4f);
    // The y axis first leans toward +z (about x by 0.18), then turns about z by 0.3.
    const glm::vec3 y = glm::vec3(w[1]) / (1.0f - 0.4f * 0.3f);
    EXPECT_NEAR(y.z, std::sin(0.18f), 1e-5f);
    EXPECT_NEAR(y.x, -std::sin(0.3f) * std::cos(0.18f), 1e-5f);
}

CaveProp cave_prop(uint32_t entry, glm::vec3 at) {
    CaveProp p;
    p.entry = entry;
    p.x = at.x;
    p.y = at.y;
    p.z = at.z;
    p.cell_x = 1;
    p.cell_z = 2;
    p.slot = 4;
    p.standing = 1;
    return p;
}

// Reach = (min(height, 2)·14 + 22 + 12 if glowing) · detail.
TEST(GroundDecor, CavePropReachGrowsWithHeightAndGlow) {
    const auto& catalogue = cave_prop_catalogue();
    std::optional<uint32_t> glowing, plain;
    for (uint32_t i = 0; i < catalogue.size(); ++i) {
        auto& slot = catalogue[i].glow ? glowing : plain;
        if (!slot) slot = i;
    }
    ASSERT_TRUE(glowing && plain);
    for (const uint32_t entry : {*glowing, *plain}) {
        const CavePropEntry& e = catalogue[entry];
        SCOPED_TRACE(e.id);
        const float reach = (std::min(e.height, 2.0f) * 14.0f + 22.0f + (e.glow ? 12.0f : 0.0f)) * 1.6f;
        CavePropState state;
        state.cells[CellKey{1, 2}] = {cave_prop(entry, {0.0f, -30.0f, 0.0f})};
        std::vector<models::PosedPart> near, far;
        update_cave_props(state, StruckProp{}, {reach * 0.99f, -30.0f, 0.0f}, 1.6f, near);
        update_cave_props(state, StruckProp{}, {reach * 1.01f, -30.0f, 0.0f}, 1.6f, far);
        ASSERT_EQ(near.size(), 1u);
        EXPECT_TRUE(far.empty());
        EXPECT_EQ(near[0].shape, e.shape);
        EXPECT_EQ(near[0].packed_material, e.material);

        state.cells[CellKey{1, 2}][0].standing = 0;
        near.clear();
        update_cave_props(state, StruckProp{}, {0.5f, -30.0f, 0.0f}, 1.6f, near);
        EXPECT_TRUE(near.empty());
    }
}

FloraProp flora_prop(uint64_t entry, glm::vec3 at) {
    FloraProp p;
    p.entry = entry;
    p.x = at.x;
    p.y = at.y;
    p.z = at.z;
    p.present = true;
    return p;
}

// The first catalogue entry of a layer.
uint64_t entry_of_layer(FloraLayer layer) {
    const auto& catalogue = flora_catalogue();
    for (uint64_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].layer == layer) return i;
    ADD_FAILURE() << "no flora entry of layer " << int(layer);
    return 0;
}

// A flower: reach (14 + 8·min(D, 1))·(0.8 + 0.2·scale)·detail, at most 60; the level steps at
// max(0.3·reach, 10) and max(0.6·reach, 20).
TEST(GroundDecor, FloraReachAndLevelOfDetail) {
    const uint64_t flower = entry_of_layer(FloraLayer::Flower);
    const FloraPropEntry& e = flora_catalogue()[flower];
    const float d = std::max(2.0f * std::max(e.half_x, e.half_z), e.height);
    for (const float detail : {1.0f, 1.6f, 5.0f}) {
        SCOPED_TRACE(detail);
        const float reach = std::min((14.0f + 8.0f * std::min(d, 1.0f)) * detail, 60.0f);
        FloraFeed feed;
        feed.cells[CellKey{0, 0}] = {flora_prop(flower, {6.0f, 0.0f, 6.0f})};
        auto level_at = [&](float distance) -> int {
            std::vector<models::PosedPart> out;
            flora_draw_instances(feed, {6.0f, distance, 6.0f}, detail, out);
            if (out.empty()) return -1;
            EXPECT_EQ(out[0].packed_material, e.material);
            return out[0].shape - e.shape;
        };
        const float t1 = std::max(0.3f * reach, 10.0f), t0 = std::max(0.6f * reach, 20.0f);
        EXPECT_EQ(level_at(std::min(t1, reach) * 0.98f), 0);
        if (t1 < reach) EXPECT_EQ(level_at(std::min(t1 * 1.02f, reach * 0.99f)), 1);
        if (t0 < reach) {
            EXPECT_EQ(level_at(t0 * 0.99f), 1);
            EXPECT_EQ(level_at(std::min(t0 * 1.01f, reach * 0.99f)), 2);
        }
        EXPECT_EQ(level_at(reach * 1.01f), -1);
    }
}

// Every flora entry reaches c · (0.8 + 0.2 · scale) · detail, c by its layer from its size
// D = max(2 · max(half_x, half_z), height); at most 60 for the small layers (Fern to Fungus, and
// Float lower than 1.2), at most 150 for the rest.
TEST(GroundDecor, FloraReachByLayerCappedForSmallPlants) {
    using L = FloraLayer;
    const auto& catalogue = flora_catalogue();
    const float detail = 3.0f;
    int capped_small = 0, capped_large = 0;
    for (uint64_t i = 0; i < catalogue.size(); ++i) {
        const FloraPropEntry& e = catalogue[i];
        const float d = std::max(2.0f * std::max(e.half_x, e.half_z), e.height);
        float c = 14.0f + 8.0f * std::min(d, 1.0f);
        if (e.layer == L::Sapling || e.layer == L::Shrub)
            c = 26.0f + 6.0f * std::min(d, 2.5f) + 6.0f * std::min(std::max(d - 2.5f, 0.0f), 8.0f);
        else if (e.layer == L::Fern || e.layer == L::Grass)
            c = 18.0f + 6.0f * std::min(d, 1.5f);
        else if (e.layer == L::Log || e.layer == L::Stump || e.layer == L::Rock)
            c = 34.0f + 6.0f * std::min(d, 2.5f);
        else if (e.layer == L::Vine || e.layer == L::Liana)
            c = 30.0f;
        const bool small =
            (e.layer >= L::Fern && e.layer <= L::Fungus) || (e.layer == L::Float && e.height < 1.2f);
        const float cap = small ? 60.0f : 150.0f;
        const float reach = std::min(c * 1.0f * detail, cap);
        capped_small += small && c * detail > 60.0f;
        capped_large += !small && c * detail > 60.0f;
        FloraFeed feed;
        feed.cells[CellKey{0, 0}] = {flora_prop(i, {6.0f, 0.0f, 6.0f})};
        std::vector<models::PosedPart> near, far;
        flora_draw_instances(feed, {6.0f, reach * 0.99f, 6.0f}, detail, near);
        flora_draw_instances(feed, {6.0f, reach * 1.01f, 6.0f}, detail, far);
        EXPECT_EQ(near.size(), 1u) << e.id;
        EXPECT_TRUE(far.empty()) << e.id;
    }
    EXPECT_GT(capped_small, 0);
    EXPECT_GT(capped_large, 0);
}

// A flora prop turns by its yaw about the vertical axis: its x axis goes to (cos, 0, −sin).
TEST(GroundDecor, FloraPropsTurnByTheirYaw) {
    FloraFeed feed;
    FloraProp p = flora_prop(entry_of_layer(FloraLayer::Fern), {6.0f, 0.0f, 6.0f});
    p.yaw = 1.0f;
    feed.cells[CellKey{0, 0}] = {p};
    std::vector<models::PosedPart> out;
    flora_draw_instances(feed, {6.0f, 1.0f, 6.0f}, 1.0f, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].model[0][0], std::cos(1.0f), 1e-5f);
    EXPECT_NEAR(out[0].model[0][1], 0.0f, 1e-5f);
    EXPECT_NEAR(out[0].model[0][2], -std::sin(1.0f), 1e-5f);
    EXPECT_NEAR(out[0].model[2][0], std::sin(1.0f), 1e-5f);
}

// River life in the water reaches (16 + 6 · min(top · scale, 2)) · detail, at most 40.
TEST(GroundDecor, RiverLifeInTheWaterReachesBySize) {
    const auto& catalogue = river_life_catalogue();
    int kinds = 0;
    for (uint32_t k = 0; k < catalogue.size(); ++k) {
        if (catalogue[k].bank) continue;
        ++kinds;
        for (const float detail : {1.0f, 1.6f}) {
            const float limit = std::min((16.0f + 6.0f * std::min(catalogue[k].top, 2.0f)) * detail, 40.0f);
            RiverLifeState state;
            RiverLifePlacement p;
            p.kind = k;
            p.live = 1;
            state.tiles[CellKey{0, 0}] = {p};
            std::vector<models::PosedPart> near, far;
            append_river_life(state, {limit * 0.99f, 0.0f, 0.0f}, detail, near);
            append_river_life(state, {limit * 1.01f, 0.0f, 0.0f}, detail, far);
            EXPECT_EQ(near.size(), 1u) << catalogue[k].id << " " << detail;
            EXPECT_TRUE(far.empty()) << catalogue[k].id << " " << detail;
        }
    }
    EXPECT_GT(kinds, 3);
}

// River-life variants 2 and 3 go at 14 blocks; beyond 28 only variant 0 of an in-water clustered or
// few-piece kind stays, while bank plants and single kinds keep variants 0 and 1.
TEST(GroundDecor, RiverLifeThinsByVariantWithDistance) {
    const auto& catalogue = river_life_catalogue();
    const auto kind_where = [&](auto pick) {
        for (uint32_t k = 0; k < catalogue.size(); ++k)
            if (pick(catalogue[k])) return std::optional<uint32_t>(k);
        return std::optional<uint32_t>();
    };
    const auto clustered = kind_where([](const RiverLifeSpec& e) { return !e.bank && e.kind_class == 0; });
    const auto few = kind_where([](const RiverLifeSpec& e) { return !e.bank && e.kind_class == 1; });
    const auto single = kind_where([](const RiverLifeSpec& e) { return !e.bank && e.kind_class == 2; });
    const auto bank = kind_where([](const RiverLifeSpec& e) { return e.bank; });
    ASSERT_TRUE(clustered && few && single && bank);
    // Detail 3 puts every limit at 40 blocks or more, beyond the distances tried.
    const float detail = 3.0f;
    const auto drawn = [&](uint32_t kind, uint8_t variant, float distance) {
        RiverLifeState state;
        RiverLifePlacement p;
        p.kind = kind;
        p.variant = variant;
        p.live = 1;
        state.tiles[CellKey{0, 0}] = {p};
        std::vector<models::PosedPart> out;
        append_river_life(state, {distance, 0.0f, 0.0f}, detail, out);
        return out.size() == 1;
    };
    for (const uint32_t kind : {*clustered, *few, *single, *bank}) {
        const RiverLifeSpec& e = catalogue[kind];
        const bool keeps_one_far = e.bank || e.kind_class == 2;
        SCOPED_TRACE(e.id);
        for (uint8_t v = 0; v < 4; ++v) {
            EXPECT_TRUE(drawn(kind, v, 13.9f)) << int(v);
            EXPECT_TRUE(drawn(kind, v, 14.0f)) << int(v);
            EXPECT_EQ(drawn(kind, v, 14.1f), v <= 1) << int(v);
            EXPECT_EQ(drawn(kind, v, 27.9f), v <= 1) << int(v);
            EXPECT_EQ(drawn(kind, v, 28.1f), v == 0 || (v == 1 && keeps_one_far)) << int(v);
        }
    }
}

TEST(GroundDecor, FloraSkipsFallenPropsAndFarTilesAndSwaysSoftPlants) {
    const uint64_t fern = entry_of_layer(FloraLayer::Fern), rock = entry_of_layer(FloraLayer::Rock);
    FloraFeed feed;
    FloraProp fallen = flora_prop(fern, {7.0f, 0.0f, 7.0f});
    fallen.present = false;
    feed.cells[CellKey{0, 0}] = {flora_prop(fern, {6.0f, 0.0f, 6.0f}), fallen,
                                 flora_prop(rock, {5.0f, 0.0f, 5.0f})};
    // A tile whose centre lies beyond 80·detail + 9 is passed over whatever its props.
    feed.cells[CellKey{20, 0}] = {flora_prop(fern, {6.0f, 0.0f, 6.0f})};
    std::vector<models::PosedPart> out;
    flora_draw_instances(feed, {6.0f, 1.0f, 6.0f}, 1.0f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sway, 1.0f);
    EXPECT_EQ(out[1].sway, 0.0f);
}

// Ground props, then cave props, then flora, whatever the order of the cells.
TEST(GroundDecor, StagesComeInTheirGroupOrder) {
    World w = World::create(0x9e0c'0001, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    WorldState& s = state_of(w);
    for (int32_t t = 0; t < 3; ++t) {
        GroundProp g = ground_prop(1, {float(t), 0.0f, 0.0f});
        g.tile_x = t;
        s.ground_prop_cells.cells[CellKey{2 - t, t}] = {g};
        s.cave_prop_feed.cells[CellKey{t, 2 - t}] = {cave_prop(0, {float(t), 1.0f, 0.0f})};
        s.flora_props.cells[CellKey{0, t - 1}] = {
            flora_prop(entry_of_layer(FloraLayer::Shrub), {float(t), 2.0f, 0.0f})};
    }
    std::vector<models::PosedPart> out;
    update_ground_props(w, {1.0f, 1.0f, 0.0f}, out);
    ASSERT_EQ(out.size(), 9u);
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(origin_of(out[i]).y, float(i / 3));
    }
    // Within a stage the cells come in key order, the same in every process.
    EXPECT_EQ(origin_of(out[0]).x, 2.0f);
    EXPECT_EQ(origin_of(out[3]).x, 0.0f);
}

// Streams a Biomes world around its spawn point; every standing prop that blocks a body is drawn
// at its place for a viewer bumping into it.
TEST(GroundDecor, EverySolidPropIsDrawnWhereItBlocks) {
    World w = World::create(0xf10a'3112, ForestGenerator::Models, WorldKind::Biomes, 2, 1);
    const auto [sx, sy, sz] = w.spawn_point();
    for (int i = 0; i < 6000 && (state_of(w).flora_props.busy || state_of(w).flora_props.passes == 0 ||
                                 state_of(w).ground_prop_cells.busy);
         ++i) {
        stream_world(w, sx, sy, sz);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 12; ++i)
        stream_world(w, sx, sy, sz);
    const WorldState& s = state_of(w);
    std::vector<std::pair<glm::vec3, uint16_t>> solid;
    for (const GroundProp& p : s.ground_prop_cells.solid_props)
        solid.push_back({{p.x, p.y, p.z}, stone_shape(p.kind)});
    for (const FloraProp& p : s.flora_props.solid_props)
        solid.push_back({{p.x, p.y, p.z}, flora_catalogue()[p.entry].shape});
    for (const CaveProp& p : s.cave_prop_feed.solid_props)
        solid.push_back({{p.x, p.y, p.z}, cave_prop_catalogue()[p.entry].shape});
    ASSERT_FALSE(solid.empty());
    for (const auto& [at, shape] : solid) {
        std::vector<models::PosedPart> out;
        update_ground_props(w, at + glm::vec3(0.6f, 1.2f, 0.0f), out);
        const bool drawn = std::any_of(out.begin(), out.end(), [&](const models::PosedPart& p) {
            return origin_of(p) == at && p.shape == shape;
        });
        EXPECT_TRUE(drawn) << at.x << " " << at.y << " " << at.z;
    }
}

// What the game points a player at (the standing props it reads by radius) is what the frame draws:
// every such prop near a seed's shore, seen from 3 m, comes out once at its place with its kind's
// shape, and that shape has triangles. The Small rock by the wall on seed 12345 is among them.
TEST(GroundDecor, EveryPropFoundByRadiusIsDrawnWithAShape) {
    World w = World::create(12345, ForestGenerator::Models, WorldKind::Islands, 2, 1);
    const glm::vec3 rock(-59.619f, 17.99f, -174.331f);
    // Until the chunks around the rock are in and their prop cells built: on a loaded machine the
    // first cells to arrive need not be the rock's.
    const auto settled = [&] {
        return streaming_at_rest(w.stream_counts()) && !state_of(w).ground_prop_cells.busy &&
               !ground_props_within(w, {rock.x, rock.y, rock.z}, 12.0f).empty();
    };
    for (int i = 0; i < 12000 && !settled(); ++i) {
        stream_world(w, rock.x, rock.y, rock.z);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 12; ++i)
        stream_world(w, rock.x, rock.y, rock.z);
    const std::vector<GroundPropRecord> found = ground_props_within(w, {rock.x, rock.y, rock.z}, 12.0f);
    ASSERT_FALSE(found.empty());
    bool small_rock = false;
    for (const GroundPropRecord& r : found) {
        SCOPED_TRACE(::testing::Message() << ground_prop_name(r.kind) << " at " << r.position[0] << " "
                                          << r.position[1] << " " << r.position[2]);
        const glm::vec3 at(r.position[0], r.position[1], r.position[2]);
        small_rock = small_rock || (r.kind == 1 && glm::distance(at, rock) < 0.01f);
        std::vector<models::PosedPart> out;
        update_ground_props(w, at + glm::vec3(3.0f, 1.6f, 0.0f), out);
        const auto drawn = std::count_if(out.begin(), out.end(), [&](const models::PosedPart& p) {
            return origin_of(p) == at && p.shape == stone_shape(r.kind);
        });
        EXPECT_EQ(drawn, 1);
        EXPECT_GE(models::shape_atlas().shapes.at(stone_shape(r.kind) - 1u).indices.size(), 3u);
    }
    EXPECT_TRUE(small_rock);
}

}  // namespace
}  // namespace mf::world
