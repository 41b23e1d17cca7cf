// A tree part carrying its tree's footing record, drawn offscreen on lavapipe: the model vertices
// lower what stands at the foot's level onto lower ground, so the part reaches down to it instead
// of ending in the air.
#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "offscreen_picture.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "world/gen/trees/tree_footing.h"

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
        return cube_over_field(lower > 0, [lower](int, int) { return lower; });
    }

    // The same cube over a record (when `footing`) whose column (i, j) of the 13 × 13 field lies
    // `lower(i, j)` blocks below the foot. The cube stands over columns `at` and `at` + 1 both
    // ways (the field clamps columns past its edge to the edge's).
    template <class Lower>
    std::vector<uint8_t> cube_over_field(bool footing, Lower lower, glm::ivec2 at = {6, 6}) {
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
        if (footing) {
            namespace ff = world::footing_field;
            world::FootingData f{};
            std::array<uint32_t, ff::kHeightValues> packed{};
            for (int j = 0; j < 13; ++j)
                for (int i = 0; i < 13; ++i) {
                    const int k = j * 13 + i;
                    packed[size_t(k / 5)] |= uint32_t(8 - lower(i, j)) << (4 * (k % 5));
                }
            for (int i = 0; i < ff::kHeightValues; ++i)
                f[size_t(i)] = float(packed[size_t(i)]);
            f[ff::kOriginX] = -float(at.x);
            f[ff::kOriginZ] = -3.0f - float(at.y);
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

// Each column's own height decides: ground lowered only under the cube and its neighbours draws the
// cube down to it, ground lowered everywhere else leaves it standing where it stood.
TEST_F(FootingPicture, EachColumnOfTheRecordLowersOnlyWhatStandsOverIt) {
    const auto near_cube = [](int i, int j) { return i >= 5 && i <= 8 && j >= 5 && j <= 8; };
    const std::vector<uint8_t> plain = cube_over_ground(0);
    const std::vector<uint8_t> under =
        cube_over_field(true, [&](int i, int j) { return near_cube(i, j) ? 2 : 0; });
    const std::vector<uint8_t> around =
        cube_over_field(true, [&](int i, int j) { return near_cube(i, j) ? 0 : 2; });
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(under.empty());
    ASSERT_FALSE(around.empty());
    for (const int y : {80, 95, 105})
        EXPECT_TRUE(reddish(under, 96, y)) << y;
    size_t differing = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        differing += plain[i] != around[i];
    EXPECT_EQ(differing, 0u);
}

// The same over every stretch of the record: each value of the height field is read from the
// part where the record keeps it, and a value is picked for the columns it holds alone.
TEST_F(FootingPicture, EveryStretchOfTheRecordLowersWhatStandsOverItsColumns) {
    const std::vector<uint8_t> plain = cube_over_ground(0);
    ASSERT_FALSE(plain.empty());
    // Columns (i, j) under the cube: row j's first column is the value j × 13 / 5, so the rows
    // walk through all nine four-value stretches of the field's 34 values; the corners and edges
    // clamp, and columns 3 and 4 of row 0 close one value and open the next.
    const glm::ivec2 places[] = {{6, 0}, {3, 0},  {6, 2},  {6, 3},   {6, 5},  {6, 6}, {6, 8},
                                 {6, 9}, {6, 11}, {0, 12}, {12, 12}, {12, 0}, {0, 4}};
    for (const glm::ivec2 at : places) {
        const auto near_cube = [at](int i, int j) {
            return i >= at.x - 1 && i <= at.x + 2 && j >= at.y - 1 && j <= at.y + 2;
        };
        const std::vector<uint8_t> under = cube_over_field(
            true, [&](int i, int j) { return near_cube(i, j) ? 2 : 0; }, at);
        const std::vector<uint8_t> around = cube_over_field(
            true, [&](int i, int j) { return near_cube(i, j) ? 0 : 2; }, at);
        ASSERT_FALSE(under.empty());
        ASSERT_FALSE(around.empty());
        for (const int y : {80, 95, 105})
            EXPECT_TRUE(reddish(under, 96, y)) << at.x << "," << at.y << " row " << y;
        size_t differing = 0;
        for (size_t i = 0; i < plain.size(); ++i)
            differing += plain[i] != around[i];
        EXPECT_EQ(differing, 0u) << at.x << "," << at.y;
    }
}

}  // namespace
}  // namespace mf::gpu
