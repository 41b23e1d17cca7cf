// The frame front end without a GPU: a scene and a few resident chunks in, frame data out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <tuple>

#include "base/num.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/surface_codes.h"
#include "gpu/sky/curvature.h"
#include "world/stream/scene_view.h"

namespace mf::gpu {
namespace {

using Chunks = std::map<world::ChunkKey, ChunkGpu>;

// A resident chunk whose terrain fills the column from y0 to y1, with `triangles` triangles all
// in the shaped part (so every face range is drawn from everywhere).
ChunkGpu resident(int32_t cx, int32_t cz, float y0, float y1, uint32_t triangles = 10, bool buffer = true) {
    ChunkGpu c;
    if (buffer) c.buffer = rendu::Tampon{};
    const float x0 = float(cx * world::kChunkSize), z0 = float(cz * world::kChunkSize);
    c.packed.box = {{x0, y0, z0}, {x0 + world::kChunkSize, y1, z0 + world::kChunkSize}};
    c.packed.ranges[0].index_count = 3 * triangles;
    c.packed.caster.index_count = 3 * triangles;
    return c;
}

std::vector<world::ChunkKey> keys_of(const std::vector<VisibleChunk>& list, const Chunks& chunks) {
    std::vector<world::ChunkKey> out;
    for (const VisibleChunk& v : list)
        for (const auto& [key, c] : chunks)
            if (&c == v.chunk) out.push_back(key);
    return out;
}

std::vector<world::ChunkKey> keys_of(const std::vector<FaceDraw>& list, const Chunks& chunks) {
    std::vector<world::ChunkKey> out;
    for (const FaceDraw& d : list)
        for (const auto& [key, c] : chunks)
            if (&c == d.chunk) out.push_back(key);
    return out;
}

FrameSettings settings() {
    FrameSettings s;
    s.view = world::view_range_of(5);  // the offscreen pictures' view
    s.width = 640;
    s.height = 360;
    s.near_shadow_texels = 1536;
    s.far_shadow_texels = 1024;
    s.light_diag = 3;
    s.wave_mode = 2.0f;
    return s;
}

// Standing in chunk (0, 0), looking along +x at midmorning.
SceneInput scene() {
    SceneInput s;
    s.eye = {12.0f, 72.0f, 12.0f};
    s.target = {13.0f, 72.0f, 12.0f};
    s.day_clock = 120.0f;
    s.now = 10.0;
    return s;
}

Chunks row_of_chunks() {
    Chunks c;
    c[{0, 0}] = resident(0, 0, 60, 70);
    c[{1, 0}] = resident(1, 0, 60, 70, 7);
    c[{3, 0}] = resident(3, 0, 60, 70);
    c[{10, 0}] = resident(10, 0, 60, 70);
    c[{-3, 0}] = resident(-3, 0, 60, 70);          // behind the camera
    c[{2, 0}] = resident(2, 0, 60, 70, 0);         // in view, no terrain
    c[{4, 0}] = resident(4, 0, 60, 70, 5, false);  // in view, not on the GPU
    c[{5, 0}] = ChunkGpu{};                        // empty box
    c[{5, 0}].buffer = rendu::Tampon{};
    return c;
}

// A ridge among the resident chunks around the eye hides the chunks wholly behind it and below its
// line: they are neither drawn nor counted; taller ones and the ridge itself are. In space there is
// no ground to hide behind.
TEST(FrameFront, ChunksBehindTheNearGroundAreNotDrawn) {
    Chunks chunks;
    for (int32_t cz = -1; cz <= 1; ++cz)
        for (int32_t cx = -1; cx <= 1; ++cx)
            chunks[{cx, cz}] = resident(cx, cz, 60, 70);
    chunks[{1, 0}] = resident(1, 0, 60, 100);
    chunks[{1, 0}].opaque_tops.fill(100.0f);   // the ridge, 28 above the eye
    chunks[{3, 0}] = resident(3, 0, 60, 70);   // low, behind it
    chunks[{4, 0}] = resident(4, 0, 60, 200);  // rising over it
    // The horizon alone: the land's depth would also leave out the chunk rising over the ridge, as
    // its part above the ridge lies above the picture.
    FrameSettings horizon = settings();
    horizon.hide_behind_land = false;
    const FrameData d = build_frame(scene(), horizon, chunks, {});
    const std::vector<world::ChunkKey> visible = {{0, 0}, {0, -1}, {0, 1}, {1, 0}, {1, -1}, {1, 1}, {4, 0}};
    EXPECT_EQ(keys_of(d.draws.visible, chunks), visible);
    const std::vector<world::ChunkKey> terrain = visible;
    EXPECT_EQ(keys_of(d.draws.terrain, chunks), terrain);
    // A ridge at eye height hides what stays a block below it: the grass, waves and stalks over a
    // chunk's highest vertex reach up to a block higher.
    chunks[{1, 0}].opaque_tops.fill(72.0f);
    for (const auto& [top, drawn] : {std::pair{70.5f, false}, std::pair{70.95f, false},
                                     std::pair{71.05f, true}, std::pair{71.5f, true}}) {
        chunks[{3, 0}] = resident(3, 0, 60, top);
        const auto keys = keys_of(build_frame(scene(), horizon, chunks, {}).draws.visible, chunks);
        EXPECT_EQ(std::find(keys.begin(), keys.end(), world::ChunkKey{3, 0}) != keys.end(), drawn) << top;
    }
    // Without the ridge's ground the low chunk is drawn.
    chunks[{1, 0}].opaque_tops = no_opaque_tops();
    const FrameData open = build_frame(scene(), horizon, chunks, {});
    EXPECT_EQ(keys_of(open.draws.visible, chunks).size(), 8u);
}

// The depth of the near ground hides a chunk whose every point on the picture lies behind it, even
// where the horizon, a line over the ridge's far side, keeps it: a ridge 4 over the eye, its face
// 12 ahead, covers the picture up to a third of a block a block, so 84 ahead up to 100; its far
// corner lifts the horizon only to 81 there. Its triangles count as left out.
TEST(FrameFront, ChunksWhollyBehindTheNearGroundsDepthAreNotDrawn) {
    Chunks chunks;
    for (int32_t cz = -1; cz <= 1; ++cz)
        for (int32_t cx = -1; cx <= 1; ++cx)
            chunks[{cx, cz}] = resident(cx, cz, 60, 70);
    chunks[{1, 0}] = resident(1, 0, 60, 76);
    chunks[{1, 0}].opaque_tops.fill(76.0f);
    struct Case {
        float top;
        bool land;
        bool drawn;
    };
    for (const Case c : {Case{90.0f, true, false}, Case{96.0f, true, false}, Case{103.0f, true, true},
                         Case{120.0f, true, true}, Case{90.0f, false, true}}) {
        chunks[{4, 0}] = resident(4, 0, 60, c.top, 9);
        FrameSettings s = settings();
        s.hide_behind_land = c.land;
        const FrameData d = build_frame(scene(), s, chunks, {});
        const auto keys = keys_of(d.draws.visible, chunks);
        const bool drawn = std::find(keys.begin(), keys.end(), world::ChunkKey{4, 0}) != keys.end();
        EXPECT_EQ(drawn, c.drawn) << c.top << (c.land ? "" : " without the land's depth");
        EXPECT_EQ(d.draws.land.far.empty(), !c.land);
        // Every chunk in the frustum counts, drawn or not: the six around the eye ahead of it and
        // the far one.
        EXPECT_EQ(d.draws.terrain_triangles, 6u * 10 + 9) << c.top;
    }
}

// The terrain ranges a frame keeps are the ones a fresh frame cuts, frame after frame, as the land
// depth is drawn again, a chunk's mesh is uploaded again and the eye moves; while none of that
// happens they are taken again. Behind the ridge of ChunksWhollyBehindTheNearGroundsDepthAreNotDrawn
// a chunk's faces toward the eye come in two slices: a low one the ridge hides and a high one.
TEST(FrameFront, KeptTerrainRangesAreThoseOfAFreshFrame) {
    const Box3 low{{48, 62, 6}, {49, 70, 18}}, high{{48, 90, 6}, {49, 100, 18}};
    auto behind = [&](uint64_t generation, const Box3& first) {
        ChunkGpu c = resident(2, 0, 60, 110);
        c.generation = generation;
        c.face_starts = {0, 20, 20, 20, 20, 20, 20};
        c.face_slices[0] = {{48, 0}, {49, 10}};
        c.slice_boxes[0] = {first, high};
        return c;
    };
    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Step {
        const char* what;
        float ridge;       // the ridge's top
        uint64_t mesh;     // the chunk behind it: its generation, its low slice raised from 3 on
        float eye = 0.0f;  // the eye raised by
        bool kept;         // its ranges taken again
        Spans drawn;       // of the chunk behind the ridge
    };
    const Step steps[] = {
        {"the first frame", 76.0f, 1, 0.0f, false, {{10, 30}}},
        {"the same frame", 76.0f, 1, 0.0f, true, {{10, 30}}},
        {"the ridge lowered", 70.0f, 1, 0.0f, false, {{0, 30}}},
        {"the ridge raised again", 76.0f, 1, 0.0f, false, {{10, 30}}},
        {"the mesh uploaded again", 76.0f, 3, 0.0f, false, {{0, 30}}},
        {"the eye raised", 76.0f, 3, 0.25f, false, {{0, 30}}},
        {"the same frame", 76.0f, 3, 0.25f, true, {{0, 30}}},
    };
    for (const bool floors : {false, true}) {
        // Every chunk uploaded once, each upload with a generation of its own.
        Chunks chunks;
        uint64_t uploads = 10;
        for (int32_t cz = -1; cz <= 1; ++cz)
            for (int32_t cx = -1; cx <= 1; ++cx) {
                chunks[{cx, cz}] = resident(cx, cz, 60, 70);
                chunks[{cx, cz}].generation = ++uploads;
            }
        FrameSettings set = settings();
        set.hide_floors = floors;
        LandDepthCache land;
        KeptTerrainRanges kept;
        FrameHistory keeping;
        keeping.land = &land;
        keeping.terrain = &kept;
        for (const Step& step : steps) {
            if (chunks[{1, 0}].opaque_tops[0] != step.ridge) {
                chunks[{1, 0}] = resident(1, 0, 60, step.ridge);
                chunks[{1, 0}].opaque_tops.fill(step.ridge);
                chunks[{1, 0}].generation = ++uploads;
            }
            const ChunkGpu& was = chunks[{2, 0}];
            if (was.generation != step.mesh) chunks[{2, 0}] = behind(step.mesh, step.mesh >= 3 ? high : low);
            SceneInput s = scene();
            s.eye.y += step.eye;
            s.target.y += step.eye;
            const uint64_t before = kept.worked_out;
            const FrameData d = build_frame(s, set, chunks, keeping);
            const FrameData fresh = build_frame(s, set, chunks, {});
            const std::string what = std::string(step.what) + (floors ? " with floors" : "");
            EXPECT_EQ(kept.worked_out == before, step.kept) << what;
            ASSERT_EQ(d.draws.terrain.size(), fresh.draws.terrain.size()) << what;
            bool found = false;
            for (size_t i = 0; i < d.draws.terrain.size(); ++i) {
                const FaceDraw &a = d.draws.terrain[i], &b = fresh.draws.terrain[i];
                EXPECT_EQ(a.chunk, b.chunk) << what;
                ASSERT_EQ(a.ranges.count, b.ranges.count) << what;
                for (uint32_t r = 0; r < a.ranges.count; ++r) {
                    EXPECT_EQ(a.ranges.ranges[r].first, b.ranges.ranges[r].first) << what;
                    EXPECT_EQ(a.ranges.ranges[r].count, b.ranges.ranges[r].count) << what;
                }
                if (a.chunk != &chunks[{2, 0}]) continue;
                found = true;
                Spans got;
                for (uint32_t r = 0; r < a.ranges.count; ++r)
                    got.emplace_back(a.ranges.ranges[r].first,
                                     a.ranges.ranges[r].first + a.ranges.ranges[r].count);
                EXPECT_EQ(got, step.drawn) << what;
            }
            EXPECT_TRUE(found) << what;
        }
    }
}

// The far pass looks from the player's footprint, the front end from the eye: it takes the front
// end's ground squares only when both stand in the same chunk with the same cover, else makes its own.
TEST(FrameFront, TheFarPassTakesTheFrontEndsGroundOnlyFromTheSameChunkAndCover) {
    Chunks chunks;
    for (int32_t cz = -2; cz <= 2; ++cz)
        for (int32_t cx = -2; cx <= 2; ++cx) {
            chunks[{cx, cz}] = resident(cx, cz, 60, 70);
            chunks[{cx, cz}].opaque_tops.fill(float(66 + cx + 2 * cz));
        }
    const FrameData d = build_frame(scene(), settings(), chunks, {});
    const int32_t cover = d.draws.ground_cover;
    ASSERT_GE(cover, 1);
    ASSERT_EQ(d.draws.ground_cx, 0);
    ASSERT_EQ(d.draws.ground_cz, 0);
    auto same = [](const std::vector<FarGroundSquare>& a, const std::vector<FarGroundSquare>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
            return p.x0 == q.x0 && p.z0 == q.z0 && p.x1 == q.x1 && p.z1 == q.z1 && p.top == q.top;
        });
    };
    EXPECT_FALSE(d.draws.ground.empty());
    EXPECT_TRUE(same(d.draws.ground, near_ground_squares(chunks, 0, 0, cover)));
    struct Case {
        const char* what;
        int32_t cx, cz, cover;
        bool taken;
    };
    const Case cases[] = {
        {"the eye's chunk and cover", 0, 0, cover, true},
        {"a chunk east", 1, 0, cover, false},
        {"a chunk south", 0, 1, cover, false},
        {"a smaller cover", 0, 0, cover - 1, false},
        {"no cover", 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        std::vector<FarGroundSquare> own;
        const std::vector<FarGroundSquare>& ground =
            near_ground_for(d.draws, chunks, c.cx, c.cz, c.cover, own);
        EXPECT_EQ(&ground == &d.draws.ground, c.taken) << c.what;
        EXPECT_TRUE(same(ground, near_ground_squares(chunks, c.cx, c.cz, c.cover))) << c.what;
    }
}

TEST(FrameFront, CullingSortsVisibleChunksAndBuildsDrawLists) {
    const Chunks chunks = row_of_chunks();
    const FrameData d = build_frame(scene(), settings(), chunks, {});

    // Visible: in the view frustum, near to far; behind the camera and empty boxes are culled.
    const std::vector<world::ChunkKey> visible = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {10, 0}};
    EXPECT_EQ(keys_of(d.draws.visible, chunks), visible);
    EXPECT_EQ(d.draws.visible[0].distance2, 0.0f);
    EXPECT_EQ(d.draws.visible[1].distance2, 12.0f * 12.0f);
    // Terrain draws skip chunks without terrain or without a buffer; every visible chunk counts
    // toward the terrain triangles.
    const std::vector<world::ChunkKey> terrain = {{0, 0}, {1, 0}, {3, 0}, {10, 0}};
    EXPECT_EQ(keys_of(d.draws.terrain, chunks), terrain);
    EXPECT_EQ(d.draws.terrain_triangles, 10u + 7 + 0 + 10 + 5 + 10);
    ASSERT_EQ(d.draws.terrain[1].ranges.count, 1u);
    EXPECT_EQ(d.draws.terrain[1].ranges.ranges[0].count, 21u);
    // Plants: chunks within 54 blocks (34 on a CPU device).
    EXPECT_EQ(d.draws.plant_chunks, 3u);
    FrameSettings software = settings();
    software.software = true;
    EXPECT_EQ(build_frame(scene(), software, chunks, {}).draws.plant_chunks, 2u);

