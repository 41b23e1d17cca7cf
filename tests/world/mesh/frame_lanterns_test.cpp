#include "world/mesh/frame_lanterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "world/core/sections.h"
#include "world/mesh/light_report.h"

namespace {

using mf::world::ChunkKey;
using mf::world::ChunkLight;
using mf::world::FarLight;
using mf::world::FrameLanterns;
using mf::world::LampLight;
using mf::world::ResidentLights;

constexpr uint32_t kWords = 17;  // 1084 levels

// Held chunks with open light records; cells and lamps are added by block coordinates.
struct Held {
    std::map<ChunkKey, ChunkLight> lights;

    ChunkLight& at(int32_t x, int32_t z) {
        const ChunkKey key = mf::world::chunk_key_of(x, z);
        auto [it, fresh] = lights.try_emplace(key);
        if (fresh) {
            ChunkLight& l = it->second;
            l.x0 = key.cx * 24 - 1;
            l.z0 = key.cz * 24 - 1;
            l.words_per_column = kWords;
            l.blocking.assign(676 * kWords, 0);
            l.ceilings.fill(-60);
        }
        return it->second;
    }
    void solid(int32_t x, int32_t y, int32_t z) {
        ChunkLight& l = at(x, z);
        const size_t column = size_t(z - l.z0) * 26 + size_t(x - l.x0);
        const uint32_t level = uint32_t(y + 60);
        l.blocking[column * kWords + level / 64] |= uint64_t{1} << (level % 64);
        l.ceilings[column] = int16_t(std::max<int>(l.ceilings[column], y + 1));
    }
    // A hanging lantern (lamp kind 0) whose light sits at (x + 0.5, y + 0.5517, z + 0.5).
    LampLight& lantern(int32_t x, int32_t y, int32_t z) {
        LampLight lamp;
        lamp.kind = 0;
        lamp.direction = {0, 1, 0};
        lamp.cell = {x, y, z};
        lamp.base = {float(x) + 0.5f, float(y) + 1.0f, float(z) + 0.5f};
        at(x, z).lamps.push_back(lamp);
        return at(x, z).lamps.back();
    }
    LampLight& torch(int32_t x, int32_t y, int32_t z) {
        LampLight& lamp = lantern(x, y, z);
        lamp.kind = 1;
        lamp.base = {float(x) + 0.5f, float(y), float(z) + 0.5f};
        return lamp;
    }
    ResidentLights resident() const {
        ResidentLights r;
        for (const auto& [key, light] : lights)
            r.chunks.emplace_back(key, &light);
        return r;
    }
};

// The camera at the height of a lantern's light in row y = 10.
constexpr float kLanternLightY = 11.0f - 0.44830704f;

TEST(FrameLanterns, WithoutChunksOnlyTheFirstFourCallerLightsAppear) {
    std::vector<mf::world::CallerLight> callers;
    for (uint8_t k = 1; k <= 6; ++k)
        callers.push_back({{float(k), 5.0f, 0.0f}, k});
    FrameLanterns out;
    std::vector<FarLight> far;
    mf::world::select_frame_lanterns(out, {}, {0, 0, 0}, callers, far);
    EXPECT_EQ(out.count, 4u);
    EXPECT_TRUE(far.empty());
    const float reaches[] = {13, 11, 10, 7};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out.entries[i].position[0], float(i + 1));
        EXPECT_EQ(out.entries[i].fade, 1.0f);
        EXPECT_EQ(out.entries[i].reach, reaches[i]);
        EXPECT_EQ(out.entries[i].kind, float(i + 1));
        // Nothing clips a box without chunks.
        EXPECT_EQ(out.entries[i].box_min[1], 5.0f - 13.0f);
        EXPECT_EQ(out.entries[i].box_max[1], 5.0f + 13.0f);
    }
    for (size_t i = 4; i < 16; ++i) {
        const auto& e = out.entries[i];
        EXPECT_EQ(e.fade, 0.0f);
        EXPECT_EQ(e.reach, 0.0f);
        EXPECT_EQ(e.box_max[0], 0.0f);
    }
}

TEST(FrameLanterns, ReachByLanternKind) {
    const std::pair<uint8_t, float> cases[] = {{1, 13}, {2, 11}, {3, 10}, {4, 7},
                                               {5, 6},  {6, 9},  {11, 9}, {200, 9}};
    for (const auto& [kind, reach] : cases)
        EXPECT_EQ(mf::world::lantern_reach(kind), reach) << int(kind);
}

