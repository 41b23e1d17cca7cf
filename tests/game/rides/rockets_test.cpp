// Rockets: the layout built from the hull document, setting one up and packing it, the helm and
// the controls, the flight, landing and blowing up, the probes and what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "chat_lines.h"
#include "game/avatar/travel/placement.h"
#include "game/game.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/spacecraft/draw/craft_hud.h"
#include "game/spacecraft/draw/rocket_effects.h"
#include "game/spacecraft/draw/spacecraft_draw.h"
#include "game/spacecraft/flight/rocket_flight.h"
#include "game/spacecraft/flight/rocket_probes.h"
#include "game/spacecraft/layout/rocket_layout.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "models/props/rocket_hull.h"
#include "world/seeds/world_kind.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

bool overlaps(const RocketPart& p, glm::vec3 lo, glm::vec3 hi) {
    return p.lo.x < hi.x && p.hi.x > lo.x && p.lo.y < hi.y && p.hi.y > lo.y && p.lo.z < hi.z && p.hi.z > lo.z;
}

// The first solid part in the box, or none.
const RocketPart* solid_in(const RocketLayout& l, glm::vec3 lo, glm::vec3 hi) {
    for (const RocketPart& p : l.parts)
        if (p.solid && overlaps(p, lo, hi)) return &p;
    return nullptr;
}

bool said(const Game& g, std::string_view key) {
    return std::find(g.events.chat.begin(), g.events.chat.end(), key) != g.events.chat.end();
}

TEST(RocketLayout, TheHullDocumentBuildsAWalkableRocket) {
    const RocketLayout& l = load_rocket_vessel();
    const models::RocketHullDocument& doc = models::rocket_hull_document();
    ASSERT_EQ(doc.solids.size(), 151u);
    for (size_t i = 0; i < 151; ++i)
        EXPECT_EQ(l.parts[i].kind, 0u) << "the hull first, in document order";
    float top = 0.0f;
    for (const auto& s : doc.solids)
        top = std::max(top, s[4]);
    EXPECT_FLOAT_EQ(top, 45.0f);
    EXPECT_FLOAT_EQ(l.hatch[2], 7.9688f);
    EXPECT_EQ(l.glows.size(), 13u);
    EXPECT_EQ(l.climbs.size(), 5u);
    // Floors: the first deck whole (two rectangles), the four above cut round the ladder opening.
    size_t floors = 0;
    for (const RocketPart& p : l.parts) {
        if (p.kind != 1 || !p.solid) continue;
        for (size_t k = 0; k < kRocketDecks.size(); ++k) {
            if (p.hi.y != kRocketDecks[k] || p.lo.y != kRocketDecks[k] - 0.35f) continue;
            ++floors;
            if (k > 0) EXPECT_FALSE(overlaps(p, {2.7f, 0.0f, -0.8f}, {4.7f, 50.0f, 0.8f})) << "deck " << k;
        }
    }
    EXPECT_EQ(floors, 2u + 4u * 6u);
    // The ways in and up are clear of solid boxes: the outside ladder, the hatch, the inner ladders.
    EXPECT_EQ(solid_in(l, {1.82f, 0.0f, 5.95f}, {2.38f, l.hatch[2] + 1.0f, 6.45f}), nullptr);
    EXPECT_EQ(solid_in(l, {1.5f, l.hatch[2] + 0.01f, 3.9f}, {2.7f, l.hatch[2] + 1.8f, 6.5f}), nullptr);
    for (size_t k = 0; k + 1 < kRocketDecks.size(); ++k)
        EXPECT_EQ(
            solid_in(l, {3.8f, kRocketDecks[k] + 0.01f, -0.27f}, {4.34f, kRocketDecks[k + 1] + 1.8f, 0.27f}),
            nullptr)
            << "ladder " << k;
    // The pilot's seat and the helm console stand on the top deck.
    EXPECT_NE(solid_in(l, {-0.2f, 35.7f, 0.2f}, {0.2f, 36.0f, 0.6f}), nullptr);
    EXPECT_NE(solid_in(l, {-0.2f, 36.0f, -1.5f}, {0.2f, 36.5f, -1.2f}), nullptr);
}