    // High above the world (in space) nothing is drawn from the chunks.
    SceneInput space = scene();
    space.eye.y = space.target.y = 2700.0f;
    const FrameData far = build_frame(space, settings(), chunks, {});
    EXPECT_TRUE(far.in_space);
    EXPECT_TRUE(far.draws.visible.empty());
    EXPECT_TRUE(far.draws.near_shadow.empty());
    EXPECT_TRUE(far.draws.far_shadow.empty());
}

TEST(FrameFront, ShadowMatricesAreCachedAcrossFrames) {
    const Chunks chunks = row_of_chunks();
    const FrameSettings set = settings();
    const FrameData first = build_frame(scene(), set, chunks, {});
    ASSERT_TRUE(first.near_shadow_rebuilt && first.far_shadow_rebuilt);

    // The matrices are the ones the cache rules build for this camera and light.
    const glm::vec3 light = shadow_light_direction(raw_sun_direction(120.0f));
    EXPECT_EQ(first.light, light);
    ShadowCache near, far;
    update_near_shadow(near, {scene().eye, light, 120.0, 0, false, 1536});
    update_far_shadow(far, {scene().eye, light, 120.0, 0, false, 1024});
    EXPECT_EQ(first.history.near_shadow.matrix, near.matrix);
    EXPECT_EQ(first.history.far_shadow.matrix, far.matrix);
    EXPECT_EQ(first.block->sun_projection, near.matrix);
    EXPECT_EQ(first.block->far_sun_projection, far.matrix);

    // Casters: every chunk with terrain on the GPU inside each light volume, in key order. The
    // near map (33 blocks around the camera) holds fewer than the far one (118).
    const auto near_keys = keys_of(first.draws.near_shadow, chunks);
    const auto far_keys = keys_of(first.draws.far_shadow, chunks);
    EXPECT_EQ(near_keys, (std::vector<world::ChunkKey>{{0, 0}, {1, 0}}));
    EXPECT_EQ(far_keys, (std::vector<world::ChunkKey>{{-3, 0}, {0, 0}, {1, 0}, {3, 0}}));

    // The next frame at the same place keeps both maps: no casters to draw.
    const FrameData second = build_frame(scene(), set, chunks, first.history);
    EXPECT_FALSE(second.near_shadow_rebuilt || second.far_shadow_rebuilt);
    EXPECT_TRUE(second.draws.near_shadow.empty() && second.draws.far_shadow.empty());
    EXPECT_EQ(second.block->sun_projection, near.matrix);

    // A new upload near the camera redraws both.
    FrameSettings uploaded = set;
    uploaded.near_uploads = 1;
    const FrameData third = build_frame(scene(), uploaded, chunks, second.history);
    EXPECT_TRUE(third.near_shadow_rebuilt && third.far_shadow_rebuilt);
    EXPECT_EQ(keys_of(third.draws.near_shadow, chunks), near_keys);
}

