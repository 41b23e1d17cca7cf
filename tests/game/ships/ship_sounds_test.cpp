// The ships' and rowboats' loop requests: volumes by state, distance and who is aboard, and the
// merging of requests by name.
#include "game/ships/draw/ship_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

glm::vec3 here() {
    return {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
}

// The volume asked for a loop, or nullopt when it is not in the list.
std::optional<float> volume_of(const std::vector<ShipLoop>& loops, std::string_view name) {
    std::optional<float> found;
    for (const ShipLoop& l : loops) {
        if (l.name != name) continue;
        EXPECT_FALSE(found.has_value()) << name << " listed twice";
        found = l.volume;
    }
    return found;
}

// A sloop whose nearest reach is `e` along +x from the listener at here().
Ship sloop_at_reach(float e) {
    const float reach = 0.4f * hull_spec(saved::ShipKind::Sloop).length;
    return new_ship(saved::ShipKind::Sloop, here() + glm::vec3(e + reach, 0.0f, 0.0f), 0.0f);
}

TEST(ShipLoopSounds, RequestsMergeByNameKeepingTheLoudestAndDropTheFaint) {
    std::vector<ShipLoop> loops;
    add_ship_loop(loops, "boat_loop_creak", 0.3f);
    add_ship_loop(loops, "boat_loop_creak", 0.5f);
    add_ship_loop(loops, "boat_loop_creak", 0.4f);
    add_ship_loop(loops, "boat_loop_creak", std::numeric_limits<float>::quiet_NaN());
    add_ship_loop(loops, "boat_loop_lap", 0.003f);
    add_ship_loop(loops, "boat_loop_wash", 0.0031f);
    add_ship_loop(loops, "boat_loop_fire", std::numeric_limits<float>::quiet_NaN());
    add_ship_loop(loops, "boat_loop_sails", -1.0f);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].name, "boat_loop_creak");
    EXPECT_FLOAT_EQ(loops[0].volume, 0.5f);
    EXPECT_EQ(loops[1].name, "boat_loop_wash");
}

TEST(ShipLoopSounds, ASloopUnderWayBesideTheListener) {
    world::World w = testing::make_test_world();
    const float wind = wind_factor(world::world_wave_strength(w));
    ShipsState s;
    Ship fast = sloop_at_reach(0.0f);
    fast.velocity = {12.0f, 0.0f, 0.0f};
    fast.sail = 1.0f;
    s.ships.push_back(fast);
    auto loops = update_ship_loop_sounds(s, w, here());
    EXPECT_NEAR(volume_of(loops, "boat_loop_wash").value_or(-1.0f), 0.9f, 1e-5f);
    EXPECT_FALSE(volume_of(loops, "boat_loop_lap").has_value());
    // 0.4 · 12 / 12 = 0.4 of the work: 0.18 + 0.2, a stranger's ship heard at 0.6.
    EXPECT_NEAR(volume_of(loops, "boat_loop_creak").value_or(-1.0f), 0.38f * 0.6f, 1e-5f);
    EXPECT_NEAR(volume_of(loops, "boat_loop_rigging").value_or(-1.0f), 0.25f * wind, 1e-5f);
    EXPECT_NEAR(volume_of(loops, "boat_loop_sails").value_or(-1.0f), 0.55f * wind, 1e-5f);
    EXPECT_FALSE(volume_of(loops, "boat_loop_flood").has_value());

    // Slower than 0.8 m/s: no wash, full lap; at 0.8 + 0.3 · top the two are half and half.
    struct Case {
        float speed;
        std::optional<float> wash, lap;
    };
    const float top = ship_spec(saved::ShipKind::Sloop).top_speed;
    for (const Case& c : {Case{0.8f, std::nullopt, 0.45f}, Case{0.8f + 0.3f * top, 0.525f, 0.225f}}) {
        s.ships[0].velocity = {0.0f, -3.0f, c.speed};  // the fall does not count
        loops = update_ship_loop_sounds(s, w, here());
        const auto wash = volume_of(loops, "boat_loop_wash");
        ASSERT_EQ(wash.has_value(), c.wash.has_value()) << c.speed;
        if (c.wash) EXPECT_NEAR(*wash, *c.wash, 1e-5f) << c.speed;
        EXPECT_NEAR(volume_of(loops, "boat_loop_lap").value_or(-1.0f), *c.lap, 1e-5f) << c.speed;
    }
}

