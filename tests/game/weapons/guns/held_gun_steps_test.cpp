// The gun in hand step by step, without a world: how fast each hold raises the sights and when the
// body forbids it, the spread's first value, its filters and spring, the recoil string's climb and
// sway, one-round-at-a-time reloads with their cut-short and their end, the action of pump guns,
// the rate of fire of a slow gun, a burst that runs dry and the click of an empty automatic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <string_view>
#include <vector>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/items/pockets.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/guns/reload.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

const GunSpec& bench_gun(std::string_view id) {
    for (const GunSpec& g : gun_catalog().guns)
        if (g.id == id) return g;
    ADD_FAILURE() << "no gun " << id;
    return gun_catalog().guns.front();
}

// A standing player with one gun in hand, its pack and its step keys.
struct GunBench {
    const GunSpec& gun;
    WeaponsState weapons;
    Player player;
    Events events;
    Pockets pack;
    float aim = 0.0f, spin = 0.0f;
    GunCarry carry;
    GunFooting footing;

    explicit GunBench(std::string_view id, GameMode mode = GameMode::Normal) : gun(bench_gun(id)) {
        carry.held = static_cast<Slot>(142 + gun.index);
        player.mode = mode;
        player.pitch = 0.0f;
    }
    void step(bool aim_held, bool trigger_held, bool trigger_pressed, bool reload = false,
              bool mode = false) {
        step_held_gun(weapons, player, events, pack, aim, spin, carry, footing, glm::mat4(1.0f), true,
                      aim_held, trigger_held, trigger_pressed, reload, mode);
        carry.clock += kTick;
    }
    void idle(int steps) {
        for (int i = 0; i < steps; ++i)
            step(false, false, false);
    }
    GunState& state() { return weapons.gun; }
    uint16_t rounds() { return gun_rounds(weapons.gun, player.mode, gun); }
    void load(uint16_t n) { weapons.gun.rounds[carry.held].rounds = n; }
    Slot ammo() const { return gun_ammo_item(gun); }
    int cues(std::string_view name) const {
        return static_cast<int>(std::count_if(events.sounds.begin(), events.sounds.end(),
                                              [&](const auto& c) { return c.name == name; }));
    }
};

// One step of raising the sights, by hold: (1/60) / T with T 0.128 s for a pistol, 0.288 s from
// the hip, 0.256 s on the shoulder, and 0.16 s for a rifle lengthened by 0.6 per metre beyond 0.8 m;
// lowering goes 1.4 times faster.
TEST(GunBenchAim, EachHoldRaisesTheSightsAtItsOwnPace) {
    struct Case {
        std::string_view id;
        float seconds;  // T
    };
    for (const Case& c :
         {Case{"service-pistol", 0.128f}, Case{"belt-lmg", 0.288f}, Case{"rocket-launcher", 0.256f},
          Case{"drum-tommy", 0.16f}, Case{"kalash", 0.16f * (1.0f + 0.6f * (0.88f - 0.8f))},
          Case{"long-rifle", 0.16f * (1.0f + 0.6f * (1.65f - 0.8f))}}) {
        GunBench b(c.id);
        b.step(true, false, false);
        EXPECT_NEAR(b.aim, kTick / c.seconds, 1e-5f) << c.id;
        EXPECT_TRUE(b.state().aiming) << c.id;
        b.aim = 0.5f;
        b.step(false, false, false);
        EXPECT_NEAR(b.aim, 0.5f - 1.4f * kTick / c.seconds, 1e-5f) << c.id;
        b.aim = 0.99f;
        b.step(true, false, false);
        EXPECT_EQ(b.aim, 1.0f) << c.id << ": the aim stops at 1";
        b.aim = 0.01f;
        b.step(false, false, false);
        EXPECT_EQ(b.aim, 0.0f) << c.id << ": and at 0";
    }
}