TEST(FrameLanterns, PriorityCountsHeightTorchesAndWalls) {
    Held held;
    // Copies: adding lamps moves the chunk's list.
    const LampLight lantern = held.lantern(10, 10, 0);
    const LampLight torch = held.torch(10, 10, 4);
    const ResidentLights r = held.resident();
    // Straight ahead, 10 blocks: (D + 1.8 dy²) · w.
    EXPECT_FLOAT_EQ(mf::world::lamp_priority(r, lantern, {0.5f, kLanternLightY, 0.5f}), 100.0f);
    // Four blocks below the light: 16 + 1.8·16.
    EXPECT_FLOAT_EQ(mf::world::lamp_priority(r, lantern, {10.5f, kLanternLightY - 4.0f, 0.5f}),
                    16.0f + 28.8f);
    EXPECT_FLOAT_EQ(mf::world::lamp_priority(r, torch, {0.5f, 10.7f, 4.5f}), 100.0f * 0.8181818f);

    held.solid(5, 10, 0);
    held.solid(5, 10, 4);
    const ResidentLights walled = held.resident();
    EXPECT_FLOAT_EQ(mf::world::lamp_priority(walled, lantern, {0.5f, kLanternLightY, 0.5f}), 100.0f + 44.0f);
    EXPECT_FLOAT_EQ(mf::world::lamp_priority(walled, torch, {0.5f, 10.7f, 4.5f}),
                    100.0f * 0.8181818f + 44.0f);
    // Far lamps skip the ray: 40 blocks off keeps its plain priority.
    const LampLight far = held.lantern(40, 10, 0);
    EXPECT_FLOAT_EQ(mf::world::lamp_priority(held.resident(), far, {0.5f, kLanternLightY, 0.5f}), 1600.0f);
}

TEST(FrameLanterns, TheRayStartsOneBlockOutAndNeverTestsTheLampsOwnCell) {
    Held held;
    const LampLight lamp = held.lantern(3, 10, 0);
    held.solid(3, 10, 0);  // the lamp's own cell
    held.solid(0, 10, 0);  // the camera's own cell (i = 0)
    EXPECT_FLOAT_EQ(mf::world::lamp_priority(held.resident(), lamp, {0.5f, kLanternLightY, 0.5f}), 9.0f);
    held.solid(1, 10, 0);
    EXPECT_FLOAT_EQ(mf::world::lamp_priority(held.resident(), lamp, {0.5f, kLanternLightY, 0.5f}),
                    9.0f + 44.0f);
}

