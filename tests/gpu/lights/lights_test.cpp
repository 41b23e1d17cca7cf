#include "gpu/lights/lights.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <set>
#include <utility>

#include "world/mesh/frame_lanterns.h"

namespace mf::gpu {
namespace {

const glm::vec3 origin(0.0f);

LightPoint point(float x, float y, float z, uint8_t kind) {
    return {{x, y, z}, kind, {}};
}

TEST(FrameLights, KindTableScalesColourToStrength) {
    for (uint8_t kind = 1; kind <= 11; ++kind) {
        const auto s = light_source_of_kind(kind, {1.0f, 2.0f, 3.0f});
        ASSERT_TRUE(s) << int(kind);
        EXPECT_GT(s->reach, 0.0f);
        EXPECT_EQ(s->weight, 1.0f);
    }
    const auto torch = light_source_of_kind(1, origin);
    EXPECT_NEAR(luminance(torch->colour), 22.0f, 1e-4f);
    EXPECT_EQ(torch->reach, 13.0f);
    EXPECT_NEAR(luminance(light_source_of_kind(5, origin)->colour), 2.6f, 1e-5f);
    EXPECT_EQ(light_source_of_kind(3, origin, 1.0f, true)->reach, 0.0f);
    EXPECT_FALSE(light_source_of_kind(0, origin));
    EXPECT_FALSE(light_source_of_kind(12, origin));
}

TEST(FrameLights, ChoosesAtMostFourMovingLights) {
    // Five torches bunched together count as one light.
    std::vector<LightPoint> bunch;
    for (int i = 0; i < 5; ++i)
        bunch.push_back(point(10.0f + 0.1f * static_cast<float>(i), 0.0f, 0.0f, 1));
    auto one = choose_frame_lights(bunch, origin);
    ASSERT_EQ(one.chosen.size(), 1u);
    EXPECT_EQ(one.handheld_lantern, 1);

    // Six spread lights: the first stays first, the rest nearest first, four in all.
    std::vector<LightPoint> spread{point(20, 0, 0, 2), point(15, 0, 0, 3), point(5, 0, 0, 4),
                                   point(0, 0, 0, 0),  point(8, 0, 0, 6),  point(2, 0, 0, 7),
                                   point(12, 0, 0, 8)};
    auto four = choose_frame_lights(spread, origin);
    ASSERT_EQ(four.chosen.size(), 4u);
    EXPECT_EQ(four.chosen[0].kind, 2);
    EXPECT_EQ(four.chosen[1].kind, 7);
    EXPECT_EQ(four.chosen[2].kind, 4);
    EXPECT_EQ(four.chosen[3].kind, 6);
    EXPECT_EQ(four.handheld_lantern, 2);
}

TEST(FrameLights, GlowsFillFreePlacesOnly) {
    const glm::vec3 cam(0.0f, 64.0f, 0.0f);
    // A glow 29.9 blocks away is taken and becomes no record; one at 30.1 is not taken.
    std::vector<LightPoint> pts{point(29.9f, 64.0f, 0.0f, 5), point(0.0f, 64.0f, 30.1f, 5)};
    auto chosen = choose_frame_lights(pts, cam);
    ASSERT_EQ(chosen.chosen.size(), 1u);
    EXPECT_EQ(chosen.chosen[0].position.x, 29.9f);
    EXPECT_EQ(chosen.handheld_lantern, 0);
    LightGathering in;
    in.chosen = chosen.chosen;
    in.camera = cam;
    EXPECT_TRUE(gather_light_records(in).empty());

    // A glow within 3 blocks of a chosen light is left out; the hand-held kind is the torch's.
    std::vector<LightPoint> crowd{point(1.0f, 64.0f, 0.0f, 5), point(2.0f, 64.0f, 0.0f, 1),
                                  point(10.0f, 64.0f, 0.0f, 5)};
    auto c = choose_frame_lights(crowd, cam);
    ASSERT_EQ(c.chosen.size(), 2u);
    EXPECT_EQ(c.chosen[0].kind, 1);
    EXPECT_EQ(c.chosen[1].position.x, 10.0f);
    EXPECT_EQ(c.handheld_lantern, 1);
    in.chosen = c.chosen;
    auto records = gather_light_records(in);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].position, glm::vec3(2.0f, 64.0f, 0.0f));
}

