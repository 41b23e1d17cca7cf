// The gun stage on what its shots strike, with the creatures, the player and the ground answered
// by stand-ins: a bullet in a creature, a blast's share on the bodies round it and on the blocks,
// the noise of a shot, and when the echo's surroundings are looked at again.
#include "game/weapons/shot_strikes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "game/core/sight/aim.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/destruction/destruction_state.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/pockets.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns/gun_tail.h"
#include "game/weapons/weapons_state.h"
#include "quiet_strikes.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

const GunSpec& gun_of(std::string_view id) {
    for (const GunSpec& g : gun_catalog().guns)
        if (g.id == id) return g;
    ADD_FAILURE() << "no gun " << id;
    return gun_catalog().guns.front();
}

struct Struck {
    uint64_t id = 0;
    uint16_t damage = 0;
    glm::vec3 impulse{0.0f};
    bool heavy = false;
};

// The creatures' side: one creature on every ray when `on_ray` is set, bodies at fixed centres
// for the blasts, and a record of every blow and every noise heard.
struct StandInCreatures final : QuietStrikes {
    std::optional<CreatureRayHit> on_ray;
    std::optional<BodyRayHit> beast_ray;
    std::vector<StrikeBody> creatures, beasts;
    std::vector<Struck> shot, blasted;
    std::vector<std::pair<size_t, uint16_t>> beasts_hurt;
    std::vector<std::pair<glm::vec3, float>> startled, raised;  // origin, radius
    CreatureRayHit creature_on_ray(glm::vec3, glm::vec3) override {
        return on_ray.value_or(CreatureRayHit{});
    }
    BodyRayHit beast_on_ray(glm::vec3, glm::vec3) override { return beast_ray.value_or(BodyRayHit{}); }
    bool shoot_creature(uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) override {
        shot.push_back({id, damage, impulse, heavy});
        return true;
    }
    bool blast_creature(uint64_t id, uint16_t damage, glm::vec3 impulse) override {
        blasted.push_back({id, damage, impulse, true});
        return true;
    }
    bool hurt_beast(size_t index, uint16_t damage) override {
        beasts_hurt.emplace_back(index, damage);
        return true;
    }
    std::vector<StrikeBody> living_creatures() override { return creatures; }
    std::vector<StrikeBody> living_beasts() override { return beasts; }
    uint64_t startle(glm::vec3 origin, float radius, float) override {
        startled.emplace_back(origin, radius);
        return 3;
    }
    uint64_t raise_birds(glm::vec3 origin, float radius, float, uint64_t&) override {
        raised.emplace_back(origin, radius);
        return 2;
    }
};

struct NoPack final : PackTaker {
    Pockets none{};
    uint16_t take(Slot, uint16_t) override { return 0; }
    bool takes_all(Slot, uint16_t) override { return false; }
    void spend_held() override {}
    Pockets& contents() override { return none; }
};

struct StandInAftermath final : StrikeAftermath {
    int drains = 0;
    void drain_destruction() override { ++drains; }
    void drop_arrow(glm::vec3, float) override {}
};

// The services a shot never asks.
struct NoHatchet final : HatchetGuide {
    void step(glm::vec3, Events&, const world::World&) override {}
    void open_axe_help(Events&, float) override {}
};
struct NoLooks final : LookBodies {
    BodyAim along(glm::vec3, glm::vec3, glm::vec3, float) override { return {}; }
};
struct StandInAvatar final : AvatarControls {
    std::vector<std::pair<float, glm::vec3>> hurts;
    void helm_input(FrameInput&, bool, uint64_t, float&) override {}
    void look_and_flight(FrameInput&) override {}
    void knocked_down() override {}
    void hurt(float damage, glm::vec3 direction) override { hurts.emplace_back(damage, direction); }
    void fall(float, float) override {}
};

struct GunStage : ::testing::Test {
    world::World w = testing::make_test_world();
    WeaponsState weapons;
    Events events;
    Player player;
    StandInCreatures creatures;
    NoPack pack;
    StandInAftermath aftermath;
    DestructionState destruction;
    NoHatchet hatchet;
    NoLooks looks;
    StandInAvatar avatar;
    Services services{creatures, pack, aftermath, destruction, hatchet, looks, avatar};
    // High over the test area, clear of every block.
    const glm::vec3 sky{kAreaX + 0.5f, kAreaY + 20.5f, kAreaZ + 0.5f};

    GunStage() { player.position = sky + glm::vec3(0.0f, 0.0f, 30.0f); }
    void tick(const GunInHand& in_hand = {}) {
        tick_shots(weapons, events, w, player, 0.0f, in_hand, services);
    }
    void shoot_north(const GunSpec& gun) {
        Shot s;
        s.gun = gun.index;
        s.position = sky;
        s.velocity = {0.0f, 0.0f, -gun.velocity};
        s.damage = gun.damage;
        weapons.gun.shots = {s};
    }
};

