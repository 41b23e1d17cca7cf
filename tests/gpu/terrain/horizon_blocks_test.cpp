// The horizon mesh is drawn block by block: its triangles are regrouped by the square of ground
// under them, and the blocks no pixel can show (out of the view, or wholly on the near chunks the
// horizon gives way to) are left out. Leaving them out must change no pixel, and regrouping must
// keep every triangle.
#include "gpu/terrain/horizon_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <utility>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/pipeline.h"
#include "gpu/offscreen_picture.h"
#include "gpu/terrain/far_tiles.h"
#include "world/far/far_mesh.h"
#include "world/far/horizon.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

float hill_height(float x, float z) {
    return 14.0f + 9.0f * std::sin(x * 0.021f) * std::cos(z * 0.017f) + 4.0f * std::sin((x + z) * 0.05f);
}

// A horizon mesh laid out as the bake lays it: the square rings around (0, 0) out to `far`, each
// ring's grid points outside its hole as vertices and its quads (a, c, b), (b, c, d), over rolling
// hills, then a tree card on every 40th block of a diagonal lattice.
world::HorizonMesh ring_mesh(float far, float near) {
    world::HorizonMesh mesh;
    for (const world::FarMeshRing& ring : world::far_mesh_rings(0, 0, far, near, 0.0f)) {
        const int32_t columns = (ring.x1 - ring.x0) / ring.cell + 1,
                      rows = (ring.z1 - ring.z0) / ring.cell + 1;
        std::vector<int64_t> index(size_t(columns) * size_t(rows), -1);
        const auto at = [&](int32_t i, int32_t j) { return size_t(j) * size_t(columns) + size_t(i); };
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < columns; ++i) {
                const int32_t x = ring.x0 + i * ring.cell, z = ring.z0 + j * ring.cell;
                if (ring.has_inner && ring.inner_x0 < x && x < ring.inner_x1 && ring.inner_z0 < z &&
                    z < ring.inner_z1)
                    continue;
                index[at(i, j)] = int64_t(mesh.vertices.size());
                const float h = hill_height(float(x), float(z));
                mesh.vertices.push_back({float(x), h, float(z), 0.0f, 1.0f, 0.0f, float(ring.cell) * 0.125f,
                                         0.0f, world::kHorizonRingKind, 1.0f});
            }
        for (int32_t j = 0; j + 1 < rows; ++j)
            for (int32_t i = 0; i + 1 < columns; ++i) {
                const int64_t a = index[at(i, j)], b = index[at(i + 1, j)], c = index[at(i, j + 1)],
                              d = index[at(i + 1, j + 1)];
                if (a < 0 || b < 0 || c < 0 || d < 0) continue;
                mesh.indices.insert(mesh.indices.end(), {uint32_t(a), uint32_t(c), uint32_t(b), uint32_t(b),
                                                         uint32_t(c), uint32_t(d)});
            }
    }
    for (float x = -far + 20.0f; x < far; x += 40.0f)
        for (float z = -far + 20.0f + std::fmod(x + far, 80.0f); z < far; z += 80.0f) {
            const auto first = uint32_t(mesh.vertices.size());
            const float ground = hill_height(x, z), height = 10.0f + std::fmod(std::fabs(x * z), 7.0f);
            constexpr std::array<std::array<float, 2>, 4> corners = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
            for (const auto& [u, v] : corners)
                mesh.vertices.push_back({x, ground + height * v, z, 0.25f, 0.0f, 0.0f, u + 2.0f, v,
                                         world::kHorizonCardKind, height});
            mesh.indices.insert(mesh.indices.end(),
                                {first, first + 1, first + 2, first, first + 2, first + 3});
            ++mesh.cards;
        }
    return mesh;
}

using Triangle = std::array<uint32_t, 3>;