TEST(FrameLights, HandheldLightClearsTheHeaderInDimensionFive) {
    std::array<glm::vec4, 48> block{};
    block[0] = glm::vec4(1.0f, 2.0f, 3.0f, 4.0f);
    adjust_lantern_header(block, 1, 4);
    adjust_lantern_header(block, 0, 5);
    EXPECT_EQ(block[0].w, 4.0f);
    adjust_lantern_header(block, 1, 5);
    EXPECT_EQ(block[0], glm::vec4(1.0f, 2.0f, 3.0f, 0.0f));
}

TEST(FrameLights, AHeldTorchLeadsTheLanternsAndNamesTheHandheldKind) {
    std::vector<world::ShapeInstance> held;
    world::push_held_fixture(world::HeldFixture::Torch, {0.0f, 80.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 1.0f, held);
    // A placed flame a few blocks off follows the held one.
    world::push_flame({3.0f, 80.0f, -4.0f}, 0.3f, 1.0f, 1.0f, true, held);
    FrameLightInput in;
    in.instances = held;
    in.camera = {0.0f, 80.0f, 0.0f};
    const FrameLights lights = frame_lights(in);
    EXPECT_EQ(lights.handheld_lantern, 1);
    ASSERT_EQ(lights.active_lanterns, 2u);
    EXPECT_LT(glm::distance(glm::vec3(lights.lanterns[0]), in.camera), 1.8f);
    EXPECT_EQ(lights.lanterns[0].w, 1.0f);   // caller lights never fade
    EXPECT_EQ(lights.lanterns[2].w, 1.0f);   // lantern kind 1
    EXPECT_EQ(lights.lanterns[1].w, 13.0f);  // its reach
    EXPECT_EQ(lights.lanterns[5].w, 1.0f);
}

TEST(FrameLights, LanternsOfUnloadedChunksAndFarClusters) {
    const std::vector<Lantern> lanterns{{5, 70, -3, 2, 0}, {30, 70, 3, 3, 1}};
    std::set<std::pair<int32_t, int32_t>> loaded{{0, -1}, {1, 0}};
    LightGathering in;
    in.lanterns = lanterns;
    in.chunk_loaded = [&](int32_t x, int32_t z) { return loaded.count({x, z}) > 0; };
    in.view_distance = 100.0f;
    EXPECT_TRUE(gather_light_records(in).empty());

    loaded.erase({1, 0});  // the unlit lantern's chunk is evicted
    auto records = gather_light_records(in);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(glm::distance(records[0].position, glm::vec3(30.5f, 70.6f, 3.5f)), 0.0f, 1e-5f);
    EXPECT_EQ(records[0].reach, 0.0f);

    loaded.clear();
    const std::vector<FarLightCluster> clusters{
        {{0.0f, 500.0f, 92.0f}, 6.0f, 8}, {{0.0f, 10.0f, 94.0f}, 6.0f, 8}, {{94.0f, 10.0f, 0.0f}, 2.0f, 0}};
    in.clusters = clusters;
    records = gather_light_records(in);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].position.x, 30.5f);
    EXPECT_EQ(records[2].position.z, 94.0f);
    EXPECT_EQ(records[2].reach, 16.0f);
    EXPECT_EQ(records[2].weight, 0.25f);
    EXPECT_NEAR(records[2].colour.r, 11.197757f * std::pow(8.0f, 0.75f), 1e-4f);
    EXPECT_NEAR(records[3].colour.g, 3.5832822f, 1e-6f);  // a count of 0 counts as 1
}

