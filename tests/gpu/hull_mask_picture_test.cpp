// The sea is cut away inside a turned hull's water mask and kept right beside it: a hand-built
// chunk of sea over sand seen from above, drawn with and without one mask, on lavapipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "offscreen_picture.h"
#include "rendu/contexte.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kW = 256, kH = 256;
constexpr glm::vec3 kEye{12.0f, 40.0f, 12.5f};
constexpr glm::vec3 kTarget{12.0f, 0.0f, 12.0f};
// The hull: its keel 3 below the sea surface at (12, 12), turned 45 degrees; stations from z −7 to
// 7, 2.5 wide each side but narrow at the bow (0.5 at the first station).
constexpr glm::vec3 kKeel{12.0f, 8.0f, 12.0f};
constexpr float kZStart = -7.0f, kZEnd = 7.0f;
constexpr float kWidths[8] = {0.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f};

// Sand at y 0 under water up to the top of y 10, over the whole chunk and its border: deep enough
// that the sea is bluer than the sand.
world::Chunk sea_chunk() {
    world::Chunk chunk{world::ChunkKey{0, 0}};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x) {
            chunk.set_block({x, 0, z}, world::Block::Sand);
            for (int32_t y = 1; y <= 10; ++y)
                chunk.set_block({x, y, z}, world::Block::Water);
        }
    return chunk;
}

// The hull's axes in the world: x starboard, y up, z astern.
glm::vec3 axis(int i) {
    const float c = std::cos(0.785398163f), s = std::sin(0.785398163f);
    return i == 0 ? glm::vec3(c, 0.0f, -s) : i == 1 ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(s, 0.0f, c);
}

glm::vec3 hull_point(glm::vec3 local) {
    return kKeel + local.x * axis(0) + local.y * axis(1) + local.z * axis(2);
}

HullList one_hull() {
    HullList h{};
    h[0] = glm::vec4(kKeel, 1.0f);  // waterline 1: the surface (local y 3) is in the upper band
    h[1] = glm::vec4(axis(0), kZStart);
    h[2] = glm::vec4(axis(1), kZEnd);
    h[3] = glm::vec4(axis(2), 5.0f);  // deck_top
    for (int i = 0; i < 4; ++i) {
        h[4][i] = 0.0f;  // the low band is under the surface here
        h[5][i] = 0.0f;
        h[6][i] = kWidths[i];
        h[7][i] = kWidths[4 + i];
    }
    return h;
}

class HullMaskPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kW, kH, RendererOptions{});
    }

    std::vector<uint8_t> draw(const HullList& hulls) {
        world::BuiltChunk built = world::build_chunk(5, 0, 0, sea_chunk());
        built.decoration = {};
        pack_built_chunk(built);
        StreamingUpdate first;
        first.meshes.push_back({{0, 0}, std::move(built)});
        StreamingUpdate none;
        SceneInput scene;
        scene.eye = kEye;
        scene.target = kTarget;
        scene.fov_y = 1.0f;
        scene.day_clock = 158.0f;
        scene.hulls = hulls;
        for (int frame = 0; frame < 4; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, frame == 0 ? first : none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            if (!stats) return {};
        }
        auto read = rendu::read_buffer_bytes(readback_, ctx(), uint64_t(kW) * kH * 4);
        EXPECT_TRUE(read.has_value());
        return read ? std::vector<uint8_t>(read->begin(), read->end()) : std::vector<uint8_t>{};
    }

    // The pixel a world point is drawn at.
    static size_t pixel_of(glm::vec3 p) {
        const glm::mat4 vp =
            camera_matrices(camera_projection(1.0f, kW, kH), camera_view(kEye, kTarget), glm::mat4(1.0f))
                .view_projection;
        const glm::vec4 c = vp * glm::vec4(p, 1.0f);
        const float x = (c.x / c.w * 0.5f + 0.5f) * float(kW), y = (c.y / c.w * 0.5f + 0.5f) * float(kH);
        return size_t(std::clamp(int(y), 0, int(kH) - 1)) * kW + size_t(std::clamp(int(x), 0, int(kW) - 1));
    }
};

int gap(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t pixel) {
    int g = 0;
    for (size_t c = 0; c < 3; ++c)
        g = std::max(g, std::abs(int(a[pixel * 4 + c]) - int(b[pixel * 4 + c])));
    return g;
}

TEST_F(HullMaskPicture, ATurnedHullShowsNoSeaInsideAndKeepsItRightOutside) {
    if (!ready_) GTEST_SKIP();
    const std::vector<uint8_t> open = draw(HullList{});
    const std::vector<uint8_t> cut = draw(one_hull());
    ASSERT_EQ(open.size(), size_t(kW) * kH * 4);
    ASSERT_EQ(cut.size(), open.size());
    // Points on the sea surface (local y 3) in hull coordinates: inside, the sand shows instead
    // of the sea; outside (beside the sides, past the ends, by the narrow bow, and in the corners
    // of the hull's upright bounding box) the sea is as it was.
    struct Case {
        glm::vec3 local;
        bool inside;
        const char* where;
    };
    const Case cases[] = {
        {{0.0f, 3.0f, 0.0f}, true, "amidships"},
        {{1.8f, 3.0f, 4.0f}, true, "near the starboard side astern"},
        {{-1.8f, 3.0f, -3.5f}, true, "near the port side forward"},
        {{0.0f, 3.0f, -6.2f}, true, "inside the narrow bow"},
        {{3.4f, 3.0f, 0.0f}, false, "beside the starboard side"},
        {{-3.4f, 3.0f, 2.0f}, false, "beside the port side"},
        {{0.0f, 3.0f, 8.2f}, false, "past the stern"},
        {{1.9f, 3.0f, -6.4f}, false, "beside the narrow bow"},
        {{3.0f, 3.0f, -9.0f}, false, "a corner of the upright box"},
    };
    for (const Case& c : cases) {
        const size_t px = pixel_of(hull_point(c.local));
        if (c.inside)
            EXPECT_GT(gap(open, cut, px), 12) << c.where << ": the sea still shows";
        else
            EXPECT_LE(gap(open, cut, px), 3) << c.where << ": the sea is cut";
    }
}

}  // namespace
}  // namespace mf::gpu
