#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/avatar/avatar.h"
#include "game/core/player.h"

namespace mf::game {
namespace {

// The feet are drawn `alpha` of the way from the tick's start (held to 0..1), unless a ride keeps
// its own view or the last tick moved 8 blocks or more; the true position is answered either way.
TEST(DrawnFeet, TheFeetAreDrawnBetweenTheLastTwoTicksUnlessARideOrAJumpHoldsThem) {
    const glm::vec3 s{10.0f, 64.0f, -3.0f};
    const struct {
        const char* what;
        glm::vec3 to;
        float alpha;
        bool ride_view;
        glm::vec3 drawn;
    } cases[] = {
        {"a quarter of the way", s + glm::vec3(0.4f, 0.0f, -0.2f), 0.25f, false,
         s + glm::vec3(0.1f, 0.0f, -0.05f)},
        {"past the tick: held at the end", s + glm::vec3(0.4f, 0.0f, 0.0f), 1.7f, false,
         s + glm::vec3(0.4f, 0.0f, 0.0f)},
        {"a twentieth of the way", s + glm::vec3(0.4f, 0.0f, 0.0f), 0.05f, false,
         s + glm::vec3(0.02f, 0.0f, 0.0f)},
        {"before it: held at the start", s + glm::vec3(0.4f, 0.0f, 0.0f), -0.5f, false, s},
        {"no share: at the start", s + glm::vec3(0.4f, 0.0f, 0.0f), 0.0f, false, s},
        {"8 blocks is drawn where it ends", s + glm::vec3(8.0f, 0.0f, 0.0f), 0.5f, false,
         s + glm::vec3(8.0f, 0.0f, 0.0f)},
        {"8 blocks upward too", s + glm::vec3(0.0f, 8.0f, 0.0f), 0.5f, false,
         s + glm::vec3(0.0f, 8.0f, 0.0f)},
        {"just under 8 is smoothed", s + glm::vec3(0.0f, 0.0f, 7.9f), 0.5f, false,
         s + glm::vec3(0.0f, 0.0f, 3.95f)},
        {"a ride keeps its view", s + glm::vec3(0.4f, 0.0f, 0.0f), 0.25f, true,
         s + glm::vec3(0.4f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Player player;
        player.prev_position = s;
        player.position = c.to;
        EXPECT_EQ(interpolate_player_position(player, c.ride_view, c.alpha), c.to);
        EXPECT_LT(glm::distance(player.position, c.drawn), 1e-5f);
        EXPECT_EQ(player.prev_position, s);
    }
}

}  // namespace
}  // namespace mf::game
