#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>

#include "base/num.h"
#include "helpers.h"
#include "models/bones.h"
#include "models/instances.h"
#include "models/reparent.h"
#include "models/rig.h"
#include "models/shared/planet_seam.h"
#include "models/shared/weather_snapshot.h"

namespace mf::models {
namespace {

TEST(PlanetSeam, WrapsWithoutAStep) {
    // A height field that does not repeat on its own.
    const PlanetHeightFn field = [](uint8_t, uint64_t, float x, float z) {
        return x * 0.01f + std::sin(z * 0.003f) * 5.0f;
    };
    int samples = 0;
    const PlanetHeightFn counted = [&](uint8_t k, uint64_t s, float x, float z) {
        ++samples;
        return field(k, s, x, z);
    };
    const int32_t p = 8784;
    // Far from the seam: one sample of the field itself.
    EXPECT_FLOAT_EQ(planet_height_wrapped(p, 100.0f, -200.0f, 0, 1, counted), field(0, 1, 100.0f, -200.0f));
    EXPECT_EQ(samples, 1);
    // Just below the seam on x the value is the field one period back: continuous across the wrap.
    const float below = planet_height_wrapped(p, p / 2.0f - 0.01f, 10.0f, 0, 1, field);
    const float above = planet_height_wrapped(p, p / 2.0f + 0.01f, 10.0f, 0, 1, field);
    EXPECT_NEAR(below, above, 1e-3f);
    EXPECT_NEAR(below, field(0, 1, -p / 2.0f, 10.0f), 1e-3f);
    // Both axes near the seam take four samples; x and x + P agree.
    samples = 0;
    planet_height_wrapped(p, p / 2.0f - 50.0f, p / 2.0f - 20.0f, 0, 1, counted);
    EXPECT_EQ(samples, 4);
    for (float x : {-5000.0f, -12.5f, 4000.0f})
        EXPECT_NEAR(planet_height_wrapped(p, x, 3.0f, 0, 1, field),
                    planet_height_wrapped(p, x + p, 3.0f, 0, 1, field), 1e-2f);
}

TEST(Reparent, AppliesTheParentToTheModelMatrixOnly) {
    PosedPart a;
    a.model = glm::translate(glm::mat4(1.0f), {1, 2, 3});
    a.neighbours[1] = glm::scale(glm::mat4(1.0f), {2, 2, 2});
    a.packed_material = 9;
    a.shape = 44;
    std::vector<PosedPart> out;
    append_reparented_parts(std::span(&a, 1), glm::mat4(1.0f), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::memcmp(&out[0], &a, sizeof a), 0);
    append_reparented_parts(std::span(&a, 1), glm::translate(glm::mat4(1.0f), {10, 0, 0}), out);
    EXPECT_EQ(out[1].model[3], glm::vec4(11, 2, 3, 1));
    EXPECT_EQ(out[1].neighbours[1], a.neighbours[1]);
    append_reparented_parts({}, glm::mat4(2.0f), out);
    EXPECT_EQ(out.size(), 2u);
}

TEST(WeatherSnapshot, CopiesTheRecordAndAnswersZerosOncePoisoned) {
    write_weather_ambience([](WeatherAmbience& w) { w.values = {1, 2, 3, 4}; });
    EXPECT_EQ(weather_ambience_snapshot().values, (std::array<uint32_t, 4>{1, 2, 3, 4}));
    // The poisoning lasts for the process, so it runs in a child of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            try {
                write_weather_ambience([](WeatherAmbience&) { throw std::runtime_error("writer died"); });
            } catch (const std::runtime_error&) {
                std::_Exit(weather_ambience_snapshot().values == std::array<uint32_t, 4>{} ? 0 : 2);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(weather_ambience_snapshot().values, (std::array<uint32_t, 4>{1, 2, 3, 4}));
}

Model three_bones(bool legion) {
    Model m;
    m.id = "t";
    m.material = 42;
    m.first_shape = 365;
    m.legion = legion;
    m.bones = {{"root", -1, {0, 0, 0}, {0, 0, 0}, std::nullopt},
               {"body", 0, {0, 1, 0}, {0, 0, 0}, uint16_t{4}},
               {"head", 1, {0, 2, 0}, {0, 0, 0}, uint16_t{5}}};
    return m;
}

TileAnswer never_resident(uint32_t) {
    return {};
}
TileAnswer slot_seven(uint32_t) {
    return {true, 519};
}

TEST(BoneInstances, FiltersMaterialsAndShapeIds) {
    const Model m = three_bones(false);
    const std::vector<glm::mat4> mats(3, glm::mat4(1.0f));
    std::vector<PosedPart> parts;
    push_bone_instances(m, mats, parts, glm::vec4(0.5f), BoneFilter::all());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].shape, 474);
    EXPECT_EQ(parts[1].shape, 475);
    EXPECT_EQ(parts[0].packed_material, 42u);
    EXPECT_EQ(parts[0].tint, glm::vec4(0.5f));

