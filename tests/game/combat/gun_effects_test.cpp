// What gunfire leaves behind: the effect list's caps and particle step, the muzzle flashes,
// smoke, haze, casings and reload drops, the tracers drawn for live shots, the bursts, sounds and
// marks of impacts, the barrel heat and the noise that startles creatures.
#include "game/weapons/guns/gun_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/reach/strike_services.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/turns.h"
#include "game/game.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/shell.h"
#include "game/tick_rows.h"
#include "game/weapons/guns/gun_draw.h"
#include "game/weapons/guns/gun_shots.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/shot_effects.h"
#include "game/weapons/shot_impacts.h"
#include "game/weapons/shot_strikes.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/core/block_impact.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

EffectParticle piece(uint32_t material, uint8_t pinned = 0) {
    EffectParticle p;
    p.material = material;
    p.pinned = pinned;
    return p;
}

size_t count_material(const EffectStore& s, uint32_t material) {
    return static_cast<size_t>(
        std::count_if(s.particles.begin(), s.particles.end(),
                      [&](const EffectParticle& p) { return p.material == material; }));
}

TEST(GunEffectList, CapsEvictTheOldestSmokeThenTheFirstUnpinnedPiece) {
    // The 221st smoke piece replaces the oldest smoke piece, not the oldest particle.
    EffectStore s;
    add_tracer(s, piece(kPlainParticle));
    for (int i = 0; i < 220; ++i) {
        EffectParticle p = piece(kSmokeParticle);
        p.age = static_cast<float>(i);
        add_tracer(s, p);
    }
    add_tracer(s, piece(kSmokeParticle));
    EXPECT_EQ(s.particles.size(), 221u);
    EXPECT_EQ(s.particles.front().material, kPlainParticle);
    EXPECT_EQ(s.particles[1].age, 1.0f) << "the first smoke piece went";
    EXPECT_EQ(count_material(s, kSmokeParticle), 220u);

    // At 700 the first unpinned piece gives way; with every piece pinned, the very first.
    EffectStore full;
    for (int i = 0; i < 700; ++i) {
        EffectParticle p = piece(kGlowParticle, i == 300 ? 0 : 1);
        p.age = static_cast<float>(i);
        full.particles.push_back(p);
    }
    add_tracer(full, piece(kGlowParticle, 1));
    ASSERT_EQ(full.particles.size(), 700u);
    EXPECT_TRUE(std::none_of(full.particles.begin(), full.particles.end(),
                             [](const EffectParticle& p) { return p.age == 300.0f; }));
    EXPECT_EQ(full.particles.front().age, 0.0f);
    add_tracer(full, piece(kGlowParticle, 1));
    EXPECT_EQ(full.particles.front().age, 1.0f);
}

// Blood: six droplets thrown at 1.6 along the unit direction (straight up when there is none), 1
// up, scattered by up to 1.4 on each axis.
TEST(GunEffectList, BloodSprayThrowsSixDropletsAlongTheDirection) {
    struct Case {
        glm::vec3 direction;
        glm::vec3 base;
    };
    for (const Case c :
         {Case{{0.0f, 0.0f, -5.0f}, {0.0f, 1.0f, -1.6f}}, Case{{0.0f, 0.0f, 0.0f}, {0.0f, 2.6f, 0.0f}}}) {
        EffectStore s;
        spawn_blood_spray(s, {1.0f, 2.0f, 3.0f}, c.direction);
        ASSERT_EQ(s.particles.size(), 6u);
        float widest = 0.0f;
        for (const EffectParticle& p : s.particles) {
            const glm::vec3 scatter = p.velocity - c.base;
            for (int a = 0; a < 3; ++a) {
                EXPECT_LE(std::fabs(scatter[a]), 1.4f + 1e-5f) << c.direction.z << " axis " << a;
                widest = std::max(widest, std::fabs(scatter[a]));
            }
            EXPECT_EQ(p.position, glm::vec3(1.0f, 2.0f, 3.0f));
            EXPECT_EQ(p.size, glm::vec3(0.035f));
            EXPECT_EQ(p.drag, 1.0f);
            EXPECT_EQ(p.gravity, 9.8f);
            EXPECT_EQ(p.collides, 0);
        }
        EXPECT_GT(widest, 1.0f) << "the scatter reaches past 1";
    }
}

