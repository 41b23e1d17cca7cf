// A rocket in flight pictured from outside, offscreen on lavapipe, as the game draws it: the engine's
// flame and smoke under the nozzle while it burns, the hull's glow coming in hot, the parachute
// over the nose. No camera in play leaves a rocket's pilot, so this is where these are seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "../gpu/offscreen_picture.h"
#include "game/records/saved/world_objects.h"
#include "game/spacecraft/draw/spacecraft_draw.h"
#include "game/spacecraft/spacecraft_state.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/shots.h"

// Own namespace: the unity build puts this file beside others with the same short names.
namespace mf::app::rocket_picture {
namespace {

constexpr uint32_t kW = 160, kH = 160;
constexpr float kFovY = 2.1f;
constexpr float kOff = 40.0f;  // the eye's distance from the axis
constexpr float kMid = 22.0f;  // the height up the axis the eye stands at and looks to
// The rocket's foot, high in open air, and the eye off its side.
const glm::vec3 kFoot{0.5f, 80.0f, 0.5f};
const glm::vec3 kEye = kFoot + glm::vec3(0.0f, kMid, kOff);

struct Px {
    int r, g, b;
};

class RocketPicture : public gpu::testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kW, kH, gpu::RendererOptions{.stand_in_figures = true});
        // Far enough that the fog leaves the rocket clear.
        if (ready_) r_->view = world::view_range_of(12);
    }

    // The picture by day of one rocket as `vessel` stands, drawn by the game's own rocket drawing.
    std::vector<uint8_t> draw(const game::saved::Vessel& vessel, const char* name) {
        game::SpacecraftState spacecraft;
        spacecraft.rockets.push_back(vessel);
        gpu::SceneInput scene;
        scene.eye = kEye;
        scene.target = kFoot + glm::vec3(0.0f, kMid, 0.0f);
        scene.fov_y = kFovY;
        scene.day_clock = 300.0f;
        game::draw_rockets(spacecraft, kEye, 1.25f, scene.parts);
        std::vector<uint8_t> px = picture(scene, uint64_t(kW) * kH * 4);
        if (const char* dir = std::getenv("MF_ROCKET_SHOTS"); dir && *dir && !px.empty())
            EXPECT_TRUE(probe::write_shot_png(dir, name, px, kW, kH).has_value());
        return px;
    }

    // The picture row of a height up the rocket's axis (in blocks above its foot).
    static int row_of(float up) {
        const float dy = kFoot.y + up - kEye.y;
        return int(std::lround(0.5f * kH * (1.0f - dy / (kOff * std::tan(0.5f * kFovY)))));
    }
};

Px at(const std::vector<uint8_t>& px, int x, int y) {
    const size_t i = (size_t(y) * kW + size_t(x)) * 4;
    return {px[i], px[i + 1], px[i + 2]};
}

// Pixels in rows [y0, y1) and columns [x0, x1) that `is` accepts.
template <class F>
int count(const std::vector<uint8_t>& px, int x0, int x1, int y0, int y1, F is) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, int(kH)); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, int(kW)); ++x)
            n += is(at(px, x, y)) ? 1 : 0;
    return n;
}

// Fire and glowing hull: near white with a warm cast, red well above blue. The day sky and the
// lit hull are bluish, the canopy's red cloth far darker.
bool warm(Px p) {
    return p.r > 235 && p.r > p.b + 30 && p.g > p.b + 15;
}
// The canopy's red cloth: red above green and blue, and not bright enough to be fire.
bool cloth_red(Px p) {
    return p.r < 225 && p.r > p.g + 25 && p.r > p.b + 25;
}
// A pixel that differs between two pictures of the same view.
bool differs(Px a, Px b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
}

game::saved::Vessel flying_vessel() {
    game::saved::Vessel v;
    v.position = kFoot;
    v.flying = true;
    return v;
}

