#include "game/avatar/condition/player_harm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/avatar/avatar_controls.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/core/events.h"
#include "game/core/player.h"

namespace mf::game {
namespace {

// Records what the hurt and the fall asked of the systems beyond the avatar, in order.
struct RecordingReach final : HarmReach {
    bool shield = false;  // the shield takes whatever reaches it
    std::vector<std::string> calls;
    glm::vec3 shield_feet{0.0f};
    float shield_damage = 0.0f, boat_share = -1.0f;
    // The health and fall state the arms were read at.
    float health_at_arms = -1.0f;
    bool fallen_at_arms = true;
    const Player* player = nullptr;
    const AvatarState* avatar = nullptr;

    bool shield_takes(glm::vec3 feet, float damage) override {
        calls.push_back("shield");
        shield_feet = feet;
        shield_damage = damage;
        return shield;
    }
    void boat_takes(float share) override {
        calls.push_back("boat");
        boat_share = share;
    }
    ArmsPoseInput arms_pose() override {
        calls.push_back("arms");
        health_at_arms = player->health;
        fallen_at_arms = avatar->fallen.has_value();
        return {};
    }
    void body_fallen() override { calls.push_back("fallen"); }
};

struct Body {
    Player player;
    AvatarState avatar;
    Events events;
    float clock = 2.0f;
    RecordingReach reach;
    Body() {
        player.position = {4.0f, 66.0f, -2.0f};
        reach.player = &player;
        reach.avatar = &avatar;
    }
};

using Calls = std::vector<std::string>;

// A hit in the Normal mode with no cooldown and no finish goes to the shield first (at the feet,
// the whole damage); a shield that takes it leaves the body whole with a 0.3 s cooldown. Else the
// body takes the damage, a rowed boat half of what it took (also when that is nothing), and a hit
// that empties health begins the fall; a hit that leaves health gives the hurt cooldown of 0.55 s.
TEST(PlayerHarm, AHitMeetsTheShieldThenTheBoatThenTheFall) {
    struct Case {
        const char* what;
        GameMode mode;
        float cooldown;
        bool finish, shield;
        float health, damage;
        Calls calls;
        float health_after, boat_share, cooldown_after;
        bool fallen;
    };
    // clang-format off
    const Case cases[] = {
        {"a hit that leaves health", GameMode::Normal, 0.0f, false, false, 1.0f, 0.25f,
         {"shield", "boat"}, 0.75f, 0.125f, 0.55f, false},
        {"a hit that empties health", GameMode::Normal, 0.0f, false, false, 0.2f, 0.3f,
         {"shield", "boat", "arms", "fallen"}, 0.0f, 0.15f, 0.55f, true},
        {"a hit of nothing still knocks the boat", GameMode::Normal, 0.0f, false, false, 1.0f, 0.0f,
         {"shield", "boat"}, 1.0f, 0.0f, 0.55f, false},
        {"the shield takes it", GameMode::Normal, 0.0f, false, true, 1.0f, 0.5f,
         {"shield"}, 1.0f, -1.0f, 0.3f, false},
        {"the cooldown runs", GameMode::Normal, 0.01f, false, false, 1.0f, 0.5f,
         {}, 1.0f, -1.0f, 0.01f, false},
        {"the Dreamer takes nothing", GameMode::Dreamer, 0.0f, false, false, 1.0f, 5.0f,
         {}, 1.0f, -1.0f, 0.0f, false},
        {"a finish holds the player", GameMode::Normal, 0.0f, true, false, 1.0f, 5.0f,
         {}, 1.0f, -1.0f, 0.0f, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Body b;
        b.player.mode = c.mode;
        b.player.health = c.health;
        if (c.finish) b.player.paired_finish = Finish{};
        b.avatar.hurt_cooldown = c.cooldown;
        b.reach.shield = c.shield;
        hurt_player(b.player, b.avatar, b.events, b.clock, b.reach, c.damage, {1.0f, 0.0f, 0.0f});
        EXPECT_EQ(b.reach.calls, c.calls);
        EXPECT_NEAR(b.player.health, c.health_after, 1e-6f);
        EXPECT_NEAR(b.reach.boat_share, c.boat_share, 1e-6f);
        EXPECT_FLOAT_EQ(b.avatar.hurt_cooldown, c.cooldown_after);
        EXPECT_EQ(b.avatar.fallen.has_value(), c.fallen);
        if (!c.calls.empty()) {
            EXPECT_EQ(b.reach.shield_feet, b.player.position);
            EXPECT_FLOAT_EQ(b.reach.shield_damage, c.damage);
        }
    }
}

// The fall reads the arms once the body is down at health 0 and before its fall state exists, then
// stops the hands. A paired finish spares the body: nothing is asked.
TEST(PlayerHarm, TheFallKeepsThePoseAtHealthZeroThenStopsTheHands) {
    Body b;
    b.player.health = 0.5f;
    b.player.body_yaw = 0.0f;
    begin_player_fall(b.player, b.avatar, b.events, b.clock, b.reach, 1.0f, 0.0f);
    EXPECT_EQ(b.reach.calls, (Calls{"arms", "fallen"}));
    EXPECT_EQ(b.reach.health_at_arms, 0.0f);
    EXPECT_FALSE(b.reach.fallen_at_arms);
    ASSERT_TRUE(b.avatar.fallen);
    EXPECT_EQ(b.player.health, 0.0f);
    ASSERT_FALSE(b.events.sounds.empty());
    EXPECT_EQ(b.events.sounds[0].name, "player_fall");

    Body held;
    held.player.paired_finish = Finish{};
    begin_player_fall(held.player, held.avatar, held.events, held.clock, held.reach, 1.0f, 0.0f);
    EXPECT_TRUE(held.reach.calls.empty());
    EXPECT_FALSE(held.avatar.fallen);
    EXPECT_EQ(held.player.health, 1.0f);
    EXPECT_TRUE(held.events.sounds.empty());
}

// The avatar's answers to a striking stage are the same hurt and fall, on the game's reach.
TEST(PlayerHarm, TheAvatarsAnswersHurtAndFellThroughTheReach) {
    Body b;
    AvatarAnswers answers(b.player, b.avatar, b.events, b.clock, b.reach);
    answers.hurt(0.25f, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(b.reach.calls, (Calls{"shield", "boat"}));
    EXPECT_NEAR(b.player.health, 0.75f, 1e-6f);
    b.avatar.hurt_cooldown = 0.0f;
    b.reach.calls.clear();
    answers.fall(0.0f, 1.0f);
    EXPECT_EQ(b.reach.calls, (Calls{"arms", "fallen"}));
    EXPECT_TRUE(b.avatar.fallen);
}

}  // namespace
}  // namespace mf::game
