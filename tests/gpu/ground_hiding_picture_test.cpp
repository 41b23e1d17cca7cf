// Model parts behind a ridge of the near ground, drawn offscreen on lavapipe: the camera leaves out
// the parts the ground hides, and the picture is the one every part gives.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/terrain/geometry.h"
#include "offscreen_picture.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kRidgeW = 256, kRidgeH = 256;
constexpr uint64_t kRidgeBytes = uint64_t(kRidgeW) * kRidgeH * 4;
// Just over the ridge's line, looking along it at the parts 60 ahead.
constexpr glm::vec3 kRidgeEye{1.0f, 15.25f, 12.0f};

// Stone from the lowest level up to 9 over the bordered chunk (0, 0), and a ridge over the cell
// x 16..23, z 8..15: stone up to 13 and a last layer at 14 of stone with auxiliary byte `top`.
world::Chunk ridge_chunk(uint8_t top) {
    world::Chunk chunk{world::ChunkKey{0, 0}};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x) {
            const bool ridge = x >= 16 && x < 24 && z >= 8 && z < 16;
            for (int32_t y = -60; y <= (ridge ? 14 : 9); ++y)
                chunk.set_block({x, y, z}, world::Block::Stone);
            if (ridge) chunk.aux.set(*chunk.cell_index({x, 14, z}), top);
        }
    return chunk;
}

class GroundHidingPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kRidgeW, kRidgeH, RendererOptions{.stand_in_figures = true});
    }

    void upload(uint8_t top) {
        world::BuiltChunk built = world::build_chunk(5, 0, 0, ridge_chunk(top));
        pack_built_chunk(built);
        StreamingUpdate update;
        update.meshes.push_back({{0, 0}, std::move(built)});
        for (int frame = 0; frame < 4; ++frame) {
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, update, scene());
            ASSERT_TRUE(stats.has_value()) << stats.error().chain();
            if (stats->upload.queued == 0) break;
        }
        StreamingUpdate none;
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(render_offscreen(*r_, ctx(), target_, &readback_, none, scene()).has_value());
    }

    // Red unit cubes 60 ahead, beyond the chunk, their tops at `tops`, side by side.
    static SceneInput scene(std::span<const float> tops = {}) {
        SceneInput s;
        s.eye = kRidgeEye;
        s.target = kRidgeEye + glm::vec3(1.0f, -0.025f, 0.0f);
        s.fov_y = 0.25f;
        s.day_clock = 275.0f;
        s.now = 4.0;
        for (size_t i = 0; i < tops.size(); ++i) {
            PosedPart p;
            const float z = kRidgeEye.z + 2.0f * (float(i) - 0.5f * float(tops.size() - 1));
            p.model = glm::translate(glm::mat4(1.0f), {kRidgeEye.x + 60.0f, tops[i] - 0.5f, z});
            p.tint = {1.0f, 0.0f, 0.0f, 1.0f};
            p.packed_material = 0;
            p.shape = 0;
            s.parts.push_back(p);
        }
        return s;
    }

    struct Drawn {
        std::vector<uint8_t> colour;
        uint64_t actor_triangles = 0;
    };

    Drawn draw(const SceneInput& s) {
        Drawn out;
        StreamingUpdate none;
        auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, s);
        EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        if (!stats) return out;
        out.actor_triangles = stats->actor_triangles;
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kRidgeBytes);
        EXPECT_TRUE(bytes.has_value());
        if (bytes) out.colour.assign(bytes->begin(), bytes->end());
        return out;
    }
};

// Whatever the ridge's last layer, the parts the ground leaves out change no pixel: a stone ridge
// hides the cubes under its line; a bottom slab's top lies half a block lower and a top slab
// leaves a gap under it, so cubes just under the stone's line still show over the slab or
// through the gap.
TEST_F(GroundHidingPicture, PartsTheGroundLeavesOutChangeNoPixel) {
    // Cube tops: just under the stone ridge's line, in the top slab's gap, well under the line,
    // over it.
    const float tops[] = {13.6f, 12.3f, 9.5f, 16.0f};
    struct Row {
        uint8_t top;
        const char* what;
        bool drops;  // whether the ground leaves some cube out
    };
    const Row rows[] = {{0, "stone", true}, {1, "bottom slab", true}, {2, "top slab", true}};
    for (const Row& row : rows) {
        upload(row.top);
        if (HasFatalFailure()) return;
        ChunkGpu& chunk = r_->meshes.chunks.at({0, 0});
        const std::array<float, 9> ground = chunk.opaque_tops;
        const GroundTops cells = chunk.ground_tops;
        const auto runs = chunk.light.whole_runs;
        const SceneInput s = scene(tops);
        const Drawn hidden = draw(s);
        chunk.opaque_tops = no_opaque_tops();
        chunk.ground_tops = no_ground_tops();
        chunk.light.whole_runs.fill(0);
        const Drawn whole = draw(s);
        chunk.opaque_tops = ground;
        chunk.ground_tops = cells;
        chunk.light.whole_runs = runs;
        ASSERT_EQ(hidden.colour.size(), kRidgeBytes) << row.what;
        ASSERT_EQ(whole.colour.size(), kRidgeBytes) << row.what;
        EXPECT_EQ(testing::samples_off(hidden.colour, whole.colour), 0u) << row.what;
        EXPECT_EQ(hidden.actor_triangles < whole.actor_triangles, row.drops) << row.what;
        // Some cube shows over the ridge in each.
        EXPECT_GT(testing::samples_off(whole.colour, draw(scene()).colour), 0u) << row.what;
    }
}

}  // namespace
}  // namespace mf::gpu
