// The frame's camera during a paired finish: how far it steps out of the player's eyes.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/core/camera/finish_curves.h"
#include "game/core/sight/world_probes.h"
#include "game/records/saved/player_values.h"
#include "game/weapons/weapons_camera.h"
#include "test_world.h"

namespace mf::game {
namespace {

using testing::kAreaX, testing::kAreaY, testing::kAreaZ;

// The player faces −z at the area, looking `lead` ahead; a Crown finish's partner stands 1.2 in
// front, so its camera stands about 3.25 to the right (+x).
struct FinishView : ::testing::Test {
    world::World w = testing::make_test_world();
    glm::vec3 feet{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    Camera own(float lead = 2.0f) const {
        return {feet + glm::vec3(0.0f, 1.6f, 0.0f), feet + glm::vec3(0.0f, 1.6f, -lead), 1.2f};
    }
    Finish finish(float time) const {
        Finish f;
        f.sequence = Sequence::Crown;
        f.time = time;
        f.side = 1.0f;
        f.center = feet + glm::vec3(0.0f, 0.0f, -1.2f);
        return f;
    }
    // A stone wall across x at the cells of column `x`, high and wide round the pair.
    void wall(int32_t x) {
        testing::fill(w, x, x, kAreaY - 2, kAreaY + 8, kAreaZ - 6, kAreaZ + 6, world::Block::Stone);
    }
    // Where the finish camera's eye is carried from the head at 1.26 before the first block.
    float room(const Finish& f) const {
        const glm::vec3 o = feet + glm::vec3(0.0f, 1.26f, 0.0f);
        return glm::length(approach_point(w, o, finish_camera(f, feet).eye) - o);
    }
};

// In the open the eye goes the finish weight's share of the way to the finish camera, the look
// turns from 5.3 ahead (the eye itself without a look to lengthen) toward the pair and the view
// widens toward 0.925 rad; the body is drawn only past 0.3 of the weight.
TEST_F(FinishView, InTheOpenTheCameraStepsOutByTheFinishWeight) {
    struct Case {
        float time;
        float low, high;  // the finish weight there
    };
    const Case cases[] = {{0.06f, 0.1f, 0.3f}, {0.09f, 0.3f, 0.33f}, {0.6f, 1.0f, 1.0f}};
    for (const Case& c : cases)
        for (const float lead : {2.0f, 0.05f, 0.0f}) {
            SCOPED_TRACE(::testing::Message() << c.time << " s, looking " << lead << " ahead");
            const Finish f = finish(c.time);
            const float b = finish_camera_weight(f);
            ASSERT_TRUE(b >= c.low && b <= c.high && (b != 0.3f)) << b;
            const FinishCamera wanted = finish_camera(f, feet);
            const Camera o = own(lead);
            const Camera cam = finish_camera_step_out(o, f, feet, w);
            const glm::vec3 ahead = o.eye + glm::vec3(0.0f, 0.0f, lead > 0.0f ? -5.3f : 0.0f);
            EXPECT_LT(glm::distance(cam.eye, o.eye + (wanted.eye - o.eye) * b), 1e-4f);
            EXPECT_LT(glm::distance(cam.target, (1.0f - b) * ahead + b * wanted.look_at), 1e-4f);
            EXPECT_NEAR(cam.fov, 1.2f + (0.9250245f - 1.2f) * b, 1e-6f);
            EXPECT_EQ(cam.outside_body, b > 0.3f);
        }
}

// A wall in the way holds the eye short of it along the way from the head (1.26 above the feet);
// with less than 0.83 of room toward the finish camera the frame stays the player's own.
TEST_F(FinishView, AWallHoldsTheEyeAndTooLittleRoomKeepsTheOwnView) {
    const Finish f = finish(0.6f);
    struct Case {
        const char* what;
        float shift;  // of the feet along x, toward the wall 1.5 away
        bool steps_out;
    };
    const Case cases[] = {
        {"room to spare", 0.0f, true},
        {"just room enough", 0.52f, true},  // 0.85 of room
        {"too little room", 0.58f, false},  // 0.79
    };
    wall(kAreaX + 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        feet = {kAreaX + 0.5f + c.shift, kAreaY + 1.0f, kAreaZ + 0.5f};
        const float r = room(f);
        if (c.steps_out)
            EXPECT_GE(r, 0.83f);
        else
            EXPECT_LT(r, 0.83f);
        const Camera cam = finish_camera_step_out(own(), f, feet, w);
        EXPECT_EQ(cam.outside_body, c.steps_out);
        if (!c.steps_out) {
            EXPECT_EQ(cam.eye, own().eye);
            EXPECT_EQ(cam.fov, 1.2f);
            continue;
        }
        const glm::vec3 held =
            approach_point(w, feet + glm::vec3(0.0f, 1.26f, 0.0f), finish_camera(f, feet).eye);
        EXPECT_LT(glm::distance(cam.eye, held), 1e-4f);
        EXPECT_LT(cam.eye.x, kAreaX + 2.0f);
    }
}

}  // namespace
}  // namespace mf::game
