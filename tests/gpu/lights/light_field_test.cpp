#include "gpu/lights/light_field.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/num.h"
#include "gpu/lights/light_report.h"
#include "world/mesh/light_report.h"

namespace mf::gpu {
namespace {

using Solid = std::function<bool(int32_t x, int32_t y, int32_t z)>;

// The light record of chunk (cx, cz) for a world whose blocking cells `solid` gives, levels −60
// up to 131, every column the colour of grass.
world::ChunkLight chunk_light(int32_t cx, int32_t cz, const Solid& solid) {
    world::ChunkLight l;
    l.x0 = cx * world::kChunkSize - 1;
    l.z0 = cz * world::kChunkSize - 1;
    l.y0 = -60;
    l.words_per_column = 3;
    l.blocking.assign(676 * 3, 0);
    for (int32_t dz = 0; dz < 26; ++dz)
        for (int32_t dx = 0; dx < 26; ++dx) {
            const size_t column = size_t(dz * 26 + dx);
            int16_t ceiling = int16_t(l.y0);
            for (int32_t y = -60; y < 132; ++y)
                if (solid(l.x0 + dx, y, l.z0 + dz)) {
                    l.blocking[column * 3 + size_t(y + 60) / 64] |= 1ull << ((y + 60) % 64);
                    ceiling = int16_t(y + 1);
                }
            l.ceilings[column] = ceiling;
            l.column_colors[column] = {90, 140, 60};
        }
    return l;
}

FieldRequest request_around(const glm::vec3& eye, const Solid& solid, const glm::vec3& sun) {
    FieldRequest rq;
    rq.base = light_field_base(eye);
    rq.origin = light_field_origin(rq.base);
    rq.sun = glm::normalize(sun);
    for (int32_t cz = -2; cz <= 2; ++cz)
        for (int32_t cx = -2; cx <= 2; ++cx)
            rq.chunks.push_back({{cx, cz}, chunk_light(cx, cz, solid)});
    return rq;
}

LightField field_of(FieldAnswer answer) {
    LightField f;
    f.current = std::move(answer);
    return f;
}

TEST(LightField, GridPlacement) {
    const glm::ivec3 base = light_field_base({0.5f, 64.2f, -0.5f});
    EXPECT_EQ(base, glm::ivec3(0, 64, -4));
    EXPECT_EQ(light_field_origin(base), glm::ivec3(-20, 49, -24));
    EXPECT_EQ(light_field_base({-0.01f, -4.0f, 7.99f}), glm::ivec3(-4, -4, 4));
}

TEST(LightField, RoofsDarkenOpenGroundBouncesAndUnloadedIsOpaque) {
    // Ground up to y = 63 and a 28 x 28 roof at y = 70 over x, z in −8..19.
    const Solid solid = [](int32_t x, int32_t y, int32_t z) {
        return y <= 63 || (y == 70 && x >= -8 && x < 20 && z >= -8 && z < 20);
    };
    const glm::vec3 eye(4.0f, 65.0f, 4.0f);
    FieldRequest rq = request_around(eye, solid, {0.4f, 0.8f, 0.3f});
    const LightField day = field_of(compute_light_field(rq));
    const auto open = light_field_sample(day, {-15.5f, 64.5f, -15.5f});
    const auto roofed = light_field_sample(day, {0.5f, 64.5f, 0.5f});
    ASSERT_TRUE(open && roofed);
    EXPECT_FLOAT_EQ(open->w, 1.0f);
    EXPECT_LT(roofed->w, 0.5f * open->w);
    EXPECT_GT(roofed->w, 0.0f);  // the sky spreads in under the edges
    // Open ground beside sunlit grass gets green-tinted bounce; the roof's shadow keeps some away.
    EXPECT_GT(open->y, 0.02f);
    EXPECT_GT(open->y, open->x);
    // The ground itself is opaque.
    EXPECT_FALSE(light_field_sample(day, {-15.5f, 63.5f, -15.5f}));
    EXPECT_FALSE(light_field_sample(day, {100.0f, 64.5f, 0.0f}));  // outside the grid

    // With the sun at the horizon there is no bounce at all.
    rq.sun = glm::normalize(glm::vec3(1.0f, 0.01f, 0.0f));
    const FieldAnswer dusk = compute_light_field(rq);
    EXPECT_EQ(dusk.stats.bounce_cells, 0u);
    EXPECT_GT(dusk.stats.sky_cells, 0u);

    // A chunk that is not loaded reads opaque.
    std::erase_if(rq.chunks, [](const FieldChunk& c) { return c.key.cx == -1 && c.key.cz == -1; });
    const LightField holed = field_of(compute_light_field(rq));
    EXPECT_FALSE(light_field_sample(holed, {-15.5f, 64.5f, -15.5f}));
    EXPECT_TRUE(light_field_sample(holed, {0.5f, 64.5f, 0.5f}));
}

TEST(LightField, TorchLevelsFallOneABlockAlongACorridor) {
    // Solid rock with one straight corridor along x at y = 64, z = 0.
    const Solid solid = [](int32_t x, int32_t y, int32_t z) {
        return !(y == 64 && z == 0 && x >= -18 && x <= 18);
    };
    FieldRequest rq = request_around({0.0f, 64.0f, 0.0f}, solid, {0.0f, 1.0f, 0.0f});
    rq.lamps.push_back({glm::ivec3(-16, 64, 0) - rq.origin, 15});
    const LightField f = field_of(compute_light_field(rq));
    for (int k = 0; k <= 16; ++k) {
        const auto lamp = light_field_lamp(f, {-15.5f + float(k), 64.5f, 0.5f});
        ASSERT_TRUE(lamp) << k;
        EXPECT_EQ(*lamp, k < 15 ? 255 - 17 * k : 0) << k;
    }
    // No sky reaches the sealed corridor.
    EXPECT_FLOAT_EQ(light_field_sample(f, {0.5f, 64.5f, 0.5f})->w, 0.0f);
}

TEST(LightField, RequestsFollowTheBaseAndTheSun) {
    LightField field;
    const std::map<world::ChunkKey, ChunkGpu> none;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    update_light_field(field, none, {1.0f, 64.0f, 1.0f}, 0, up, 0.0);
    ASSERT_TRUE(field.current);  // the first frame waits for its field
    EXPECT_EQ(field.current->base, glm::ivec3(0, 64, 0));
    EXPECT_FLOAT_EQ(field.blend, 0.0f);  // nothing loaded: no open cell
    // A move within the same multiple of 4 sends nothing.
    update_light_field(field, none, {3.5f, 65.0f, 2.0f}, 0, up, 1.0);
    EXPECT_EQ(field.last->time, 0.0);
    // A sun turn of under 1.5° sends nothing; a larger one does, once the last was answered.
    const glm::vec3 turned = glm::normalize(glm::vec3(0.05f, 1.0f, 0.0f));
    update_light_field(field, none, {3.5f, 65.0f, 2.0f}, 0, glm::normalize(glm::vec3(0.01f, 1.0f, 0.0f)),
                       2.0);
    EXPECT_EQ(field.last->time, 0.0);
    update_light_field(field, none, {3.5f, 65.0f, 2.0f}, 0, turned, 3.0);
    EXPECT_EQ(field.last->time, 3.0);
    // A jump of 21 blocks or more waits for the new field.
    update_light_field(field, none, {40.0f, 64.0f, 1.0f}, 0, turned, 4.0);
    EXPECT_EQ(field.current->base, glm::ivec3(40, 64, 0));
    field.blend_override = 0.5f;
    update_light_field(field, none, {40.0f, 64.0f, 1.0f}, 0, turned, 5.0);
    EXPECT_FLOAT_EQ(field.blend, 0.5f);
}

// A settled field (offscreen pictures) takes the answer to each frame's own request before the
// frame draws; an unsettled one keeps drawing the field it has until the answer lands.
TEST(LightField, ASettledFieldAnswersEachFramesRequest) {
    const std::map<world::ChunkKey, ChunkGpu> none;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 turned = glm::normalize(glm::vec3(0.05f, 1.0f, 0.0f));
    const std::vector<glm::ivec3> lamp = {{2, 65, 3}};
    for (const bool settle : {true, false}) {
        LightField field;
        field.settle = settle;
        update_light_field(field, none, {1.0f, 64.0f, 1.0f}, 0, up, 0.0);
        // The sun turns, then a light is carried in: each frame sends a request.
        update_light_field(field, none, {1.0f, 64.0f, 1.0f}, 0, turned, 1.0);
        EXPECT_EQ(field.last->time, 1.0);
        EXPECT_EQ(field.last->answered, settle);
        EXPECT_EQ(field.current->sun == turned, settle);
        if (!settle) continue;
        update_light_field(field, none, {1.0f, 64.0f, 1.0f}, 0, turned, 2.0, lamp);
        ASSERT_TRUE(field.last->answered);
        EXPECT_EQ(field.current->light_key, field.last->light_key);
        const glm::ivec3 c = lamp[0] - light_field_origin(field.current->base);
        EXPECT_EQ(field.current->bytes[kFieldLampOffset + field_index(c.x, c.y, c.z)], 255);
        EXPECT_EQ(field.generation, 3u);
        // A settled field follows a change at once, without the tenth of a second between requests.
        update_light_field(field, none, {1.0f, 64.0f, 1.0f}, 0, turned, 2.01);
        EXPECT_EQ(field.last->time, 2.01);
        EXPECT_TRUE(field.last->answered);
    }
}

TEST(LightField, ExtraLightsShineLikeATorchAndRenewTheField) {
    LightField field;
    const std::map<world::ChunkKey, ChunkGpu> none;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    update_light_field(field, none, {1.0f, 64.0f, 1.0f}, 0, up, 0.0);
    const uint64_t plain_key = field.last->light_key;
    // A light carried to a cell asks for a new field (once the last was answered) with the light in it.
    const std::vector<glm::ivec3> carried = {{2, 65, 3}};
    update_light_field(field, none, {1.0f, 64.0f, 1.0f}, 0, up, 1.0, carried);
    EXPECT_EQ(field.last->time, 1.0);
    EXPECT_NE(field.last->light_key, plain_key);
    // Far away the answer is waited for; the carried cell holds level 15 even though nothing around
    // it is loaded (a source that was not moved into the grid always lands).
    const std::vector<glm::ivec3> moved = {{62, 65, 3}};
    update_light_field(field, none, {60.0f, 64.0f, 1.0f}, 0, up, 2.0, moved);
    ASSERT_TRUE(field.current);
    const glm::ivec3 o = light_field_origin(field.current->base);
    const glm::ivec3 c = moved[0] - o;
    EXPECT_EQ(field.current->bytes[kFieldLampOffset + field_index(c.x, c.y, c.z)], 255);
    EXPECT_EQ(field.current->bytes[kFieldLampOffset + field_index(c.x + 1, c.y, c.z)], 0);
    // The same light again sends nothing.
    update_light_field(field, none, {60.0f, 64.0f, 1.0f}, 0, up, 3.0, moved);
    EXPECT_EQ(field.last->time, 2.0);

    // The report sees the field that answers the last request as current.
    const world::LightFieldState state = light_field_state(field, 7);
    ASSERT_TRUE(state.requested && state.baked);
    EXPECT_EQ(*state.requested, *state.baked);
    EXPECT_GE(state.field_bakes_shown, 2u);
    EXPECT_EQ(state.light_revision, 7u);
    EXPECT_NE(world::light_state_report({}, state, {60.0f, 64.0f, 1.0f}).find("\"field_current\":true"),
              std::string::npos);
}

}  // namespace
}  // namespace mf::gpu
