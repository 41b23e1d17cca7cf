#include "game/spacecraft/play/rocket_look.h"

#include <gtest/gtest.h>

#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {
namespace {

// The hull's outer face stands 5.625 out from the rocket's axis; the look's reach ends 5.9
// beyond the head however far behind it the camera (the ray's origin) stands.
TEST(RocketLook, TheLookReachesFivePointNineBeyondTheHeadFromWhereverTheCameraStands) {
    const glm::vec3 head{0.0f, 70.0f, 0.0f};
    const float wall = 5.625f;
    struct Case {
        const char* what;
        float ahead;   // the near wall's distance ahead of the head
        float behind;  // the camera's distance behind the head
        bool picked;
    };
    const Case cases[] = {
        {"from the eyes, 3 ahead", 3.0f, 0.0f, true},
        {"from the eyes, 6 ahead is out of reach", 6.0f, 0.0f, false},
        {"from a camera 3.5 behind, 5 ahead of the head", 5.0f, 3.5f, true},
        {"from a camera 3.5 behind, 6 ahead of the head", 6.0f, 3.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpacecraftState spacecraft;
        saved::Vessel rocket;
        rocket.position = head + glm::vec3(1.0f, -10.0f, -c.ahead - wall);
        spacecraft.rockets = {rocket};
        const ViewRay look{head + glm::vec3(0.0f, 0.0f, c.behind), {0.0f, 0.0f, -1.0f}, head};
        const std::optional<RocketPick> pick = pick_rocket(spacecraft, look);
        ASSERT_EQ(pick.has_value(), c.picked);
        if (!pick) continue;
        EXPECT_EQ(pick->index, 0u);
        EXPECT_NEAR(pick->point.z, wall, 1e-4f) << "on the near wall, in the rocket's frame";
        EXPECT_NEAR(pick->point.y, 10.0f, 1e-4f);
    }
    // Looking away from it, nothing.
    SpacecraftState spacecraft;
    saved::Vessel rocket;
    rocket.position = head + glm::vec3(1.0f, -10.0f, -3.0f - wall);
    spacecraft.rockets = {rocket};
    EXPECT_FALSE(pick_rocket(spacecraft, ViewRay{head, {0.0f, 0.0f, 1.0f}, head}));
}

}  // namespace
}  // namespace mf::game
