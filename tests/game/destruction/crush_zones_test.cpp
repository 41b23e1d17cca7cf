// How hard the falling chunks' crush zones hurt the player.
#include <gtest/gtest.h>

#include <optional>

#include "game/core/reach/destruction_drain.h"
#include "game/core/player.h"
#include "game/destruction/destruction.h"

namespace mf::game {
namespace {

// A crush zone hurts only a living player in Normal mode whose chest (0.9 over the feet) is no
// lower than 0.5 under the zone's centre and closer than its radius + 0.6: energy / 60,000, held
// to 0.1..1.
TEST(CrushZones, HurtTheChestTheyReach) {
    struct Case {
        const char* what;
        GameMode mode;
        float health;
        glm::vec3 feet;  // the zone at (0, 11.4, 0), radius 2
        float energy;
        std::optional<float> hurt;
    };
    const Case cases[] = {
        {"half the energy", GameMode::Normal, 1.0f, {0.0f, 10.0f, 0.0f}, 30000.0f, 0.5f},
        {"a weak zone", GameMode::Normal, 1.0f, {0.0f, 10.0f, 0.0f}, 3000.0f, 0.1f},
        {"a strong zone", GameMode::Normal, 1.0f, {0.0f, 10.0f, 0.0f}, 120000.0f, 1.0f},
        {"a Dreamer", GameMode::Dreamer, 1.0f, {0.0f, 10.0f, 0.0f}, 30000.0f, std::nullopt},
        {"the dead", GameMode::Normal, 0.0f, {0.0f, 10.0f, 0.0f}, 30000.0f, std::nullopt},
        {"the chest just under the zone's reach",
         GameMode::Normal,
         1.0f,
         {0.0f, 9.99f, 0.0f},
         30000.0f,
         std::nullopt},
        {"just within radius + 0.6", GameMode::Normal, 1.0f, {2.59f, 10.5f, 0.0f}, 30000.0f, 0.5f},
        {"just beyond it", GameMode::Normal, 1.0f, {2.61f, 10.5f, 0.0f}, 30000.0f, std::nullopt},
    };
    CrushZone zone;
    zone.centre = {0.0f, 11.4f, 0.0f};
    zone.radius = 2.0f;
    // The chest at 10.9 lies exactly 0.5 under the centre: it is reached.
    ASSERT_EQ(10.0f + 0.9f, zone.centre.y - 0.5f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        zone.energy = k.energy;
        Player p;
        p.mode = k.mode;
        p.health = k.health;
        p.position = k.feet;
        const std::optional<float> hurt = crush_damage(zone, p);
        ASSERT_EQ(hurt.has_value(), k.hurt.has_value());
        if (k.hurt) EXPECT_FLOAT_EQ(*hurt, *k.hurt);
    }
}

}  // namespace
}  // namespace mf::game