TEST(RocketLayout, TheDocumentNeedsItsThreeKeys) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {R"({"solids": [[0,0,0,1,1,1]], "cabin": [[0,1,0,1]], "hatch": [0,1,2,3,4,5], "unit": 1})", true},
        {R"({"cabin": [[0,1,0,1]], "hatch": [0,1,2,3,4,5]})", false},
        {R"({"solids": [], "hatch": [0,1,2,3,4,5]})", false},
        {R"({"solids": [], "cabin": []})", false},
        {R"({"solids": [[0,0,0,1,1]], "cabin": [], "hatch": [0,1,2,3,4,5]})", false},
        {R"({"solids": [], "cabin": [], "hatch": [0,1,2,3,4,5]} x)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(models::read_rocket_hull(c.text).has_value(), c.ok) << c.text;
    // A one-box hull with one floor rectangle crossing the ladder opening: cut in the stated order.
    const auto doc = models::read_rocket_hull(
        R"({"solids": [[0,0,0,1,1,1]], "cabin": [[-1, 5, -2, 2]], "hatch": [0,1,7.97,9,4,5]})");
    ASSERT_TRUE(doc);
    const RocketLayout l = build_rocket_layout(*doc);
    std::vector<std::array<float, 4>> second;
    for (const RocketPart& p : l.parts)
        if (p.kind == 1 && p.hi.y == kRocketDecks[1] && p.solid)
            second.push_back({p.lo.x, p.hi.x, p.lo.z, p.hi.z});
    const std::vector<std::array<float, 4>> want{
        {-1, 2.7f, -2, 2}, {4.7f, 5, -2, 2}, {2.7f, 4.7f, -2, -0.8f}, {2.7f, 4.7f, 0.8f, 2}};
    EXPECT_EQ(second, want);
}

class RocketPlaceTest : public ::testing::Test {
protected:
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 1, kAreaX + 1, kAreaZ - 1, kAreaZ + 1);
    // The base centre 16 ahead of the player facing −z.
    const float cx = kAreaX + 0.5f, cz = kAreaZ + 0.5f - 16.0f;
    void SetUp() override {
        g.player.yaw = 0.0f;
        set_pack_slot(g.items, g.player.mode, 0, item::SkyRocket, 1);
    }
    // Ground tops (the height a rocket would stand at) under the centre and the four feet.
    void ground(std::array<int32_t, 5> tops) {
        fill(w, int32_t(cx) - 12, int32_t(cx) + 12, kAreaY - 40, kAreaY + 40, int32_t(cz) - 12,
             int32_t(cz) + 12, world::Block::Air);
        const int32_t dx[5] = {0, 9, -9, 0, 0}, dz[5] = {0, 0, 0, 9, -9};
        for (int k = 0; k < 5; ++k) {
            const int32_t x = int32_t(std::floor(cx)) + dx[k], z = int32_t(std::floor(cz)) + dz[k];
            fill(w, x, x, kAreaY - 40, tops[k] - 1, z, z, world::Block::Stone);
        }
    }
    bool place() {
        g.events = {};
        return place_rocket(g.spacecraft, g.player, g.events, pack_in_use(g.items, g.player.mode),
                            held_item(g.items, g.player.mode), std::nullopt, w);
    }
};

TEST_F(RocketPlaceTest, EvenGroundStandsARocketAndOtherSpotsAreRefused) {
    const int32_t y = kAreaY;
    struct Case {
        const char* what;
        std::array<int32_t, 5> tops;
        const char* line;
    };
    const Case cases[] = {
        {"spread 3", {y + 10, y + 12, y + 13, y + 11, y + 13}, "chat.rocket.ready"},
        {"spread 4", {y + 10, y + 12, y + 14, y + 11, y + 13}, "chat.rocket.uneven"},
        {"a foot over nothing", {y, y, y, y, y - 60}, "chat.rocket.no_ground"},
    };
    for (const Case& c : cases) {
        ground(c.tops);
        g.spacecraft.rockets.clear();
        EXPECT_TRUE(place()) << c.what;
        EXPECT_TRUE(said(g, c.line)) << c.what;
        if (std::string_view(c.line) == "chat.rocket.ready") {
            ASSERT_EQ(g.spacecraft.rockets.size(), 1u);
            const saved::Vessel& v = g.spacecraft.rockets[0];
            EXPECT_EQ(v.position, glm::vec3(cx, float(y + 13), cz)) << "on the highest sample";
            EXPECT_FALSE(v.flying);
            EXPECT_EQ(v.fuel, 0.0f);
            EXPECT_EQ(v.hull, 1.0f);
            EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), item::SkyRocket), 0)
                << "Normal uses the item";
            set_pack_slot(g.items, g.player.mode, 0, item::SkyRocket, 1);
        } else {
            EXPECT_TRUE(g.spacecraft.rockets.empty()) << c.what;
            EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), item::SkyRocket), 1) << c.what;
        }
    }
    // Water is ground.
    ground({y, y, y, y, y});
    fill(w, int32_t(std::floor(cx)), int32_t(std::floor(cx)), y, y, int32_t(std::floor(cz)),
         int32_t(std::floor(cz)), world::Block::Water);
    g.spacecraft.rockets.clear();
    EXPECT_TRUE(place());
    ASSERT_EQ(g.spacecraft.rockets.size(), 1u);
    EXPECT_EQ(g.spacecraft.rockets[0].position.y, float(y + 1));
}

