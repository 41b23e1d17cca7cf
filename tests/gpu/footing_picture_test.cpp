// A tree part carrying its tree's footing record, drawn offscreen on lavapipe: the model vertices
// lower what stands at the foot's level onto lower ground, so the part reaches down to it instead
// of ending in the air.
#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/renderer.h"
#include "offscreen_picture.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "world/gen/tree_footing.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kFootingW = 192, kFootingH = 108;
constexpr glm::vec3 kFootingEye{0.5f, 80.0f, 0.5f};

class FootingPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kFootingW, kFootingH, RendererOptions{.stand_in_figures = true});
    }

    // A red unit cube 3 blocks ahead at noon, its bottom at the foot's level of a footing record
    // whose every column lies `lower` blocks below the foot (none with `lower` 0: no record).
    std::vector<uint8_t> cube_over_ground(int lower) {
        SceneInput scene;
        scene.day_clock = 275.0f;
        scene.eye = kFootingEye;
        scene.target = kFootingEye + glm::vec3(0.0f, 0.0f, -1.0f);
        scene.fov_y = 1.2f;
        PosedPart p;
        p.model = glm::translate(glm::mat4(1.0f), kFootingEye + glm::vec3(0.0f, 0.0f, -3.0f));
        p.tint = {1.0f, 0.0f, 0.0f, 1.0f};
        p.packed_material = 0;
        p.shape = 0;
        if (lower > 0) {
            namespace ff = world::footing_field;
            world::FootingData f{};
            uint32_t packed = 0;
            for (int k = 0; k < 5; ++k)
                packed |= uint32_t(8 - lower) << (4 * k);
            for (int i = 0; i < ff::kHeightValues; ++i)
                f[size_t(i)] = float(packed);
            f[ff::kOriginX] = -6.0f;
            f[ff::kOriginZ] = -9.0f;
            f[ff::kBaseY] = kFootingEye.y - 0.5f - 0.06f;
            f[ff::kMark] = world::kFootingMark;
            std::memcpy(&p.neighbours[0][0][0], f.data(), sizeof(f));
        }
        scene.parts.push_back(p);
        StreamingUpdate none;
        for (int frame = 0; frame < 2; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        }
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), uint64_t(kFootingW) * kFootingH * 4);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    }
};

bool reddish(const std::vector<uint8_t>& px, int x, int y) {
    const size_t at = (size_t(y) * kFootingW + size_t(x)) * 4;
    return int(px[at]) > int(px[at + 1]) + 60 && int(px[at]) > int(px[at + 2]) + 60;
}

TEST_F(FootingPicture, ThePartReachesDownToLowerGround) {
    const std::vector<uint8_t> plain = cube_over_ground(0), stepped = cube_over_ground(2);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(stepped.empty());
    // The cube's face covers the middle of the picture either way.
    EXPECT_TRUE(reddish(plain, 96, 54));
    EXPECT_TRUE(reddish(stepped, 96, 54));
    // Below its bottom edge (about row 72) the plain cube shows sky; lowered two blocks onto its
    // ground the part reaches to the foot of the picture.
    for (const int y : {80, 95, 105}) {
        EXPECT_FALSE(reddish(plain, 96, y)) << y;
        EXPECT_TRUE(reddish(stepped, 96, y)) << y;
    }
    // Its top stands where it stood, near enough: the fade leaves the upper part in place.
    EXPECT_EQ(reddish(plain, 96, 30), reddish(stepped, 96, 30));
}

}  // namespace
}  // namespace mf::gpu