    struct Case {
        const char* what;
        BoneFilter filter;
        std::vector<uint16_t> shapes;
    };
    const uint8_t flags[3] = {1, 1, 0};
    const uint8_t all_flags[3] = {1, 1, 1};
    const size_t skip[1] = {2};
    const Case cases[] = {
        {"all but one", BoneFilter::all_but_one(1), {475}},
        {"all but one beyond the bones", BoneFilter::all_but_one(9), {474, 475}},
        {"mask", BoneFilter::mask_and_one_exclusion(flags, std::nullopt), {474}},
        {"mask and exclusion", BoneFilter::mask_and_one_exclusion(all_flags, 1), {475}},
        {"mask and list", BoneFilter::mask_and_exclusion_list(all_flags, skip), {474}},
        {"one index", BoneFilter::mask_and_one_index(all_flags, 2), {475}},
        {"one index with its flag clear", BoneFilter::mask_and_one_index(flags, 2), {}},
    };
    for (const Case& c : cases) {
        std::vector<PosedPart> out;
        push_bone_instances(m, mats, out, glm::vec4(1.0f), c.filter);
        std::vector<uint16_t> shapes;
        for (const auto& p : out)
            shapes.push_back(p.shape);
        EXPECT_EQ(shapes, c.shapes) << c.what;
    }
    // A creature model draws only while its tile is resident, with the tile's layer code.
    const Model creature = three_bones(true);
    std::vector<PosedPart> out;
    push_bone_instances(creature, mats, out, glm::vec4(1.0f), BoneFilter::all(), never_resident);
    EXPECT_TRUE(out.empty());
    push_bone_instances(creature, mats, out, glm::vec4(1.0f), BoneFilter::all(), slot_seven);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].packed_material, 519u);
    // More matrices than bones is a broken invariant; a short flag list too.
    const std::vector<glm::mat4> four(4, glm::mat4(1.0f));
    EXPECT_NE(
        test::panic_message([&] { push_bone_instances(m, four, out, glm::vec4(1.0f), BoneFilter::all()); }),
        "");
    const uint8_t short_flags[2] = {1, 1};
    EXPECT_NE(test::panic_message([&] {
                  push_bone_instances(m, mats, out, glm::vec4(1.0f),
                                      BoneFilter::mask_and_one_exclusion(short_flags, {}));
              }),
              "");

    std::vector<size_t> idx = {0, 1, 2};
    retain_bones_with_shapes(m, idx);
    EXPECT_EQ(idx, (std::vector<size_t>{1, 2}));
}

