// Ships in trouble: hull damage, impacts, ploughing, the break-up, fire, flooding and sinking,
// the debris, the wake and the fleet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <string>
#include <utility>

#include "cue_counts.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/effects_state.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/aboard/ship_repair.h"
#include "game/ships/sailing/fleet.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/sailing/ship_tick.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_debris.h"
#include "game/ships/trouble/ship_effects.h"
#include "game/ships/trouble/ship_hazards.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

constexpr int32_t kSea = 40;

// Still water from kAreaY − 8 up to kAreaY − 1, so the surface is kAreaY.
void sea(world::World& w) {
    fill(w, kAreaX - kSea, kAreaX + kSea, kAreaY - 8, kAreaY - 1, kAreaZ - kSea, kAreaZ + kSea, Block::Water);
}

glm::vec3 sea_centre() {
    return {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
}

size_t count_chat(const Events& e, std::string_view key) {
    return static_cast<size_t>(std::count_if(e.chat.begin(), e.chat.end(),
                                             [&](const std::string& l) { return l.starts_with(key); }));
}

float mean(const std::array<float, 3>& s) {
    return (s[0] + s[1] + s[2]) / 3.0f;
}

// ---- Hull damage ----

TEST(ShipDamage, SectionsTakeBlowsOverHullStrengthAndIgniteAtZeroOrALowMean) {
    const HullSpec& sloop = hull_spec(saved::ShipKind::Sloop);
    const float mid = 0.5f * (sloop.bounds_min.z + sloop.bounds_max.z);
    const glm::vec3 bow{0.0f, 1.0f, sloop.bounds_min.z + 0.5f};
    const glm::vec3 midships{0.0f, 1.0f, mid};
    const glm::vec3 stern{0.0f, 1.0f, sloop.bounds_max.z - 0.5f};
    EXPECT_EQ(hull_section_of(new_ship(saved::ShipKind::Sloop, {}, 0.0f), bow), 0u);
    EXPECT_EQ(hull_section_of(new_ship(saved::ShipKind::Sloop, {}, 0.0f), midships), 1u);
    EXPECT_EQ(hull_section_of(new_ship(saved::ShipKind::Sloop, {}, 0.0f), stern), 2u);
    struct Case {
        const char* what;
        saved::ShipKind kind;
        std::array<float, 3> before;
        glm::vec3 at;
        float amount;
        std::array<float, 3> after;
        bool fire;
    };
    const Case cases[] = {
        {"a blow to the stern", saved::ShipKind::Sloop, {1, 1, 1}, stern, 0.29f, {1, 1, 0.71f}, false},
        {"a cog is 1.8 times as strong",
         saved::ShipKind::Cog,
         {1, 1, 1},
         {0, 1, 0},
         0.36f,
         {1, 0.8f, 1},
         false},
        {"the bow at 0 ignites with the mean above 0.35",
         saved::ShipKind::Sloop,
         {0.2f, 1, 1},
         bow,
         0.3f,
         {0, 1, 1},
         true},
        {"a mean below 0.35 ignites with no section at 0",
         saved::ShipKind::Sloop,
         {0.4f, 0.4f, 0.4f},
         stern,
         0.2f,
         {0.4f, 0.4f, 0.2f},
         true},
        {"no amount, no change",
         saved::ShipKind::Sloop,
         {0.5f, 0.5f, 0.5f},
         bow,
         0.0f,
         {0.5f, 0.5f, 0.5f},
         false},
    };
    for (const Case& c : cases) {
        Ship s = new_ship(c.kind, {}, 0.0f);
        s.roll = -0.1f;
        s.moored = true;
        s.orders = {2, 0.5f, true};
        s.sections = c.before;
        const glm::vec3 at =
            c.kind == saved::ShipKind::Cog
                ? glm::vec3(0.0f, 1.0f, 0.5f * (hull_spec(s).bounds_min.z + hull_spec(s).bounds_max.z))
                : c.at;
        EXPECT_EQ(damage_section(s, at, c.amount), c.fire) << c.what;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(s.sections[k], c.after[k], 1e-5f) << c.what << " section " << k;
        EXPECT_EQ(std::holds_alternative<float>(s.state), c.fire) << c.what;
        if (c.fire) {
            EXPECT_EQ(std::get<float>(s.state), 0.0f);
            EXPECT_EQ(s.orders, saved::Orders{});
            EXPECT_EQ(s.list, -1.0f) << "heels to the side it rolls to";
            EXPECT_FALSE(s.moored);
        }
        EXPECT_EQ(s.hit_flash, c.amount > 0.0f ? 1.0f : 0.0f) << c.what;
    }
    // A burning ship or a wreck takes no more damage.
    for (const saved::ShipState state : {saved::ShipState{3.0f}, saved::ShipState{saved::Wreck{}}}) {
        Ship s = new_ship(saved::ShipKind::Sloop, {}, 0.0f);
        s.state = state;
        EXPECT_FALSE(damage_section(s, bow, 0.5f));
        EXPECT_EQ(s.sections, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    }
}

TEST(ShipDamage, LeakRateAndFloodingFollowTheHullsState) {
    world::World w = testing::make_test_world();
    sea(w);
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
    s.sections = {0.3f, 0.4f, 0.5f};
    EXPECT_NEAR(leak_rate(s), 0.0012f, 1e-7f);
    ship_dynamics(s, w);
    const HullSpec& h = hull_spec(s);
    for (size_t j = 0; j < h.samples.size(); ++j) {
        const float health = s.sections[hull_section_of(s, {h.samples[j].x, 0.0f, h.samples[j].z})];
        const float want = health < 0.5f ? (0.5f - health) * 0.012f / 60.0f : 0.0f;
        EXPECT_NEAR(s.flood[j], want, 1e-9f) << "sample " << j;
    }
    // A burning cog listing to starboard fills its starboard side 1.45 / 0.75 as fast.
    Ship g = new_ship(saved::ShipKind::Cog, sea_centre(), 0.0f);
    catch_fire(g);
    g.list = 1.0f;
    EXPECT_NEAR(leak_rate(g), 1.0f / 55.0f, 1e-7f);
    ship_dynamics(g, w);
    const HullSpec& gh = hull_spec(g);
    float port = 0.0f, starboard = 0.0f;
    for (size_t j = 0; j < gh.samples.size(); ++j) {
        if (gh.samples[j].x > 0.0f) starboard = g.flood[j];
        if (gh.samples[j].x < 0.0f) port = g.flood[j];
    }
    EXPECT_NEAR(starboard, 0.55f / 55.0f * 1.45f / 60.0f, 1e-8f);
    EXPECT_NEAR(port, 0.55f / 55.0f * 0.75f / 60.0f, 1e-8f);
    Ship wreck = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
    wreck.state = saved::Wreck{};
    EXPECT_EQ(leak_rate(wreck), 0.0f);
}

// ---- Impacts ----

// A sloop at the sea's centre with a wall of `block` across its bow, driven at `speed` until its
// rim touches: the report of that step.
ImpactReport ram(world::World& w, Ship& s, Block block, float speed, int ticks = 240) {
    const HullSpec& h = hull_spec(s);
    const int32_t wall = static_cast<int32_t>(std::floor(s.position.z + h.bounds_min.z)) - 2;
    fill(w, kAreaX - 10, kAreaX + 10, kAreaY - 8, kAreaY + 6, wall - 1, wall, block);
    for (int t = 0; t < ticks; ++t) {
        s.velocity.x = 0.0f;
        s.velocity.z = -speed;
        const ImpactReport r = ship_dynamics(s, w);
        if (r.contact != ContactKind::None) return r;
    }
    return {};
}

TEST(ShipImpacts, StrikesBreakUpOnStoneDamageOnPlanksAndWaitOutTheirCooldown) {
    {
        world::World w = testing::make_test_world();
        sea(w);
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        const ImpactReport r = ram(w, s, Block::Stone, 4.5f);
        ASSERT_EQ(r.contact, ContactKind::Strike);
        EXPECT_TRUE(r.event);
        EXPECT_TRUE(r.break_up) << "stone at 4.5 m/s";
        EXPECT_EQ(s.sections, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    }
    {
        world::World w = testing::make_test_world();
        sea(w);
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        const ImpactReport r = ram(w, s, Block::Planks, 4.5f);
        ASSERT_EQ(r.contact, ContactKind::Strike);
        EXPECT_TRUE(r.event);
        EXPECT_FALSE(r.break_up) << "a pier only damages";
        EXPECT_NEAR(mean(s.sections), 1.0f - (r.speed - 1.6f) * 0.1f / 3.0f, 1e-5f);
        EXPECT_NEAR(s.impact_cooldown, 0.6f, 1e-6f);
        // Pressed on: no second event until the cooldown has run out.
        const std::array<float, 3> after = s.sections;
        int events = 0;
        for (int t = 0; t < 18; ++t) {  // 0.3 s
            s.velocity = {0.0f, 0.0f, -4.5f};
            events += ship_dynamics(s, w).event ? 1 : 0;
        }
        EXPECT_EQ(events, 0);
        EXPECT_EQ(s.sections, after);
    }
    {
        // Slowly into sand: a strike (0.96 not exceeded) with no event, put back where it was.
        world::World w = testing::make_test_world();
        sea(w);
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        const HullSpec& h = hull_spec(s);
        const int32_t wall = static_cast<int32_t>(std::floor(s.position.z + h.bounds_min.z)) - 2;
        fill(w, kAreaX - 10, kAreaX + 10, kAreaY - 8, kAreaY + 6, wall - 1, wall, Block::Sand);
        ImpactReport r;
        glm::vec3 before{0.0f};
        float yaw = 0.0f;
        for (int t = 0; t < 600 && r.contact == ContactKind::None; ++t) {
            s.velocity = {0.0f, s.velocity.y, -0.9f};
            before = s.position;
            yaw = s.yaw;
            r = ship_dynamics(s, w);
        }
        ASSERT_EQ(r.contact, ContactKind::Strike);
        EXPECT_FALSE(r.event);
        EXPECT_EQ(s.position.x, before.x);
        EXPECT_EQ(s.position.z, before.z);
        EXPECT_EQ(s.yaw, yaw);
        EXPECT_EQ(s.sections, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    }
}

struct Trouble {
    world::World w = testing::make_test_world();
    ShipsState ships;
    Player player;
    Events events;
    EffectsState effects;
    Trouble() {
        sea(w);
        player.position = sea_centre() + glm::vec3(30.0f, 2.0f, 0.0f);
    }
    void hazards(const ImpactReport& r, float clock, size_t i = 0) {
        apply_ship_hazards(ships, i, r, ships.ships[i].position.x, ships.ships[i].position.z, player, events,
                           effects, clock, w);
    }
};

TEST(ShipImpacts, APloughThroughSandCutsAChannelHeapsItAsideAndThrowsTwoItems) {
    struct Case {
        float speed;
        size_t items;
        size_t thuds;
    };
    for (const Case c : {Case{3.2f, 2, 0}, Case{3.0f, 0, 0}, Case{4.0f, 2, 1}}) {
        Trouble t;
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        const glm::ivec3 cell{kAreaX, kAreaY, kAreaZ - 12};
        // A sand bank across the bow, on stone.
        fill(t.w, kAreaX - 12, kAreaX + 12, kAreaY - 2, kAreaY - 2, kAreaZ - 16, kAreaZ - 8, Block::Stone);
        fill(t.w, kAreaX - 3, kAreaX + 3, kAreaY - 1, kAreaY + 1, kAreaZ - 14, kAreaZ - 10, Block::Sand);
        t.ships.ships = {s};
        ImpactReport r;
        r.contact = ContactKind::Plough;
        r.cell = cell;
        r.speed = c.speed;
        t.hazards(r, 10.0f);
        size_t cut = 0, heaped = 0;
        for (const auto& [at, block] : t.ships.ship_edits) {
            if (block == Block::Air || block == Block::Water) {
                ++cut;
                EXPECT_LE(glm::distance(glm::vec3(at), glm::vec3(cell)), 2.6f);
            } else {
                ++heaped;
                EXPECT_EQ(block, Block::Sand);
                // Heaped beside the hull, clear of its beam.
                EXPECT_GT(std::fabs(at.x + 0.5f - s.position.x), hull_spec(s).beam / 2.0f)
                    << "speed " << c.speed;
            }
        }
        EXPECT_GT(cut, 0u);
        EXPECT_LE(cut, 12u);
        EXPECT_GT(heaped, 0u);
        EXPECT_EQ(t.ships.drops.size(), c.items) << "speed " << c.speed;
        for (const ShipDrop& d : t.ships.drops)
            EXPECT_EQ(d.block, Block::Sand);
        EXPECT_EQ(cues_named(t.events, "boat_beach"), 1u);
        EXPECT_EQ(cues_named(t.events, "boat_hull_thud"), c.thuds);
        // The beaching sound waits 1.6 s for every ship.
        t.events = {};
        t.hazards(r, 11.0f);
        EXPECT_EQ(cues_named(t.events, "boat_beach"), 0u);
        t.hazards(r, 11.7f);
        EXPECT_EQ(cues_named(t.events, "boat_beach"), 1u);
    }
}

TEST(ShipImpacts, ABreakUpScattersTheShipThrowsThePlayerAndLeavesItBurningAndStaved) {
    for (const bool looted : {false, true}) {
        Trouble t;
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        s.looted = looted;
        s.velocity = {0.0f, 0.0f, -4.5f};
        t.ships.ships = {s};
        t.ships.aboard = 0;
        t.ships.helm = 0;
        t.ships.at_helm = 1;
        // Earlier wrecks' pieces fill the list nearly full: the oldest give way.
        for (int i = 0; i < 290; ++i)
            shed_plank(t.ships.debris, s);
        const float first_life = t.ships.debris.pieces.front().life;
        ImpactReport r;
        r.contact = ContactKind::Strike;
        r.break_up = true;
        r.event = true;
        r.speed = 4.5f;
        r.point = {1.0f, 1.0f, hull_spec(s).bounds_min.z};
        t.hazards(r, 20.0f);
        const Ship& after = t.ships.ships[0];
        EXPECT_TRUE(after.staved);
        EXPECT_TRUE(std::holds_alternative<float>(after.state));
        EXPECT_EQ(after.list, 1.0f);
        EXPECT_EQ(t.ships.ships_broken, 1u);
        EXPECT_EQ(t.ships.debris.pieces.size(), kMaxShipDebris);
        EXPECT_NE(t.ships.debris.pieces.front().life, first_life);
        // Its own pieces: planks, a toppling mast with two sails, six store boxes; none burnt.
        size_t hinged = 0, sails = 0, unburnt = 0;
        for (const ShipDebrisPiece& p : t.ships.debris.pieces) {
            if (p.char_level == 0.0f) ++unburnt;
            if (p.hinge) ++hinged;
            if (p.tint_class == kSailTint) ++sails;
        }
        EXPECT_GE(hinged, 3u);
        EXPECT_EQ(sails, 2 * (hinged / 3));
        EXPECT_GE(unburnt, 20u);
        EXPECT_FALSE(t.ships.aboard);
        EXPECT_FALSE(t.ships.helm);
        ASSERT_TRUE(t.ships.player_thrown);
        EXPECT_NEAR(t.player.velocity.y, 3.5f, 1e-5f);
        EXPECT_NEAR(t.player.velocity.z, -2.7f, 1e-5f);
        EXPECT_EQ(count_chat(t.events, "chat.ship.smashes"), 1u);
        EXPECT_EQ(count_chat(t.events, "chat.ship.thrown"), 1u);
        EXPECT_EQ(cues_named(t.events, "boat_mast_fall"), 1u);
        if (looted) {
            EXPECT_TRUE(t.ships.drops.empty());
        } else {
            ASSERT_EQ(t.ships.drops.size(), 2u);
            EXPECT_EQ(t.ships.drops[0].item, item::Sailcloth);
            EXPECT_EQ(t.ships.drops[0].amount, 1);
            EXPECT_EQ(t.ships.drops[1].item, item::Planks);
            EXPECT_EQ(t.ships.drops[1].amount, 2);
        }
    }
}

// Only a hull already on fire throws its fire up as it comes apart; one that burns out to a wreck
// leaves smoke.
TEST(ShipImpacts, ABurningHullBreakingUpThrowsUpFireAndABurntOutOneSmoulders) {
    for (const bool burning : {false, true}) {
        Trouble t;
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        if (burning) s.state = 5.0f;
        t.ships.ships = {s};
        ImpactReport r;
        r.contact = ContactKind::Strike;
        r.break_up = true;
        r.event = true;
        r.speed = 4.5f;
        r.point = {1.0f, 1.0f, hull_spec(s).bounds_min.z};
        t.hazards(r, 20.0f);
        size_t fire = 0;
        for (const WreckPuff& p : t.ships.wreck_effects.puffs)
            fire += p.smoke == 0;
        EXPECT_EQ(fire, burning ? 8u : 0u) << burning;
        EXPECT_EQ(t.ships.wreck_effects.puffs.size(), burning ? 14u : 0u) << burning;
        EXPECT_TRUE(t.ships.wreck_effects.chunks.empty());  // the hull's own debris flies instead
    }
    Trouble t;
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
    s.state = 80.0f;
    t.ships.ships = {s};
    ImpactReport r;
    r.became_wreck = true;
    t.hazards(r, 20.0f);
    ASSERT_EQ(t.ships.wreck_effects.puffs.size(), 6u);
    for (const WreckPuff& p : t.ships.wreck_effects.puffs)
        EXPECT_EQ(p.smoke, 1);
    // It rises from the deck, and the ship tick ages it.
    const float deck = t.ships.ships[0].position.y + hull_spec(s).deck;
    EXPECT_NEAR(t.ships.wreck_effects.puffs.front().position.y, deck,
                0.5f * (hull_spec(s).bounds_max.x - hull_spec(s).bounds_min.x));
    tick_ships(t.ships, t.player, t.events, t.effects, 20.0f, t.w);
    EXPECT_GT(t.ships.wreck_effects.puffs.front().age, 0.0f);
}

TEST(ShipImpacts, OnlyThePlayerAboardHearsOfStrikesButEveryoneOfFire) {
    for (const bool aboard : {false, true}) {
        Trouble t;
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        s.sections = {0.5f, 1.0f, 1.0f};
        t.ships.ships = {s};
        if (aboard) t.ships.aboard = 0;
        ImpactReport r;
        r.contact = ContactKind::Strike;
        r.event = true;
        r.event_speed = 3.0f;
        r.event_point = {0.0f, 1.0f, hull_spec(s).bounds_min.z + 0.5f};
        t.hazards(r, 5.0f);
        EXPECT_EQ(count_chat(t.events, "chat.ship.strikes"), aboard ? 1u : 0u);
        EXPECT_EQ(cues_named(t.events, "ship_crash"), 1u);
        EXPECT_EQ(t.effects.debris.size(), 8u);
        r.caught_fire = true;
        t.events = {};
        t.hazards(r, 6.0f);
        EXPECT_EQ(count_chat(t.events, "chat.ship.strikes"), 0u) << "the fire is told instead";
        EXPECT_EQ(count_chat(t.events, "chat.ship.holed_fire"), 1u);
    }
}

// ---- Fire and sinking ----

TEST(ShipFire, APointCatchesEvery1Point3Seconds) {
    struct Case {
        float t;
        size_t lit;
    };
    for (const Case c : {Case{0.0f, 1}, Case{1.29f, 1}, Case{1.3f, 2}, Case{3.9f, 4}, Case{5.0f, 4},
                         Case{9.0f, 7}, Case{9.1f, 8}, Case{60.0f, 8}})
        EXPECT_EQ(fire_points_lit(c.t, 8), c.lit) << c.t;
    EXPECT_EQ(fire_points_lit(50.0f, 0), 0u);
}

TEST(ShipFire, ABurningSloopGoesDownAt18SecondsPlungesOnceAndLiesAsAWreck) {
    Trouble t;
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
    t.ships.ships = {s};
    catch_fire(t.ships.ships[0]);
    float going_down_at = -1.0f, wreck_at = -1.0f;
    size_t going_down = 0, plunges = 0, flames_made = 0;
    for (int tick = 1; tick <= 60 * 200 && wreck_at < 0.0f; ++tick) {
        t.events = {};
        const float clock = static_cast<float>(tick) / 60.0f;
        tick_ships(t.ships, t.player, t.events, t.effects, clock, t.w);
        const size_t g = count_chat(t.events, "chat.ship.going_down");
        if (g > 0 && going_down_at < 0.0f) going_down_at = clock;
        going_down += g;
        plunges += cues_named(t.events, "boat_loop_flood");
        for (const ShipParticle& p : t.ships.effects.particles) {
            if (p.age < 1.5f / 60.0f && p.kind == kFlame) ++flames_made;
        }
        if (std::holds_alternative<saved::Wreck>(t.ships.ships[0].state)) {
            wreck_at = clock;
        }
    }
    EXPECT_EQ(going_down, 1u);
    EXPECT_NEAR(going_down_at, 18.0f, 0.02f);
    EXPECT_GT(flames_made, 0u);
    EXPECT_EQ(plunges, 1u) << "the deck went under once";
    EXPECT_TRUE(t.ships.ships[0].plunged);
    EXPECT_GT(wreck_at, 18.0f);
    EXPECT_EQ(t.ships.ships[0].velocity, glm::vec3(0.0f));
    // A wreck makes no more fire, flooding or sound.
    const std::vector<float> flood = t.ships.ships[0].flood;
    for (int tick = 0; tick < 120; ++tick) {
        t.events = {};
        tick_ships(t.ships, t.player, t.events, t.effects, wreck_at + static_cast<float>(tick) / 60.0f, t.w);
        EXPECT_EQ(cues_named(t.events, "ship_fire"), 0u);
    }
    EXPECT_EQ(t.ships.ships[0].flood, flood);
}

TEST(ShipFire, TheGoingDownLineComesOnceForEveryKind) {
    for (const auto kind : {saved::ShipKind::Sloop, saved::ShipKind::Cog, saved::ShipKind::Galleon}) {
        Trouble t;
        t.ships.ships = {new_ship(kind, sea_centre(), 0.0f)};
        catch_fire(t.ships.ships[0]);
        t.ships.ships[0].plunged = true;
        size_t lines = 0;
        float at = 0.0f;
        for (int tick = 1; tick <= 60 * 40; ++tick) {
            t.events = {};
            float& bt = std::get<float>(t.ships.ships[0].state);
            bt += 1.0f / 60.0f;
            t.hazards({}, static_cast<float>(tick) / 60.0f);
            if (count_chat(t.events, "chat.ship.going_down") > 0) {
                ++lines;
                at = bt;
            }
        }
        EXPECT_EQ(lines, 1u) << static_cast<int>(kind);
        EXPECT_NEAR(at, 0.45f * ship_spec(kind).burn_time, 0.02f);
    }
}

TEST(ShipFire, ABrokenUpHullGroansEveryFourAndAHalfToSixAndAHalfSeconds) {
    Trouble t;
    t.ships.ships = {new_ship(saved::ShipKind::Sloop, sea_centre() + glm::vec3(0.0f, 30.0f, 0.0f), 0.0f)};
    catch_fire(t.ships.ships[0]);
    t.ships.ships[0].staved = true;
    std::vector<float> groans;
    for (int tick = 1; tick <= 60 * 40; ++tick) {
        t.events = {};
        std::get<float>(t.ships.ships[0].state) += 1.0f / 60.0f;
        t.hazards({}, static_cast<float>(tick) / 60.0f);
        if (cues_named(t.events, "boat_timber_groan")) groans.push_back(static_cast<float>(tick) / 60.0f);
        EXPECT_EQ(cues_named(t.events, "ship_fire"), 0u);
    }
    ASSERT_GE(groans.size(), 5u);
    for (size_t i = 1; i < groans.size(); ++i) {
        EXPECT_GE(groans[i] - groans[i - 1], 4.5f - 0.02f);
        EXPECT_LE(groans[i] - groans[i - 1], 6.5f + 0.02f);
    }
    EXPECT_TRUE(t.ships.effects.particles.empty()) << "no flames on a broken-up hull";
}

TEST(ShipFire, AShipStillMovingNeverSettlesIntoAWreck) {
    world::World w = testing::make_test_world();
    fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 9, kAreaY - 9, kAreaZ - 20, kAreaZ + 20, Block::Stone);
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre() + glm::vec3(0.0f, -6.0f, 0.0f), 0.0f);
    catch_fire(s);
    std::get<float>(s.state) = 700.0f;
    for (int t = 0; t < 600; ++t) {
        s.velocity = {0.2f, 0.0f, 0.0f};
        s.spin = glm::vec3(0.0f);
        s.position = sea_centre() + glm::vec3(0.0f, -6.0f, 0.0f);
        EXPECT_FALSE(ship_dynamics(s, w).became_wreck);
    }
    EXPECT_TRUE(std::holds_alternative<float>(s.state));
}

// ---- Debris ----

TEST(ShipDebrisPieces, PiecesSplashSoakFloatOrSinkAndBurnOut) {
    world::World w = testing::make_test_world();
    sea(w);
    const glm::vec3 above = sea_centre() + glm::vec3(0.0f, 0.05f, 0.0f);
    // A plank falling onto the water at 4 m/s splashes with min(size / 1.5, 1) × 0.3125; at 1 m/s not.
    for (const float fall : {4.0f, 1.0f}) {
        ShipDebris d;
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        shed_plank(d, s);
        ShipDebrisPiece& p = d.pieces[0];
        p.position = above;
        p.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
        p.velocity = {0.0f, -fall, 0.0f};
        p.spin = glm::vec3(0.0f);
        tick_debris(d, w, sea_centre());
        if (fall > 3.0f) {
            ASSERT_EQ(d.splashes.size(), 1u);
            EXPECT_NEAR(d.splashes[0].strength,
                        std::min(glm::length(p.half_size) / 1.5f, 1.0f) * (-1.5f + fall + 0.1635f) * 0.125f,
                        1e-4f);
        } else {
            EXPECT_TRUE(d.splashes.empty());
        }
        EXPECT_EQ(p.doused, 1);
    }
    // A shed plank burns 6–12 s; in the water it is doused, afloat; a heavy piece sinks at once.
    ShipDebris d;
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
    shed_plank(d, s);
    shed_plank(d, s);
    EXPECT_GE(d.pieces[0].fire, 6.0f);
    EXPECT_LE(d.pieces[0].fire, 12.0f);
    EXPECT_EQ(d.pieces[0].char_level, 0.85f);
    d.pieces[0].position = sea_centre() + glm::vec3(0.0f, -0.2f, 0.0f);
    d.pieces[1].position = sea_centre() + glm::vec3(4.0f, -0.2f, 0.0f);
    d.pieces[1].density = d.pieces[1].max_density = 4.0f;
    for (auto& p : d.pieces)
        p.velocity = glm::vec3(0.0f);
    for (int t = 0; t < 180; ++t)
        tick_debris(d, w, sea_centre());
    EXPECT_GT(d.pieces[0].position.y, float(kAreaY) - 0.5f) << "floats";
    EXPECT_EQ(d.pieces[0].doused, 1);
    EXPECT_LT(d.pieces[1].position.y, float(kAreaY) - 3.0f) << "sinks";
    // Far from the player a piece does not move but still ages out.
    ShipDebris far;
    shed_plank(far, s);
    far.pieces[0].position = sea_centre() + glm::vec3(500.0f, 10.0f, 0.0f);
    far.pieces[0].life = 1.0f;
    const glm::vec3 at = far.pieces[0].position;
    for (int t = 0; t < 30; ++t)
        tick_debris(far, w, sea_centre());
    EXPECT_EQ(far.pieces[0].position, at);
    for (int t = 0; t < 31; ++t)
        tick_debris(far, w, sea_centre());
    EXPECT_TRUE(far.pieces.empty());
}

TEST(ShipDebrisPieces, AToppledMastLandsOnTheWaterAndCrashes) {
    world::World w = testing::make_test_world();
    sea(w);
    ShipDebris d;
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
    shatter_ship(d, s, {0.0f, 1.0f, hull_spec(s).bounds_min.z}, 4.5f);
    EXPECT_LE(d.pieces.size(), kMaxShipDebris);
    size_t crashes = 0;
    for (int t = 0; t < 60 * 10; ++t) {
        tick_debris(d, w, sea_centre());
        crashes += d.mast_crashes.size();
    }
    EXPECT_GE(crashes, 1u);
    for (const ShipDebrisPiece& p : d.pieces)
        EXPECT_FALSE(p.hinge) << "every mast and sail has come down";
}

// ---- Wake and water marks ----

TEST(ShipWake, SternMarksPerPassBySpeedAndPassesByDistance) {
    struct Case {
        float speed;
        float moved;
        size_t marks;
    };
    const Case cases[] = {{0.7f, 0.5f, 0},  {1.0f, 0.5f, 2},  {3.0f, 0.5f, 4},
                          {3.0f, 2.0f, 12}, {3.0f, 5.0f, 12}, {1.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        world::World w = testing::make_test_world();
        sea(w);
        ShipEffects fx;
        Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
        s.velocity = {0.0f, 0.0f, -c.speed};
        ship_water_effects(fx, w, s, sea_centre(), 0.0f, s.position.x, s.position.z + c.moved);
        EXPECT_EQ(fx.marks.size(), c.marks) << c.speed << " m/s, moved " << c.moved;
    }
    // A leaking hull leaves marks only within 260 m; a sound one none.
    world::World w = testing::make_test_world();
    sea(w);
    Ship burning = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
    catch_fire(burning);
    ShipEffects near, far, sound;
    for (int t = 0; t < 10; ++t) {
        ship_water_effects(near, w, burning, sea_centre(), leak_rate(burning), burning.position.x,
                           burning.position.z);
        ship_water_effects(far, w, burning, sea_centre() + glm::vec3(300.0f, 0.0f, 0.0f), leak_rate(burning),
                           burning.position.x, burning.position.z);
        ship_water_effects(sound, w, new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f), sea_centre(), 0.0f,
                           burning.position.x, burning.position.z);
    }
    EXPECT_EQ(near.marks.size(), 10u) << "a burning sloop leaks every tick";
    EXPECT_TRUE(far.marks.empty());
    EXPECT_TRUE(far.particles.empty());
    EXPECT_TRUE(sound.marks.empty());
    // A full list of marks gives up its oldest.
    ShipEffects full;
    for (int i = 0; i < 360; ++i)
        push_water_mark(full, {glm::vec3(float(i)), 0.0f, 1.0f, 1.0f, 0.0f});
    push_water_mark(full, {glm::vec3(-1.0f), 0.0f, 1.0f, 1.0f, 0.0f});
    EXPECT_EQ(full.marks.size(), 360u);
    EXPECT_EQ(full.marks.front().position.x, 1.0f);
    EXPECT_EQ(full.marks.back().position.x, -1.0f);
}

TEST(ShipWake, DamagedSectionsSmokeAndAFullParticleListDropsItsOldest) {
    world::World w = testing::make_test_world();
    sea(w);
    ShipEffects fx;
    for (int i = 0; i < 760; ++i)
        push_ship_particle(fx, {glm::vec3(float(i)), {}, 0.0f, 5.0f, 1.0f, 0.0f, kSmoke});
    Ship s = new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f);
    s.sections = {0.0f, 1.0f, 1.0f};
    for (int t = 0; t < 30; ++t)
        hull_smoke(fx, w, s);
    EXPECT_EQ(fx.particles.size(), 760u);
    EXPECT_GT(fx.particles.front().position.x, 0.0f);
    size_t smoke = 0;
    for (const ShipParticle& p : fx.particles)
        if (p.kind == kHullSmoke) {
            ++smoke;
            EXPECT_LT(ship_world_to_local(s, p.position).z,
                      hull_spec(s).bounds_min.z + hull_spec(s).length / 3.0f + 2.0f)
                << "from the bow";
        }
    EXPECT_GT(smoke, 5u);
    ShipEffects whole;
    for (int t = 0; t < 30; ++t)
        hull_smoke(whole, w, new_ship(saved::ShipKind::Sloop, sea_centre(), 0.0f));
    EXPECT_TRUE(whole.particles.empty());
}

// ---- The fleet ----

TEST(ShipFleet, ShoreSitesOfAllSeaAndAllLandGrids) {
    std::vector<int32_t> heights(400, -20);
    std::vector<uint8_t> marked(400, 0);
    const std::vector<ShoreSite> sea_sites = shore_sites(0, 0, heights, marked);
    ASSERT_EQ(sea_sites.size(), 256u);
    for (const ShoreSite& s : sea_sites) {
        EXPECT_EQ(s.shore_distance, 3.4028235e38f);
        EXPECT_EQ(s.depth, 23);
    }
    std::fill(heights.begin(), heights.end(), 10);
    EXPECT_TRUE(shore_sites(0, 0, heights, marked).empty());
    // One marked land sample at (col 10, row 2): the site below it points up the grid to it.
    std::fill(heights.begin(), heights.end(), -5);
    heights[2 * 20 + 10] = 5;
    marked[2 * 20 + 10] = 1;
    const std::vector<ShoreSite> one = shore_sites(1, -1, heights, marked);
    const auto it = std::find_if(one.begin(), one.end(), [](const ShoreSite& s) {
        return s.x == 192.0f - 24.0f + 120.0f && s.z == -192.0f - 24.0f + 36.0f;  // col 10, row 3
    });
    ASSERT_NE(it, one.end());
    const ShoreSite& below = *it;
    EXPECT_EQ(below.x, 192.0f - 24.0f + 120.0f);
    EXPECT_EQ(below.z, -192.0f - 24.0f + 36.0f);
    EXPECT_EQ(below.shore_distance, 12.0f);
    EXPECT_EQ(below.shore_direction, glm::vec2(0.0f, -1.0f));
    EXPECT_TRUE(below.marked);
    EXPECT_EQ(below.depth, 8);
}

TEST(ShipFleet, TheSameSeedPlacesTheSameVesselsAndASavedCellIsNeverPopulatedAgain) {
    // A Biomes world's south coast (the seed of the game's own default start).
    auto run = [](ShipsState& ships, int ticks) {
        world::World w =
            world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
        ships.fleet.ignore_loading = true;
        for (int t = 0; t < ticks; ++t)
            tick_fleet(ships, w, {150.0f, 6.0f, 800.0f});
    };
    ShipsState a, b;
    run(a, 10 * 9);
    run(b, 10 * 9);
    EXPECT_EQ(a.fleet_cells_done.size(), 9u) << "ring 0 and ring 1, ten ticks a cell";
    ASSERT_EQ(a.fleet.log.size(), b.fleet.log.size());
    for (size_t i = 0; i < a.fleet.log.size(); ++i) {
        EXPECT_EQ(a.fleet.log[i].what, b.fleet.log[i].what);
        EXPECT_EQ(a.fleet.log[i].position, b.fleet.log[i].position);
    }
    EXPECT_EQ(a.ships.size() + a.boats.size(), a.fleet.log.size());
    // Cells recorded as done (as a save keeps them) get nothing more.
    ShipsState c;
    c.fleet_cells_done = a.fleet_cells_done;
    run(c, 10 * 9);
    for (const FleetEntry& e : c.fleet.log)
        for (const FleetEntry& earlier : a.fleet.log)
            EXPECT_FALSE(e.what == earlier.what && e.position == earlier.position) << e.what;
    EXPECT_EQ(c.fleet_cells_done.size(), a.fleet_cells_done.size() + 9u) << "ring 2 is surveyed next";
    // With the fleet off nothing is surveyed.
    ShipsState off;
    off.fleet.off = true;
    run(off, 30);
    EXPECT_TRUE(off.fleet_cells_done.empty());
    EXPECT_TRUE(off.fleet.log.empty());
}

TEST(ShipFleet, TheCellHashIsSeededByCellAndSalt) {
    EXPECT_EQ(fleet_hash(1, 2, 3, 4), fleet_hash(1, 2, 3, 4));
    EXPECT_NE(fleet_hash(1, 2, 3, 4), fleet_hash(1, 3, 2, 4));
    EXPECT_NE(fleet_hash(1, 2, 3, 4), fleet_hash(1, 2, 3, 5));
    EXPECT_NE(fleet_hash(1, -2, 3, 4), fleet_hash(1, 2, 3, 4));
    // base = 0 for the cell (0, 0) of seed 0: H(0) is the plain mix of 0.
    EXPECT_EQ(fleet_hash(0, 0, 0, 0), 0u);
    uint64_t v = 1u * 0xbf58476d1ce4e5b9ull;
    v ^= v >> 29;
    v *= 0x94d049bb133111ebull;
    EXPECT_EQ(fleet_hash(0, 0, 0, 1), v ^ (v >> 32));
}

// ---- Repair, salvage and breaking up ----

// Every key shows the values of the arguments the ships' lines take.
struct ArgsEcho {
    ArgsEcho() {
        set_translator([](std::string_view key) { return std::string(key) + "[name={name}][pct={pct}]"; });
    }
    ~ArgsEcho() { set_translator(nullptr); }
};

glm::vec3 midships_point(const Ship& s) {
    const HullSpec& h = hull_spec(s);
    return {0.0f, h.deck + 1.0f, 0.5f * (h.bounds_min.z + h.bounds_max.z)};
}

TEST(ShipRepair, PlanksPatchASectionByAQuarterOverTheHullsStrength) {
    const ArgsEcho echo;
    struct Case {
        saved::ShipKind kind;
        float before;
        bool patched;
        const char* pct;
    };
    const Case cases[] = {{saved::ShipKind::Sloop, 0.9f, true, "[pct=100]"},
                          {saved::ShipKind::Galleon, 0.0f, true, "[pct=7]"},
                          {saved::ShipKind::Sloop, 0.999f, false, ""}};
    for (const Case& c : cases) {
        ShipsState ships;
        Events events;
        ships.ships = {new_ship(c.kind, {}, 0.0f)};
        ships.ships[0].sections[1] = c.before;
        EXPECT_EQ(patch_section(ships, events, 0, midships_point(ships.ships[0])), c.patched);
        if (!c.patched) {
            EXPECT_TRUE(events.chat.empty());
            continue;
        }
        ASSERT_EQ(events.chat.size(), 1u);
        EXPECT_TRUE(events.chat[0].starts_with("chat.ship.patched")) << events.chat[0];
        EXPECT_NE(events.chat[0].find(c.pct), std::string::npos) << events.chat[0];
    }
    // A burning ship is not patched.
    ShipsState ships;
    Events events;
    ships.ships = {new_ship(saved::ShipKind::Sloop, {}, 0.0f)};
    ships.ships[0].sections[1] = 0.5f;
    catch_fire(ships.ships[0]);
    EXPECT_FALSE(patch_section(ships, events, 0, midships_point(ships.ships[0])));
}

TEST(ShipRepair, OnlyASoundShipPacksAndAWreckIsStrippedOnce) {
    ShipsState ships;
    Events events;
    ships.ships = {new_ship(saved::ShipKind::Sloop, {}, 0.0f), new_ship(saved::ShipKind::Cog, {}, 0.0f)};
    ships.ships[1].sections[2] = 0.9f;
    ships.aboard = 0;
    EXPECT_FALSE(pack_up_ship(ships, events, 1, {}));
    EXPECT_EQ(count_chat(events, "chat.ship.repair_first"), 1u);
    EXPECT_EQ(cues_named(events, "ui_error"), 1u);
    ships.ships[1].sections[2] = 1.0f;
    const auto item = pack_up_ship(ships, events, 1, {});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->item, item::Cog);
    EXPECT_EQ(ships.ships.size(), 1u);
    EXPECT_EQ(ships.aboard, 0u);
    // Salvage by kind: coins 3(k+1)², iron k+2, sailcloth k+1, planks 4k+4.
    for (const auto kind : {saved::ShipKind::Sloop, saved::ShipKind::Cog, saved::ShipKind::Galleon}) {
        ShipsState w;
        Events e;
        w.ships = {new_ship(kind, {}, 0.0f)};
        w.ships[0].state = saved::Wreck{};
        const uint16_t k = static_cast<uint16_t>(kind);
        const std::vector<ShipStack> got = salvage_wreck(w, e, 0, {});
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0].item, item::Coins);
        EXPECT_EQ(got[0].amount, 3 * (k + 1) * (k + 1));
        EXPECT_EQ(got[1].amount, k + 2);
        EXPECT_EQ(got[2].amount, k + 1);
        EXPECT_EQ(got[3].item, item::Planks);
        EXPECT_EQ(got[3].amount, 4 * k + 4);
        EXPECT_TRUE(salvage_wreck(w, e, 0, {}).empty());
        EXPECT_EQ(count_chat(e, "chat.ship.wreck_stripped"), 1u);
    }
}