// The lava of a held chunk lights the frame from afar: near the surface its glow becomes a far
// pool of the lava's colour with the glow's weight, buried it adds nothing.
TEST(FrameLights, LavaOfAHeldChunkGlowsAsAFarPool) {
    struct Case {
        const char* what;
        int32_t lava_y;  // the column tops at 20
        bool glows;
    };
    const Case cases[] = {{"six below the top", 14, true}, {"seven below the top", 13, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world::ChunkLight light;
        light.ceilings.fill(20);
        light.lava_glow = {{3, c.lava_y, 3}, {4, c.lava_y, 3}};
        world::ResidentLights resident;
        resident.chunks.push_back({{0, 0}, &light});
        FrameLightInput in;
        in.resident = &resident;
        in.camera = {40.0f, 30.0f, 40.0f};
        const FrameLights lights = frame_lights(in);
        if (!c.glows) {
            EXPECT_EQ(lights.far.count, 0u);
            continue;
        }
        ASSERT_EQ(lights.far.count, 1u);
        const float n = std::pow(2.0f, 0.75f);
        EXPECT_NEAR(lights.far.slots[1].r, 11.197757f * n, 1e-4f);
        EXPECT_NEAR(lights.far.slots[1].b, 0.783843f * n, 1e-5f);
        EXPECT_EQ(lights.far.slots[1].w, 0.25f);
        EXPECT_NEAR(glm::distance(glm::vec3(lights.far.slots[0]), glm::vec3(4.0f, c.lava_y + 1.5f, 3.5f)),
                    0.0f, 1e-4f);
    }
}

TEST(FarLightPools, LevelsAndCells) {
    struct Case {
        float distance;
        uint8_t level;
        float edge;
    };
    for (Case c : {Case{100.0f, 0, 4.0f}, Case{255.0f, 0, 4.0f}, Case{256.0f, 1, 8.0f},
                   Case{600.0f, 2, 16.0f}, Case{1500.0f, 3, 32.0f}, Case{5000.0f, 4, 64.0f}}) {
        const FarPoolKey k = far_light_pool_key({c.distance, -1.0f, 0.0f}, origin);
        EXPECT_EQ(k.level, c.level) << c.distance;
        EXPECT_EQ(k.cx, static_cast<int32_t>(std::floor(c.distance / c.edge))) << c.distance;
        EXPECT_EQ(k.cy, -1);
    }
}

TEST(FarLightPools, MergesEqualLightsOfOneCell) {
    const LightSource a{{1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.25f}, 0.0f, 1.0f};
    LightSource b = a;
    b.position = {3.0f, 3.0f, 3.0f};
    const auto pools = build_far_light_pools({100.0f, 0.0f, 0.0f}, {a, b});
    EXPECT_EQ(pools.count, 1u);
    EXPECT_NEAR(glm::distance(glm::vec3(pools.slots[0]), glm::vec3(2.0f)), 0.0f, 1e-5f);  // midpoint
    EXPECT_EQ(pools.slots[0].w, 0.0f);  // reach 0: radius 0 despite the box
    EXPECT_EQ(pools.slots[1], glm::vec4(2.0f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(pools.slots[2], glm::vec4(0.0f));

    b.reach = 5.0f;
    const auto with_reach = build_far_light_pools({100.0f, 0.0f, 0.0f}, {a, b});
    EXPECT_NEAR(with_reach.slots[0].w, 5.0f + 0.5f * std::sqrt(12.0f), 1e-5f);
}

TEST(FarLightPools, IgnoresBlackAndNonFiniteLights) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<LightSource> lights{{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 5.0f, 1.0f},
                                          {{inf, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, 5.0f, 1.0f},
                                          {{1.0f, nan, 3.0f}, {1.0f, 1.0f, 1.0f}, 5.0f, 1.0f}};
    const auto pools = build_far_light_pools(origin, lights);
    EXPECT_EQ(pools.count, 0u);
    for (const glm::vec4& v : pools.slots)
        EXPECT_EQ(v, glm::vec4(0.0f));
}

TEST(FarLightPools, KeepsTheThirtyTwoBrightest) {
    // 40 lights in separate cells along x; brightness falls with the index.
    std::vector<LightSource> lights;
    for (int i = 0; i < 40; ++i) {
        const float c = 100.0f - static_cast<float>(i);
        lights.push_back({{10.0f + 8.0f * static_cast<float>(i), 0.0f, 0.0f}, {c, c, c}, 1.0f, 1.0f});
    }
    const glm::vec3 cam(10.0f + 8.0f * 39.0f, 0.0f, 0.0f);  // the dimmest light sits at the camera
    const auto pools = build_far_light_pools(cam, lights);
    EXPECT_EQ(pools.count, 32u);
    EXPECT_EQ(pools.slots[0].x, cam.x);  // nearest wins by far
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_GT(pools.slots[2 * i + 1].x, 0.0f);

    // Distances below 4 count as 4: a light 2 blocks away ties with one 4 blocks away, and the
    // tie keeps the key order.
    const LightSource white{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1.0f, 1.0f};
    LightSource near = white, farther = white;
    near.position = {2.0f, 0.0f, 0.0f};
    farther.position = {-4.0f, 0.0f, 0.0f};
    const auto tie = build_far_light_pools(origin, {near, farther});
    ASSERT_EQ(tie.count, 2u);
    EXPECT_EQ(tie.slots[0].x, -4.0f);  // the lower cell key comes first
    EXPECT_EQ(tie.slots[2].x, 2.0f);

    EXPECT_EQ(frame_far_lights(2, origin, {near}).count, 0u);
    EXPECT_EQ(frame_far_lights(3, origin, {near}).count, 0u);
    EXPECT_EQ(frame_far_lights(1, origin, {near}).count, 1u);
}

TEST(LightFieldKey, QuarterUnitResolution) {
    EXPECT_EQ(light_list_key({}), 0xcbf29ce484222325ull);
    using Light = std::array<float, 5>;
    const uint64_t base = light_list_key(std::vector<Light>{{10.0f, 5.0f, -3.0f, 1.0f, 2.0f}});
    EXPECT_EQ(light_list_key(std::vector<Light>{{10.1f, 5.0f, -3.0f, 1.0f, 2.0f}}), base);
    EXPECT_NE(light_list_key(std::vector<Light>{{10.2f, 5.0f, -3.0f, 1.0f, 2.0f}}), base);

    // One word by hand: (offset ^ 40) × the multiplier, then the other four.
    uint64_t h = 0xcbf29ce484222325ull;
    for (int32_t w : {40, 20, -12, 4, 8})
        h = (h ^ static_cast<uint32_t>(w)) * 0x1000000001b3ull;
    EXPECT_EQ(base, h);

    // Order matters; NaN hashes as 0 and huge values saturate.
    const Light a{1, 2, 3, 4, 5}, b{5, 4, 3, 2, 1};
    EXPECT_NE(light_list_key(std::vector<Light>{a, b}), light_list_key(std::vector<Light>{b, a}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(light_list_key(std::vector<Light>{{nan, 0, 0, 0, 0}}),
              light_list_key(std::vector<Light>{{0, 0, 0, 0, 0}}));
    EXPECT_EQ(light_list_key(std::vector<Light>{{1e20f, 0, 0, 0, 0}}),
              light_list_key(std::vector<Light>{{1e30f, 0, 0, 0, 0}}));

    LightFieldRequest request;
    light_field_key(request, {a, b});
    EXPECT_EQ(request.key, light_list_key(std::vector<Light>{a, b}));
    ASSERT_EQ(request.lights.size(), 2u);
    light_field_key(request, {});
    EXPECT_EQ(request.key, 0xcbf29ce484222325ull);
    EXPECT_TRUE(request.lights.empty());
}

}  // namespace
}  // namespace mf::gpu
