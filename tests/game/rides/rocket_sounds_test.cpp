// The looping rocket sounds: thrust, wind and fire levels from the rockets near the listener.
#include "game/spacecraft/draw/rocket_sounds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "game/game.h"
#include "game_test_world.h"

namespace mf::game {
namespace {

std::optional<float> loop_level_of(const LoopLevels& levels, std::string_view name) {
    std::optional<float> found;
    for (const auto& [n, l] : levels)
        if (n == name) {
            EXPECT_FALSE(found) << name << " listed twice";
            found = l;
        }
    return found;
}

saved::Vessel rocket_sound_vessel(glm::vec3 p, float thrust) {
    saved::Vessel v;
    v.position = p;
    v.thrust = thrust;
    return v;
}

struct RocketSounds : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g = new_game(w, false);
};

TEST_F(RocketSounds, ThrustFadesWithDistanceAndHeightAndTheOwnRocketIsHeardFull) {
    // The listener 90 from the vessel's point (0, 22, 0).
    const glm::vec3 listener{90.0f, 22.0f, 0.0f};
    struct Case {
        float y;
        bool own;
        std::optional<float> thrust;
    };
    const Case cases[] = {
        {0.0f, false, 0.55f},  // 1.1 × 1 / ((90 / 90)² + 1)
        {0.0f, true, 1.1f},    // 1.1 × (0.45 + 0.55)
        {850.0f, true, 1.1f * (0.45f * 0.5f + 0.55f)},
        {1000.0f, false, std::nullopt},
        {1000.0f, true, 1.1f * 0.55f},
    };
    for (const Case& c : cases) {
        g.spacecraft.rockets = {rocket_sound_vessel({0.0f, c.y, 0.0f}, 1.0f)};
        g.spacecraft.rocket = c.own ? std::optional<uint64_t>(0) : std::nullopt;
        const LoopLevels levels =
            rocket_loop_sounds(g.spacecraft, listener + glm::vec3(0.0f, c.y, 0.0f), false);
        const auto t = loop_level_of(levels, "rocket_loop_thrust");
        ASSERT_EQ(t.has_value(), c.thrust.has_value()) << "y " << c.y << " own " << c.own;
        if (t) EXPECT_NEAR(*t, *c.thrust, 1e-5f) << "y " << c.y << " own " << c.own;
        // At rest with no flame: no wind; with the engine off: no fire.
        EXPECT_FALSE(loop_level_of(levels, "rocket_loop_wind"));
        EXPECT_FALSE(loop_level_of(levels, "rocket_loop_fire"));
    }
    // Aboard without the helm the rocket is the player's own as well.
    g.spacecraft.rockets = {rocket_sound_vessel({0.0f, 0.0f, 0.0f}, 1.0f)};
    g.spacecraft.rocket.reset();
    g.spacecraft.rocket_cabin = 0;
    EXPECT_NEAR(*loop_level_of(rocket_loop_sounds(g.spacecraft, listener, false), "rocket_loop_thrust"), 1.1f,
                1e-5f);
}

TEST_F(RocketSounds, NamesAreListedOnceWithTheLoudestAndFarRocketsAreSilent) {
    g.spacecraft.rockets = {rocket_sound_vessel({180.0f, 0.0f, 0.0f}, 1.0f),
                            rocket_sound_vessel({90.0f, 0.0f, 0.0f}, 1.0f),
                            rocket_sound_vessel({1501.0f, 0.0f, 0.0f}, 1.0f)};
    // The third, 1501 away, is the player's own and would be heard at full level, engine burning.
    g.spacecraft.rockets[2].burning = 1;
    g.spacecraft.rockets[2].velocity = {0.0f, 300.0f, 0.0f};
    g.spacecraft.rocket = 2;
    const LoopLevels levels = rocket_loop_sounds(g.spacecraft, {0.0f, 22.0f, 0.0f}, false);
    ASSERT_EQ(levels.size(), 1u);  // it adds nothing at all
    EXPECT_NEAR(*loop_level_of(levels, "rocket_loop_thrust"), 0.55f, 1e-5f);
}

TEST_F(RocketSounds, WindNeedsAirAndSpeedAndFireNeedsTheBurningFlag) {
    saved::Vessel v = rocket_sound_vessel({0.0f, 0.0f, 0.0f}, 0.0f);
    v.velocity = {0.0f, 185.0f, 0.0f};  // the speed term at its top
    v.flame = 0.5f;
    g.spacecraft.rockets = {v};
    g.spacecraft.rocket = 0;
    LoopLevels levels = rocket_loop_sounds(g.spacecraft, {0.0f, 22.0f, 0.0f}, false);
    EXPECT_NEAR(*loop_level_of(levels, "rocket_loop_wind"), 1.1f, 1e-5f);  // min(0.8 + 0.3, 1.1)
    EXPECT_FALSE(loop_level_of(levels, "rocket_loop_fire"));               // flame without the flag
    // On the Moon only the flame is heard in the wind loop, and the burning engine roars.
    g.spacecraft.rockets[0].burning = 1;
    levels = rocket_loop_sounds(g.spacecraft, {0.0f, 22.0f, 0.0f}, true);
    EXPECT_NEAR(*loop_level_of(levels, "rocket_loop_wind"), 0.3f, 1e-5f);
    EXPECT_NEAR(*loop_level_of(levels, "rocket_loop_fire"), 0.7f, 1e-5f);
    // Another's rocket 50 away: the fire at half.
    g.spacecraft.rocket.reset();
    levels = rocket_loop_sounds(g.spacecraft, {50.0f, 22.0f, 0.0f}, true);
    EXPECT_NEAR(*loop_level_of(levels, "rocket_loop_fire"), 0.35f, 1e-5f);
}

}  // namespace
}  // namespace mf::game