// A cube of a figure page (80..85) at `at`, as a creature or a placed model hands it in.
PosedPart cube_at(glm::vec3 at, uint32_t material) {
    PosedPart p;
    p.model = glm::translate(glm::mat4(1.0f), at);
    p.packed_material = material;
    return p;
}

// Two frame slots sharing the still near map: a slot's frame remakes its live map from it when
// the still map was redrawn since, or a moving caster moved; the still map is redrawn for a caster
// it holds moving, for a new one settling, and for the light, view and terrain rules. What a frame
// draws: the still casters when the still map is redrawn, then the moving ones into a new live map.
TEST(FrameFront, TheModelPartsPreparationIsTimedApart) {
    const Chunks chunks = row_of_chunks();
    SceneInput s = scene();
    s.parts = {cube_at({14.0f, 70.0f, 12.0f}, 81), cube_at({16.0f, 70.0f, 14.0f}, 80)};
    const FrameData d = build_frame(s, settings(), chunks, {});
    EXPECT_GT(d.models_ms, 0.0);
    EXPECT_TRUE(std::isfinite(d.models_ms));
}

TEST(FrameFront, TheSlotsShareTheStillNearMapAndRemakeTheirLiveMapsForMovers) {
    const Chunks chunks = row_of_chunks();
    const FrameSettings set = settings();
    SceneInput s = scene();
    s.parts = {cube_at({14.0f, 70.0f, 12.0f}, 81), cube_at({16.0f, 70.0f, 14.0f}, 80)};
    ShadowCache near, far;
    std::array<LiveShadow, 2> live;
    struct Step {
        const char* what;
        int slot;
        double later;           // seconds on from the step before
        glm::vec3 beast{0.0f};  // the second cube moved by
        float clock = 0.0f;     // the day clock moved by
        bool crate = false;     // a third cube placed
        bool still, live;       // the still map redrawn, the slot's live map made again
        uint32_t still_casters, movers;
    };
    const double settle = kCasterSettleSeconds;
    const glm::vec3 walk{0.5f, 0.0f, 0.0f};
    const Step steps[] = {
        {"first frame", 0, 0.0, {}, 0.0f, false, true, true, 2, 0},
        {"the other slot's first frame", 1, 0.02, {}, 0.0f, false, false, true, 0, 0},
        {"nothing moved", 0, 0.02, {}, 0.0f, false, false, false, 0, 0},
        {"nothing moved, other slot", 1, 0.02, {}, 0.0f, false, false, false, 0, 0},
        {"the beast walks off", 0, 0.02, walk, 0.0f, false, true, true, 1, 1},
        {"the other slot takes the new still map", 1, 0.02, {}, 0.0f, false, false, true, 0, 1},
        {"it walks on", 0, 0.02, walk, 0.0f, false, false, true, 0, 1},
        {"the other slot sees it too", 1, 0.02, {}, 0.0f, false, false, true, 0, 1},
        {"it stands", 0, 0.02, {}, 0.0f, false, false, false, 0, 0},
        {"it stands long", 1, 2.0 * settle, {}, 0.0f, false, false, false, 0, 0},
        {"a crate is placed", 0, 0.02, {}, 0.0f, true, false, true, 0, 2},
        {"the other slot sees it", 1, 0.02, {}, 0.0f, false, false, true, 0, 2},
        {"the crate settled", 0, settle, {}, 0.0f, false, true, true, 2, 1},
        {"the settled map in the other slot", 1, 0.02, {}, 0.0f, false, false, true, 0, 1},
        {"the sun steps", 0, 0.02, {}, 30.0f, false, true, true, 2, 1},
    };
    for (const Step& step : steps) {
        s.now += step.later;
        s.parts[1].model[3] += glm::vec4(step.beast, 0.0f);
        s.day_clock += step.clock;
        if (step.crate) s.parts.push_back(cube_at({17.0f, 70.0f, 9.0f}, 82));
        FrameHistory h;
        h.near_shadow = near;
        h.far_shadow = far;
        h.near_live = live[size_t(step.slot)];
        const FrameData d = build_frame(s, set, chunks, h);
        near = d.history.near_shadow;
        far = d.history.far_shadow;
        live[size_t(step.slot)] = d.history.near_live;
        EXPECT_EQ(d.near_shadow_rebuilt, step.still) << step.what;
        EXPECT_EQ(d.near_shadow_live, step.live) << step.what;
        EXPECT_EQ(d.near_movers_first - d.models.d, step.still_casters) << step.what;
        EXPECT_EQ(d.models.e - d.near_movers_first, step.movers) << step.what;
        // The terrain casts into the still map alone.
        EXPECT_EQ(d.draws.near_shadow.empty(), !step.still) << step.what;
    }
}

// A mover whose shadow cannot land in the view is left out of the live map, and its walking does
// not make the map again; walking into the view, or the camera turning to it, does.
TEST(FrameFront, TheLiveMapLeavesOutMoversWhoseShadowCannotReachTheView) {
    const Chunks chunks = row_of_chunks();
    const FrameSettings set = settings();
    SceneInput s = scene();
    // The still cube ahead, the beast behind the camera, which looks along +x.
    s.parts = {cube_at({14.0f, 70.0f, 12.0f}, 81), cube_at({6.0f, 70.0f, 12.0f}, 80)};
    FrameHistory h;
    const auto frame = [&] {
        s.now += 0.02;
        const FrameData d = build_frame(s, set, chunks, h);
        h = d.history;
        return std::pair{d.near_shadow_live, d.models.e - d.near_movers_first};
    };
    struct Step {
        const char* what;
        glm::vec3 beast{0.0f};  // the beast moved by
        bool turn = false;      // the camera turns round to look along -x
        bool live;
        uint32_t movers;
    };
    const Step steps[] = {
        {"it walks off behind the camera", {-0.5f, 0.0f, 0.0f}, false, true, 0},
        {"it walks on out of sight", {-0.5f, 0.0f, 0.0f}, false, false, 0},
        {"and on", {-0.5f, 0.0f, 0.0f}, false, false, 0},
        {"the camera turns to it", {}, true, true, 1},
        {"it walks on in sight", {-0.5f, 0.0f, 0.0f}, false, true, 1},
        {"it stands", {}, false, false, 0},
    };
    frame();  // the first frame draws both into the still map
    for (const Step& step : steps) {
        s.parts[1].model[3] += glm::vec4(step.beast, 0.0f);
        if (step.turn) s.target = s.eye - glm::vec3(1.0f, 0.0f, 0.0f);
        const auto [live, movers] = frame();
        EXPECT_EQ(live, step.live) << step.what;
        EXPECT_EQ(movers, step.movers) << step.what;
    }
}

// A mover behind the camera, the low sun behind it too: its shadow runs toward the view but sinks
// into the ground of whole cubes on the way, so it is left out of the live map; where the chunks'
// light records know no whole cubes, the sweep goes on into the view and keeps it.
TEST(FrameFront, AMoverWhoseShadowSinksIntoTheGroundBeforeTheViewIsLeftOut) {
    SceneInput s = scene();
    // A low sun at the back, a little to the right (+z).
    glm::vec3 light{0.0f};
    for (s.day_clock = 0.0f; s.day_clock < 4000.0f; s.day_clock += 0.5f) {
        light = shadow_light_direction(raw_sun_direction(s.day_clock));
        if (light.x < -0.6f && light.y > 0.25f && light.y < 0.35f) break;
    }
    ASSERT_LT(s.day_clock, 4000.0f);
    const glm::vec2 back = glm::normalize(glm::vec2(light.x, light.z));
    const glm::vec3 at(12.0f + 16.0f * back.x, 70.0f, 12.0f + 16.0f * back.y);
    ASSERT_LT(at.x, 0.0f);
    for (const bool whole : {true, false}) {
        Chunks chunks;
        for (int32_t cz = -1; cz <= 1; ++cz)
            for (int32_t cx = -2; cx <= 2; ++cx) {
                ChunkGpu c = resident(cx, cz, 60, 70);
                c.light.x0 = cx * world::kChunkSize - 1;
                c.light.z0 = cz * world::kChunkSize - 1;
                c.light.y0 = -60;
                c.light.whole_runs.fill(whole ? 130 : 0);  // whole cubes up to 70
                chunks[{cx, cz}] = std::move(c);
            }
        s.parts = {cube_at(at, 80)};
        FrameHistory h;
        s.now += 0.02;
        h = build_frame(s, settings(), chunks, h).history;  // the still map takes it
        s.parts[0].model[3] += glm::vec4(0.0f, 0.0f, 0.5f, 0.0f);
        s.now += 0.02;
        const FrameData d = build_frame(s, settings(), chunks, h);
        EXPECT_TRUE(d.near_shadow_rebuilt) << whole;  // it left the still map
        EXPECT_EQ(d.models.e - d.near_movers_first, whole ? 0u : 1u) << whole;
    }
}