// Aiming needs a body out of the water, not running over 6.5 m/s on the ground, and no reload.
TEST(GunBenchAim, TheBodyAndAReloadMayForbidTheSights) {
    struct Case {
        const char* what;
        float speed;
        bool grounded, submerged;
        float swim;
        bool allowed;
    };
    for (const Case& c :
         {Case{"standing", 0.0f, true, false, 0.0f, true}, Case{"at 6.5 m/s", 6.5f, true, false, 0.0f, true},
          Case{"at 6.6 m/s", 6.6f, true, false, 0.0f, false},
          Case{"fast in the air", 9.0f, false, false, 0.0f, true},
          Case{"half swimming", 0.0f, true, false, 0.5f, true},
          Case{"swimming", 0.0f, true, false, 0.6f, false},
          Case{"submerged", 0.0f, true, true, 0.0f, false}}) {
        GunBench b("service-pistol");
        b.idle(1);  // drawn
        b.player.velocity = {0.0f, 0.0f, -c.speed};
        b.player.grounded = c.grounded;
        b.player.submerged = c.submerged;
        b.footing.swim_weight = c.swim;
        b.aim = 0.5f;
        b.step(true, false, false);
        EXPECT_EQ(b.state().aiming, c.allowed) << c.what;
        EXPECT_NEAR(b.aim, c.allowed ? 0.5f + kTick / 0.128f : 0.5f - 1.4f * kTick / 0.128f, 1e-5f) << c.what;
    }
    // A reload under way keeps the sights down.
    GunBench b("service-pistol");
    b.pack.at(20) = {b.ammo(), 20};
    b.step(false, false, true);  // empty: the trigger starts a reload
    ASSERT_TRUE(b.state().reload);
    b.step(true, false, false);
    EXPECT_FALSE(b.state().aiming);
    EXPECT_EQ(b.aim, 0.0f);
}

// The first step takes the spread as it stands: the hip spread at rest, 0.7 of it crouched and
// twice it after more than 0.15 s without support. Later the movement factor and the speed follow
// their targets by 1 − e^(−(50/9)/60) and 1 − e^(−4/60) of the way per step.
TEST(GunBenchSpread, TheFirstStepTakesTheSpreadAsItStands) {
    struct Case {
        const char* what;
        bool crouched;
        int unsupported_steps;
        float factor;
    };
    for (const Case& c :
         {Case{"standing", false, 0, 1.0f}, Case{"crouched", true, 0, 0.7f},
          Case{"0.133 s in the air", false, 8, 1.0f}, Case{"0.167 s in the air", false, 10, 2.0f},
          Case{"crouched in the air", true, 10, 2.0f}}) {
        GunBench b("kalash");
        b.idle(1);  // drawn; the spread starts afresh below
        b.state().spread_started = false;
        b.player.crouched = c.crouched;
        b.player.grounded = 0;
        b.state().unsupported_time = (c.unsupported_steps - 1) * kTick;
        if (c.unsupported_steps == 0) b.player.grounded = 1;
        b.step(false, false, false);
        EXPECT_FLOAT_EQ(b.state().move_factor, c.factor) << c.what;
        EXPECT_NEAR(b.state().spread, c.factor * b.gun.spread_hip, 1e-5f) << c.what;
    }
    // On a ship's deck the feet count as supported.
    GunBench deck("kalash");
    deck.idle(1);
    deck.player.grounded = 0;
    deck.footing.on_deck = true;
    deck.state().unsupported_time = 1.0f;
    deck.step(false, false, false);
    EXPECT_EQ(deck.state().unsupported_time, 0.0f);
    EXPECT_FLOAT_EQ(deck.state().move_factor, 1.0f);

    // Crouching after the start moves the factor from 1 toward 0.7 by 8.85 % a step.
    GunBench b("kalash");
    b.step(false, false, false);
    b.player.crouched = 1;
    b.player.velocity = {6.0f, 0.0f, 0.0f};
    b.step(false, false, false);
    EXPECT_NEAR(b.state().move_factor, 0.973469f, 2e-5f);
    EXPECT_NEAR(b.state().smoothed_speed, 0.386958f, 2e-5f);
}

// After its first value the spread follows its target as a critically damped spring, stiffer
// (33.33) opening than closing (12.5).
TEST(GunBenchSpread, TheSpreadFollowsItsTargetAsASpring) {
    struct Case {
        const char* what;
        float from;  // in hip spreads
        float to, rate;
    };
    for (const Case& c :
         {Case{"opening", 0.0f, 0.107477f, 10.623529f}, Case{"closing", 2.0f, 1.981090f, -2.114418f}}) {
        GunBench b("kalash");
        b.step(false, false, false);
        const float hip = b.gun.spread_hip;
        ASSERT_NEAR(b.state().spread, hip, 1e-5f);
        b.state().spread = c.from * hip;
        b.state().spread_rate = 0.0f;
        b.step(false, false, false);
        EXPECT_NEAR(b.state().spread / hip, c.to, 2e-5f) << c.what;
        EXPECT_NEAR(b.state().spread_rate / hip, c.rate, 2e-4f) << c.what;
    }
}