// Climbing at full thrust: the flame hangs under the nozzle and smoke trails below it; with the
// engine idle neither shows, and the picture is the same as the bare rocket's below the nozzle.
TEST_F(RocketPicture, TheEngineBurnsAndSmokesUnderTheNozzleOnlyWhileItThrusts) {
    game::saved::Vessel v = flying_vessel();
    v.velocity = {0.0f, 30.0f, 0.0f};
    v.thrust = 1.0f;
    const std::vector<uint8_t> on = draw(v, "rocket-outside-engine-on");
    v.thrust = 0.0f;
    const std::vector<uint8_t> off = draw(v, "rocket-outside-engine-off");
    ASSERT_FALSE(on.empty() || off.empty());
    const int nozzle = row_of(1.9f);
    // Full thrust: the flame is 25 blocks long (less its flicker), then the smoke.
    const int flame_end = row_of(1.9f - 20.0f), smoke_from = row_of(1.9f - 26.0f);
    const int fire_on = count(on, 0, kW, nozzle, flame_end, warm);
    const int fire_off = count(off, 0, kW, nozzle, kH, warm);
    const int fire_above = count(on, 0, kW, 0, nozzle - 4, warm) - count(off, 0, kW, 0, nozzle - 4, warm);
    int smoke = 0;
    for (int y = smoke_from; y < int(kH); ++y)
        for (int x = 0; x < int(kW); ++x)
            smoke += differs(at(on, x, y), at(off, x, y)) && !warm(at(on, x, y));
    EXPECT_GT(fire_on, 50) << "the flame under the nozzle";
    EXPECT_EQ(fire_off, 0) << "a flame with the engine idle";
    EXPECT_LT(fire_above, 20) << "the flame burns up the hull";
    EXPECT_GT(smoke, 100) << "the smoke trail below the flame";
}

// Coming down fast under an open parachute: the canopy spreads above the nose whether hot or
// cold; with the re-entry heat high the air before the hull glows and a trail of fire runs back
// past it, where the cold rocket shows none.
TEST_F(RocketPicture, AHotHullGlowsAndTheCanopyOpensAboveTheNose) {
    game::saved::Vessel v = flying_vessel();
    const std::vector<uint8_t> bare = draw(v, "rocket-outside-bare");
    v.velocity = {0.0f, -80.0f, 0.0f};
    v.chute_deployed = 1;
    v.chute_open = 1.0f;
    const std::vector<uint8_t> cold = draw(v, "rocket-outside-chute-cold");
    v.flame = 1.0f;
    const std::vector<uint8_t> hot = draw(v, "rocket-outside-hot-chute");
    ASSERT_FALSE(bare.empty() || cold.empty() || hot.empty());
    const int nose = row_of(48.0f);
    const int cloth_bare = count(bare, 0, kW, 0, nose, cloth_red);
    const int cloth_cold = count(cold, 0, kW, 0, nose, cloth_red);
    const int cloth_hot = count(hot, 0, kW, 0, nose, cloth_red);
    const int glow_cold = count(cold, 0, kW, 0, kH, warm);
    const int glow_hot = count(hot, 0, kW, 0, kH, warm);
    // Falling, the glow stands before the foot and its trail runs up the hull.
    const int glow_low = count(hot, 0, kW, row_of(0.0f), kH, warm);
    const int glow_hull =
        count(hot, 0, kW, nose, row_of(0.0f), warm) - count(cold, 0, kW, nose, row_of(0.0f), warm);
    EXPECT_LT(cloth_bare, 10) << "red above the nose with no parachute";
    EXPECT_GT(cloth_cold, 300) << "the canopy";
    EXPECT_GT(cloth_hot, 300) << "the canopy while hot";
    EXPECT_LT(glow_cold, 40) << "a cold hull glows";
    EXPECT_GT(glow_hot, glow_cold + 200) << "the hot hull's glow";
    EXPECT_GT(glow_low, 60) << "the glow before the falling hull";
    EXPECT_GT(glow_hull, 60) << "the trail of fire past the hull";
}

}  // namespace
}  // namespace mf::app::rocket_picture