// A mover in the view but wholly behind the land shows no shadow on itself, and where everything
// its shadow may fall on lies behind the land too, it is left out of the live map: a mover in a cave
// under a ridge 2 over the eye, 12 ahead. Over the ridge's line it is drawn, and so it is without the
// land's depth.
TEST(FrameFront, AMoverWhoseShadowFallsOnlyBehindTheLandIsLeftOut) {
    Chunks chunks;
    for (int32_t cz = -1; cz <= 1; ++cz)
        for (int32_t cx = -1; cx <= 2; ++cx) {
            const bool ridge = cx == 1 && cz == 0;
            ChunkGpu c = resident(cx, cz, 60, ridge ? 74 : 70);
            c.light.x0 = cx * world::kChunkSize - 1;
            c.light.z0 = cz * world::kChunkSize - 1;
            c.light.y0 = -60;
            c.light.whole_runs.fill(ridge ? 134 : 130);  // whole cubes up to 74 or 70
            if (ridge) c.opaque_tops.fill(74.0f);
            chunks[{cx, cz}] = std::move(c);
        }
    struct Case {
        const char* what;
        glm::vec3 at;
        bool land;
        uint32_t movers;
    };
    const Case cases[] = {
        {"in a cave under the ridge", {40.0f, 71.0f, 12.0f}, true, 0},
        {"the same without the land's depth", {40.0f, 71.0f, 12.0f}, false, 1},
        {"over the ridge's line", {40.0f, 80.0f, 12.0f}, true, 1},
    };
    for (const Case& c : cases) {
        FrameSettings set = settings();
        set.hide_behind_land = c.land;
        SceneInput s = scene();
        s.parts = {cube_at(c.at, 80)};
        FrameHistory h;
        s.now += 0.02;
        h = build_frame(s, set, chunks, h).history;  // the still map takes it
        s.parts[0].model[3] += glm::vec4(0.0f, 0.0f, 0.5f, 0.0f);
        s.now += 0.02;
        const FrameData d = build_frame(s, set, chunks, h);
        EXPECT_TRUE(d.near_shadow_rebuilt) << c.what;  // it left the still map
        EXPECT_EQ(d.models.e - d.near_movers_first, c.movers) << c.what;
    }
}

TEST(FrameFront, UniformBlockHoldsTheSceneAndTheRendererSettings) {
    SceneInput s = scene();
    s.camera_w = 0.75f;
    s.state_byte = 1;
    s.foot = glm::vec3(12.0f, 70.0f, 12.0f);
    s.hulls[5] = glm::vec4(1.0f, 2.0f, 3.0f, 4.0f);
    const FrameData d = build_frame(s, settings(), {}, {});
    const Frame& f = *d.block;

    const CameraMatrices cam =
        camera_matrices(camera_projection(s.fov_y, 640, 360), camera_view(s.eye, s.target), glm::mat4(1.0f));
    EXPECT_EQ(f.view_projection, cam.view_projection);
    EXPECT_EQ(f.inverse_view_projection, cam.inverse_view_projection);
    EXPECT_EQ(f.eye_time, glm::vec4(s.eye, 120.0f));
    EXPECT_EQ(f.sun, glm::vec4(raw_sun_direction(120.0f), 0.32f));
    EXPECT_EQ(f.moon, glm::vec4(moon_direction(raw_sun_direction(120.0f)), 0.0f));
    EXPECT_EQ(f.scene, glm::vec4(world::view_distance_of(5), 640.0f, 360.0f, 0.75f));
    EXPECT_EQ(f.tone, glm::vec4(1.0f, 1.0f, 6.0f, 0.0f));
    // Far distance of view radius 5, the wave mode, no exposure step on the first frame, lighting
    // control 0.
    EXPECT_EQ(f.camera_light, glm::vec4(784.0f, 2.0f, 0.0f, 0.0f));
    EXPECT_EQ(f.footprint[0], glm::vec4(*s.foot, 1.0f));
    EXPECT_EQ(f.footprint[1], glm::vec4(*s.foot, 1.0f));
    EXPECT_EQ(f.hulls[5], s.hulls[5]);
    EXPECT_EQ(f.sky_origin.w, 0.0f);
    EXPECT_EQ(f.globe, glm::vec4(0.0f));
    EXPECT_EQ(f.space, glm::vec4(0.0f));
    EXPECT_EQ(f.body[0], glm::vec4(0.0f));
    EXPECT_GT(f.solar_transmittance.x, 0.0f);
    EXPECT_EQ(f.sky_view[575].w, 0.0f);  // the daylight blend leaves the fourth float 0
    EXPECT_GT(f.sky_view[575].z, f.sky_view[575].x);

    // The history carries the exposure sample: a frame 0.5 s later steps by 0.5 s.
    s.now += 0.5;
    const FrameData next = build_frame(s, settings(), {}, d.history);
    EXPECT_FLOAT_EQ(next.block->camera_light.z, 0.5f);
    EXPECT_EQ(next.block->footprint[0], glm::vec4(*s.foot, 1.0f));
}

// The airless Moon: a black sky everywhere but the diffuse entry, which carries the sunlit
// ground's bounce into the shade in step with the sun's height, and nothing at night.
TEST(FrameFront, AirlessDaylightLightsTheShadeFromTheGround) {
    struct Case {
        float sun_y;
        float sunlight;  // the solar transmittance's channels
        float bounce;    // the diffuse entry's channels
    };
    for (const Case c : {Case{1.0f, 3.5f, 0.06f * 3.5f + 0.004f}, Case{0.5f, 3.5f, 0.06f * 1.75f + 0.004f},
                         Case{0.0f, 1.75f, 0.004f}, Case{-0.5f, 0.0f, 0.004f}}) {
        SCOPED_TRACE(c.sun_y);
        Frame f{};
        const glm::vec3 sun = glm::normalize(glm::vec3(std::sqrt(1.0f - c.sun_y * c.sun_y), c.sun_y, 0.0f));
        fill_airless_daylight(f, sun);
        EXPECT_NEAR(f.solar_transmittance.x, c.sunlight, 1e-5f);
        EXPECT_NEAR(f.sky_view[kSkyDiffuseEntry].x, c.bounce, 1e-5f);
        EXPECT_NEAR(f.sky_view[kSkyDiffuseEntry].z, c.bounce, 1e-5f);
        // The sky itself is black: nothing for the exposure to lift into grey.
        for (size_t i : {size_t{0}, size_t{277}, size_t{420}, size_t{575}})
            EXPECT_EQ(f.sky_view[i], glm::vec4(0.0f)) << "entry " << i;
    }
}

// On the Moon the curvature reaches the frame through the scene: the world bends about the
// arrival point, the sun is seen from the camera's place and the globe values are set.
TEST(FrameFront, TheMoonArrivesThroughTheScene) {
    SceneInput s = scene();
    s.eye = {500.0f, 80.0f, 0.0f};
    s.target = {501.0f, 80.0f, 0.0f};
    s.foot = glm::vec3(500.0f, 78.0f, 0.0f);
    s.world.moon = true;
    s.world.circumference = 6288;
    s.world.curvature.world = round_world_of(true, 0);
    record_curvature_arrival(s.world.curvature, s.eye);

    const FrameData d = build_frame(s, settings(), {}, {});
    const Frame& f = *d.block;
    const auto rotation = world_curvature_rotation(s.world.curvature);
    ASSERT_TRUE(rotation);
    const CameraMatrices bent = camera_matrices(camera_projection(s.fov_y, 640, 360),
                                                camera_view(s.eye, s.target), world_bending(rotation));
    EXPECT_EQ(f.view_projection, bent.view_projection);
    EXPECT_EQ(d.sun, planet_curvature(s.world.curvature.world, raw_sun_direction(120.0f), s.eye));
    EXPECT_NE(d.sun, raw_sun_direction(120.0f));
    const float radius = 6288.0f / base::kTwoPi;
    EXPECT_NEAR(f.globe.x, 1.0f / (2.0f * radius), 1e-9f);
    EXPECT_EQ(f.globe.y, 6288.0f);
    EXPECT_EQ(d.k, f.globe.x);
    EXPECT_EQ(f.sky_origin.w, -2.0f);
    EXPECT_EQ(f.space.w, 1.0f);
    EXPECT_EQ(f.body[0], round_world_point(s.world.curvature.world, *s.foot)->position);

    // The same scene on a flat world: no bending, the raw sun, no globe.
    SceneInput flat = s;
    flat.world = {};
    const FrameData d2 = build_frame(flat, settings(), {}, {});
    EXPECT_EQ(d2.sun, raw_sun_direction(120.0f));
    EXPECT_EQ(d2.k, 0.0f);
    EXPECT_NE(d2.block->view_projection, f.view_projection);
}

// The curvature coefficient lowers far chunk boxes: a chunk far ahead, above the top of a view
// looking down on a flat world, drops into it on the Moon.
TEST(FrameFront, CurvedCullingLowersFarBoxes) {
    Chunks chunks;
    chunks[{20, 0}] = resident(20, 0, 60, 61);
    SceneInput s = scene();
    s.target = {13.0f, 71.0f, 12.0f};  // 45 degrees down: the view's top edge is 11 degrees down
    EXPECT_TRUE(build_frame(s, settings(), chunks, {}).draws.visible.empty());
    s.world.moon = true;
    s.world.circumference = 6288;
    const FrameData d = build_frame(s, settings(), chunks, {});
    EXPECT_GT(d.k, 0.0f);
    EXPECT_EQ(d.draws.visible.size(), 1u);
}