// The kicks of the recoil string, read from what each shot adds to the view's pending and applied
// recoil: the first six climb by recoil / 2 degrees each (less 30 % fully aimed), later ones by
// 0.4 to 0.7 of that; the first three sway sideways alike by at most 0.15 of recoil_side / 2
// degrees, the fourth on its own pattern.
TEST(GunBenchRecoil, AStringClimbsForSixShotsAndSwaysAfterThree) {
    for (const bool aimed : {false, true}) {
        GunBench b("kalash", GameMode::Dreamer);
        b.idle(1);
        ASSERT_EQ(b.rounds(), b.gun.magazine);
        if (aimed) b.aim = 1.0f;
        const float scale = 0.5f * (aimed ? 0.7f : 1.0f) * base::kPi / 180.0f;
        // Each step the trigger stays held; a step that fires adds its kick to the pending and
        // applied sums (the step of a shot takes nothing back).
        std::vector<std::array<float, 2>> kicks;
        for (int step = 0; step < 200 && kicks.size() < 8; ++step) {
            const GunState& g = b.state();
            const std::array<float, 2> before{g.recoil_pending[0] + g.recoil_applied[0],
                                              g.recoil_pending[1] + g.recoil_applied[1]};
            const size_t shots = g.shots.size();
            b.step(aimed, true, step == 0);
            if (g.shots.size() == shots) continue;
            kicks.push_back({g.recoil_pending[0] + g.recoil_applied[0] - before[0],
                             g.recoil_pending[1] + g.recoil_applied[1] - before[1]});
        }
        ASSERT_EQ(kicks.size(), 8u);
        const float climb = b.gun.recoil * scale, sway = b.gun.recoil_side * scale;
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(kicks[i][0], climb, 1e-6f) << aimed << " shot " << i;
        for (int i = 6; i < 8; ++i) {
            EXPECT_GE(kicks[i][0], 0.4f * climb - 1e-6f) << aimed << " shot " << i;
            EXPECT_LE(kicks[i][0], 0.7f * climb + 1e-6f) << aimed << " shot " << i;
            EXPECT_GT(std::fabs(kicks[i][0] - climb), 1e-6f) << aimed << " shot " << i;
        }
        for (int i = 1; i < 3; ++i)
            EXPECT_NEAR(kicks[i][1], kicks[0][1], 1e-9f) << aimed << " shot " << i;
        EXPECT_LE(std::fabs(kicks[0][1]), 0.15f * sway + 1e-7f);
        EXPECT_GT(std::fabs(kicks[3][1] - kicks[0][1]), 1e-6f) << aimed;
    }
}

// A shot's kick reaches the view a third of what is left per step; once the string is more than
// 0.08 s old (the fifth step, the shot's own counted) the view also creeps back by 0.7/18 of what
// was applied each step, until it rests where it was.
TEST(GunBenchRecoil, TheKickReachesTheViewInThirdsAndCreepsBack) {
    GunBench b("dmr", GameMode::Dreamer);
    b.idle(1);
    const float p0 = b.player.pitch;
    b.step(false, true, true);
    ASSERT_EQ(b.state().shots.size(), 1u);
    const float R = b.gun.recoil * 0.5f * base::kPi / 180.0f;
    EXPECT_NEAR(b.player.pitch - p0, R / 3.0f, 1e-6f);
    EXPECT_NEAR(b.state().recoil_pending[0], 2.0f * R / 3.0f, 1e-6f);
    b.step(false, false, false);
    EXPECT_NEAR(b.player.pitch - p0, R / 3.0f + 2.0f * R / 9.0f, 1e-6f);
    b.idle(2);  // the fourth step: 0.067 s, nothing taken back yet
    EXPECT_NEAR(b.state().recoil_applied[0], R * (1.0f - std::pow(2.0f / 3.0f, 4.0f)), 1e-6f);
    b.step(false, false, false);
    EXPECT_NEAR(b.state().recoil_applied[0], R * (1.0f - std::pow(2.0f / 3.0f, 5.0f)) * (1.0f - 0.7f / 18.0f),
                1e-6f);
    b.idle(600);
    EXPECT_EQ(b.state().recoil_applied[0], 0.0f);
    EXPECT_NEAR(b.player.pitch, p0, 2e-4f);
    // The kick never lifts the view past 1.4 rad.
    b.player.pitch = 1.399f;
    b.step(false, true, true);
    ASSERT_EQ(b.state().shots.size(), 2u);
    EXPECT_EQ(b.player.pitch, 1.4f);
}