TEST_F(RocketPlaceTest, OnlyASolidBlockInASampledColumnTakesTheRoom) {
    const int32_t y = kAreaY;
    struct Case {
        const char* what;
        float a, b;  // from the base centre
        int32_t up;  // above the ground
        world::Block block;
        bool room;
    };
    const Case cases[] = {
        {"stone 20 up in a sampled column", 4.5f, -1.5f, 20, world::Block::Stone, false},
        {"stone between the columns", 3.0f, 0.0f, 20, world::Block::Stone, true},
        {"stone beyond 4.5", 6.0f, 4.5f, 20, world::Block::Stone, true},
        {"leaves in a sampled column", -1.5f, 1.5f, 20, world::Block::Ladder, true},
    };
    for (const Case& c : cases) {
        ground({y, y, y, y, y});
        const int32_t x = int32_t(std::floor(cx + c.a)), z = int32_t(std::floor(cz + c.b));
        fill(w, x, x, y + c.up, y + c.up + 1, z, z, c.block);
        g.spacecraft.rockets.clear();
        set_pack_slot(g.items, g.player.mode, 0, item::SkyRocket, 1);
        EXPECT_TRUE(place());
        EXPECT_EQ(said(g, "chat.rocket.no_room"), !c.room) << c.what;
        EXPECT_EQ(g.spacecraft.rockets.size(), c.room ? 1u : 0u) << c.what;
    }
}

TEST_F(RocketPlaceTest, DreamersKeepTheItemAndOtherItemsAreNotRockets) {
    ground({kAreaY, kAreaY, kAreaY, kAreaY, kAreaY});
    g.player.mode = GameMode::Dreamer;
    set_pack_slot(g.items, g.player.mode, 0, item::SkyRocket, 1);
    g.items.pocket_sets.pockets[1].bar[0] = {item::SkyRocket, 1};
    EXPECT_TRUE(place());
    EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), item::SkyRocket), 1);
    g.items.pocket_sets.pockets[1].bar[0] = {item::Stone, 1};
    EXPECT_FALSE(place());
    EXPECT_EQ(g.spacecraft.rockets.size(), 1u);
    // Normal mode with no rocket in the slot's stack: nothing placed, nothing said.
    g.player.mode = GameMode::Normal;
    set_pack_slot(g.items, g.player.mode, 0, item::SkyRocket, 1);
    g.items.pocket_sets.pockets[0] = Pockets{};
    EXPECT_FALSE(place());
}

TEST_F(RocketPlaceTest, PackingRefusedInsideTheCabinAndTheIndicesFollow) {
    saved::Vessel a, b;
    a.position = g.player.position + glm::vec3(50.0f, 0.0f, 50.0f);
    b.position = g.player.position - glm::vec3(0.0f, 14.53f, 0.0f);  // the player on its second deck
    g.spacecraft.rockets = {a, b, a};
    g.player.crouched = 1;
    const auto pack = [&](uint64_t index) {
        g.events = {};
        return place_rocket(g.spacecraft, g.player, g.events, pack_in_use(g.items, g.player.mode), kEmptyHand,
                            RocketPick{index, {}}, w);
    };
    EXPECT_TRUE(pack(1));
    EXPECT_TRUE(said(g, "chat.rocket.step_out"));
    EXPECT_EQ(g.spacecraft.rockets.size(), 3u);
    // On the outside ladder, out of the cabin plan: it packs, and the later index moves down.
    g.spacecraft.rockets[1].position = g.player.position - glm::vec3(2.1f, 5.0f, 6.1f);
    g.spacecraft.rocket_cabin = 2;
    set_pack_slot(g.items, g.player.mode, 0, 0, 0);
    EXPECT_TRUE(pack(1));
    EXPECT_TRUE(said(g, "chat.rocket.packed"));
    EXPECT_EQ(g.spacecraft.rockets.size(), 2u);
    EXPECT_EQ(g.spacecraft.rocket_cabin, 1u);
    EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), item::SkyRocket), 1);
    // A flying rocket is left alone; a full pack keeps the rocket standing.
    g.spacecraft.rockets[0].flying = true;
    EXPECT_FALSE(pack(0));
    g.spacecraft.rockets[0].flying = false;
    for (uint32_t s = 0; s < kPackSlots; ++s)
        set_pack_slot(g.items, g.player.mode, s, item::Stone, 64);
    EXPECT_TRUE(pack(0));
    EXPECT_TRUE(said(g, "chat.rocket.pack_full"));
    EXPECT_EQ(g.spacecraft.rockets.size(), 2u);
}