// The chips thrown off a struck face: nine draws each in a fixed order (direction, speed, size,
// life, tumble), the state carried from chip to chip and from burst to burst.
TEST(GunEffectList, ImpactChipsDrawNineNumbersEachInOrder) {
    const glm::vec3 at{4.0f, 5.0f, 6.0f}, up{0.0f, 1.0f, 0.0f};
    const std::array<float, 4> colour{0.5f, 0.4f, 0.3f, 1.0f};
    {
        EffectStore s;
        const uint64_t before = s.rng;
        spawn_impact_chips(s, at, up, colour, 0, 0.06f, 1.2f);
        EXPECT_TRUE(s.particles.empty());
        EXPECT_EQ(s.rng, before) << "no chips, no draws";
    }
    // The first chip from the stream's own rule, drawn here by hand.
    {
        EffectStore s;
        uint64_t x = s.rng;
        float r[9];
        for (float& v : r) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            v = static_cast<float>(x >> 33) / 2147483648.0f;
        }
        auto sgn = [](float v) { return 2.0f * v - 1.0f; };
        const glm::vec3 n{0.6f, 0.0f, -0.8f};
        spawn_impact_chips(s, at, n, colour, 1, 0.08f, 1.6f);
        ASSERT_EQ(s.particles.size(), 1u);
        EXPECT_EQ(s.rng, x) << "nine draws";
        const EffectParticle& c = s.particles[0];
        const float f = 0.8f + 0.8f * std::fabs(sgn(r[3]));
        EXPECT_NEAR(c.velocity.x, f * (0.7f * sgn(r[0]) + 1.1f * n.x), 1e-5f);
        EXPECT_NEAR(c.velocity.y, f * (0.7f * sgn(r[1]) + 1.1f * n.y), 1e-5f);
        EXPECT_NEAR(c.velocity.z, f * (0.7f * sgn(r[2]) + 1.1f * n.z), 1e-5f);
        EXPECT_NEAR(c.size.x, 0.08f * (0.7f + 0.5f * std::fabs(sgn(r[4]))), 1e-6f);
        EXPECT_NEAR(c.life, (0.8f + 0.4f * std::fabs(sgn(r[5]))) * 1.6f, 1e-5f);
        EXPECT_EQ(c.rotation, quat_from_euler(3.0f * glm::vec3(sgn(r[6]), sgn(r[7]), sgn(r[8]))));
    }
    // Bounds over many chips straight up, and the record's fixed fields.
    EffectStore s;
    spawn_impact_chips(s, at, up, colour, 14, 0.05f, 1.0f);
    ASSERT_EQ(s.particles.size(), 14u);
    for (const EffectParticle& c : s.particles) {
        EXPECT_GE(c.velocity.y, 0.8f * (1.1f - 0.7f) - 1e-5f);
        EXPECT_LE(c.velocity.y, 1.6f * (1.1f + 0.7f) + 1e-5f);
        EXPECT_EQ(c.position, at + 0.03f * up);
        EXPECT_EQ(c.size.x, c.size.y);
        EXPECT_EQ(c.size.x, c.size.z);
        EXPECT_GE(c.size.x, 0.05f * 0.7f - 1e-7f);
        EXPECT_LE(c.size.x, 0.05f * 1.2f + 1e-7f);
        EXPECT_GE(c.life, 0.8f - 1e-6f);
        EXPECT_LE(c.life, 1.2f + 1e-6f);
        EXPECT_EQ(c.color, colour);
        EXPECT_EQ(c.growth, 1.4f);
        EXPECT_EQ(c.material, kSmokeParticle);
        EXPECT_EQ(c.gravity, 0.6f);
        EXPECT_EQ(c.drag, 3.0f);
        EXPECT_EQ(c.opacity, 0.75f);
        EXPECT_EQ(c.age, 0.0f);
        EXPECT_EQ(c.spin, glm::vec3(0.0f));
    }
    // The same state gives the same chips; one burst of 14 is a burst of 9 then one of 5.
    EffectStore split;
    spawn_impact_chips(split, at, up, colour, 9, 0.05f, 1.0f);
    spawn_impact_chips(split, at, up, colour, 5, 0.05f, 1.0f);
    EXPECT_EQ(split.rng, s.rng);
    ASSERT_EQ(split.particles.size(), s.particles.size());
    for (size_t i = 0; i < s.particles.size(); ++i) {
        EXPECT_EQ(split.particles[i].velocity, s.particles[i].velocity) << i;
        EXPECT_EQ(split.particles[i].rotation, s.particles[i].rotation) << i;
    }
}

TEST(GunEffectList, ParticlesBounceComeToRestAndMarkTheirFirstStrike) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 2, kAreaX + 2, kAreaY, kAreaY, kAreaZ - 2, kAreaZ + 2, Block::Stone);
    const glm::vec3 above{kAreaX + 0.5f, kAreaY + 1.02f, kAreaZ + 0.5f};
    const float dt = 1.0f / 60.0f;
    std::vector<Landing> landings;

    // Stepped velocity (2, -2, 0) into the floor: the piece stays and leaves with (0.8, 0.6, 0).
    EffectParticle p;
    p.position = above;
    p.velocity = {2.0f, -2.0f, 0.0f};
    p.life = 5.0f;
    p.collides = 1;
    p.marks = 1;
    p.mark_kind = 1;
    p.spin = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(step_effect_particle(p, w, glm::vec3(0.0f), dt, landings));
    EXPECT_EQ(p.position, above);
    EXPECT_NEAR(p.velocity.x, 0.8f, 1e-5f);
    EXPECT_NEAR(p.velocity.y, 0.6f, 1e-5f);
    ASSERT_EQ(landings.size(), 1u);
    EXPECT_EQ(landings[0].point, above);
    EXPECT_EQ(landings[0].kind, 1);
    EXPECT_EQ(p.marks, 0);

    // A second strike leaves no second landing; a bounce slower than 0.3 m/s comes to rest.
    p.position.y = kAreaY + 1.005f;
    p.velocity = {0.2f, -0.5f, 0.0f};
    p.gravity = 9.8f;
    ASSERT_TRUE(step_effect_particle(p, w, glm::vec3(0.0f), dt, landings));
    EXPECT_EQ(landings.size(), 1u);
    EXPECT_EQ(p.velocity, glm::vec3(0.0f));
    EXPECT_EQ(p.spin, glm::vec3(0.0f));
    EXPECT_EQ(p.gravity, 0.0f);

    // Free pieces: plain drag, or drawn toward the wind; an expired piece answers false.
    EffectParticle drag;
    drag.velocity = {6.0f, 0.0f, 0.0f};
    drag.drag = 3.0f;
    drag.position = above + glm::vec3(0.0f, 5.0f, 0.0f);
    ASSERT_TRUE(step_effect_particle(drag, w, glm::vec3(0.0f), dt, landings));
    EXPECT_NEAR(drag.velocity.x, 6.0f * (1.0f - 3.0f * dt), 1e-5f);
    EffectParticle windy = drag;
    windy.velocity = {0.0f, 0.0f, 0.0f};
    windy.wind = 1.0f;
    ASSERT_TRUE(step_effect_particle(windy, w, glm::vec3(2.0f, 0.0f, 0.0f), dt, landings));
    EXPECT_NEAR(windy.velocity.x, 2.0f * std::min(3.0f * dt, 1.0f), 1e-5f);
    EffectParticle old;
    old.life = 0.01f;
    EXPECT_FALSE(step_effect_particle(old, w, glm::vec3(0.0f), dt, landings));
}