// Shells go in one at a time until the magazine is full or the pack runs out; from an empty gun
// the action is worked 0.05 s after the last one. A trigger press with a shell in ends the reload
// and fires; with none in, the reload goes on.
TEST(GunBenchReload, ShellsGoInOneAtATime) {
    struct Case {
        uint16_t in_pack, loaded_before;
        uint16_t rounds_after, left_in_pack;
        bool works_action;
    };
    for (const Case& c : {Case{10, 0, 6, 4, true}, Case{3, 0, 3, 0, true}, Case{10, 2, 6, 6, false}}) {
        SCOPED_TRACE(::testing::Message() << c.in_pack << " in the pack, " << c.loaded_before << " loaded");
        GunBench b("pump-shotgun");
        ASSERT_EQ(gun_reload_style(b.gun), ReloadStyle::PerRound);
        ASSERT_EQ(b.gun.magazine, 6);
        b.pack.at(20) = {b.ammo(), c.in_pack};
        b.idle(1);
        b.load(c.loaded_before);
        if (c.loaded_before == 0)
            b.step(false, false, true);  // the trigger on an empty gun asks for the reload
        else
            b.step(false, false, false, true);
        ASSERT_TRUE(b.state().reload);
        uint16_t last = b.rounds();
        int steps = 0;
        while (b.state().reload && steps < 5000) {
            b.step(false, false, false);
            ++steps;
            EXPECT_LE(b.rounds(), last + 1) << "one shell at a time";
            last = b.rounds();
        }
        EXPECT_FALSE(b.state().reload) << "the reload ends";
        EXPECT_EQ(b.rounds(), c.rounds_after);
        EXPECT_EQ(pack_count(b.pack, b.ammo()), c.left_in_pack);
        if (c.works_action) {
            ASSERT_EQ(b.state().pending_sounds.size(), 1u);
            EXPECT_EQ(b.state().pending_sounds[0].name, "gun_pump");
            EXPECT_FLOAT_EQ(b.state().pending_sounds[0].delay, 0.05f);
        } else {
            EXPECT_TRUE(b.state().pending_sounds.empty());
        }
    }
    // Cut short: a press before the first shell is in is ignored, after it the gun fires it.
    GunBench b("pump-shotgun");
    b.pack.at(20) = {b.ammo(), 10};
    b.step(false, false, true);
    ASSERT_TRUE(b.state().reload);
    b.step(false, false, true);
    EXPECT_TRUE(b.state().reload) << "no shell in yet";
    EXPECT_TRUE(b.state().shots.empty());
    for (int i = 0; i < 5000 && b.rounds() == 0; ++i)
        b.step(false, false, false);
    ASSERT_EQ(b.rounds(), 1);
    ASSERT_TRUE(b.state().reload);
    b.step(false, true, true);
    EXPECT_FALSE(b.state().reload);
    EXPECT_EQ(b.state().shots.size(), size_t{std::max<uint16_t>(b.gun.pellets, 1)});
    EXPECT_EQ(b.rounds(), 0);
}