TEST(Rig, PairsFlagsAndStrideSpeeds) {
    const Model m = three_bones(false);
    Model other = three_bones(false);
    other.bones.insert(other.bones.begin() + 1, Bone{"head", 0, {0, 0, 0}, {0, 0, 0}, std::nullopt});
    const std::vector<std::string> names = {"head", "body"};
    EXPECT_EQ(pair_bones_by_name(names, m, other), (std::vector<std::pair<size_t, size_t>>{{2, 1}, {1, 2}}));
    EXPECT_TRUE(pair_bones_by_name({}, m, other).empty());
    const std::vector<std::string> missing = {"tail"};
    EXPECT_EQ(test::panic_message([&] { pair_bones_by_name(missing, m, other); }), "t has no bone tail");
    const uint8_t a[5] = {1, 0, 0, 1, 0}, b[3] = {0, 0, 1};
    EXPECT_EQ(union_bone_flags(a, b), (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(body_bone_flags(m, 0, 3), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_TRUE(body_bone_flags(Model{}, 2, 2).empty());

    std::vector<glm::vec3> track(96);
    for (size_t i = 0; i < 96; ++i)
        track[i] = {0.0f, 0.0f, float(i * i) * 0.001f};
    const auto flat = ground_contact_speeds(track, 0.0f, 0, 96);
    ASSERT_EQ(flat.size(), 96u);
    EXPECT_NEAR(flat[0], std::abs(track[1].z - track[95].z) * 48.0f, 1e-5f);
    EXPECT_NEAR(flat[95], std::abs(track[0].z - track[94].z) * 48.0f, 1e-5f);
    track[10].y = 0.5f;
    EXPECT_EQ(ground_contact_speeds(track, 0.0f, 0, 96).size(), 95u);
    EXPECT_NE(test::panic_message([&] { ground_contact_speeds(std::span(track).first(10), 0.0f, 0, 10); }),
              "");

    EXPECT_TRUE(std::isinf(fists_to_throat(m, std::nullopt)));
}

TEST(ShapeInstances, BoxesAndGlassOrder) {
    std::vector<ShapeBox> bounds = {{{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, {{0, 1, 0}, {1, 1, 1}}};
    PoseView unit;
    WorldBox b = actor_pose_bounds(unit, bounds);
    EXPECT_EQ(b.min, (std::array<float, 3>{-0.5f, -0.5f, -0.5f}));
    unit.last = 4242.0f;  // a footing part reaches sideways and down
    b = actor_pose_bounds(unit, bounds);
    EXPECT_EQ(b.min, (std::array<float, 3>{-1.5f, -3.5f, -1.5f}));
    EXPECT_EQ(b.max, (std::array<float, 3>{1.5f, 0.5f, 1.5f}));

    PoseView bent;
    bent.shape = 1;
    bent.packed_material = 81;
    bent.model = glm::scale(glm::mat4(1.0f), {2, 1, 1});
    const WorldBox plain = box_under(bounds[1], bent.model);
    b = actor_pose_bounds(bent, bounds);
    EXPECT_EQ(b.min, plain.min);
    EXPECT_EQ(b.max, plain.max);
    bent.neighbours[2] = glm::translate(glm::mat4(1.0f), {0, 5, 0});
    EXPECT_EQ(actor_pose_bounds(bent, bounds).max[1], 7.0f);
    PoseView beyond;
    beyond.shape = 2;
    EXPECT_NE(test::panic_message([&] { actor_pose_bounds(beyond, bounds); }), "");

    PoseView near_glass, far_glass, solid;
    near_glass.packed_material = 14;
    near_glass.model = glm::translate(glm::mat4(1.0f), {1, 0, 0});
    far_glass.packed_material = 500;
    far_glass.model = glm::translate(glm::mat4(1.0f), {9, 0, 0});
    const glm::vec3 cam{0, 0, 0};
    EXPECT_TRUE(translucent_pose_order(cam, solid, near_glass, bounds));
    EXPECT_FALSE(translucent_pose_order(cam, near_glass, solid, bounds));
    EXPECT_FALSE(translucent_pose_order(cam, solid, solid, bounds));
    EXPECT_TRUE(translucent_pose_order(cam, far_glass, near_glass, bounds));  // farther first
    EXPECT_FALSE(translucent_pose_order(cam, near_glass, far_glass, bounds));
    EXPECT_FALSE(translucent_pose_order(cam, near_glass, near_glass, bounds));
}

TEST(ShapeInstances, HellFiresByDistance) {
    for (auto [distance, expected] : {std::pair(20.0f, 4u), std::pair(10.0f, 9u), std::pair(35.0f, 0u)}) {
        HellFireWorld w;
        w.fire_site = [&](int32_t cx, int32_t cz) -> std::optional<HellFireSite> {
            const int32_t sx = int32_t(std::floor(distance / 5.0f));
            if (cx == sx && cz == 0) return HellFireSite{{distance, 10.0f, 2.5f}, 7};
            return std::nullopt;
        };
        w.is_air = [](int32_t, int32_t y, int32_t) { return y >= 10; };
        std::vector<PosedPart> parts;
        draw_hell_fires(w, {0.0f, 10.0f, 2.5f}, 1.25f, parts);
        EXPECT_EQ(parts.size(), expected) << distance;
        for (const auto& p : parts) {
            EXPECT_EQ(p.packed_material, 41u);
            EXPECT_EQ(p.shape, 0);
        }
        w.is_air = [](int32_t, int32_t, int32_t) { return true; };  // nothing to stand on
        parts.clear();
        draw_hell_fires(w, {0.0f, 10.0f, 2.5f}, 1.25f, parts);
        EXPECT_TRUE(parts.empty());
    }
}

}  // namespace
}  // namespace mf::models