const GunSpec& gun_with(auto&& pred) {
    for (const GunSpec& g : gun_catalog().guns)
        if (pred(g)) return g;
    ADD_FAILURE() << "no such gun in the catalogue";
    return gun_catalog().guns.front();
}

TEST(ShotEffects, EveryFlashKindEmitsItsPieces) {
    struct Case {
        const char* flash;
        size_t pieces;
        float first_size;  // of the first piece, in flash sizes W (glows are cubes of that edge)
    };
    const Case cases[] = {{"puff", 5, 0.7f},     {"star", 8, 0.3f},   {"cone", 4, 0.38f},
                          {"ring", 11, 0.12f},   {"side", 5, -1.0f},  {"cross", 5, 0.25f},
                          {"bloom", 3, 0.75f},   {"spike", 3, -1.0f}, {"flower", 7, -1.0f},
                          {"sparkle", 15, 0.3f}, {"fan", 6, -1.0f},   {"jet", 2, -1.0f},
                          {"odd", 1, 0.4f}};
    GunSpec gun = gun_catalog().guns.front();
    gun.length = 0.5f;
    gun.pellets = 1;
    gun.index = 4;
    gun.flash_color = {1.0f, 0.8f, 0.4f};
    const float W = std::min(0.25f * 0.5f + 0.08f, 0.35f), S = 0.035f + 0.008f * 1.0f;
    for (const Case& c : cases) {
        gun.flash = c.flash;
        EffectStore s;
        muzzle_flash(s, gun, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, glm::vec3(0.0f));
        ASSERT_EQ(s.particles.size(), c.pieces) << c.flash;
        for (const EffectParticle& p : s.particles) {
            EXPECT_EQ(p.material, kGlowParticle) << c.flash;
            EXPECT_EQ(p.pinned, 1) << c.flash;
        }
        if (c.first_size > 0.0f) EXPECT_NEAR(s.particles[0].size.x, c.first_size * W, 1e-6f) << c.flash;
        if (std::string_view(c.flash) != "sparkle" && std::string_view(c.flash) != "puff" &&
            std::string_view(c.flash) != "bloom" && std::string_view(c.flash) != "side" &&
            std::string_view(c.flash) != "flower" && std::string_view(c.flash) != "jet")
            EXPECT_NEAR(s.particles[0].life, S, 1e-6f) << c.flash;
    }
    // Many pellets widen the flash by 1.4; the hot core is at least (2.5, 2.3, 1.8).
    gun.flash = "cone";
    gun.pellets = 9;
    EffectStore s;
    muzzle_flash(s, gun, glm::vec3(0.0f), {0.0f, 0.0f, -1.0f}, glm::vec3(0.0f));
    EXPECT_NEAR(s.particles[0].size.x, 0.38f * 1.4f * W, 1e-6f);
    EXPECT_EQ(s.particles[0].color, (std::array<float, 4>{2.5f, 2.3f, 1.8f, 1.0f}));
    EXPECT_NEAR(s.particles[0].position.z, -0.15f * 1.4f * W, 1e-6f);
}

TEST(ShotEffects, SmokeHazeAndTheBackBlastOfALauncher) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    GunSpec gun = gun_catalog().guns.front();
    gun.flash = "none";
    gun.family = "rifle";
    gun.smoke = 1.0f;
    shot_effects(g.weapons, gun, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, glm::vec3(0.0f));
    // The flash glow, min(round(5 s + 3), 14) puffs and four side puffs.
    EXPECT_EQ(count_material(g.weapons.gun_effects.list, kSmokeParticle), 8u + 4u);
    EXPECT_NEAR(g.weapons.gun.gun_haze, 0.4f, 1e-6f);
    for (int i = 0; i < 20; ++i)
        shot_effects(g.weapons, gun, glm::vec3(0.0f), {0.0f, 0.0f, -1.0f}, glm::vec3(0.0f));
    EXPECT_EQ(g.weapons.gun.gun_haze, 4.0f) << "the haze never passes 4";

    GunSpec launcher = gun;
    launcher.family = "launcher";
    launcher.ammo = "RocketShell";
    launcher.smoke = 0.0f;
    launcher.length = 1.2f;
    Game h = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    shot_effects(h.weapons, launcher, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, glm::vec3(0.0f));
    const auto& ps = h.weapons.gun_effects.list.particles;
    // Flash, 3 puffs, 4 side puffs, the back streak and eight puffs behind the tube.
    EXPECT_EQ(ps.size(), 1u + 3u + 4u + 1u + 8u);
    const size_t behind =
        static_cast<size_t>(std::count_if(ps.begin(), ps.end(), [](const EffectParticle& p) {
            return p.material == kSmokeParticle && std::fabs(p.position.z - 1.2f) < 1e-5f;
        }));
    EXPECT_EQ(behind, 8u);
    // Grey-white puffs, each of size 0.1, opacity 0.8 and life 2.2 s; the smoke's own shading
    // (0.82 to 1.06 of the colour) changes their brightness but never their hue.
    for (const EffectParticle& p : ps) {
        if (p.material != kSmokeParticle || std::fabs(p.position.z - 1.2f) >= 1e-5f) continue;
        EXPECT_NEAR(p.color[1] / p.color[0], 0.6f / 0.62f, 1e-5f);
        EXPECT_NEAR(p.color[2] / p.color[0], 0.57f / 0.62f, 1e-5f);
        EXPECT_GE(p.color[0], 0.62f * 0.82f - 1e-5f);
        EXPECT_LE(p.color[0], 0.62f * 1.06f + 1e-5f);
        EXPECT_EQ(p.size, glm::vec3(0.1f));
        EXPECT_EQ(p.opacity, 0.8f);
        EXPECT_EQ(p.life, 2.2f);
    }
}