// A pump, bolt or lever gun works its action after each shot: its sound after 0.165, 0.255 or
// 0.126 s, the casing after 0.2475, 0.3825 or 0.189 s, and no reload starts for 0.55, 0.85 or
// 0.42 s.
TEST(GunBenchAction, PumpBoltAndLeverWorkTheirActionAfterTheShot) {
    struct Case {
        std::string_view id, cycle;
        int sound_step, casing_step, cycle_steps;  // steps after the shot's own
    };
    for (const Case& c :
         {Case{"pump-shotgun", "gun_pump", 10, 15, 33}, Case{"hunting-rifle", "gun_bolt", 16, 23, 51},
          Case{"lever-carbine", "gun_lever", 8, 12, 26}}) {
        SCOPED_TRACE(c.id);
        GunBench b(c.id, GameMode::Dreamer);
        b.idle(1);
        b.step(false, true, true);
        ASSERT_FALSE(b.state().shots.empty());
        const float cycle = c.id == "pump-shotgun" ? 0.55f : c.id == "hunting-rifle" ? 0.85f : 0.42f;
        EXPECT_FLOAT_EQ(b.state().action_cycle_time, cycle);
        EXPECT_FLOAT_EQ(b.state().action_cycle_length, cycle);
        EXPECT_TRUE(b.state().eject_pending);
        b.events = {};
        for (int s = 1; s <= c.cycle_steps + 1; ++s) {
            b.step(false, false, false, s == c.cycle_steps - 2 || s == c.cycle_steps + 1);
            EXPECT_EQ(b.cues(c.cycle), s >= c.sound_step ? 1 : 0) << "step " << s;
            EXPECT_EQ(b.state().eject_pending, s < c.casing_step) << "step " << s;
            if (s == c.cycle_steps - 2) {
                EXPECT_FALSE(b.state().reload) << "the action still cycles";
            }
        }
        EXPECT_TRUE(b.state().reload) << "the action done, R reloads";
        for (const auto& cue : b.events.sounds)
            if (cue.name == c.cycle) {
                EXPECT_FLOAT_EQ(cue.volume, 0.55f);
            }
    }
}

// A 60-rpm gun with the trigger pressed anew at every step fires again exactly 60 steps later.
TEST(GunBenchTrigger, ASlowGunFiresAgainAfterItsInterval) {
    GunBench b("elephant-gun", GameMode::Dreamer);
    ASSERT_FLOAT_EQ(b.gun.rpm, 60.0f);
    b.idle(1);
    ASSERT_EQ(b.rounds(), 2);
    b.step(false, false, true);
    const size_t one = b.state().shots.size();
    ASSERT_GT(one, 0u);
    for (int i = 1; i < 60; ++i)
        b.step(false, false, true);
    EXPECT_EQ(b.state().shots.size(), one) << "59 steps on";
    b.step(false, false, true);
    EXPECT_EQ(b.state().shots.size(), 2 * one) << "60 steps on";
}

// A burst that meets the end of the magazine stops there; an automatic run dry under the held
// trigger clicks once (0.45 loud) and stays silent after.
TEST(GunBenchTrigger, ABurstStopsAtAnEmptyMagazineAndAnAutomaticClicksOnce) {
    GunBench burst("burst-pistol", GameMode::Dreamer);
    burst.idle(1);
    burst.load(2);
    burst.step(false, true, true);
    for (int i = 0; i < 40; ++i)
        burst.step(false, false, false);
    EXPECT_EQ(burst.state().shots.size(), 2u);
    EXPECT_EQ(burst.state().burst_left, 0);
    EXPECT_EQ(burst.rounds(), 0);

    GunBench run("machine-pistol", GameMode::Dreamer);
    run.idle(1);
    run.load(1);
    run.step(false, true, true);
    ASSERT_EQ(run.state().shots.size(), 1u);
    bool clicked = false;
    for (int i = 0; i < 120; ++i) {
        run.step(false, true, false);
        if (!clicked && run.cues("gun_dry") == 1) {
            clicked = true;
            EXPECT_FLOAT_EQ(run.state().fire_cooldown, 0.3f);
        }
    }
    ASSERT_EQ(run.cues("gun_dry"), 1);
    for (const auto& cue : run.events.sounds)
        if (cue.name == "gun_dry") {
            EXPECT_FLOAT_EQ(cue.volume, 0.45f);
        }
    EXPECT_FALSE(run.state().reload) << "holding the trigger asks for no reload";
}

// The mode key does nothing on a gun of one mode, and wraps round on a gun of two.
TEST(GunBenchTrigger, TheModeKeyWrapsAndIgnoresSingleModeGuns) {
    GunBench one("service-pistol");
    one.idle(1);
    one.step(false, false, false, false, true);
    EXPECT_EQ(one.cues("gun_mode"), 0);
    EXPECT_TRUE(one.events.chat.empty());
    EXPECT_EQ(one.state().rounds[one.carry.held].mode_index, 0);

    GunBench two("machine-pistol");
    two.idle(1);
    for (const uint8_t want : {1, 0, 1}) {
        two.step(false, false, false, false, true);
        EXPECT_EQ(two.state().rounds[two.carry.held].mode_index, want);
    }
    EXPECT_EQ(two.cues("gun_mode"), 3);
    EXPECT_EQ(two.events.chat.size(), 3u);
}

}  // namespace
}  // namespace mf::game