TEST(FrameLanterns, TheSeventeenthSlotSetsTheFadeAndLaterLampsAreDropped) {
    Held held;
    // Lanterns 2..19 blocks away in a row, visited farthest first; priorities are d².
    for (int32_t d = 19; d >= 2; --d)
        held.lantern(d, 10, 0);
    const ResidentLights r = held.resident();
    const std::array<float, 3> camera{0.5f, kLanternLightY, 0.5f};

    FrameLanterns out;
    std::vector<FarLight> far;
    mf::world::select_frame_lanterns(out, r, camera, {}, far);
    ASSERT_EQ(out.count, 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(out.entries[i].position[0], float(i + 2) + 0.5f) << i;
    // The kept 17th candidate (18 blocks) is the fade edge: 17 blocks fades to 0.4, 16 to 0.8.
    EXPECT_FLOAT_EQ(out.entries[15].fade, 0.4f);
    EXPECT_FLOAT_EQ(out.entries[14].fade, 0.8f);
    EXPECT_FLOAT_EQ(out.entries[13].fade, 1.0f);
    EXPECT_EQ(out.entries[0].kind, 2.0f);
    EXPECT_EQ(out.entries[0].reach, 11.0f);

    // One caller light takes a slot: the 16th candidate becomes the edge.
    const mf::world::CallerLight held_torch{{0.5f, 12.0f, 0.5f}, 1};
    FrameLanterns with_caller;
    std::vector<FarLight> far2;
    mf::world::select_frame_lanterns(with_caller, r, camera, {&held_torch, 1}, far2);
    ASSERT_EQ(with_caller.count, 16u);
    EXPECT_EQ(with_caller.entries[0].fade, 1.0f);
    EXPECT_FLOAT_EQ(with_caller.entries[15].position[0], 16.5f);
    EXPECT_FLOAT_EQ(with_caller.entries[15].fade, 0.4f);

    // Every lamp has a far light, its colour faded out as much as its lantern fades in.
    ASSERT_EQ(far.size(), 18u);
    const float full = 18.0f / (0.2126f + 0.7152f * 0.4f + 0.0722f * 0.1f);
    for (const FarLight& f : far) {
        const float d = f.position[0] - 0.5f;
        const float fade = d <= 15.0f ? 1.0f : d == 16.0f ? 0.8f : d == 17.0f ? 0.4f : 0.0f;
        EXPECT_NEAR(f.colour[0], full * (1.0f - fade), 1e-3f) << d;
        EXPECT_EQ(f.radius, 11.0f);
        EXPECT_EQ(f.weight, 1.0f);
    }
}

TEST(FrameLanterns, FadeEdgeIs32WithFewerThanSeventeenCandidates) {
    Held held;
    held.lantern(30, 10, 0);
    FrameLanterns out;
    std::vector<FarLight> far;
    mf::world::select_frame_lanterns(out, held.resident(), {0.5f, kLanternLightY, 0.5f}, {}, far);
    ASSERT_EQ(out.count, 1u);
    EXPECT_FLOAT_EQ(out.entries[0].fade, 0.8f);
    // Beyond priority 1024 a lamp is no lantern, but still a far light.
    Held far_held;
    far_held.lantern(33, 10, 0);
    mf::world::select_frame_lanterns(out, far_held.resident(), {0.5f, kLanternLightY, 0.5f}, {}, far);
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(far.size(), 2u);
}

TEST(FrameLanterns, EqualPrioritiesKeepTheOrderOfVisit) {
    Held held;
    held.lantern(5, 10, 0);
    held.lantern(-5, 10, 0);  // chunk (-1, 0) comes first in key order
    FrameLanterns out;
    std::vector<FarLight> far;
    mf::world::select_frame_lanterns(out, held.resident(), {0.5f, kLanternLightY, 0.5f}, {}, far);
    ASSERT_EQ(out.count, 2u);
    EXPECT_FLOAT_EQ(out.entries[0].position[0], -4.5f);
    EXPECT_FLOAT_EQ(out.entries[1].position[0], 5.5f);
}

TEST(FrameLanterns, BoxesStopAtWallsNotAtLoneBlocks) {
    Held held;
    held.lantern(5, 10, 5);  // light at y 10.55, cell (5, 10, 5)
    FrameLanterns out;
    std::vector<FarLight> far;
    const std::array<float, 3> camera{5.5f, 12.0f, 8.5f};
    mf::world::select_frame_lanterns(out, held.resident(), camera, {}, far);
    ASSERT_EQ(out.count, 1u);
    const float ly = 11.0f - 0.44830704f;
    EXPECT_FLOAT_EQ(out.entries[0].box_min[1], ly - 13.0f);
    EXPECT_FLOAT_EQ(out.entries[0].box_max[0], 5.5f + 13.0f);

    // A lone block two below is no wall.
    held.solid(5, 8, 5);
    mf::world::select_frame_lanterns(out, held.resident(), camera, {}, far);
    EXPECT_FLOAT_EQ(out.entries[0].box_min[1], ly - 13.0f);
    // With solid neighbours beside it on both other axes it is a floor: the box starts above it.
    held.solid(6, 8, 5);
    held.solid(5, 8, 4);
    mf::world::select_frame_lanterns(out, held.resident(), camera, {}, far);
    EXPECT_FLOAT_EQ(out.entries[0].box_min[1], 9.0f);
    // A wall three blocks to +x sets the maximum x to the wall's own coordinate.
    for (const auto& [y, z] : {std::pair{10, 5}, {9, 5}, {10, 6}})
        held.solid(8, y, z);
    mf::world::select_frame_lanterns(out, held.resident(), camera, {}, far);
    EXPECT_FLOAT_EQ(out.entries[0].box_max[0], 8.0f);
}

TEST(FrameLanterns, LavaGlowsOnlyNearTheSurfaceAndBuriedLampsHaveNoRadius) {
    Held held;
    ChunkLight& light = held.at(0, 0);
    held.solid(3, 20, 3);                        // column (3, 3) tops at 21
    light.lava_glow = {{3, 10, 3}, {3, 14, 3}};  // 11 and 7 below the top
    std::vector<FarLight> far;
    FrameLanterns out;
    mf::world::select_frame_lanterns(out, held.resident(), {0, 30, 0}, {}, far);
    EXPECT_TRUE(far.empty());

    light.lava_glow.push_back({3, 15, 3});  // 6 below: exposed
    light.lava_glow.push_back({7, 15, 9});  // an open column
    EXPECT_EQ(mf::world::exposed_lava_cells(light.lava_glow, light).size(), 2u);
    mf::world::select_frame_lanterns(out, held.resident(), {0, 30, 0}, {}, far);
    ASSERT_EQ(far.size(), 1u);
    const FarLight& glow = far[0];
    EXPECT_FLOAT_EQ(glow.position[0], 5.5f);
    EXPECT_FLOAT_EQ(glow.position[1], 16.5f);
    EXPECT_FLOAT_EQ(glow.position[2], 6.5f);
    const float n = std::pow(2.0f, 0.75f);
    EXPECT_FLOAT_EQ(glow.colour[0], 11.197757f * n);
    EXPECT_FLOAT_EQ(glow.radius, std::sqrt(16.0f + 36.0f) / 2.0f + 10.0f);
    EXPECT_EQ(glow.weight, 0.25f);

    Held lamps;
    lamps.solid(2, 30, 2);
    lamps.torch(2, 20, 2);  // 20 + 6 < 31: buried
    lamps.torch(2, 25, 2);  // 25 + 6 = 31: not buried
    far.clear();
    mf::world::select_frame_lanterns(out, lamps.resident(), {100, 30, 100}, {}, far);
    ASSERT_EQ(far.size(), 2u);
    EXPECT_EQ(far[0].radius, 0.0f);
    EXPECT_EQ(far[1].radius, 13.0f);
    EXPECT_FLOAT_EQ(far[1].position[1], 25.7f);
}

TEST(FrameLanterns, CellsBlockBelowTheFloorAndNotAboveTheTop) {
    Held held;
    held.solid(1, 0, 1);
    const ResidentLights r = held.resident();
    EXPECT_TRUE(mf::world::lantern_cell_blocks(r, 1, 0, 1));
    EXPECT_FALSE(mf::world::lantern_cell_blocks(r, 1, 1, 1));
    EXPECT_TRUE(mf::world::lantern_cell_blocks(r, 1, -61, 1));
    EXPECT_FALSE(mf::world::lantern_cell_blocks(r, 1, 1024, 1));
    EXPECT_FALSE(mf::world::lantern_cell_blocks(r, 100, -61, 1));  // no chunk held there
}

std::string report(const Held& held, const mf::world::LightFieldState& field, std::array<float, 3> camera) {
    return mf::world::light_state_report(held.resident(), field, camera);
}

TEST(LightStateReport, Fields) {
    mf::world::LightFieldState field;
    EXPECT_EQ(
        report({}, field, {0, 0, 0}),
        R"({"chunks":0,"chunk_span":null,"grid_at_eye":false,"ceiling_at_eye":null,"blocked_at_eye":null,)"
        R"("field_current":false,"light_revision":0,"field_bakes_shown":0,"field_bake_ms":0.0})");

    Held held;
    held.at(-3 * 24, 5 * 24);
    held.at(2 * 24, -1 * 24);
    held.solid(50, 70, -10);
    field.light_revision = 7;
    field.field_bakes_shown = 3;
    field.field_bake_ms = std::numeric_limits<float>::quiet_NaN();
    field.requested = mf::world::LightFieldKey{1, 2, {3, 4, 5}, {0, 1, 0}};
    EXPECT_EQ(report(held, field, {50.5f, 80.0f, -9.5f}),
              R"({"chunks":2,"chunk_span":[[-3,-1],[2,5]],"grid_at_eye":true,"ceiling_at_eye":71,)"
              R"("blocked_at_eye":false,"field_current":false,"light_revision":7,"field_bakes_shown":3,)"
              R"("field_bake_ms":null})");
    field.baked = field.requested;
    field.field_bake_ms = 2.5f;
    const std::string at_floor = report(held, field, {50.5f, -61.0f, -9.5f});
    EXPECT_NE(at_floor.find(R"("blocked_at_eye":true,"field_current":true)"), std::string::npos) << at_floor;
    EXPECT_NE(at_floor.find(R"("field_bake_ms":2.5})"), std::string::npos) << at_floor;
    EXPECT_NE(report(held, field, {50.5f, 1024.5f, -9.5f}).find(R"("blocked_at_eye":false)"),
              std::string::npos);
    EXPECT_NE(report(held, field, {50.5f, 70.5f, -9.5f}).find(R"("blocked_at_eye":true)"), std::string::npos);
    field.baked->sun[1] = 0.5f;
    EXPECT_NE(report(held, field, {50.5f, 70.5f, -9.5f}).find(R"("field_current":false)"), std::string::npos);
}

}  // namespace