TEST(ShotEffects, CasingsByShellAndReloadDropsByStyle) {
    const glm::mat4 pose(1.0f);  // right x, up y, back z, grip at the origin
    struct Shell {
        const char* shell;
        size_t pieces;
        glm::vec3 size;
        std::array<float, 4> colour;
    };
    for (const Shell& c : {Shell{"brass", 1, {0.012f, 0.012f, 0.03f}, {0.52f, 0.32f, 0.06f, 1.0f}},
                           Shell{"big", 1, {0.018f, 0.018f, 0.075f}, {0.58f, 0.36f, 0.07f, 1.0f}},
                           Shell{"cap", 1, {0.02f, 0.02f, 0.012f}, {0.5f, 0.06f, 0.03f, 1.0f}},
                           Shell{"shotshell", 1, {0.022f, 0.022f, 0.065f}, {0.42f, 0.02f, 0.015f, 1.0f}},
                           Shell{"steel", 1, {0.016f, 0.016f, 0.04f}, {0.2f, 0.21f, 0.22f, 1.0f}},
                           Shell{"none", 0, {}, {}}}) {
        GunSpec gun = gun_catalog().guns.front();
        gun.shell = c.shell;
        EffectStore s;
        eject_casing(s, gun, pose, glm::vec3(0.0f));
        ASSERT_EQ(s.particles.size(), c.pieces) << c.shell;
        if (!c.pieces) continue;
        const EffectParticle& p = s.particles[0];
        EXPECT_EQ(p.size, c.size) << c.shell;
        EXPECT_EQ(p.color, c.colour) << c.shell;
        EXPECT_EQ(p.life, 2.5f);
        EXPECT_EQ(p.collides, 1);
        EXPECT_EQ(p.marks, 1);
        EXPECT_EQ(p.mark_kind, 0) << "casings clink as shells";
        EXPECT_GT(p.velocity.x, 1.3f) << "thrown to the right";
        EXPECT_GT(p.velocity.y, 1.3f) << "and up";
    }
    struct Drop {
        const char* id;
        size_t pieces;
    };
    for (const GunSpec& gun : gun_catalog().guns) {
        EffectStore s;
        reload_drop(s, gun, 0, pose, glm::vec3(0.0f));
        const ReloadStyle style = gun_reload_style(gun);
        const size_t want = style == ReloadStyle::Cylinder || style == ReloadStyle::BreakOpen
                                ? static_cast<size_t>(std::min<int>(std::max<int>(gun.magazine, 1), 8))
                            : style == ReloadStyle::PerRound || style == ReloadStyle::Rocket ||
                                    style == ReloadStyle::MuzzleLoad
                                ? 0u
                                : 1u;
        EXPECT_EQ(s.particles.size(), want) << gun.id;
        if (style == ReloadStyle::PistolMagazine && gun.hold == GunHold::Pistol)
            EXPECT_EQ(s.particles[0].size, glm::vec3(0.022f, 0.11f, 0.035f)) << gun.id;
        if (!s.particles.empty() && style != ReloadStyle::Cylinder && style != ReloadStyle::BreakOpen)
            EXPECT_EQ(s.particles[0].mark_kind, 1) << gun.id << ": dropped pieces clink as magazines";
    }
    // Cases thrown from a cylinder: the spent ones only, at least one, at most eight.
    const GunSpec& revolver =
        gun_with([](const GunSpec& g) { return gun_reload_style(g) == ReloadStyle::Cylinder; });
    EffectStore s;
    reload_drop(s, revolver, static_cast<uint16_t>(revolver.magazine - 2), pose, glm::vec3(0.0f));
    EXPECT_EQ(s.particles.size(), 2u);
}

// The last piece of each flash that ends in a glow: its size in flash sizes W, and how far ahead
// of the muzzle it sits (in W, or in metres where the flash gives a fixed distance).
TEST(ShotEffects, EachFlashEndsInItsGlowAhead) {
    struct Case {
        const char* flash;
        float size, ahead_w, ahead_m;
    };
    const Case cases[] = {
        {"cone", 0.17f, 0.675f, 0.0f},  {"ring", 0.18f, 0.2f, 0.0f},   {"side", 0.2f, 0.0f, 0.03f},
        {"bloom", 0.51f, 0.45f, 0.0f},  {"spike", 0.22f, 0.0f, 0.02f}, {"flower", 0.45f, 0.3f, 0.0f},
        {"fan", 0.3f, 0.0f, 0.03f},     {"jet", 0.6f, 0.3f, 0.0f},
    };
    GunSpec gun = gun_catalog().guns.front();
    gun.length = 0.5f;
    gun.pellets = 1;
    gun.flash_color = {1.0f, 0.8f, 0.4f};
    const float W = 0.25f * 0.5f + 0.08f;
    for (const Case& c : cases) {
        gun.flash = c.flash;
        EffectStore s;
        muzzle_flash(s, gun, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, glm::vec3(0.0f));
        ASSERT_FALSE(s.particles.empty()) << c.flash;
        const EffectParticle& last = s.particles.back();
        EXPECT_NEAR(last.size.x, c.size * W, 1e-6f) << c.flash;
        EXPECT_NEAR(last.position.z, -(c.ahead_w * W + c.ahead_m), 1e-6f) << c.flash;
        EXPECT_NEAR(last.position.y, 1.0f, 1e-6f) << c.flash;
    }
}