// A bullet in a creature deals its damage with a push of 0.04 · damage + 0.6 along its flight over
// the ground, heavy from a damage of 30, and lights the hit marker for 0.22 s (less the tick's own
// sixtieth); the shot is spent.
TEST_F(GunStage, ABulletPushesTheCreatureItStrikesByItsDamage) {
    struct Case {
        std::string_view gun;
        uint16_t damage;
        float push;
        bool heavy;
    };
    for (const Case c : {Case{"matchlock", 28, 0.04f * 28.0f + 0.6f, false},
                         Case{"long-rifle", 30, 0.04f * 30.0f + 0.6f, true}}) {
        SCOPED_TRACE(c.gun);
        creatures.shot.clear();
        creatures.on_ray = CreatureRayHit{true, 41, 0.5f, sky + glm::vec3(0.0f, 0.0f, -1.0f)};
        weapons.gun.hit_marker = 0.0f;
        shoot_north(gun_of(c.gun));
        tick();
        EXPECT_TRUE(weapons.gun.shots.empty());
        ASSERT_EQ(creatures.shot.size(), 1u);
        EXPECT_EQ(creatures.shot[0].id, 41u);
        EXPECT_EQ(creatures.shot[0].damage, c.damage);
        EXPECT_NEAR(glm::distance(creatures.shot[0].impulse, glm::vec3(0.0f, 0.0f, -c.push)), 0.0f, 1e-5f);
        EXPECT_EQ(creatures.shot[0].heavy, c.heavy);
        EXPECT_NEAR(weapons.gun.hit_marker, 0.22f - 1.0f / 60.0f, 1e-6f);
    }
}

// A bullet in a beast wounds it by the bullet's damage and lights the hit marker; only a shell
// bursts on it.
TEST_F(GunStage, ABulletWoundsTheBeastItStrikes) {
    creatures.beast_ray = BodyRayHit{true, 3, 0.5f, sky + glm::vec3(0.0f, 0.0f, -1.0f)};
    shoot_north(gun_of("matchlock"));
    tick();
    EXPECT_TRUE(weapons.gun.shots.empty());
    EXPECT_EQ(creatures.beasts_hurt, (std::vector<std::pair<size_t, uint16_t>>{{3, 28}}));
    EXPECT_NEAR(weapons.gun.hit_marker, 0.22f - 1.0f / 60.0f, 1e-6f);
    EXPECT_TRUE(std::none_of(events.sounds.begin(), events.sounds.end(),
                             [](const SoundCue& c) { return c.name == "gun_explosion"; }));
}

// A hand cannon's shell (blast 1.4, damage 40) bursts where its time runs out. A creature closer
// than 1.5 · 1.4 = 2.1 takes (0.3 + 0.7 f) · 40 with f = 1 - d / 2.1 and is thrown by
// f · (3, 1.5, 3) away from it; a beast takes (1 - d / 2.1) · 40 with no floor; the player's middle
// within 1.4 takes min(40 / 40, 1.5) · (1 - d / 1.4) · 0.45; and from a blast of 1.4 the blocks
// round it are struck, what the destruction queued handed on at once.
TEST_F(GunStage, AShellsBlastStrikesByDistanceAndBreaksTheBlocks) {
    const GunSpec& gun = gun_of("hand-cannon");
    creatures.creatures = {{7, sky + glm::vec3(0.7f, 0.0f, 0.0f)},   // f = 2/3
                           {8, sky + glm::vec3(0.0f, 0.0f, 2.2f)}};  // beyond 2.1
    creatures.beasts = {{0, sky + glm::vec3(0.0f, 1.05f, 0.0f)},     // half way
                        {1, sky + glm::vec3(-2.15f, 0.0f, 0.0f)}};
    player.position = sky + glm::vec3(-0.7f, -0.9f, 0.0f);  // the middle 0.7 off
    player.velocity = {0.5f, 0.0f, 0.0f};
    shoot_north(gun);
    weapons.gun.shots[0].age = 100.0f;  // long past its time
    tick();
    EXPECT_TRUE(weapons.gun.shots.empty());
    ASSERT_EQ(creatures.blasted.size(), 1u);
    EXPECT_EQ(creatures.blasted[0].id, 7u);
    EXPECT_EQ(creatures.blasted[0].damage, 31);  // round(30.67)
    EXPECT_NEAR(glm::distance(creatures.blasted[0].impulse, glm::vec3(2.0f, 1.0f, 0.0f)), 0.0f, 1e-3f);
    ASSERT_EQ(creatures.beasts_hurt.size(), 1u);
    EXPECT_EQ(creatures.beasts_hurt[0], (std::pair<size_t, uint16_t>{0, 20}));
    ASSERT_EQ(avatar.hurts.size(), 1u);
    EXPECT_NEAR(avatar.hurts[0].first, 0.225f, 2e-4f);
    EXPECT_EQ(avatar.hurts[0].second, player.velocity);
    EXPECT_NEAR(weapons.gun.hit_marker, 0.22f - 1.0f / 60.0f, 1e-6f);
    EXPECT_GE(aftermath.drains, 1);
    EXPECT_FALSE(destruction.sounds.empty()) << "the blocks round it were struck";
}