// The lighting control and the far terrain's light clusters reach the frame's lights: clusters
// beyond 0.93 x the view distance become far pools; controls 2 and 3 leave no far lights and no
// lantern count; `camera_light` w carries the byte.
TEST(FrameFront, LightingControlAndFarClustersReachTheLights) {
    SceneInput s = scene();
    // A torch 28 blocks ahead in a held chunk: a lantern, too far away to be posed.
    Chunks chunks;
    chunks[{1, 0}] = resident(1, 0, 60, 70);
    world::LampLight torch;
    torch.kind = 1;
    torch.direction = {0.0f, 1.0f, 0.0f};
    torch.cell = {40, 72, 12};
    torch.base = {40.5f, 72.0f, 12.5f};
    chunks[{1, 0}].light.lamps.push_back(torch);
    chunks[{1, 0}].light.x0 = 23;
    chunks[{1, 0}].light.z0 = -1;
    chunks[{1, 0}].light.words_per_column = 0;  // nothing blocks
    // Clusters 9.2 and 9.4 blocks away horizontally; only the second is beyond 0.93 x 10.
    const std::vector<FarLightCluster> clusters = {{{s.eye.x, 40.0f, s.eye.z + 9.2f}, 3.0f, 4},
                                                   {{s.eye.x - 9.4f, 40.0f, s.eye.z}, 3.0f, 4}};
    FrameSettings set = settings();
    set.view.view_distance = 10.0f;
    set.far_light_clusters = clusters;

    struct Case {
        uint8_t control;
        bool lights;
    };
    for (const Case c :
         {Case{0, true}, Case{1, true}, Case{4, true}, Case{5, true}, Case{2, false}, Case{3, false}}) {
        set.lighting_control = c.control;
        const FrameData d = build_frame(s, set, chunks, {});
        const Frame& f = *d.block;
        EXPECT_EQ(f.camera_light.w, float(c.control));
        EXPECT_EQ(d.active_lanterns, 1u) << int(c.control);
        EXPECT_EQ(f.tone.w, c.lights ? 1.0f : 0.0f) << int(c.control);
        if (!c.lights) {
            EXPECT_EQ(d.far_lights, 0u) << int(c.control);
            for (const glm::vec4& v : f.far_lights)
                EXPECT_EQ(v, glm::vec4(0.0f)) << int(c.control);
            continue;
        }
        // The torch shines as a lantern, so its far light has faded out: the far cluster alone
        // (reach radius + 10, weight 0.25).
        ASSERT_EQ(d.far_lights, 1u) << int(c.control);
        EXPECT_EQ(f.far_lights[0], glm::vec4(clusters[1].position, 13.0f));
        const glm::vec3 colour = std::pow(4.0f, 0.75f) * glm::vec3(11.197757f, 3.5832822f, 0.7838429f);
        EXPECT_EQ(f.far_lights[1], glm::vec4(colour, 0.25f));
    }

    // The lamp-light mode reaches the shaders in moon.w; bits 1-2 reading 2 leave the lamps
    // without light, whatever the lighting control. The torch's model and its triangles stay.
    set.lighting_control = 0;
    set.view.view_distance = 40.0f;
    struct Mode {
        uint8_t mode;
        bool lights;
    };
    for (const Mode m : {Mode{0, true}, Mode{1, true}, Mode{6, true}, Mode{2, false}, Mode{3, false}}) {
        set.lamp_light_mode = m.mode;
        set.fallback_tints = m.mode & 1;
        const FrameData d = build_frame(s, set, chunks, {});
        EXPECT_EQ(d.block->moon.w, float(m.mode));
        EXPECT_EQ(d.block->globe.z, float(m.mode & 1));
        EXPECT_EQ(d.block->tone.w, m.lights ? 1.0f : 0.0f) << int(m.mode);
        EXPECT_FALSE(d.fixture_shapes.empty()) << int(m.mode);
    }
}

// Planet ground blocks share the Moon's tile numbers (a Glowbulb is tile 35, like Moon rock): the
// body byte of the frame sends each place to its own pages, so Verdance's hanging bulbs are not
// drawn as grey Moon rock.
TEST(FrameFront, EachPlanetsGroundReadsItsOwnPages) {
    struct Case {
        uint8_t dimension;
        bool moon;
        float body;
        uint32_t glowbulb_page;  // the page tile 35 reads there
    };
    for (const Case c : {Case{0, false, 2.0f, 89}, Case{1, false, 3.0f, 94}, Case{4, false, 6.0f, 109},
                         Case{5, false, 7.0f, 114}, Case{10, true, 1.0f, 84}, Case{8, false, 0.0f, 84}}) {
        SceneInput s = scene();
        s.world.dimension = c.dimension;
        s.world.moon = c.moon;
        const FrameData d = build_frame(s, settings(), {}, {});
        EXPECT_EQ(d.block->space.w, c.body) << int(c.dimension);
        EXPECT_EQ(material_page(35, true, int(std::round(d.block->space.w)), false), c.glowbulb_page)
            << int(c.dimension);
    }
}

// Once the Moon's relief map is on the device, the frame names it by the Moon's packed body id,
// which comes negated while the probe switch is on; before, and on the Moon itself, it is 0.
TEST(FrameFront, TheMoonsReliefIsNamedByItsBodyId) {
    SceneInput s = scene();
    FrameSettings set = settings();
    EXPECT_EQ(build_frame(s, set, {}, {}).block->solar_transmittance.w, 0.0f);
    set.moon_relief = true;
    EXPECT_EQ(build_frame(s, set, {}, {}).block->solar_transmittance.w, 6288.0f);
    set_probe_switch(true);
    EXPECT_EQ(build_frame(s, set, {}, {}).block->solar_transmittance.w, -6288.0f);
    set_probe_switch(false);
    EXPECT_EQ(moon_relief_id(glm::vec3(0.0f, 1.0f, 0.0f), s.eye), 6288.0f);
    s.world.moon = true;
    s.world.dimension = 10;
    EXPECT_EQ(build_frame(s, set, {}, {}).block->solar_transmittance.w, 0.0f);
}

// Near the sky Moon, on the overworld, the frame hands the sky its ball (centre and relief
// radius) and names it in globe.z: 1 for plain rock, its period once the relief map is on the
// device. Anywhere else, and on the Moon or a planet, there is no ball, and a plain view may be.
TEST(FrameFront, TheSkyMoonIsABallOnlyFromWithinItsZone) {
    const glm::vec3 top{2600.0f, 6000.0f + 1040.7662f, -3400.0f};
    struct Case {
        const char* what;
        glm::vec3 eye;
        uint8_t dimension;
        bool moon;
        bool relief;
        float code;
    };
    const Case cases[] = {
        {"standing on it", top + glm::vec3(0.0f, 2.0f, 0.0f), 8, false, false, 1.0f},
        {"standing on it, relief on the device", top + glm::vec3(0.0f, 2.0f, 0.0f), 8, false, true, 6288.0f},
        {"3999 m over it", top + glm::vec3(0.0f, 3999.0f, 0.0f), 8, false, true, 6288.0f},
        {"4001 m over it", top + glm::vec3(0.0f, 4001.0f, 0.0f), 8, false, true, 0.0f},
        {"on the ground far below", glm::vec3(12.0f, 72.0f, 12.0f), 8, false, true, 0.0f},
        {"in Hell", top + glm::vec3(0.0f, 2.0f, 0.0f), 9, false, true, 0.0f},
        {"on the Moon's world", top + glm::vec3(0.0f, 2.0f, 0.0f), 10, true, true, 0.0f},
        {"on a planet", top + glm::vec3(0.0f, 2.0f, 0.0f), 4, false, true, 0.0f},
    };
    for (const Case& c : cases) {
        SceneInput s = scene();
        s.eye = c.eye;
        s.target = c.eye + glm::vec3(0.0f, -1.0f, -1.0f);
        s.world.dimension = c.dimension;
        s.world.moon = c.moon;
        if (c.moon) s.world.curvature.world = RoundWorld{6288.0f, {2600.0f, 6000.0f, -3400.0f}};
        ease_curvature(s.world.curvature, 0.016f, c.eye);
        FrameSettings set = settings();
        set.moon_relief = c.relief;
        const FrameData d = build_frame(s, set, {}, {});
        EXPECT_EQ(d.block->globe.z, c.code) << c.what;
        if (c.code == 0.0f) continue;
        EXPECT_EQ(d.block->body[0], glm::vec4(2600.0f, 6000.0f, -3400.0f, 1040.7662f)) << c.what;
        EXPECT_FALSE(sky_view_is_plain(*d.block, {})) << c.what;
    }
    // Before the first easing the frame knows no place in the solar frame: no ball.
    SceneInput s = scene();
    s.eye = top + glm::vec3(0.0f, 2.0f, 0.0f);
    s.target = s.eye + glm::vec3(0.0f, -1.0f, -1.0f);
    EXPECT_EQ(build_frame(s, settings(), {}, {}).block->globe.z, 0.0f);
    // A scene world made for a view knows its place from the first frame on.
    world::SceneView view;
    view.kind = world::WorldKind::Biomes;
    s.world.curvature = scene_world_of(view, s.eye).curvature;
    EXPECT_EQ(build_frame(s, settings(), {}, {}).block->globe.z, 1.0f);
    // A probe's capture of the ball draws it flat magenta (body[1].x), so that its pixels can be
    // counted; the game's own frames draw the rock.
    EXPECT_EQ(build_frame(s, settings(), {}, {}).block->body[1].x, 0.0f);
    set_probe_switch(true);
    EXPECT_EQ(build_frame(s, settings(), {}, {}).block->body[1].x, 1.0f);
    set_probe_switch(false);
}