TEST(RocketHelm, TheHelmIsTakenOnlyAtTheConsole) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "chat.rocket.controls") return "[{fuel}|{speed}]";
        if (key == "chat.rocket.fuel_note") return "coal";
        return std::string(key);
    });
    saved::Vessel v;
    v.position = {10, 64, -5};
    v.yaw = 0.7f;
    struct Case {
        GameMode mode;
        glm::vec3 q;
        bool taken;
        const char* line;
    };
    const Case cases[] = {
        {GameMode::Normal, {0.0f, 36.0f, -1.0f}, true, "[ coal|11]"},
        {GameMode::Dreamer, {1.7f, 35.4f, -2.1f}, true, "[|11]"},
        {GameMode::Normal, {0.0f, 36.0f, -0.7f}, false, ""},
        {GameMode::Normal, {0.0f, 37.1f, -1.0f}, false, ""},
        {GameMode::Normal, {1.8f, 36.0f, -1.0f}, false, ""},
    };
    for (const Case& c : cases) {
        SpacecraftState sc;
        sc.rockets = {v};
        Player p;
        p.mode = c.mode;
        p.crouched = 1;
        Events e;
        EXPECT_EQ(take_rocket_helm(sc, p, e, RocketPick{0, c.q}, 0.9f), c.taken) << c.q.z;
        EXPECT_EQ(sc.rocket.has_value(), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(e.chat.back(), c.line);
        EXPECT_EQ(p.yaw, v.yaw);
        EXPECT_EQ(p.pitch, -0.1f);
        EXPECT_EQ(p.crouched, 0);
        const glm::vec3 seat = rocket_local_to_world(v, kRocketSeat) - glm::vec3(0.0f, 0.9f, 0.0f);
        EXPECT_NEAR(glm::length(p.position - seat), 0.0f, 1e-4f);
    }
    set_translator(nullptr);
}

// A rocket flying over a flat Stone floor at the area's level.
class RocketFlightTest : public ::testing::Test {
protected:
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 30, kAreaX + 60, kAreaZ - 30, kAreaZ + 30);
    RocketSky sky;
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            advance_rockets(g.spacecraft, g.player, g.events, g.destruction, g.clock, w, sky,
                            {[this] { apply_queued_damage(g); }, {}});
    }
    saved::Vessel over_floor(float height) {
        saved::Vessel v;
        v.position = {kAreaX + 20.5f, kAreaY + 1.0f + height, kAreaZ + 0.5f};
        v.flying = true;
        v.fuel = 30.0f;
        return v;
    }
};

TEST_F(RocketFlightTest, TheThrottleFollowsThePilotAndFuel) {
    saved::Vessel v = over_floor(0.0f);
    v.flying = false;
    v.fuel = 0.0f;
    v.thrust = 1.0f;
    v.throttle_target = 1.0f;
    g.spacecraft.rockets = {v};
    g.spacecraft.rocket = 0;
    tick();
    EXPECT_NEAR(g.spacecraft.rockets[0].thrust, 1.0f - 3.0f / 60.0f, 1e-6f) << "no fuel: down at 3/s";
    g.player.mode = GameMode::Dreamer;
    g.spacecraft.rockets[0].thrust = 0.5f;
    tick();
    EXPECT_NEAR(g.spacecraft.rockets[0].thrust, 0.5f + 2.0f / 60.0f, 1e-6f) << "free fuel: up at 2/s";
    EXPECT_EQ(g.spacecraft.rockets[0].fuel, 0.0f);
    // Normal with fuel: full throttle lifts off at the ground (40.48 > 1.02 · 18.4) and burns fuel.
    g.player.mode = GameMode::Normal;
    g.spacecraft.rockets[0].fuel = 10.0f;
    g.spacecraft.rockets[0].thrust = 1.0f;
    tick();
    EXPECT_TRUE(g.spacecraft.rockets[0].flying);
    EXPECT_NEAR(g.spacecraft.rockets[0].fuel, 10.0f - 1.0f / 60.0f, 1e-5f);
    EXPECT_GT(g.spacecraft.rockets[0].position.y, v.position.y);
    // A rocket in Hell is not advanced; its blasts age all the same.
    sky.hell = true;
    g.spacecraft.rocket_blasts = {{{0, 0, 0}, 5.99f, 1}, {{0, 0, 0}, 1.0f, 2}};
    const glm::vec3 before = g.spacecraft.rockets[0].position;
    tick();
    EXPECT_EQ(g.spacecraft.rockets[0].position, before);
    ASSERT_EQ(g.spacecraft.rocket_blasts.size(), 1u);
    EXPECT_NEAR(g.spacecraft.rocket_blasts[0].age, 1.0f + 1.0f / 60.0f, 1e-6f);
}