// A smaller blast (an anti-materiel round's 0.8, damage 80) leaves the blocks alone and hands
// nothing on; the Dreamer takes no hurt from any blast. A creature 0.6 off, half way to its reach
// of 1.2, takes (0.3 + 0.35) · 80 = 52, and the hit marker lights for it alone.
TEST_F(GunStage, ASmallBlastLeavesTheBlocksAndTheDreamerWhole) {
    const world::BlockPos below{kAreaX, kAreaY + 19, kAreaZ};
    testing::fill(w, below.x, below.x, below.y, below.y, below.z, below.z, world::Block::Dirt);
    player.mode = GameMode::Dreamer;
    player.position = sky + glm::vec3(0.0f, -0.9f, 0.0f);
    creatures.creatures = {{9, sky + glm::vec3(0.6f, 0.0f, 0.0f)}};
    shoot_north(gun_of("anti-materiel"));
    weapons.gun.shots[0].age = 100.0f;
    tick();
    EXPECT_TRUE(weapons.gun.shots.empty());
    EXPECT_TRUE(avatar.hurts.empty());
    EXPECT_EQ(aftermath.drains, 0);
    EXPECT_TRUE(destruction.sounds.empty());
    EXPECT_EQ(world::block_at(w, below), world::Block::Dirt);
    ASSERT_EQ(creatures.blasted.size(), 1u);
    EXPECT_EQ(creatures.blasted[0].damage, 52);
    EXPECT_NEAR(glm::distance(creatures.blasted[0].impulse, glm::vec3(1.5f, 0.75f, 0.0f)), 0.0f, 1e-3f);
    EXPECT_NEAR(weapons.gun.hit_marker, 0.22f - 1.0f / 60.0f, 1e-6f);
}

// The tick's loudest shot is heard within min(L, 1.6) · 46 + 14 of where it was fired, only when
// one was fired and louder than 0.05; the counts of what it startled and raised are kept, and the
// noise is taken either way.
TEST_F(GunStage, AShotIsHeardByItsLoudness) {
    struct Case {
        uint32_t fired;
        float loudness;
        std::optional<float> radius;
    };
    const glm::vec3 origin{3.0f, 4.0f, 5.0f};
    for (const Case c : {Case{1, 1.0f, 60.0f}, Case{1, 2.0f, 87.6f}, Case{1, 0.06f, 16.76f},
                         Case{1, 0.05f, std::nullopt}, Case{2, 1.0f, std::nullopt}}) {
        SCOPED_TRACE(c.loudness);
        GunState g;
        g.gunshot_fired = c.fired;
        g.gunshot_loudness = c.loudness;
        g.gunshot_origin = origin;
        g.startled_count = 7;
        g.raised_count = 8;
        creatures.startled.clear();
        creatures.raised.clear();
        gunshot_noise(g, creatures);
        EXPECT_EQ(g.gunshot_fired, 0u);
        EXPECT_EQ(g.gunshot_loudness, 0.0f);
        ASSERT_EQ(creatures.startled.size(), c.radius ? 1u : 0u);
        ASSERT_EQ(creatures.raised.size(), c.radius ? 1u : 0u);
        if (c.radius) {
            EXPECT_EQ(creatures.startled[0].first, origin);
            EXPECT_NEAR(creatures.startled[0].second, *c.radius, 1e-4f);
            EXPECT_NEAR(creatures.raised[0].second, *c.radius, 1e-4f);
            EXPECT_EQ(g.startled_count, 3u);
            EXPECT_EQ(g.raised_count, 2u);
        } else {
            EXPECT_EQ(g.startled_count, 7u);
            EXPECT_EQ(g.raised_count, 8u);
        }
    }
}

// With a gun in hand the echo's surroundings are looked at when not known yet and whenever the
// 0.6 s until the next look have run out, to the tick; without a gun they are left as they are.
TEST_F(GunStage, TheEchosSurroundingsAreLookedAtAgainEverySixTenths) {
    const glm::vec3 eye = sky;
    const uint8_t here = static_cast<uint8_t>(classify_gun_tail(w, eye));
    const uint8_t other = here == 0 ? 1 : 0;
    struct Case {
        bool held;
        uint8_t known;
        float recheck;  // before the tick takes its sixtieth
        bool looked;
    };
    for (const Case c : {Case{true, 255, 5.0f, true}, Case{true, other, 1.0f / 60.0f, true},
                         Case{true, other, 2.0f / 60.0f, false}, Case{false, other, 0.0f, false}}) {
        weapons.gun.tail_class = c.known;
        weapons.gun.tail_recheck = c.recheck;
        GunInHand in_hand;
        in_hand.held = c.held;
        in_hand.eye = eye;
        tick(in_hand);
        EXPECT_EQ(weapons.gun.tail_class, c.looked ? here : c.known) << c.held << " " << c.recheck;
        if (c.looked) EXPECT_EQ(weapons.gun.tail_recheck, 0.6f);
    }
}

}  // namespace
}  // namespace mf::game
