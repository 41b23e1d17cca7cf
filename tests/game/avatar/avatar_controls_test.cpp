#include "game/avatar/avatar_controls.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <optional>

#include "game/avatar/avatar_state.h"
#include "game/avatar/condition/player_harm.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/saved/player_values.h"

namespace mf::game {
namespace {

// A knock-down reaches nothing beyond the avatar.
struct NoReach final : HarmReach {
    bool shield_takes(glm::vec3, float) override { return false; }
    void boat_takes(float) override {}
    ArmsPoseInput arms_pose() override { return {}; }
    void body_fallen() override {}
};

// A blast knocks down only a body whose fall has just begun and is not a drowning: the fall turns
// heavy, the body leaves the ground and the slash sounds 1.1 above the feet at 0.56, pitch 0.84.
// Without a fall, a fall under way or a drowning, nothing changes.
TEST(AvatarAnswers, AKnockDownTakesOnlyAFallJustBegunThatIsNoDrowning) {
    struct Case {
        const char* what;
        std::optional<FallStyle> style;  // none: the player stands
        float time;
        bool knocked;
    };
    const Case cases[] = {
        {"standing", std::nullopt, 0.0f, false},
        {"a slash fall just begun", FallStyle::Slash, 0.0f, true},
        {"an arrow fall just begun", FallStyle::Arrow, 0.0f, true},
        {"a fall under way", FallStyle::Slash, 0.05f, false},
        {"a drowning just begun", FallStyle::Drowned, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player player;
        player.position = {3.0f, 70.0f, -5.0f};
        player.grounded = 1;
        AvatarState avatar;
        if (c.style) {
            PlayerFall fall;
            fall.style = *c.style;
            fall.time = c.time;
            avatar.fallen = fall;
        }
        Events events;
        const float clock = 0.0f;
        NoReach reach;
        AvatarAnswers answers(player, avatar, events, clock, reach);
        answers.knocked_down();
        EXPECT_EQ(player.grounded, c.knocked ? 0 : 1);
        EXPECT_EQ(avatar.fallen.has_value(), c.style.has_value());
        if (c.style) EXPECT_EQ(avatar.fallen->style, c.knocked ? FallStyle::Heavy : *c.style);
        if (!c.knocked) {
            EXPECT_TRUE(events.sounds.empty());
            continue;
        }
        ASSERT_EQ(events.sounds.size(), 1u);
        EXPECT_EQ(events.sounds[0].name, "death_slash");
        EXPECT_NEAR(glm::distance(events.sounds[0].position, glm::vec3(3.0f, 71.1f, -5.0f)), 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(events.sounds[0].volume, 0.56f);
        EXPECT_FLOAT_EQ(events.sounds[0].pitch, 0.84f);
    }
}

}  // namespace
}  // namespace mf::game