TEST(HorizonBlocks, RegroupingKeepsEveryTriangleInsideItsBlock) {
    const world::HorizonMesh mesh = ring_mesh(784.0f, 115.9f);
    std::vector<HorizonBlock> blocks;
    const std::vector<uint32_t> order = horizon_block_order(mesh, blocks);
    ASSERT_EQ(order.size(), mesh.indices.size());
    // The same triangles, each once, each with its corners in their order.
    std::map<Triangle, int> count;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        ++count[{mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]}];
    for (size_t t = 0; t + 2 < order.size(); t += 3)
        --count[{order[t], order[t + 1], order[t + 2]}];
    EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](const auto& e) { return e.second == 0; }));
    // The blocks follow each other and cover the list; their triangles keep the mesh's order.
    std::map<Triangle, size_t> place;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        place[{mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]}] = t;
    uint32_t next = 0;
    size_t card_blocks = 0;
    for (const HorizonBlock& b : blocks) {
        ASSERT_EQ(b.first, next);
        ASSERT_GT(b.count, 0u);
        next += b.count;
        size_t last = 0;
        float x0 = INFINITY, z0 = INFINITY, x1 = -INFINITY, z1 = -INFINITY, step = 0.0f;
        for (uint32_t t = b.first; t < b.first + b.count; t += 3) {
            const size_t at = place[{order[t], order[t + 1], order[t + 2]}];
            if (t > b.first) EXPECT_GT(at, last);
            last = at;
            for (uint32_t k = t; k < t + 3; ++k) {
                const world::MeshVertex& v = mesh.vertices[order[k]];
                EXPECT_EQ(v.tile == world::kHorizonCardKind, b.cards);
                // A card turned to any eye: its corners up to 0.3 of its height to either side.
                const float side = b.cards ? 0.3f * v.value : 0.0f;
                EXPECT_LE(b.box.min[0], v.x - side);
                EXPECT_GE(b.box.max[0], v.x + side);
                EXPECT_LE(b.box.min[2], v.z - side);
                EXPECT_GE(b.box.max[2], v.z + side);
                EXPECT_LE(b.box.min[1], v.y);
                EXPECT_GE(b.box.max[1], v.y);
                x0 = std::min(x0, v.x), z0 = std::min(z0, v.z), x1 = std::max(x1, v.x),
                z1 = std::max(z1, v.z);
                if (!b.cards) step = std::max(step, v.u / 0.125f);
            }
        }
        if (b.cards) {
            ++card_blocks;
            EXPECT_LE(x1 - x0, horizon_card_block);
        } else {
            // One ring step: 16 × 16 of its quads at most.
            EXPECT_LE(x1 - x0, 16.0f * step);
            EXPECT_LE(z1 - z0, 16.0f * step);
        }
    }
    EXPECT_EQ(next, order.size());
    EXPECT_GT(card_blocks, 1u);
    EXPECT_GT(blocks.size(), 100u);
}

// A camera at the origin 20 blocks up, looking along −z; the near chunks' cover of radius 2.
FarBlockView test_view(float curvature = 0.0f) {
    const glm::mat4 vp =
        camera_projection(1.0f, 640, 360) * camera_view({0.0f, 20.0f, 0.0f}, {0.0f, 18.0f, -10.0f});
    return {frustum_planes(vp), curvature, 0, 0, 2};
}