// The trail puffs leave from 0.03 ahead of the muzzle; the side puffs spread round the barrel at
// a roll of at most 0.6 rad either way, drawn afresh for every shot.
TEST(ShotEffects, TrailPuffsLeaveAheadAndSidePuffsRollWithinBounds) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    GunSpec gun = gun_catalog().guns.front();
    gun.flash = "none";
    gun.family = "rifle";
    gun.smoke = 0.0f;
    const glm::vec3 m{0.0f, 1.0f, 0.0f}, d{0.0f, 0.0f, -1.0f};
    float widest = 0.0f;
    for (int shot = 0; shot < 200; ++shot) {
        shot_effects(g.weapons, gun, m, d, glm::vec3(0.0f));
        const auto& ps = g.weapons.gun_effects.list.particles;
        ASSERT_GE(ps.size(), 7u);
        if (shot == 0) {
            // The flash glow, then three trail puffs.
            for (size_t i = 1; i <= 3; ++i)
                EXPECT_LT(glm::distance(ps[i].position, m + 0.03f * d), 1e-6f) << i;
        }
        // The four side puffs come last, a quarter turn apart: 0.6 d + 0.9 (cos a A + sin a B)
        // with A = +x and B = +y for a shot along −z.
        const EffectParticle& first = ps[ps.size() - 4];
        EXPECT_NEAR(first.velocity.z, -0.6f, 1e-5f);
        const float roll = std::atan2(first.velocity.y, first.velocity.x);
        EXPECT_LE(std::fabs(roll), 0.6f + 1e-5f) << shot;
        widest = std::max(widest, std::fabs(roll));
    }
    EXPECT_GT(widest, 0.55f);
}

// Cases thrown out of a cylinder or a broken-open breech take the shell's size and colour.
TEST(ShotEffects, ThrownOutCasesTakeTheShellsSizeAndColour) {
    const glm::mat4 pose(1.0f);
    const GunSpec& breech = gun_with([](const GunSpec& g) {
        const ReloadStyle s = gun_reload_style(g);
        return s == ReloadStyle::Cylinder || s == ReloadStyle::BreakOpen;
    });
    struct Case {
        const char* shell;
        glm::vec3 size;
        std::array<float, 4> colour;
    };
    const Case cases[] = {
        {"big", {0.018f, 0.018f, 0.06f}, {0.58f, 0.36f, 0.07f, 1.0f}},
        {"shotshell", {0.022f, 0.022f, 0.065f}, {0.42f, 0.02f, 0.015f, 1.0f}},
        {"brass", {0.011f, 0.011f, 0.032f}, {0.52f, 0.32f, 0.06f, 1.0f}},
    };
    for (const Case& c : cases) {
        GunSpec gun = breech;
        gun.shell = c.shell;
        EffectStore s;
        reload_drop(s, gun, 0, pose, glm::vec3(0.0f));
        ASSERT_FALSE(s.particles.empty()) << c.shell;
        for (const EffectParticle& p : s.particles) {
            EXPECT_EQ(p.size, c.size) << c.shell;
            EXPECT_EQ(p.color, c.colour) << c.shell;
            EXPECT_EQ(p.life, 3.0f) << c.shell;
        }
    }
}

TEST(ShotEffects, CasingsClinkOnceWhenTheyLand) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 6, kAreaX + 6, kAreaZ - 6, kAreaZ + 6);
    GunSpec gun = gun_catalog().guns.front();
    gun.shell = "brass";
    const glm::mat4 pose =
        glm::translate(glm::mat4(1.0f), glm::vec3(kAreaX + 0.5f, kAreaY + 2.0f, kAreaZ + 0.5f));
    eject_casing(g.weapons.gun_effects.list, gun, pose, glm::vec3(0.0f));
    int clinks = 0;
    for (int t = 0; t < 160; ++t) {
        g.events.sounds.clear();
        update_gun_effects(g.weapons, g.events, w);
        clinks += static_cast<int>(std::count_if(g.events.sounds.begin(), g.events.sounds.end(),
                                                 [](const SoundCue& c) { return c.name == "gun_shell"; }));
    }
    EXPECT_EQ(clinks, 1);
    EXPECT_TRUE(g.weapons.gun_effects.list.particles.empty()) << "gone after its 2.5 s";
}

Shot shot_of(const GunSpec& gun, float travelled, glm::vec3 muzzle_offset = glm::vec3(0.0f)) {
    Shot s;
    s.gun = gun.index;
    s.position = {0.0f, 10.0f, 0.0f};
    s.velocity = {0.0f, 0.0f, -gun.velocity};
    s.travelled = travelled;
    s.muzzle_offset = muzzle_offset;
    return s;
}

TEST(Tracers, PiecesByTracerKindFromTheMuzzleOntoThePath) {
    struct Case {
        const char* tracer;
        size_t pieces;
        float first_length;
    };
    GunSpec gun = gun_catalog().guns.front();
    gun.velocity = 400.0f;
    for (const Case& c : {Case{"fat", 1, 1.3f}, Case{"thin", 1, 1.2f}, Case{"glow", 2, 1.3f},
                          Case{"nail", 1, 0.1f}, Case{"spark", 1, 0.08f}, Case{"flare", 1, -1.0f},
                          Case{"dotted", 2, 0.35f}, Case{"rocket", 3, 0.55f}, Case{"harpoon", 2, 0.9f},
                          Case{"smoke_trail", 2, 0.1f}, Case{"none", 0, 0.0f}}) {
        gun.tracer = c.tracer;
        std::vector<models::PosedPart> parts;
        ballistics_draw_instances(shot_of(gun, 1.0f), gun, parts);
        ASSERT_EQ(parts.size(), c.pieces) << c.tracer;
        if (c.first_length > 0.0f)
            EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[2])), c.first_length, 1e-5f) << c.tracer;
    }
    // A "none" bullet shows only from a slow gun, as a dark 3 cm slug.
    gun.tracer = "none";
    gun.velocity = 150.0f;
    std::vector<models::PosedPart> slug;
    ballistics_draw_instances(shot_of(gun, 1.0f), gun, slug);
    ASSERT_EQ(slug.size(), 1u);
    EXPECT_NEAR(glm::length(glm::vec3(slug[0].model[2])), 0.03f, 1e-6f);
    // The drawn point starts at the muzzle and after 4 m has moved 63 % onto the true path.
    gun.tracer = "spark";
    const glm::vec3 offset{0.2f, -0.1f, 0.0f};
    for (const float travelled : {0.0f, 4.0f}) {
        std::vector<models::PosedPart> parts;
        ballistics_draw_instances(shot_of(gun, travelled, offset), gun, parts);
        const glm::vec3 at(parts[0].model[3]);
        const float left = glm::length(at - glm::vec3(0.0f, 10.0f, 0.0f)) / glm::length(offset);
        EXPECT_NEAR(left, std::exp(-0.25f * travelled), 1e-4f) << travelled;
    }
}

