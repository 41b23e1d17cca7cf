#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <utility>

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

// Drawn between two equal ticks the feet are where they stand, bit for bit, at every share, and
// at either end of a move exactly where that tick left them: the view keyed on the eye keeps its
// work only while the eye stays the same bytes.
TEST(DrawnFeet, AStillBodyIsDrawnWhereItStandsAndAMoveEndsExactlyAtItsTicks) {
    const glm::vec3 spots[] = {{85.5f, 9.998f, -138.5f}, {12.5f, 64.0f, -200.5f}, {100.001f, -0.3f, 0.7f}};
    const float shares[] = {0.003f, 0.007f, 0.01f, 0.012f, 0.022f, 0.25f, 0.5f, 0.999f};
    for (const glm::vec3& at : spots)
        for (const float share : shares) {
            SCOPED_TRACE(testing::Message() << "at " << at.x << " share " << share);
            Player player;
            player.prev_position = player.position = at;
            interpolate_player_position(player, false, share);
            EXPECT_EQ(player.position, at);
        }
    const glm::vec3 from{85.5f, 9.998f, -138.5f}, to = from + glm::vec3(0.13f, -0.07f, 0.31f);
    for (const auto& [share, drawn] : {std::pair{0.0f, from}, std::pair{1.0f, to}}) {
        Player player;
        player.prev_position = from;
        player.position = to;
        interpolate_player_position(player, false, share);
        EXPECT_EQ(player.position, drawn) << share;
    }
}

}  // namespace
}  // namespace mf::game