TEST_F(RocketFlightTest, SoftUprightTouchdownsLandAndTheRestBlowUp) {
    struct Case {
        float speed;  // falling, before the tick's gravity
        float tilt;
        bool lands;
        const char* line;
    };
    const Case cases[] = {
        {10.3f, 0.4f, true, "chat.rocket.touchdown"},
        {10.9f, 0.0f, false, "chat.rocket.hit_too_fast"},
        {10.3f, 0.5f, false, "chat.rocket.toppled"},
    };
    for (const Case& c : cases) {
        saved::Vessel v = over_floor(0.1f);
        v.velocity = {0.0f, -c.speed, 0.0f};
        v.tilt = v.lean_target = {c.tilt, 0.0f};
        // Lean toward +x: the +x foot is the lowest point; start it just over the floor.
        v.position.y += 10.2f * std::sin(c.tilt);
        g.spacecraft.rockets = {v};
        g.spacecraft.rocket = 0;
        g.spacecraft.rocket_blasts.clear();
        g.events = {};
        for (int i = 0; i < 10 && g.spacecraft.rockets.size() == 1 && g.spacecraft.rockets[0].flying; ++i)
            tick();
        EXPECT_TRUE(said(g, c.line)) << c.speed << " " << c.tilt;
        if (c.lands) {
            ASSERT_EQ(g.spacecraft.rockets.size(), 1u);
            const saved::Vessel& l = g.spacecraft.rockets[0];
            EXPECT_FALSE(l.flying);
            EXPECT_EQ(l.tilt, glm::vec2(0.0f));
            EXPECT_EQ(l.velocity, glm::vec3(0.0f));
            EXPECT_EQ(rocket_touches_ground(w, l), RocketContact::Clear) << "settled onto the floor";
        } else {
            EXPECT_TRUE(g.spacecraft.rockets.empty());
            EXPECT_FALSE(g.spacecraft.rocket);
            ASSERT_EQ(g.spacecraft.rocket_blasts.size(), 1u);
            if (c.tilt != 0.0f) continue;
            // The floor under the blast centre (4 up the axis) is carved.
            const glm::vec3 centre = g.spacecraft.rocket_blasts[0].position;
            EXPECT_EQ(
                world::block_at(w, {int32_t(std::floor(centre.x)), kAreaY, int32_t(std::floor(centre.z))}),
                world::Block::Air);
        }
    }
    // Two rockets crash in one tick: the second is found where the first left its index.
    saved::Vessel fast = over_floor(0.2f);
    fast.velocity = {0.0f, -40.0f, 0.0f};
    saved::Vessel other = fast;
    other.position.x += 30.0f;
    g.spacecraft.rockets = {fast, other};
    g.spacecraft.rocket.reset();
    g.spacecraft.rocket_blasts.clear();
    tick();
    EXPECT_TRUE(g.spacecraft.rockets.empty());
    EXPECT_EQ(g.spacecraft.rocket_blasts.size(), 2u);
}

TEST_F(RocketFlightTest, ReentryHeatsTheHullAndTheChuteOpensOrTears) {
    saved::Vessel v = over_floor(900.0f);
    v.velocity = {0.0f, -300.0f, 0.0f};
    g.spacecraft.rockets = {v};
    tick(60);
    const saved::Vessel& hot = g.spacecraft.rockets[0];
    EXPECT_GT(hot.flame, 0.35f);
    EXPECT_TRUE(hot.burning);
    EXPECT_LT(hot.hull, 1.0f);
    // The parachute opens by 1/90 a tick and tears above 130 in the air.
    saved::Vessel slow = over_floor(500.0f);
    slow.velocity = {0.0f, -20.0f, 0.0f};
    slow.chute_deployed = 1;
    saved::Vessel quick = slow;
    quick.velocity = {0.0f, -200.0f, 0.0f};
    g.spacecraft.rockets = {slow, quick};
    tick(45);
    EXPECT_NEAR(g.spacecraft.rockets[0].chute_open, 0.5f, 1e-4f);
    EXPECT_FALSE(g.spacecraft.rockets[0].chute_torn);
    EXPECT_TRUE(g.spacecraft.rockets[1].chute_torn);
    // With the chute open, the rocket falls far slower than without.
    EXPECT_GT(g.spacecraft.rockets[0].velocity.y, -20.0f);
}