TEST(ShipLoopSounds, DistanceFallsOffFromTheReachAndTheOwnShipIsHeardAtFull) {
    world::World w = testing::make_test_world();
    ShipsState s;
    s.ships.push_back(sloop_at_reach(10.0f));
    s.ships[0].spin = {0.0f, 0.05f, 0.05f};  // pitching and rolling: the creak works at full
    auto loops = update_ship_loop_sounds(s, w, here());
    // Lap F(8) at 10: 1 / (1 + 1.5625); creak F(10) = 0.5, times 0.6 for a stranger.
    EXPECT_NEAR(volume_of(loops, "boat_loop_lap").value_or(-1.0f), 0.45f / 2.5625f, 1e-5f);
    EXPECT_NEAR(volume_of(loops, "boat_loop_creak").value_or(-1.0f), 0.68f * 0.5f * 0.6f, 1e-5f);

    // Aboard, or at its helm (even when another ship is underfoot), the falloffs are 1.
    for (int how = 0; how < 2; ++how) {
        ShipsState own = s;
        own.ships.push_back(sloop_at_reach(150.0f));
        if (how == 0) {
            own.aboard = 0;
        } else {
            own.helm = 0;
            own.at_helm = 1;
            own.aboard = 1;
        }
        loops = update_ship_loop_sounds(own, w, here());
        EXPECT_NEAR(volume_of(loops, "boat_loop_lap").value_or(-1.0f), 0.45f, 1e-5f) << how;
        EXPECT_NEAR(volume_of(loops, "boat_loop_creak").value_or(-1.0f), 0.68f, 1e-5f) << how;
    }
    // A helm let go of no longer counts: the ship underfoot does.
    ShipsState let_go = s;
    let_go.helm = 0;
    let_go.at_helm = 0;
    loops = update_ship_loop_sounds(let_go, w, here());
    EXPECT_NEAR(volume_of(loops, "boat_loop_lap").value_or(-1.0f), 0.45f / 2.5625f, 1e-5f);

    // Beyond 220 past its reach a ship adds nothing (a fire is still heard at 219).
    for (const float e : {219.0f, 221.0f}) {
        ShipsState far;
        far.ships.push_back(sloop_at_reach(e));
        far.ships[0].state = 20.0f;
        EXPECT_EQ(update_ship_loop_sounds(far, w, here()).empty(), e > 220.0f) << e;
    }
}