// The shaders tell the places apart by the sky origin's world code: Hell is roofed and lit by its
// lava, whatever the sky clock says, so an open Hell world must carry Hell's code.
TEST(FrameFront, TheOpenWorldsPlaceReachesTheSkyOrigin) {
    struct Case {
        uint8_t dimension;
        bool moon;
        float code;
    };
    for (const Case c :
         {Case{8, false, 0.0f}, Case{9, false, -1.0f}, Case{10, true, -2.0f}, Case{3, false, 0.0f}}) {
        SceneInput s = scene();
        s.world.dimension = c.dimension;
        s.world.moon = c.moon;
        const FrameData d = build_frame(s, settings(), {}, {});
        EXPECT_EQ(d.block->sky_origin.w, c.code) << int(c.dimension);
    }
}

TEST(FrameFront, DimensionOfWorldKind) {
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {5, 5}, {7, 7}, {8, 8}, {9, 8}, {10, 9}, {11, 10}};
    for (const auto& [kind, dimension] : cases)
        EXPECT_EQ(dimension_of_world_kind(kind), dimension) << int(kind);
}

TEST(FrameFront, SkyOverrideGivesTheClockAndWeather) {
    const Chunks chunks = row_of_chunks();
    SceneInput sc = scene();
    sc.day_clock = 40.0f;
    FrameSettings set = settings();
    const FrameData free = build_frame(sc, set, chunks, {});
    EXPECT_EQ(free.block->eye_time.w, 40.0f);
    EXPECT_EQ(free.block->weather, glm::vec4(0.25f, 0.0f, 0.0f, 0.0f));

    set.sky = {1, 708.0f, {0.5f, 0.0f, 1.0f, 0.25f}};
    const FrameData held = build_frame(sc, set, chunks, {});
    EXPECT_EQ(held.block->eye_time.w, 708.0f);
    EXPECT_EQ(held.block->weather, glm::vec4(0.5f, 0.0f, 1.0f, 0.25f));
    // The sun follows the override's clock, not the scene's.
    sc.day_clock = 708.0f;
    set.sky.enabled = 0;
    EXPECT_EQ(build_frame(sc, set, chunks, {}).sun, held.sun);
}

// Grass density falls with the distance to a cell's nearest point in four steps of the detail
// scale s; the thinning switch lowers the nearer three.
TEST(FrameFront, GrassBladesFallWithDistance) {
    struct Case {
        float distance;
        float s;
        uint32_t dense;
        uint32_t thinned;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 176, 92}, {5.9f, 1.0f, 176, 92},  {6.0f, 1.0f, 72, 44},  {12.9f, 1.0f, 72, 44},
        {13.0f, 1.0f, 22, 16}, {28.9f, 1.0f, 22, 16},  {29.0f, 1.0f, 5, 5},   {57.9f, 1.0f, 5, 5},
        {58.0f, 1.0f, 0, 0},   {11.9f, 2.0f, 176, 92}, {12.1f, 2.0f, 72, 44}, {115.0f, 2.0f, 5, 5},
        {116.5f, 2.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const float d2 = c.distance * c.distance;
        EXPECT_EQ(grass_blades(d2, c.s, false), c.dense) << c.distance << " at " << c.s;
        EXPECT_EQ(grass_blades(d2, c.s, true), c.thinned) << c.distance << " at " << c.s;
    }
}

// Each blade's three triangles take its five corners (foot left 0, foot right 1, joint right 2,
// joint left 3, tip 4) as the nine separate corners did, and the next blade's start five on; a
// tapered blade is the one triangle from its foot to its tip.
TEST(FrameFront, GrassBladeIndicesShareEachBladesCorners) {
    EXPECT_TRUE(grass_blade_indices(0).empty());
    const std::vector<uint16_t> two = grass_blade_indices(2);
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 3, 2, 4, 5, 6, 7, 5, 7, 8, 8, 7, 9};
    EXPECT_EQ(two, expected);
    const std::vector<uint16_t> tapered = {0, 1, 4, 5, 6, 9};
    EXPECT_EQ(grass_blade_indices(2, true), tapered);
    const std::vector<uint16_t> most = grass_blade_indices(kGrassMostBlades);
    ASSERT_EQ(most.size(), size_t(kGrassMostBlades) * kGrassBladeIndices);
    EXPECT_EQ(most.back(), kGrassMostBlades * kGrassBladeCorners - 1);
    // The densest patch the distance rule gives fits the index list.
    EXPECT_EQ(grass_blades(0.0f, 1.0f, false), kGrassMostBlades);
    // The index buffer holds the full blades, then the tapered ones where the draws start them.
    const std::vector<uint16_t> buffer = grass_index_buffer();
    ASSERT_EQ(buffer.size(), size_t(kGrassTaperedFirst) + kGrassMostBlades * kGrassTaperedIndices);
    EXPECT_TRUE(std::equal(most.begin(), most.end(), buffer.begin()));
    EXPECT_EQ(
        std::vector<uint16_t>(buffer.begin() + kGrassTaperedFirst, buffer.begin() + kGrassTaperedFirst + 6),
        tapered);
    EXPECT_EQ(buffer.back(), kGrassMostBlades * kGrassBladeCorners - 1);
}