TEST(ShotImpacts, BurstsSoundsAndMarksByMaterial) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    auto impact_on = [&](Block b, const GunSpec& gun) {
        const world::BlockPos cell{kAreaX, kAreaY + 3, kAreaZ - 3};
        world::put_block(w, cell, b, 0);
        g.weapons.gun_effects.list.particles.clear();
        g.weapons.gun.decals.clear();
        g.destruction.damage.clear();
        g.events.sounds.clear();
        ShotImpact im{
            gun.index,          {cell.x, cell.y, cell.z}, {cell.x + 0.5f, cell.y + 0.5f, cell.z + 1.0f},
            {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},      0};
        with_stage_services(g, w, [&](Services& s) {
            handle_impact(g.weapons, g.events, s.destruction, w, im,
                          [&s] { s.aftermath.drain_destruction(); });
        });
    };
    auto sparks = [&] {
        return std::count_if(g.weapons.gun_effects.list.particles.begin(),
                             g.weapons.gun_effects.list.particles.end(),
                             [](const EffectParticle& p) { return p.material == kGlowParticle; });
    };
    // Strength Q = clamp(0.05 × damage, 0.5, 2): sparks round(4Q) on stone, round(8Q) on metal, at most 14.
    const auto& guns = gun_catalog().guns;
    const GunSpec* weak = &guns.front();
    const GunSpec* strong = &guns.front();
    for (const GunSpec& gun : guns) {
        if (gun.pellets > 1 || gun.blast > 0.0f) continue;
        if (gun.damage < weak->damage || weak->pellets > 1) weak = &gun;
        if (gun.damage > strong->damage || strong->pellets > 1) strong = &gun;
    }
    ASSERT_LT(weak->damage, 10.0f);
    ASSERT_GT(strong->damage, 40.0f);
    auto strength = [](const GunSpec& gun) { return std::clamp(0.05f * gun.damage, 0.5f, 2.0f); };
    struct Case {
        Block block;
        const GunSpec* gun;
        float per_q;
    };
    for (const Case& c :
         {Case{Block::Stone, weak, 4.0f}, Case{Block::Copper, weak, 8.0f}, Case{Block::Stone, strong, 4.0f},
          Case{Block::Copper, strong, 8.0f}, Case{Block::Planks, strong, 0.0f}}) {
        impact_on(c.block, *c.gun);
        const long want = std::min(std::lround(c.per_q * strength(*c.gun)), 14L);
        EXPECT_EQ(sparks(), want) << world::block_name(c.block) << " damage " << c.gun->damage;
    }
    // Stone leaves a mark; leaves never do; glass cracks at 0.05 + 0.05 k.
    impact_on(Block::Stone, *weak);
    const float E = 6.0f * weak->damage * weak->damage, q = std::sqrt(E / 2400.0f);
    ASSERT_EQ(g.weapons.gun.decals.size(), 1u);
    EXPECT_NEAR(g.weapons.gun.decals[0].size, 1.0f * (0.022f + 0.012f * q), 1e-6f);
    EXPECT_EQ(g.events.sounds.size(), 1u);
    EXPECT_EQ(g.events.sounds[0].name, "item_land_stone");
    impact_on(Block::Leaves, *weak);
    EXPECT_TRUE(g.weapons.gun.decals.empty());
    EXPECT_EQ(g.events.sounds[0].name, "item_land_foliage");
    impact_on(Block::Glass, *weak);
    ASSERT_EQ(g.weapons.gun.decals.size(), 1u);
    EXPECT_EQ(g.weapons.gun.decals[0].glass, 1);
    const float k = std::floor(8.0f * E / world::block_impact_props(Block::Glass).toughness);
    EXPECT_NEAR(g.weapons.gun.decals[0].size, 0.05f + 0.05f * k, 1e-6f);

    // A many-pellet gun sounds only on every third impact.
    const GunSpec& shotgun =
        gun_with([](const GunSpec& gun) { return gun.pellets > 4 && gun.blast <= 0.0f; });
    int sounded = 0;
    for (int i = 0; i < 9; ++i) {
        impact_on(Block::Obsidian, shotgun);
        sounded += static_cast<int>(g.events.sounds.size());
    }
    EXPECT_EQ(sounded, 3);
}

TEST(ShotImpacts, MarksRingAroundAndGoWithTheirBlock) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    const GunSpec& gun = gun_with([](const GunSpec& gun) { return gun.pellets == 1 && gun.blast <= 0.0f; });
    const world::BlockPos cell{kAreaX, kAreaY + 3, kAreaZ - 3};
    world::put_block(w, cell, Block::Obsidian, 0);
    auto hit = [&](float x) {
        g.destruction.damage.clear();  // the block never breaks
        ShotImpact im{
            gun.index,          {cell.x, cell.y, cell.z}, {cell.x + x, cell.y + 0.5f, cell.z + 1.0f},
            {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},      0};
        with_stage_services(g, w, [&](Services& s) {
            handle_impact(g.weapons, g.events, s.destruction, w, im,
                          [&s] { s.aftermath.drain_destruction(); });
        });
    };
    for (int i = 0; i < 386; ++i)
        hit(static_cast<float>(i) / 400.0f);
    const auto& d = g.weapons.gun.decals;
    ASSERT_EQ(d.size(), kMaxDecals);
    EXPECT_NEAR(d[0].point.x, cell.x + 384.0f / 400.0f, 1e-3f) << "the 385th overwrote slot 0";
    EXPECT_NEAR(d[1].point.x, cell.x + 385.0f / 400.0f, 1e-3f) << "the 386th slot 1";
    EXPECT_NEAR(d[2].point.x, cell.x + 2.0f / 400.0f, 1e-3f);
    EXPECT_EQ(g.weapons.gun.decal_cursor, 2u);
    EXPECT_EQ(g.weapons.gun.decals_made, 386u);
    // Mined away: the next prune (within 0.25 s) takes every mark, and overwriting starts over.
    world::put_block(w, cell, Block::Air, 0);
    for (int t = 0; t < 16; ++t)
        age_decals(g.weapons.gun, w);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(g.weapons.gun.decal_cursor, 0u);
    // Marks last 120 s.
    world::put_block(w, cell, Block::Obsidian, 0);
    hit(0.5f);
    for (int t = 0; t < 60 * 120 - 30; ++t)
        age_decals(g.weapons.gun, w);
    EXPECT_EQ(d.size(), 1u);
    for (int t = 0; t < 50; ++t)
        age_decals(g.weapons.gun, w);
    EXPECT_TRUE(d.empty());
}