TEST(HorizonBlocks, OnlyBlocksTheViewCanShowAreDrawn) {
    const std::array<float, 3> eye{0.0f, 20.0f, 0.0f};
    auto block = [](float x0, float z0, float x1, float z1, float y0, float y1, uint32_t first,
                    bool cards = false) {
        return HorizonBlock{{{x0, y0, z0}, {x1, y1, z1}}, first, 6, cards};
    };
    const HorizonBlock high_over = block(-64, -3000, 64, -2900, 2000, 2100, 42);
    struct Case {
        const char* name;
        HorizonBlock block;
        bool drawn;
        bool open;  // drawn without the cover's cut
    };
    const Case cases[] = {
        {"ahead, beyond the cover", block(-64, -320, 64, -50, 0, 30, 0), true, true},
        {"behind the eye", block(-64, 192, 64, 320, 0, 30, 6), false, false},
        {"far to the side", block(640, -200, 700, -100, 0, 30, 12), false, false},
        {"wholly on the covered chunks", block(-20, -20, 20, -5, 0, 30, 18), false, false},
        {"across the cover's edge", block(-40, -100, 40, -5, 0, 30, 24), true, false},
        {"one chunk past the cover", block(-20, -70, 20, -5, 0, 30, 48), true, false},
        {"cards beyond the cover", block(-64, -320, 64, -192, 0, 30, 30, true), true, false},
        {"cards on the covered chunks", block(-20, -20, 20, -5, 0, 30, 36, true), false, false},
        {"high over the view", high_over, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<uint32_t, uint32_t>> open;
        const auto runs = horizon_block_runs({c.block}, eye, test_view(), &open);
        const std::vector<std::pair<uint32_t, uint32_t>> one{{c.block.first, 6u}}, none;
        EXPECT_EQ(runs, c.drawn && !c.open ? one : none);
        EXPECT_EQ(open, c.drawn && c.open ? one : none);
        // Without the open list every drawn block is a run.
        EXPECT_EQ(horizon_block_runs({c.block}, eye, test_view()), c.drawn ? one : none);
    }
    // The world's bend lowers the block high over the view into it.
    EXPECT_FALSE(horizon_block_runs({high_over}, eye, test_view(0.0002f)).empty());
    // Blocks drawn one after the other merge into one run; a block left out splits them.
    std::vector<HorizonBlock> row;
    for (uint32_t k = 0; k < 4; ++k)
        row.push_back(block(-64.0f + 32.0f * float(k), -320, -32.0f + 32.0f * float(k), -192, 0, 30, 6 * k));
    EXPECT_EQ(horizon_block_runs(row, eye, test_view()),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 24}}));
    row[2].box = cases[1].block.box;
    EXPECT_EQ(horizon_block_runs(row, eye, test_view()),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 12}, {18, 6}}));
}

constexpr uint32_t kHorizonW = 192, kHorizonH = 108;
constexpr uint64_t kHorizonBytes = uint64_t(kHorizonW) * kHorizonH * 4;

class HorizonPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kHorizonW, kHorizonH, RendererOptions{.stand_in_figures = true});
    }

    std::vector<uint8_t> draw(const glm::vec3& eye, const glm::vec3& target, StreamingUpdate& update,
                              uint64_t* triangles = nullptr) {
        SceneInput scene;
        scene.eye = eye;
        scene.target = target;
        scene.fov_y = 1.0f;
        scene.day_clock = 150.0f;
        StreamingUpdate none;
        for (int frame = 0; frame < 3; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, frame == 0 ? update : none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            if (!stats) return {};
            if (triangles) *triangles = stats->horizon_triangles;
        }
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kHorizonBytes);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    }
};