TEST(ShipLoopSounds, BurningDamagedAndWreckedShips) {
    world::World w = testing::make_test_world();
    ShipsState s;
    Ship burning = sloop_at_reach(30.0f);
    burning.state = 20.0f;
    burning.flood = {0.5f, 0.1f};
    s.ships.push_back(burning);
    auto loops = update_ship_loop_sounds(s, w, here());
    EXPECT_NEAR(volume_of(loops, "boat_loop_fire").value_or(-1.0f), 0.5f, 1e-5f);
    // The deck is dry (no water in the test world): 0.25 + 0.6 · 0.3, at F(18) of 30.
    const float f18 = 1.0f / (1.0f + (30.0f / 18.0f) * (30.0f / 18.0f));
    EXPECT_NEAR(volume_of(loops, "boat_loop_flood").value_or(-1.0f), 0.43f * f18, 1e-5f);
    EXPECT_NEAR(volume_of(loops, "boat_loop_creak").value_or(-1.0f),
                0.55f / (1.0f + (30.0f / 14.0f) * (30.0f / 14.0f)), 1e-5f);
    EXPECT_FALSE(volume_of(loops, "boat_loop_lap").has_value());

    // The fire rises over 10 s and dies away from 80 to 100 s; a staved hull has none.
    struct Fire {
        float t;
        bool staved;
        float volume;
    };
    for (const Fire& c : {Fire{5.0f, false, 0.5f}, Fire{85.0f, false, 0.75f}, Fire{100.0f, false, 0.0f},
                          Fire{20.0f, true, 0.0f}}) {
        ShipsState one;
        Ship b = sloop_at_reach(0.0f);
        b.state = c.t;
        b.staved = c.staved;
        one.ships.push_back(b);
        loops = update_ship_loop_sounds(one, w, here());
        EXPECT_NEAR(volume_of(loops, "boat_loop_fire").value_or(0.0f), c.volume, 1e-5f) << c.t;
        // No flood samples count as a dry hull.
        EXPECT_NEAR(volume_of(loops, "boat_loop_flood").value_or(-1.0f), 0.25f, 1e-5f) << c.t;
    }

    // A drowned deck floods at 0.15.
    {
        ShipsState one;
        Ship b = sloop_at_reach(0.0f);
        b.state = 20.0f;
        b.flood = {1.0f};
        testing::fill(w, kAreaX - 30, kAreaX + 30, kAreaY - 10, kAreaY + 10, kAreaZ - 30, kAreaZ + 30,
                      world::Block::Water);
        one.ships.push_back(b);
        loops = update_ship_loop_sounds(one, w, here());
        EXPECT_NEAR(volume_of(loops, "boat_loop_flood").value_or(-1.0f), 0.15f, 1e-5f);
    }

    // Afloat, holed: flooding only above a mean damage of 0.4.
    struct Holed {
        std::array<float, 3> sections;
        std::optional<float> flood;
    };
    for (const Holed& c : {Holed{{0.6f, 0.6f, 0.6f}, std::nullopt}, Holed{{0.2f, 0.6f, 0.4f}, 0.12f},
                           Holed{{0.0f, 0.0f, 0.0f}, 0.36f}}) {
        ShipsState one;
        Ship b = sloop_at_reach(0.0f);
        b.sections = c.sections;
        one.ships.push_back(b);
        const auto flood = volume_of(update_ship_loop_sounds(one, w, here()), "boat_loop_flood");
        ASSERT_EQ(flood.has_value(), c.flood.has_value()) << c.sections[0];
        if (c.flood) EXPECT_NEAR(*flood, *c.flood, 1e-5f);
    }

    // A wreck laps only when it is a derelict, and nothing else.
    for (const bool derelict : {false, true}) {
        ShipsState one;
        Ship b = sloop_at_reach(0.0f);
        b.state = saved::Wreck{};
        b.derelict = derelict;
        one.ships.push_back(b);
        loops = update_ship_loop_sounds(one, w, here());
        ASSERT_EQ(loops.size(), derelict ? 1u : 0u);
        if (derelict) EXPECT_NEAR(volume_of(loops, "boat_loop_lap").value_or(-1.0f), 0.25f, 1e-5f);
    }
}

TEST(ShipLoopSounds, Rowboats) {
    world::World w = testing::make_test_world();
    struct Case {
        const char* what;
        float distance, speed, health;
        bool rowed;
        std::optional<float> lap, wash, flood;
    };
    const float f20 = 1.0f / 17.0f;
    const Case cases[] = {
        {"drifting 5 away", 5.0f, 0.0f, 1.0f, false, 0.175f, std::nullopt, std::nullopt},
        {"rowed fast", 0.0f, 5.0f, 1.0f, true, 0.07f, 0.4f, std::nullopt},
        {"rowed backwards far off", 40.0f, -3.25f, 1.0f, true, 0.07f, 0.2f, std::nullopt},
        {"sinking 20 away", 20.0f, 1.5f, 0.0f, false, 0.175f * f20, std::nullopt, 0.6f * f20},
        {"just in hearing", 59.0f, 0.0f, 1.0f, true, 0.35f, std::nullopt, std::nullopt},
        {"out of hearing", 61.0f, 0.0f, 0.0f, true, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        ShipsState s;
        s.boats.push_back({});  // one far away, never heard
        s.boats[0].position = here() + glm::vec3(0.0f, 0.0f, 500.0f);
        Boat b;
        b.position = here() + glm::vec3(0.0f, 0.0f, c.distance);
        b.speed = c.speed;
        b.health = c.health;
        s.boats.push_back(b);
        if (c.rowed) s.riding_boat = 1;
        const auto loops = update_ship_loop_sounds(s, w, here());
        for (const auto& [name, want] :
             {std::pair{"boat_loop_lap", c.lap}, std::pair{"boat_loop_wash", c.wash},
              std::pair{"boat_loop_flood", c.flood}}) {
            const auto got = volume_of(loops, name);
            ASSERT_EQ(got.has_value(), want.has_value()) << c.what << " " << name;
            if (want) EXPECT_NEAR(*got, *want, 1e-5f) << c.what << " " << name;
        }
    }
}

}  // namespace
}  // namespace mf::game