TEST(GunHeat, BarrelCoolsAndSmokesOnlyWhenHot) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    GameWeaponBearer bearer(g);
    // No gun in hand: the heat is gone at once.
    g.weapons.gun_effects.barrel_heat = 2.0f;
    barrel_smoke(g.weapons.gun_effects, held_gun_muzzle(g.weapons, g.player, bearer));
    EXPECT_EQ(g.weapons.gun_effects.barrel_heat, 0.0f);
    const GunSpec& gun = gun_catalog().guns.front();
    ASSERT_TRUE(gun_chat_command(g, static_cast<Slot>(142 + gun.index)).refused == false);
    ASSERT_NE(held_gun(g.player, held_item(g.items, g.player.mode)), nullptr);
    g.weapons.gun_effects.barrel_heat = 0.6f;
    for (int t = 0; t < 600; ++t)
        barrel_smoke(g.weapons.gun_effects, held_gun_muzzle(g.weapons, g.player, bearer));
    EXPECT_EQ(g.weapons.gun_effects.barrel_heat, 0.0f);
    EXPECT_EQ(count_material(g.weapons.gun_effects.list, kSmokeParticle), 0u) << "below 0.6 it never smokes";
    // Kept at 1.0 after cooling, it smokes with chance (1.0 - 0.6) × 0.18 a tick.
    int puffs = 0;
    for (int t = 0; t < 20000; ++t) {
        g.weapons.gun_effects.barrel_heat = 1.01f;
        g.weapons.gun_effects.list.particles.clear();
        barrel_smoke(g.weapons.gun_effects, held_gun_muzzle(g.weapons, g.player, bearer));
        puffs += static_cast<int>(g.weapons.gun_effects.list.particles.size());
    }
    EXPECT_NEAR(puffs / 20000.0, 0.072, 0.008);
}

TEST(GunshotNoise, StartlesBirdsAndTimidCreaturesWithinEarshot) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    auto kind_where = [](auto&& pred) {
        for (uint16_t k = 0; k < kBuiltinSpecies; ++k)
            if (pred(species_of(k))) return k;
        ADD_FAILURE() << "no such species";
        return uint16_t{0};
    };
    const uint16_t bird = kind_where([](const SpeciesRecord& s) { return s.family == 5; });
    const uint16_t passive =
        kind_where([](const SpeciesRecord& s) { return s.family != 5 && s.family != 6 && s.temper == 2; });
    const uint16_t hostile =
        kind_where([](const SpeciesRecord& s) { return s.family != 5 && s.family != 6 && s.temper == 0; });
    const glm::vec3 O{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    const float L = 1.0f, R = 1.0f * 46.0f + 14.0f;  // 60 m
    auto put = [&](uint16_t kind, float dx) {
        Creature c =
            new_creature(g.creatures.creatures.size() + 1, kind, O + glm::vec3(dx, 0.0f, 0.0f), 0.0f);
        c.health = 10;
        c.state = kIdle;
        g.creatures.creatures.push_back(c);
    };
    put(bird, 20.0f);
    put(passive, -(R - 5.0f));  // near the edge of earshot
    put(hostile, 10.0f);
    put(passive, R + 1.0f);
    g.weapons.gun.gunshot_fired = 1;
    g.weapons.gun.gunshot_origin = O;
    g.weapons.gun.gunshot_loudness = L;
    testing::run_tick_stage(g, w, "advance_guns");
    const auto& cs = g.creatures.creatures;
    EXPECT_EQ(cs[0].state, kTakeOff);
    EXPECT_NEAR(cs[0].goal.x, O.x + 95.0f, 1e-3f);
    EXPECT_GE(cs[0].speed, 8.0f);
    EXPECT_EQ(cs[1].state, kFlee);
    EXPECT_NEAR(cs[1].state_time, g.clock + 3.0f + 4.0f * L, 1e-4f);
    EXPECT_GE(cs[1].speed, 3.0f * L + 4.0f);
    EXPECT_EQ(cs[2].state, kIdle) << "hostile creatures take no notice";
    EXPECT_EQ(cs[3].state, kIdle) << "out of earshot";
    EXPECT_EQ(g.weapons.gun.startled_count, 2u);
    EXPECT_EQ(g.weapons.gun.gunshot_fired, 0u);

    // A whisper of a shot changes nothing.
    Creature calm = cs[3];
    calm.position = O + glm::vec3(2.0f, 0.0f, 0.0f);
    g.creatures.creatures = {calm};
    g.weapons.gun.gunshot_fired = 1;
    g.weapons.gun.gunshot_loudness = 0.05f;
    testing::run_tick_stage(g, w, "advance_guns");
    EXPECT_EQ(g.creatures.creatures[0].state, kIdle);
}