// The horizon over flat near chunks (5 × 5 of them around the origin, the cover of radius 2),
// drawn by blocks (those wholly beyond the cover through the pipeline that tests depth first)
// and drawn whole (one block that always shows, cut by the cover), from above the cover, low at
// its edge, looking back over it and steeply down: the same pixels, from fewer triangles.
TEST_F(HorizonPicture, BlocksLeftOutChangeNoPixel) {
    ASSERT_TRUE(ready_);
    StreamingUpdate update;
    for (int32_t cx = -2; cx <= 2; ++cx)
        for (int32_t cz = -2; cz <= 2; ++cz) {
            world::Chunk chunk{world::ChunkKey{cx, cz}};
            for (int32_t z = -1; z <= 24; ++z)
                for (int32_t x = -1; x <= 24; ++x)
                    for (int32_t y = 0; y <= 4; ++y)
                        chunk.set_block({x, y, z}, y == 4 ? world::Block::Grass : world::Block::Dirt);
            world::BuiltChunk built = world::build_chunk(5, cx, cz, chunk);
            pack_built_chunk(built);
            update.meshes.push_back({{cx, cz}, std::move(built)});
        }
    update.horizon = ring_mesh(784.0f, 115.9f);
    struct View {
        const char* name;
        glm::vec3 eye, target;
    };
    const View views[] = {
        {"over the cover", {10.0f, 30.0f, 10.0f}, {-20.0f, 18.0f, -60.0f}},
        {"low at its edge", {50.0f, 7.0f, -40.0f}, {90.0f, 6.0f, -90.0f}},
        {"looking back", {-150.0f, 40.0f, 130.0f}, {0.0f, 5.0f, 0.0f}},
        {"steeply down", {120.0f, 140.0f, -120.0f}, {135.0f, 0.0f, -130.0f}},
    };
    draw(views[0].eye, views[0].target, update);
    ASSERT_FALSE(r_->horizon_blocks.empty());
    ASSERT_GT(r_->near_cover, 0);
    // The ring blocks beyond the cover go through the pipeline that tests depth first.
    ASSERT_NE(r_->pipelines.horizon_open, VK_NULL_HANDLE);
    const std::vector<HorizonBlock> blocks = r_->horizon_blocks;
    const HorizonBlock whole{
        {{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}}, 0, r_->horizon_range.index_count, true};
    StreamingUpdate none;
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        r_->horizon_blocks = blocks;
        uint64_t culled = 0, all = 0;
        const std::vector<uint8_t> by_blocks = draw(v.eye, v.target, none, &culled);
        r_->horizon_blocks = {whole};
        const std::vector<uint8_t> reference = draw(v.eye, v.target, none, &all);
        ASSERT_EQ(by_blocks.size(), kHorizonBytes);
        ASSERT_EQ(reference.size(), kHorizonBytes);
        EXPECT_EQ(all, r_->horizon_range.index_count / 3);
        EXPECT_LT(culled, all);
        size_t off = 0;
        for (size_t i = 0; i < kHorizonBytes; ++i)
            off += by_blocks[i] != reference[i];
        EXPECT_EQ(off, 0u);
    }
    r_->horizon_blocks = blocks;
}

// The horizon's vertices leave out the far geometry's height blend, which its draws never ask
// for, and the stalks' sway, which its mesh never holds: a horizon pipeline built with them draws
// the same picture.
TEST_F(HorizonPicture, HorizonVerticesDrawTheSameWithoutTheStepsTheirMeshNeverTakes) {
    ASSERT_TRUE(ready_);
    StreamingUpdate update;
    update.horizon = ring_mesh(400.0f, 60.0f);
    const glm::vec3 eye{10.0f, 30.0f, 10.0f}, target{-20.0f, 18.0f, -60.0f};
    const std::vector<uint8_t> lean = draw(eye, target, update);
    ASSERT_EQ(lean.size(), kHorizonBytes);
    const auto rows = graphics_pipeline_table();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const GraphicsPipelineRow& g) {
        return g.slot == &PipelineSet::horizon;
    });
    ASSERT_NE(row, rows.end());
    PipelineDesc desc = pipeline_desc(*row, offscreen_display_format);
    EXPECT_FALSE(desc.far_geometry);
    EXPECT_FALSE(desc.stalk_sway);
    desc.far_geometry = true;
    desc.stalk_sway = true;
    auto built = build_pipeline(ctx(), r_->pipelines.layout, desc);
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    // Every block through the whole horizon pipeline, here built with the step.
    const std::vector<HorizonBlock> blocks = r_->horizon_blocks;
    r_->horizon_blocks = {
        HorizonBlock{{{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}}, 0, r_->horizon_range.index_count, true}};
    StreamingUpdate none;
    const std::vector<uint8_t> whole = draw(eye, target, none);
    const VkPipeline kept = std::exchange(r_->pipelines.horizon, *built);
    const std::vector<uint8_t> morphing = draw(eye, target, none);
    vkDestroyPipeline(ctx().device, std::exchange(r_->pipelines.horizon, kept), nullptr);
    r_->horizon_blocks = blocks;
    ASSERT_EQ(morphing.size(), lean.size());
    EXPECT_EQ(morphing, whole);
    EXPECT_EQ(whole, lean);
}

}  // namespace
}  // namespace mf::gpu