// A patch's trample walks the footprints up to the last one with weight that stands within reach
// of its roots (1.3 beyond their spread of at most 1.05): a patch away from the feet walks none.
TEST(FrameFront, GrassPatchesWalkOnlyTheFootprintsWithinTheirReach) {
    // Stand 1.36: size 1, roots spread 1.05 about (10, 10).
    const world::MeadowPatch patch{10.0f, 64.0f, 10.0f, 1.36f};
    auto at = [](float dx, float w) { return glm::vec4(10.0f + dx, 64.0f, 10.0f, w); };
    const glm::vec4 none(0.0f);
    struct Case {
        std::array<glm::vec4, 8> feet;
        uint32_t walked;
        const char* what;
    };
    const Case cases[] = {
        {{}, 0, "no feet"},
        {{at(0.5f, 1.0f), at(0.5f, 1.0f)}, 2, "the foot and its first mark on the patch"},
        {{at(2.3f, 1.0f)}, 1, "a foot just within reach of a root"},
        {{at(2.4f, 1.0f)}, 0, "a foot beyond every root's reach"},
        {{at(9.0f, 1.0f), none, none, at(-1.0f, 0.4f), at(0.0f, 0.0f), at(40.0f, 1.0f)},
         4,
         "up to the last mark within reach"},
        {{at(0.0f, 0.0f), at(0.0f, -1.0f)}, 0, "marks without weight"},
        {{at(0.5f, 0.05f)}, 1, "a mark of little weight"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grass_patch_feet(patch, c.feet), c.walked) << c.what;
    // A small tuft's roots spread less: 0.54 + 2.02 × 0.1.
    const world::MeadowPatch tuft{10.0f, 64.0f, 10.0f, 0.136f};
    EXPECT_EQ(grass_patch_feet(tuft, std::array{at(2.0f, 1.0f)}), 1u);
    EXPECT_EQ(grass_patch_feet(tuft, std::array{at(2.1f, 1.0f)}), 0u);
}

// Only the nearest band draws the full blade: from 6 s out a blade is tapered.
TEST(FrameFront, GrassBladesTaperBeyondTheNearestBand) {
    const std::pair<float, bool> cases[] = {{0.0f, false}, {5.9f, false}, {6.0f, true}, {30.0f, true}};
    for (const auto& [distance, tapered] : cases) {
        EXPECT_EQ(grass_blades_tapered(distance * distance, 1.0f), tapered) << distance;
        EXPECT_EQ(grass_blades_tapered(4.0f * distance * distance, 2.0f), tapered) << distance << " at 2";
    }
}

// A resident chunk of chunk row 0 at column cx with one grass cell per given (cell index, first,
// count, cell box) and the chunk box around them.
ChunkGpu grassy(int32_t cx, std::initializer_list<std::tuple<int, uint32_t, uint32_t, Box3>> cells) {
    ChunkGpu c = resident(cx, 0, 60, 70);
    for (const auto& [i, first, count, box] : cells) {
        c.packed.grass_cells[size_t(i)] = {box.min, box.max, first, count};
    }
    return c;
}

Box3 cell_box(float x0, float z0, float y0 = 70.0f) {
    return {{x0, y0, z0}, {x0 + 8.0f, y0 + 0.8f, z0 + 8.0f}};
}

// The grass pass draws the non-empty cells of the visible chunks that meet the view, each with
// the blades of its nearest point's distance (in all three axes), near chunk to far, and stops at
// 58 s.
TEST(FrameFront, GrassDrawsTakeTheCellsInView) {
    Chunks chunks;
    // Eye at (12, 72, 12) looking along +x: the cell under the eye, one 2 blocks ahead (and 0.2
    // below eye height), one behind, an empty one; then a chunk 27 blocks out and one 60 out.
    chunks[{0, 0}] = grassy(0, {{4, 0, 3, cell_box(8.0f, 8.0f)},
                                {5, 3, 2, cell_box(14.0f, 8.0f, 71.0f)},
                                {3, 5, 4, cell_box(-20.0f, 8.0f)},
                                {0, 9, 0, cell_box(0.0f, 0.0f)}});
    chunks[{1, 0}] = grassy(1, {{4, 0, 7, cell_box(39.0f, 8.0f)}});
    chunks[{3, 0}] = grassy(3, {{4, 0, 1, cell_box(80.0f, 8.0f)}});
    FrameSettings set = settings();
    const FrameData d = build_frame(scene(), set, chunks, {});
    ASSERT_EQ(d.draws.grass.size(), 3u);
    const ChunkGpu* near = &chunks.at({0, 0});
    EXPECT_EQ(d.draws.grass[0].chunk, near);
    EXPECT_EQ(std::tuple(d.draws.grass[0].first, d.draws.grass[0].count, d.draws.grass[0].blades,
                         d.draws.grass[0].tapered),
              std::tuple(0u, 3u, 176u, false));
    // 2 blocks ahead, its top 0.2 below the eye: within 6.
    EXPECT_EQ(std::tuple(d.draws.grass[1].first, d.draws.grass[1].count, d.draws.grass[1].blades,
                         d.draws.grass[1].tapered),
              std::tuple(3u, 2u, 176u, false));
    EXPECT_EQ(d.draws.grass[2].chunk, &chunks.at({1, 0}));
    EXPECT_EQ(d.draws.grass[2].blades, 22u);  // 27 blocks out
    EXPECT_TRUE(d.draws.grass[2].tapered);

    // Thinned, and at twice the detail scale (which reaches the chunk 60 blocks out).
    set.reduced_grass = true;
    EXPECT_EQ(build_frame(scene(), set, chunks, {}).draws.grass[2].blades, 16u);
    set.reduced_grass = false;
    set.detail = 2.0f;
    const FrameData wide = build_frame(scene(), set, chunks, {});
    ASSERT_EQ(wide.draws.grass.size(), 4u);
    EXPECT_EQ(wide.draws.grass[1].blades, 176u);
    EXPECT_EQ(wide.draws.grass[2].blades, 22u);  // 27 blocks out is past 13 s
    EXPECT_EQ(wide.draws.grass[3].chunk, &chunks.at({3, 0}));
    EXPECT_EQ(wide.draws.grass[3].blades, 5u);

    // In space no grass is drawn.
    SceneInput space = scene();
    space.eye.y = space.target.y = 2700.0f;
    EXPECT_TRUE(build_frame(space, settings(), chunks, {}).draws.grass.empty());
}

// A cell whose patches are known draws the runs of them whose blades reach into the view, with
// the cell's blades; the feet that push blades toward the view bring a patch by the edge in. A
// cell of a chunk whose patches are not known draws whole.
TEST(FrameFront, GrassCellsDrawTheRunsOfPatchesInView) {
    // Eye at (12, 72, 12) looking along +x: patches 2 ahead across the view, by their offset in
    // z; the view at 2 ahead reaches about 5.8 to either side once a patch's blades are counted,
    // 5.4 without their lean (the patch 5.6 out), 7.7 when two feet push them. Last, a patch
    // half a block ahead, 2 below the eye: only the tops of its 0.8 blades reach into the view.
    const float offsets[] = {-9.0f, -5.0f, -1.0f, 9.0f, 1.0f, 5.6f, -7.0f, 7.0f};
    struct Case {
        std::optional<glm::vec3> foot;
        std::vector<std::pair<uint32_t, uint32_t>> runs;  // first, count
        const char* what;
    };
    const Case cases[] = {
        {std::nullopt, {{1, 2}, {4, 2}, {8, 1}}, "no feet"},
        // The foot and its fresh mark weigh 2; they push the blades of roots within 1.3.
        {glm::vec3{14.0f, 70.0f, 21.0f}, {{1, 2}, {4, 2}, {7, 2}}, "a foot 2 beyond the patch 7 out"},
        {glm::vec3{14.0f, 70.0f, 25.0f}, {{1, 2}, {4, 2}, {8, 1}}, "a foot too far from it"},
    };
    for (const Case& c : cases) {
        Chunks chunks;
        chunks[{0, 0}] = grassy(0, {{4, 0, 9, {{12.0f, 70.0f, 0.0f}, {15.0f, 70.8f, 24.0f}}}});
        for (float dz : offsets)
            chunks.at({0, 0}).patches.push_back({14.0f, 70.0f, 12.0f + dz, 0.5f});
        chunks.at({0, 0}).patches.push_back({12.5f, 70.0f, 12.0f, 0.8f});
        chunks[{1, 0}] = grassy(1, {{4, 3, 5, cell_box(39.0f, 8.0f)}});
        SceneInput s = scene();
        s.foot = c.foot;
        const FrameData d = build_frame(s, settings(), chunks, {});
        ASSERT_EQ(d.draws.grass.size(), c.runs.size() + 1) << c.what;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            const GrassDraw& g = d.draws.grass[i];
            EXPECT_EQ(g.chunk, &chunks.at({0, 0})) << c.what;
            EXPECT_EQ(std::pair(g.first, g.count), c.runs[i]) << c.what << " run " << i;
            EXPECT_EQ(std::pair(g.blades, g.tapered), std::pair(176u, false)) << c.what;
        }
        const GrassDraw& far = d.draws.grass.back();
        EXPECT_EQ(far.chunk, &chunks.at({1, 0})) << c.what;
        EXPECT_EQ(std::tuple(far.first, far.count, far.blades), std::tuple(3u, 5u, 22u)) << c.what;
    }
}

// On a round world a far cell's box is lowered before the view test, as the chunks' are: a cell
// 116 blocks out just above the top of the view is drawn once the world curves.
TEST(FrameFront, CurvedGrassCellsAreLoweredForTheViewTest) {
    Chunks chunks;
    chunks[{5, 0}] = grassy(5, {{4, 0, 2, cell_box(128.0f, 8.0f, 150.5f)}});
    SceneInput s = scene();
    s.target = {13.0f, 72.0f - std::tan(0.05f), 12.0f};
    FrameSettings set = settings();
    set.detail = 3.0f;
    const FrameData flat = build_frame(s, set, chunks, {});
    ASSERT_EQ(flat.draws.visible.size(), 1u) << "the chunk's own box is in view";
    EXPECT_TRUE(flat.draws.grass.empty());
    s.world.moon = true;
    s.world.circumference = 6288;
    const FrameData curved = build_frame(s, set, chunks, {});
    ASSERT_GT(curved.k, 0.0f);
    EXPECT_EQ(curved.draws.grass.size(), 1u);
}

// A ridge among the resident chunks hides the grass cells behind it whose stand stays below its
// line, though their chunk rises over it and is drawn: a cell's box reaches its tallest blade.
TEST(FrameFront, GrassBehindTheNearGroundIsNotDrawn) {
    Chunks chunks;
    for (int32_t cz = -1; cz <= 1; ++cz)
        for (int32_t cx = -1; cx <= 1; ++cx)
            chunks[{cx, cz}] = resident(cx, cz, 60, 70);
    chunks[{1, 0}].opaque_tops.fill(72.0f);  // the ridge, at eye height
    struct Case {
        float top;  // of the cell behind the ridge, its tallest blade
        bool drawn;
    };
    for (const Case c : {Case{71.5f, false}, Case{72.5f, true}}) {
        ChunkGpu behind = resident(2, 0, 60, 200);  // a tree over the ridge keeps the chunk in sight
        const Box3 cell = {{50.0f, c.top - 0.8f, 8.0f}, {58.0f, c.top, 16.0f}};
        behind.packed.grass_cells[3] = {cell.min, cell.max, 0, 4};
        chunks[{2, 0}] = behind;
        const FrameData d = build_frame(scene(), settings(), chunks, {});
        const auto keys = keys_of(d.draws.visible, chunks);
        ASSERT_NE(std::find(keys.begin(), keys.end(), world::ChunkKey{2, 0}), keys.end()) << c.top;
        const bool drawn = std::any_of(d.draws.grass.begin(), d.draws.grass.end(), [&](const GrassDraw& g) {
            return g.chunk == &chunks.at({2, 0});
        });
        EXPECT_EQ(drawn, c.drawn) << c.top;
    }
    // Without the ridge's ground the low cell is drawn.
    chunks[{1, 0}].opaque_tops = no_opaque_tops();
    ChunkGpu& behind = chunks.at({2, 0});
    behind.packed.grass_cells[3].min[1] = 70.7f;
    behind.packed.grass_cells[3].max[1] = 71.5f;
    EXPECT_EQ(build_frame(scene(), settings(), chunks, {}).draws.grass.size(), 1u);
}