TEST(RocketProbes, AirThinsWithHeightAndIsGoneByTheSkyMoon) {
    struct Case {
        glm::vec3 p;
        bool airless;
        float density;
    };
    const Case cases[] = {
        {{0, 0, 0}, false, 1.0f},
        {{0, 1400, 0}, false, std::exp(-1.0f)},
        {{0, -50, 0}, false, 1.0f},
        {{2600, 6000, -3400}, false, 0.0f},
        {{2600 + 1302, 6000, -3400}, false, std::exp(-6000.0f / 1400.0f)},
        {{0, 10, 0}, true, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(air_density(c.p, c.airless), c.density, 1e-6f) << c.p.y;
}

// Where the rockets fly, by the world: Hell stops them, the home worlds thin their pull with
// height, Dunmar pulls with 0.38 of 18.4 and the Moon with 2.944 and no air.
TEST(RocketProbes, EachWorldGivesItsSky) {
    using K = world::WorldKind;
    struct Case {
        K kind;
        bool hell, home, airless;
        std::optional<float> gravity;
    };
    const Case cases[] = {
        {K::Islands, false, true, false, 18.4f},
        {K::Biomes, false, true, false, 18.4f},
        {K::Hell, true, false, false, std::nullopt},
        {K::Moon, false, false, true, 2.944f},
        {static_cast<K>(3), false, false, false, 0.38f * 18.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const RocketSky sky = rocket_sky(c.kind);
        EXPECT_EQ(sky.hell, c.hell);
        EXPECT_EQ(sky.home, c.home);
        EXPECT_EQ(sky.airless, c.airless);
        if (c.gravity) {
            EXPECT_NEAR(sky.place_gravity, *c.gravity, 1e-5f);
        }
    }
}

TEST(RocketProbes, FeetAndBodyTouchTheGround) {
    world::World w = testing::make_test_world();
    saved::Vessel v;
    v.position = {kAreaX + 20.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    EXPECT_EQ(rocket_touches_ground(w, v), RocketContact::Clear);
    v.tilt = {0.000005f, 0.000005f};
    EXPECT_EQ(rocket_touches_ground(w, v), RocketContact::Clear) << "a tiny lean is none";
    fill(w, kAreaX + 30, kAreaX + 30, kAreaY + 1, kAreaY + 1, kAreaZ, kAreaZ, world::Block::Water);
    EXPECT_EQ(rocket_touches_ground(w, v), RocketContact::Feet) << "water 10.2 out at the foot";
    fill(w, kAreaX + 25, kAreaX + 25, kAreaY + 17, kAreaY + 17, kAreaZ, kAreaZ, world::Block::Stone);
    EXPECT_EQ(rocket_touches_ground(w, v), RocketContact::Body) << "the body samples come first";
    // The drop: to the floor below, or its own height over 600 cells of air.
    fill(w, kAreaX + 20, kAreaX + 20, kAreaY - 5, kAreaY - 5, kAreaZ, kAreaZ, world::Block::Stone);
    v.position.y = kAreaY + 10.0f;
    EXPECT_EQ(rocket_drop_below(w, v), std::make_pair(true, 14.0f));
    v.position = {kAreaX + 22.5f, kAreaY + 700.0f, kAreaZ + 0.5f};
    EXPECT_EQ(rocket_drop_below(w, v), std::make_pair(false, v.position.y));
}

TEST(RocketEffects, ExhaustHeatChuteAndBlastInstances) {
    saved::Vessel v;
    v.position = {0, 100, 0};
    std::vector<models::PosedPart> out;
    v.thrust = 0.029f;
    rocket_exhaust_instances(v, 1.0f, false, out);
    EXPECT_TRUE(out.empty());
    v.thrust = 0.03f;
    rocket_exhaust_instances(v, 1.0f, false, out);
    EXPECT_EQ(out.size(), 2u + 14u + 18u);
    // Still: the trail hangs down the axis from the flame's tip; no smoke in Hell or high up.
    const glm::vec3 smoke = glm::vec3(out[16].model[3]);
    EXPECT_LT(smoke.y, 100.0f + 1.9f);
    out.clear();
    rocket_exhaust_instances(v, 1.0f, true, out);
    EXPECT_EQ(out.size(), 16u);
    out.clear();
    v.position.y = 5500.0f;
    rocket_exhaust_instances(v, 1.0f, false, out);
    EXPECT_EQ(out.size(), 16u);
    // The shock layer's front disc: 23 + 2 ahead along the axis, 6 + 2 sideways.
    v.position = {0, 100, 0};
    v.flame = 0.5f;
    struct Case {
        glm::vec3 velocity, disc;
    };
    const Case cases[] = {
        {{0, -300, 0}, {0, 122 - 25, 0}}, {{0, 0, 0}, {0, 122 - 25, 0}}, {{300, 0, 0}, {8, 122, 0}}};
    for (const Case& c : cases) {
        out.clear();
        v.velocity = c.velocity;
        rocket_heat_instances(v, 0.5f, out);
        ASSERT_EQ(out.size(), 18u + 1u + 30u);
        EXPECT_NEAR(glm::length(glm::vec3(out[18].model[3]) - c.disc), 0.0f, 1e-3f) << c.velocity.x;
    }
    v.flame = 0.0f;
    v.burning = 1;
    out.clear();
    rocket_heat_instances(v, 0.5f, out);
    EXPECT_EQ(out.size(), 26u);
    // The chute: 41 pieces while deployed and whole; the cap 73.6 up when fully open.
    out.clear();
    v.chute_deployed = 1;
    v.chute_open = 1.0f;
    rocket_chute_instances(v, glm::mat4(1.0f), out);
    ASSERT_EQ(out.size(), 41u);
    EXPECT_NEAR(out.back().model[3].y, 73.6f, 1e-4f);
    out.clear();
    v.chute_open = 0.0f;
    rocket_chute_instances(v, glm::mat4(1.0f), out);
    const glm::vec3 line_mid(out[2].model[3]);
    EXPECT_NEAR(line_mid.y, 0.5f * (44.5f + 55.2f), 1e-4f);
    EXPECT_NEAR(line_mid.x, 0.5f * 0.75f, 1e-4f);
    out.clear();
    v.chute_torn = 1;
    rocket_chute_instances(v, glm::mat4(1.0f), out);
    EXPECT_TRUE(out.empty());
    // The blast: its hash, 82 pieces in the first 3 s and 42 after, the same look anywhere.
    EXPECT_EQ(effect_hash_bits(0), 7684u);
    EXPECT_EQ(effect_hash_bits(1), 40389u);
    EXPECT_EQ(effect_hash_bits(0x9E3779B9u), 1768u);
    std::vector<models::PosedPart> here, there;
    rocket_blast_instances({0, 0, 0}, 0.0f, 9, here);
    rocket_blast_instances({5, 6, 7}, 0.0f, 9, there);
    ASSERT_EQ(here.size(), 82u);
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(glm::vec3(here[i].model[3]), glm::vec3(0.0f)) << "the fireball starts at the centre";
        const float edge = glm::length(glm::vec3(here[i].model[0]));
        EXPECT_GE(edge, 1.6f - 1e-5f);
        EXPECT_LE(edge, 4.0f + 1e-5f);
    }
    for (size_t i = 40; i < 66; ++i) {
        EXPECT_NEAR(here[i].model[3].y, 4.0f, 1e-5f);
        EXPECT_GE(here[i].model[0].x, 1.8f - 1e-5f);
        EXPECT_LE(here[i].model[0].x, 4.2f + 1e-5f);
    }
    for (size_t i = 0; i < here.size(); ++i)
        EXPECT_NEAR(glm::length(glm::vec3(there[i].model[3] - here[i].model[3]) - glm::vec3(5, 6, 7)), 0.0f,
                    1e-4f);
    here.clear();
    rocket_blast_instances({0, 0, 0}, 3.0f, 9, here);
    EXPECT_EQ(here.size(), 42u);
}

// The whole way through the game's tick: stood up from the hand, the helm taken, a burn up with
// flame and smoke, the controls let go, and packed up again.
TEST(RocketGame, SetUpFlownAndPackedThroughTheTick) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 30, kAreaX + 30, kAreaZ - 40, kAreaZ + 10);
    g.player.yaw = 0.0f;
    g.player.pitch = 0.6f;  // at the sky: nothing of the world is aimed at
    set_pack_slot(g.items, g.player.mode, 0, item::SkyRocket, 1);
    set_pack_slot(g.items, g.player.mode, 1, item::CoalOre, 2);
    FrameInput in;
    game_tick(g, w, in);
    in.use_key = 1;
    game_tick(g, w, in);
    ASSERT_EQ(g.spacecraft.rockets.size(), 1u);
    EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), item::SkyRocket), 0);

    // At the helm (as the interact step takes it), burning: coal feeds the burner, the rocket rises.
    const saved::Vessel& v = g.spacecraft.rockets[0];
    ASSERT_TRUE(take_rocket_helm(g.spacecraft, g.player, g.events, RocketPick{0, {0, 36, -1}}, 0.9f));
    FrameInput burn;
    burn.thrust_key = 1;
    for (int i = 0; i < 90; ++i) {
        FrameInput f = burn;
        game_tick(g, w, f);
    }
    EXPECT_TRUE(v.flying);
    EXPECT_GT(v.position.y, float(kAreaY + 1) + 1.0f);
    EXPECT_GT(v.fuel, 0.0f);
    EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), item::CoalOre), 1);
    EXPECT_NEAR(glm::length(g.player.position - (rocket_local_to_world(v, kRocketSeat) -
                                                 glm::vec3(0.0f, seat_hip_height(), 0.0f))),
                0.0f, 1e-3f)
        << "the pilot rides in the seat";
    std::vector<models::PosedPart> parts;
    draw_rockets(g.spacecraft, g.player.position, g.clock, parts);
    size_t lights = 0;
    for (const models::PosedPart& p : parts)
        lights += p.packed_material == 41 && p.tint.r > 4.0f;
    EXPECT_GE(lights, 2u) << "the flame burns";
    // The chute key on the pad would say so; in flight it comes out.
    FrameInput chute;
    chute.chute_key = 1;
    game_tick(g, w, chute);
    EXPECT_EQ(v.chute_deployed, 1);
    // Let go: standing in the cabin by the helm.
    FrameInput leave;
    leave.use_key = 1;
    game_tick(g, w, leave);
    EXPECT_FALSE(g.spacecraft.rocket);
    EXPECT_EQ(g.spacecraft.rocket_cabin, 0u);
    EXPECT_TRUE(said(g, "chat.rocket.left_controls"));
}