TEST(ShipRepair, BlowsDamageAfloatHullsAndTheSixthBreaksAWreck) {
    const ArgsEcho echo;
    Player player;
    player.position = {0.0f, 50.0f, 0.0f};
    EffectsState effects;
    {
        // Six blows break a sloop wreck into 12 planks; the ship the player stands on keeps its index.
        ShipsState ships;
        Events events;
        ships.ships = {new_ship(saved::ShipKind::Sloop, {}, 0.0f), new_ship(saved::ShipKind::Sloop, {}, 0.0f),
                       new_ship(saved::ShipKind::Cog, {100.0f, 0.0f, 0.0f}, 0.0f)};
        ships.ships[1].state = saved::Wreck{};
        ships.aboard = 2;
        const ShipPick pick{true, 1, midships_point(ships.ships[1]), 3.0f};
        for (int b = 1; b <= 5; ++b) {
            const ShipBlow blow = strike_ship(ships, player, events, effects, pick, item::Hatchet, 1.0f);
            EXPECT_TRUE(blow.struck);
            EXPECT_FALSE(blow.planks);
        }
        EXPECT_EQ(ships.ships[1].blows, 5);
        const ShipBlow last = strike_ship(ships, player, events, effects, pick, item::Hatchet, 1.0f);
        ASSERT_TRUE(last.planks);
        EXPECT_EQ(last.planks->amount, 12);
        EXPECT_EQ(ships.ships.size(), 2u);
        EXPECT_EQ(ships.aboard, 1u);
        EXPECT_EQ(ships.ships[1].kind, saved::ShipKind::Cog);
        EXPECT_EQ(count_chat(events, "chat.ship.wreck_breaks"), 1u);
    }
    // A cog's wreck gives 24 planks and a galleon's 48, on the sixth blow too.
    for (const auto& [kind, planks] :
         {std::pair{saved::ShipKind::Cog, 24}, std::pair{saved::ShipKind::Galleon, 48}}) {
        ShipsState ships;
        Events events;
        ships.ships = {new_ship(kind, {}, 0.0f)};
        ships.ships[0].state = saved::Wreck{};
        const ShipPick pick{true, 0, midships_point(ships.ships[0]), 3.0f};
        std::optional<ShipStack> got;
        int blows = 0;
        while (!got && blows < 10) {
            got = strike_ship(ships, player, events, effects, pick, item::Hatchet, 1.0f).planks;
            ++blows;
        }
        EXPECT_EQ(blows, 6) << planks;
        ASSERT_TRUE(got) << planks;
        EXPECT_EQ(got->item, item::Planks);
        EXPECT_EQ(got->amount, planks);
        EXPECT_TRUE(ships.ships.empty());
    }
    struct Case {
        const char* what;
        float before;
        Slot held;
        bool fire;
        const char* line;
        size_t debris;
    };
    // A sloop's section: 0.55 − 0.05 (sword) leaves exactly 0.5, 0.54 − 0.05 leaves 0.49.
    const Case cases[] = {
        {"left at 0.5", 0.55f, item::Sword, false, "", 4},
        {"left at 0.49", 0.54f, item::Sword, false, "chat.ship.planks_give[name=sloop][pct=49]", 4},
        {"to 0", 0.1f, item::Warhammer, true, "chat.ship.splits_fire[name=sloop][pct={pct}]", 14},
    };
    for (const Case& c : cases) {
        ShipsState ships;
        Events events;
        EffectsState fx;
        ships.ships = {new_ship(saved::ShipKind::Sloop, {}, 0.0f)};
        ships.ships[0].sections[1] = c.before;
        const ShipPick pick{true, 0, midships_point(ships.ships[0]), 3.0f};
        EXPECT_TRUE(strike_ship(ships, player, events, fx, pick, c.held, 2.0f).struck) << c.what;
        EXPECT_EQ(std::holds_alternative<float>(ships.ships[0].state), c.fire) << c.what;
        EXPECT_EQ(fx.debris.size(), c.debris) << c.what;
        if (*c.line) {
            ASSERT_EQ(events.chat.size(), 1u) << c.what;
            EXPECT_EQ(events.chat[0], c.line) << c.what;
        } else {
            EXPECT_TRUE(events.chat.empty()) << c.what;
        }
    }
    // Aboard, the deck under one's feet cannot be struck; the mast above can.
    ShipsState ships;
    Events events;
    ships.ships = {new_ship(saved::ShipKind::Sloop, {}, 0.0f)};
    ships.aboard = 0;
    const HullSpec& h = hull_spec(ships.ships[0]);
    player.position = ship_local_to_world(ships.ships[0], {0.0f, h.deck, 0.0f});
    EXPECT_FALSE(strike_ship(ships, player, events, effects, {true, 0, {0.5f, h.deck + 0.1f, 0.5f}, 2.0f},
                             item::Sword, 3.0f)
                     .struck);
    EXPECT_TRUE(strike_ship(ships, player, events, effects, {true, 0, {0.0f, h.deck + 3.0f, 0.0f}, 2.0f},
                            item::Sword, 3.0f)
                    .struck);
    // At the helm nothing is struck.
    ships.helm = 0;
    EXPECT_FALSE(strike_ship(ships, player, events, effects, {true, 0, {0.0f, h.deck + 3.0f, 0.0f}, 2.0f},
                             item::Sword, 3.0f)
                     .struck);
}

}  // namespace
}  // namespace mf::game