// Neighbouring patches of a chunk with the same blades share one draw across their cells; a
// cell of another band, or a patch out of view between them, starts a new draw.
TEST(FrameFront, NeighbouringPatchesOfOneBandShareADraw) {
    // Eye at (12, 72, 12) looking along +x. Cells 4 and 5 of chunk (0, 0) lie in the nearest band,
    // its cell 6 8 blocks out, cell 1 of chunk (1, 0) 18 blocks out: patches 0-1 in cell 4, 2-4 in
    // cell 5 (patch 3 far out of view to the side), 5-6 in cell 6; 0-1 in chunk (1, 0)'s cell.
    Chunks chunks;
    chunks[{0, 0}] = grassy(0, {{4, 0, 2, cell_box(8.0f, 8.0f)},
                                {5, 2, 3, cell_box(16.0f, 8.0f)},
                                {6, 5, 2, cell_box(20.0f, 8.0f)}});
    chunks.at({0, 0}).patches = {{15.0f, 70.0f, 11.0f, 0.5f}, {15.0f, 70.0f, 13.0f, 0.5f},
                                 {17.0f, 70.0f, 12.0f, 0.5f}, {17.0f, 70.0f, 40.0f, 0.5f},
                                 {17.5f, 70.0f, 13.0f, 0.5f}, {21.0f, 70.0f, 11.0f, 0.5f},
                                 {21.0f, 70.0f, 13.0f, 0.5f}};
    chunks[{1, 0}] = grassy(1, {{1, 0, 2, cell_box(30.0f, 0.0f)}});
    chunks.at({1, 0}).patches = {{31.0f, 70.0f, 6.0f, 0.5f}, {31.0f, 70.0f, 7.0f, 0.5f}};
    const FrameData d = build_frame(scene(), settings(), chunks, {});
    std::vector<std::tuple<const ChunkGpu*, uint32_t, uint32_t, uint32_t>> runs;
    for (const GrassDraw& g : d.draws.grass)
        runs.emplace_back(g.chunk, g.first, g.count, g.blades);
    const ChunkGpu* own = &chunks.at({0, 0});
    const ChunkGpu* next = &chunks.at({1, 0});
    EXPECT_EQ(runs, (std::vector<std::tuple<const ChunkGpu*, uint32_t, uint32_t, uint32_t>>{
                        {own, 0, 3, 176}, {own, 4, 1, 176}, {own, 5, 2, 72}, {next, 0, 2, 22}}));
}

// A plant cell in pieces draws the pieces that meet the view, neighbours in one draw; a cell
// whose pieces are not known draws whole.
TEST(FrameFront, PlantDrawsTakeThePiecesInView) {
    Chunks chunks;
    chunks[{0, 0}] = resident(0, 0, 60, 70);
    ChunkGpu& own = chunks.at({0, 0});
    // Eye at (12, 72, 12) looking along +x: cell 4 (x 8 to 16) holds pieces behind the eye, ahead,
    // ahead, far to the side, ahead; cell 5 is not in pieces.
    own.packed.plant_cells[4] = {{8.0f, 70.0f, 8.0f}, {16.0f, 71.0f, 16.0f}, 0, 15};
    own.packed.plant_cells[5] = {{16.0f, 70.0f, 8.0f}, {24.0f, 71.0f, 16.0f}, 15, 6};
    auto piece = [](float x, float z, uint32_t first) {
        return PlantPiece{{{x - 0.5f, 70.0f, z - 0.5f}, {x + 0.5f, 71.0f, z + 0.5f}}, {first, 3}};
    };
    own.plant_pieces = {piece(9.0f, 12.0f, 0), piece(15.0f, 11.0f, 3), piece(15.0f, 13.0f, 6),
                        piece(15.0f, 40.0f, 9), piece(14.0f, 12.0f, 12)};
    const FrameData d = build_frame(scene(), settings(), chunks, {});
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const PlantDraw& p : d.draws.plants)
        spans.emplace_back(p.span.first, p.span.count);
    EXPECT_EQ(spans, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 6}, {12, 9}}));
}

// Of a piece in view whose blades' boxes are known, the blades in view draw, neighbours in one
// draw; where the boxes do not match the plant range the piece draws whole.
TEST(FrameFront, PlantDrawsTakeTheBladesInViewOfAPiece) {
    Chunks chunks;
    chunks[{0, 0}] = resident(0, 0, 60, 70);
    ChunkGpu& own = chunks.at({0, 0});
    // Eye at (12, 72, 12) looking along +x. Six blades in cell 4: behind the eye, ahead, ahead, far
    // to the side, ahead (the first piece's five), ahead (the second piece's one).
    own.packed.ranges[3].index_count = 90;
    own.packed.plant_cells[4] = {{8.0f, 70.0f, 8.0f}, {16.0f, 71.0f, 41.0f}, 0, 90};
    auto box = [](float x, float z) {
        return Box3{{x - 0.2f, 70.0f, z - 0.2f}, {x + 0.2f, 71.0f, z + 0.2f}};
    };
    own.plant_blades = {box(9.0f, 12.0f),  box(14.0f, 11.0f), box(15.0f, 13.0f),
                        box(15.0f, 40.0f), box(14.0f, 12.0f), box(15.0f, 12.0f)};
    own.plant_pieces = {{{{8.8f, 70.0f, 10.8f}, {15.2f, 71.0f, 40.2f}}, {0, 75}},
                        {own.plant_blades[5], {75, 15}}};
    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    auto spans = [&] {
        Spans out;
        for (const PlantDraw& p : build_frame(scene(), settings(), chunks, {}).draws.plants)
            out.emplace_back(p.span.first, p.span.count);
        return out;
    };
    EXPECT_EQ(spans(), (Spans{{15, 30}, {60, 30}}));
    own.plant_blades.pop_back();
    EXPECT_EQ(spans(), (Spans{{0, 90}}));
}

// The plant pass draws, from the chunks within the plant distance, the plant cells that meet the
// view and are not hidden by the near ground; neighbouring cells of a chunk share one draw.
TEST(FrameFront, PlantDrawsTakeTheCellsInView) {
    Chunks chunks;
    for (int32_t cz = -1; cz <= 1; ++cz)
        for (int32_t cx = -1; cx <= 1; ++cx)
            chunks[{cx, cz}] = resident(cx, cz, 60, 70);
    auto plants = [](ChunkGpu& c, int cell, uint32_t first, uint32_t count, Box3 box) {
        c.packed.plant_cells[size_t(cell)] = {box.min, box.max, first, count};
    };
    // Eye at (12, 72, 12) looking along +x. Chunk (0, 0): the cell under the eye and the next
    // one ahead (one draw), a cell behind the eye, an empty one, and the far cell of its row
    // after a gap in its range.
    ChunkGpu& own = chunks.at({0, 0});
    plants(own, 4, 0, 15, cell_box(8.0f, 8.0f));
    plants(own, 5, 15, 30, cell_box(16.0f, 8.0f));
    plants(own, 3, 45, 15, cell_box(-20.0f, 8.0f));
    plants(own, 1, 60, 0, cell_box(8.0f, 0.0f));
    ChunkGpu& ahead = chunks.at({1, 0});
    plants(ahead, 3, 0, 15, cell_box(24.0f, 8.0f));
    plants(ahead, 5, 30, 15, cell_box(40.0f, 8.0f));
    // Beyond the plant distance.
    chunks[{3, 0}] = resident(3, 0, 60, 70);
    plants(chunks.at({3, 0}), 4, 0, 15, cell_box(80.0f, 8.0f));

    const FrameData d = build_frame(scene(), settings(), chunks, {});
    std::vector<std::tuple<world::ChunkKey, uint32_t, uint32_t>> drawn;
    for (const PlantDraw& p : d.draws.plants)
        for (const auto& [key, c] : chunks)
            if (&c == p.chunk) drawn.emplace_back(key, p.span.first, p.span.count);
    const std::vector<std::tuple<world::ChunkKey, uint32_t, uint32_t>> want = {
        {{0, 0}, 0, 45}, {{1, 0}, 0, 15}, {{1, 0}, 30, 15}};
    EXPECT_EQ(drawn, want);

    // A ridge at eye height in chunk (1, 0) hides the low cells beyond it, not the tall one.
    chunks.at({1, 0}).opaque_tops.fill(72.0f);
    ChunkGpu beyond = resident(2, 0, 60, 200);  // a tree over the ridge keeps the chunk in sight
    plants(beyond, 3, 0, 15, {{50.0f, 70.5f, 8.0f}, {58.0f, 71.5f, 16.0f}});
    plants(beyond, 4, 15, 15, {{58.0f, 71.0f, 8.0f}, {66.0f, 72.6f, 16.0f}});
    chunks[{2, 0}] = beyond;
    const FrameData ridge = build_frame(scene(), settings(), chunks, {});
    const auto in_beyond =
        std::find_if(ridge.draws.plants.begin(), ridge.draws.plants.end(), [&](const PlantDraw& p) {
            return p.chunk == &chunks.at({2, 0});
        });
    ASSERT_NE(in_beyond, ridge.draws.plants.end());
    EXPECT_EQ(in_beyond->span, (IndexSpan{15, 15}));
    EXPECT_EQ(std::count_if(ridge.draws.plants.begin(), ridge.draws.plants.end(),
                            [&](const PlantDraw& p) {
                                return p.chunk == &chunks.at({2, 0});
                            }),
              1);

    // In space no plants are drawn.
    SceneInput space = scene();
    space.eye.y = space.target.y = 2700.0f;
    EXPECT_TRUE(build_frame(space, settings(), chunks, {}).draws.plants.empty());
}
}  // namespace
}  // namespace mf::gpu