TEST(RocketControls, LettingGoTheChuteOnThePadAndTheAlarms) {
    world::World w = testing::make_test_world();
    fill(w, kAreaX, kAreaX, kAreaY, kAreaY, kAreaZ, kAreaZ, world::Block::Stone);
    SpacecraftState sc;
    saved::Vessel v;
    v.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    sc.rockets = {v};
    sc.rocket = 0;
    Player p;
    Pockets pack;
    Events e;
    FrameInput in;
    in.chute_key = 1;
    EXPECT_TRUE(pilot_rocket(sc, p, e, pack, in, 0.0f, 0.9f, false, w));
    EXPECT_TRUE(said(e, "chat.rocket.chute_in_flight"));
    EXPECT_EQ(sc.rockets[0].chute_deployed, 0);
    // The flight card: on the pad the ground is right under the foot, the chute packed.
    ASSERT_TRUE(rocket_hud_panel(sc));
    EXPECT_TRUE(rocket_hud_panel(sc)->ground_known);
    EXPECT_NEAR(rocket_hud_panel(sc)->ground_distance, 0.0f, 1e-4f);
    EXPECT_EQ(rocket_hud_panel(sc)->chute, 0);
    // Held, the key says nothing more; the burner is empty once per press.
    e = {};
    in.thrust_key = 1;
    pilot_rocket(sc, p, e, pack, in, 0.0f, 0.9f, false, w);
    pilot_rocket(sc, p, e, pack, in, 0.0f, 0.9f, false, w);
    EXPECT_EQ(std::count(e.chat.begin(), e.chat.end(), "chat.rocket.burner_empty"), 1);
    EXPECT_FALSE(said(e, "chat.rocket.chute_in_flight"));
    EXPECT_EQ(sc.rockets[0].throttle_target, 1.0f);
    // In flight out of fuel, falling fast at the ground: each alarm line once, the bell each 1.5 s.
    sc.rockets[0].flying = true;
    sc.rockets[0].position.y += 50.0f;
    sc.rockets[0].velocity = {0.0f, -30.0f, 0.0f};
    in = {};
    e = {};
    for (int i = 0; i < 120; ++i)
        pilot_rocket(sc, p, e, pack, in, float(i) / 60.0f, 0.9f, false, w);
    EXPECT_EQ(std::count(e.chat.begin(), e.chat.end(), "chat.rocket.alarm_fuel"), 1);
    EXPECT_EQ(std::count(e.chat.begin(), e.chat.end(), "chat.rocket.alarm_ground"), 1);
    size_t bells = 0;
    for (const SoundCue& c : e.sounds)
        bells += c.name == "rocket_alarm";
    EXPECT_EQ(bells, 2u);
    // The card follows the drop below (50 m less the fall), the lean in degrees, a torn chute.
    const auto card = [&] {
        sc.rockets[0].tilt = {0.3f, 0.4f};
        sc.rockets[0].chute_deployed = 1;
        sc.rockets[0].chute_torn = 1;
        return *rocket_hud_panel(sc);
    }();
    EXPECT_TRUE(card.ground_known);
    EXPECT_NEAR(card.ground_distance, sc.rockets[0].position.y - (kAreaY + 1.0f), 1e-3f);
    EXPECT_GT(card.ground_distance, 10.0f);
    EXPECT_NEAR(card.tilt, 28.6479f, 1e-3f);
    EXPECT_EQ(card.chute, 2);
    // Let go with the use key: standing at the exit point, in the cabin.
    in.use_key = 1;
    EXPECT_TRUE(pilot_rocket(sc, p, e, pack, in, 3.0f, 0.9f, false, w));
    EXPECT_FALSE(sc.rocket);
    EXPECT_EQ(sc.rocket_cabin, 0u);
    EXPECT_NEAR(glm::length(p.position - rocket_local_to_world(sc.rockets[0], kRocketExit)), 0.0f, 1e-4f);
    EXPECT_FALSE(pilot_rocket(sc, p, e, pack, in, 3.0f, 0.9f, false, w)) << "no rocket held";
    EXPECT_FALSE(rocket_hud_panel(sc)) << "no card away from the helm";
}

}  // namespace
}  // namespace mf::game