// Flare and steam rounds burst at the face they strike: sparks of the tracer's colour, or steam
// with dust of the struck block's colour, each ending in a flash; other impacts add nothing here.
TEST(SpecialImpact, BurstByKindThenAFlash) {
    const glm::vec3 H{4.0f, 2.0f, 6.0f};
    const std::array<float, 4> block{0.1f, 0.5f, 0.05f, 1.0f};
    const std::array<float, 3> tracer{3.0f, 0.4f, 0.2f};
    struct Case {
        const char* impact;
        size_t particles;
        size_t in_tracer_colour;
    };
    for (const Case& c : {Case{"flare", 11, 10}, Case{"steam", 9, 0}, Case{"spark", 0, 0}, Case{"", 0, 0}}) {
        SCOPED_TRACE(c.impact);
        EffectStore store;
        spawn_special_impact(store, c.impact, H, {0.0f, 0.0f, 0.0f}, block, tracer);
        ASSERT_EQ(store.particles.size(), c.particles);
        if (c.particles == 0) continue;
        const EffectParticle& flash = store.particles.back();
        EXPECT_EQ(flash.material, kGlowParticle);
        EXPECT_FLOAT_EQ(flash.life, 0.04f);
        EXPECT_FLOAT_EQ(flash.position.y, H.y + 0.02f);  // a zero normal counts as straight up
        EXPECT_EQ(size_t(std::count_if(store.particles.begin(), store.particles.end(),
                                       [&](const EffectParticle& p) { return p.color[0] == tracer[0]; })),
                  c.in_tracer_colour);
    }
    // The steam's dust takes the block's hue: green over red and blue, unlike the grey steam.
    EffectStore steam;
    spawn_special_impact(steam, "steam", H, {1.0f, 0.0f, 0.0f}, block, tracer);
    const EffectParticle& dust = steam.particles[6];
    EXPECT_GT(dust.color[1], dust.color[0]);
    EXPECT_GT(dust.color[1], dust.color[2]);
}

// Every impact type's burst, the generic one for any type it does not name, each closed by the
// flash; sparks fly 3 to 6 along the face's normal, splinters tumble in the block's colour.
TEST(ImpactBurst, EveryTypeThrowsItsPiecesThenAFlash) {
    const glm::vec3 H{4.0f, 2.0f, 6.0f}, n{1.0f, 0.0f, 0.0f};
    const std::array<float, 4> block{0.1f, 0.5f, 0.05f, 1.0f};
    const std::array<float, 3> flash{3.0f, 0.4f, 0.2f};
    const struct {
        const char* impact;
        size_t smoke, glow, plain;
    } cases[] = {{"flare", 0, 11, 0}, {"steam", 8, 1, 0},     {"splinter", 0, 1, 6}, {"spark", 3, 8, 0},
                 {"dust", 6, 1, 0},   {"explosion", 6, 1, 0}, {"", 6, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.impact);
        EffectStore store;
        impact_burst(store, c.impact, H, n, flash, block);
        const auto count = [&](uint32_t material) {
            return size_t(std::count_if(store.particles.begin(), store.particles.end(),
                                        [&](const EffectParticle& p) { return p.material == material; }));
        };
        EXPECT_EQ(count(kSmokeParticle), c.smoke);
        EXPECT_EQ(count(kGlowParticle), c.glow);
        EXPECT_EQ(count(kPlainParticle), c.plain);
        ASSERT_FALSE(store.particles.empty());
        const EffectParticle& last = store.particles.back();
        EXPECT_FLOAT_EQ(last.life, 0.04f);
        EXPECT_FLOAT_EQ(last.position.x, H.x + 0.02f);
        for (const EffectParticle& p : store.particles) {
            if (std::string_view(c.impact) == "splinter" && p.material == kPlainParticle) {
                EXPECT_EQ(p.color, block);
                EXPECT_EQ(p.collides, 1);
                EXPECT_FLOAT_EQ(p.life, 1.2f);
                EXPECT_LE(std::max({std::fabs(p.spin.x), std::fabs(p.spin.y), std::fabs(p.spin.z)}), 12.0f);
                EXPECT_GT(glm::dot(p.velocity, n), 0.0f);
            }
            if (std::string_view(c.impact) == "spark" && p.material == kGlowParticle && p.life > 0.04f) {
                EXPECT_FLOAT_EQ(p.color[0], 3.6f);
                EXPECT_GE(glm::length(p.velocity), 3.0f - 1e-4f);
                EXPECT_LE(glm::length(p.velocity), 6.0f + 1e-4f);
                EXPECT_GE(p.life, 0.18f);
                EXPECT_LE(p.life, 0.33f + 1e-6f);
                EXPECT_EQ(p.pinned, 1);
            }
            // Puffs take the struck block's hue (green here), lightened.
            if (std::string_view(c.impact) != "steam" && p.material == kSmokeParticle)
                EXPECT_GT(p.color[1], p.color[0]);
        }
    }
    // Over many bursts the sparks' speeds fill 3 to 6 and their lives 0.18 to 0.33.
    float slowest = 10.0f, fastest = 0.0f, shortest = 1.0f, longest = 0.0f;
    for (uint64_t k = 1; k <= 200; ++k) {
        EffectStore store;
        store.rng = k * 0x9E3779B97F4A7C15ull;
        impact_burst(store, "spark", H, n, flash, block);
        for (const EffectParticle& p : store.particles) {
            if (p.material != kGlowParticle || p.life == 0.04f) continue;
            slowest = std::min(slowest, glm::length(p.velocity));
            fastest = std::max(fastest, glm::length(p.velocity));
            shortest = std::min(shortest, p.life);
            longest = std::max(longest, p.life);
        }
    }
    EXPECT_NEAR(slowest, 3.0f, 0.05f);
    EXPECT_NEAR(fastest, 6.0f, 0.05f);
    EXPECT_NEAR(shortest, 0.18f, 0.01f);
    EXPECT_NEAR(longest, 0.33f, 0.01f);
    // A zero normal throws up.
    EffectStore up;
    impact_burst(up, "dust", H, glm::vec3(0.0f), flash, block);
    EXPECT_FLOAT_EQ(up.particles.back().position.y, H.y + 0.02f);
}

}  // namespace
}  // namespace mf::game
