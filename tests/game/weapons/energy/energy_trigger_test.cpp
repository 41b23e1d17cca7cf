// The energy weapon's trigger on its own state: how long a beam must rest on a block before its
// effect takes it, which rails fire while the button is only held, which projectile families fire
// on a press alone, and how far the pellets' jitter scatters a shot round the aim.
#include "game/weapons/energy/energy_trigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string_view>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/energy/energy_shots.h"
#include "game/weapons/weapons_state.h"
#include "quiet_strikes.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

// A beam that always ends on the top face of one cell, with no body in its way.
struct BlockUnderBeam final : QuietStrikes {
    std::array<int32_t, 3> cell{kAreaX, kAreaY, kAreaZ - 4};
    BeamHit beam_on_ray(glm::vec3, glm::vec3, float) override {
        BeamHit hit;
        hit.block = {1, cell, {0, 1, 0}, 4.0f};
        hit.end = glm::vec3(cell[0] + 0.5f, cell[1] + 1.0f, cell[2] + 0.5f);
        return hit;
    }
};

// The loudness of the last cue of that name this tick; −1 when none sounded.
float loudness(const Events& events, std::string_view name) {
    float v = -1.0f;
    for (const SoundCue& cue : events.sounds)
        if (cue.name == name) v = cue.volume;
    return v;
}

struct EnergyTriggerSteps : ::testing::Test {
    world::World w = testing::make_test_world();
    WeaponsState weapons;
    Events events;
    Player player;
    BlockUnderBeam bodies;
    float clock = 40.0f;

    void SetUp() override {
        player.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
        player.yaw = player.pitch = 0.0f;
        player.grounded = 1;
    }
    glm::vec3 eye() const { return player.position + glm::vec3(0.0f, 1.62f, 0.0f); }
    // One tick as the game runs it: the energy stage's timers, then the trigger.
    void tick(Slot held, TriggerButtons buttons) {
        advance_energy_motion(weapons);
        clock += 1.0f / 60.0f;
        EnergyScene scene{weapons, events, w, clock, bodies};
        energy_trigger(scene, player, held, 0.0f, eye(), buttons);
    }
    // Past the quarter second a newly taken weapon waits before its first shot.
    void take(Slot held, int ticks = 20) {
        for (int i = 0; i < ticks; ++i)
            tick(held, {});
    }
};

// A held beam works the block under it once it has burned there long enough: a freezing beam
// after 0.5 s, an erasing one after toughness × 0.9 / (damage / 30 + 1) + 0.35 s (the weapon's
// damage 15: sand 0.53 s, a log 0.83 s), any other after 1.1 s. Meanwhile it scorches the face
// with one spark at a time, twelve times a second.
TEST_F(EnergyTriggerSteps, ABeamTakesTheBlockOnceItHasBurnedThereLongEnough) {
    struct Case {
        const char* what;
        Slot item;
        Block block, becomes;
        int tick;  // the 1-based tick of the hold on which the block changes
    };
    const Case cases[] = {
        {"cryo on water", kFirstEnergy + 72, Block::Water, Block::PackedIce, 30},
        {"cryo on lava", kFirstEnergy + 72, Block::Lava, Block::Obsidian, 30},
        {"disintegrator on sand", kFirstEnergy + 60, Block::Sand, Block::Air, 32},
        {"disintegrator on a log", kFirstEnergy + 60, Block::Log, Block::Air, 50},
        // 66 sixtieths summed in single precision fall a hair short of 1.1.
        {"melting beam on sand", kFirstEnergy + 4, Block::Sand, Block::Glass, 67},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weapons = {};
        const auto [x, y, z] = bodies.cell;
        world::put_block(w, {x, y, z}, c.block, 0);
        world::put_block(w, {x, y + 1, z}, Block::Air, 0);
        take(c.item);
        // A burn let go of starts again.
        for (int i = 0; i < 10; ++i)
            tick(c.item, {false, true, false});
        ASSERT_EQ(weapons.burn.active, 1);
        tick(c.item, {});
        EXPECT_EQ(weapons.burn.active, 0) << "let go";
        int changed = 0;
        // The ticks fall 0.21 of the way into every fifth of a scorch's turn (0.01, 0.21, 0.41, ...):
        // only the first is inside the 0.2 that scorches.
        clock = 40.0f + 0.21f / 12.0f;
        std::vector<int> scorch_ticks;
        for (int i = 1; i <= 80 && !changed; ++i) {
            const size_t sparks = weapons.energy_sparks.size();
            tick(c.item, {false, true, false});
            if (world::block_at(w, {x, y, z}) != c.block) {
                changed = i;
            } else if (weapons.energy_sparks.size() != sparks) {
                EXPECT_EQ(weapons.energy_sparks.size() - sparks, 1u) << "one spark a scorch";
                scorch_ticks.push_back(i);
            }
        }
        ASSERT_GE(scorch_ticks.size(), 4u);
        for (size_t k = 1; k < scorch_ticks.size(); ++k)
            EXPECT_EQ(scorch_ticks[k] - scorch_ticks[k - 1], 5) << "twelve scorches a second";
        EXPECT_EQ(weapons.beam.hit, 1) << "drawn ending on the block";
        EXPECT_EQ(changed, c.tick);
        const EnergyWeapon& W = energy_weapon(c.item);
        EXPECT_NEAR(weapons.energy_charge[W.index], (changed + 10) * W.heat / 60.0f, 1e-4f)
            << "heat / 60 a tick";
        for (const SoundCue& cue : events.sounds)
            if (cue.name == "energy_sizzle") {
                EXPECT_GE(cue.pitch, 0.8f);
                EXPECT_LE(cue.pitch, 1.2f);
            }
        EXPECT_EQ(world::block_at(w, {x, y, z}), c.becomes);
        EXPECT_EQ(weapons.burn.active, 0) << "the burn ends with the block it took";
    }
}

// A rail needs a fresh press for every shot unless its rate is above 1 a second: then it fires
// while the button is held, at its rate.
TEST_F(EnergyTriggerSteps, OnlyARailFasterThanOnceASecondFiresWhileHeld) {
    struct Case {
        const char* what;
        Slot item;
        size_t held_shots;  // in 100 ticks of a held button, never pressed
    };
    const Case cases[] = {
        {"0.92 a second", kFirstEnergy + 30, 0},
        {"0.485 a second", kFirstEnergy + 34, 0},
        {"1.37 a second", kFirstEnergy + 31, 3},
        {"1.38 a second", kFirstEnergy + 36, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weapons = {};
        take(c.item);
        size_t held = 0;
        for (int i = 0; i < 100; ++i) {
            const size_t before = weapons.energy_beams.size();
            tick(c.item, {false, true, false});
            held += weapons.energy_beams.size() - before;
        }
        EXPECT_EQ(held, c.held_shots);
        // A press fires any rail that is ready.
        take(c.item, 60);
        const size_t before = weapons.energy_beams.size();
        events.sounds.clear();
        tick(c.item, {true, true, false});
        EXPECT_EQ(weapons.energy_beams.size(), before + 1);
        EXPECT_FLOAT_EQ(loudness(events, "energy_rail"), 0.85f);
        EXPECT_FLOAT_EQ(weapons.energy_cooldown, 1.0f / energy_weapon(c.item).rate);
    }
}

// At the edge: a rail of exactly one shot a second is not automatic, one a little faster is.
TEST_F(EnergyTriggerSteps, TheAutomaticRailBeginsJustAboveOneShotASecond) {
    const Slot item = kFirstEnergy + 30;
    EnergyWeapon& rail = const_cast<EnergyWeapon&>(energy_weapon(item));
    const float rate = rail.rate;
    struct Case {
        float rate;
        size_t held_shots;  // in 100 ticks
    };
    for (const Case c : {Case{1.0f, 0}, Case{1.05f, 2}}) {
        SCOPED_TRACE(c.rate);
        weapons = {};
        rail.rate = c.rate;
        take(item);
        size_t shots = 0;
        for (int i = 0; i < 100; ++i) {
            const size_t before = weapons.energy_beams.size();
            tick(item, {false, true, false});
            shots += weapons.energy_beams.size() - before;
        }
        EXPECT_EQ(shots, c.held_shots);
    }
    rail.rate = rate;
}

// The projectile families fire while the button is held; a scatter weapon fires on a press too,
// all its pellets at once, while a pulse weapon pressed but not held stays silent.
TEST_F(EnergyTriggerSteps, AScatterWeaponFiresOnAPressAlone) {
    struct Case {
        const char* what;
        Slot item;
        TriggerButtons buttons;
        size_t bolts;
    };
    const Case cases[] = {
        {"scatter pressed", kFirstEnergy + 90, {true, false, false}, 8},
        {"scatter of ten pressed", kFirstEnergy + 95, {true, false, false}, 10},
        {"scatter held", kFirstEnergy + 90, {false, true, false}, 8},
        {"pulse pressed", kFirstEnergy + 10, {true, false, false}, 0},
        {"pulse held", kFirstEnergy + 10, {false, true, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weapons = {};
        take(c.item);
        events.sounds.clear();
        tick(c.item, c.buttons);
        EXPECT_EQ(weapons.energy_bolts.size(), c.bolts);
        const std::string_view sound =
            energy_weapon(c.item).family == EnergyFamily::Scatter ? "energy_scatter" : "energy_pulse";
        EXPECT_FLOAT_EQ(loudness(events, sound), c.bolts ? 0.6f : -1.0f);
        const float cooldown = c.bolts ? 1.0f / energy_weapon(c.item).rate : 0.0f;
        EXPECT_FLOAT_EQ(weapons.energy_cooldown, cooldown);
    }
}

// Each pellet leaves along the aim turned by the weapon's spread times an offset of −1..1 on each
// axis; over many pellets the offsets fill that range and stay within it.
TEST_F(EnergyTriggerSteps, PelletsScatterOverTheWholeSpreadAndNoFurther) {
    EnergyWeapon W = energy_weapon(kFirstEnergy + 90);
    W.spread = 0.001f;  // small enough that the turned aim shows the offsets themselves
    W.pellets = 250;
    ShotOrigin o;
    o.eye = o.muzzle = eye();  // the pellets then fly along their own jittered aim
    o.aim = {0.0f, 0.0f, -1.0f};
    o.grounded = true;
    glm::vec2 lo(1e9f), hi(-1e9f), sum(0.0f);
    size_t count = 0;
    for (float t : {3.0f, 17.25f, 250.5f}) {
        weapons.energy_bolts.clear();
        EnergyScene scene{weapons, events, w, t, bodies};
        fire_energy_projectile(scene, o, W, 1.0f);
        ASSERT_EQ(weapons.energy_bolts.size(), 160u) << "the newest 160 stay";
        for (const EnergyBolt& b : weapons.energy_bolts) {
            const glm::vec3 d = glm::normalize(b.velocity);
            const glm::vec2 offset = glm::vec2(d.x, d.y) / (-d.z * W.spread);
            lo = glm::min(lo, offset);
            hi = glm::max(hi, offset);
            sum += offset;
            ++count;
        }
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(lo[i], -1.003f);
        EXPECT_LE(hi[i], 1.003f);
        EXPECT_LT(lo[i], -0.95f);
        EXPECT_GT(hi[i], 0.95f);
        EXPECT_NEAR(sum[i] / static_cast<float>(count), 0.0f, 0.1f) << "centred on the aim";
    }
}

// A charge starts only on a held button once the weapon is ready, costs nothing while it builds,
// 0.25 heat a second once held past its full charge, and fires on release at the ratio of its
// time to the full charge, held to 0.2..1: heat (0.6 × ratio + 0.4) × the weapon's, speed
// (0.2 × ratio + 0.9) × the weapon's, damage ratio × the weapon's.
TEST_F(EnergyTriggerSteps, AChargeBuildsFreeAndFiresOnReleaseByItsRatio) {
    const Slot item = kFirstEnergy + 52;  // a 1.2 s charge
    const EnergyWeapon& W = energy_weapon(item);
    take(item);
    EXPECT_EQ(weapons.charging, 0u) << "no charge without the button";
    struct Case {
        int held;  // ticks the button is held, the first starting the charge
        float ratio;
        float holding_heat;  // what holding past the full charge cost
    };
    for (const Case c :
         {Case{6, 0.2f, 0.0f}, Case{61, 1.0f / 1.2f, 0.0f}, Case{133, 1.0f, 60 * 0.25f / 60.0f}}) {
        SCOPED_TRACE(c.held);
        take(item, 80);
        weapons.energy_charge[W.index] = 0.0f;
        weapons.energy_bolts.clear();
        for (int i = 0; i < c.held; ++i)
            tick(item, {i == 0, true, false});
        EXPECT_EQ(weapons.charging, 1u);
        EXPECT_TRUE(weapons.energy_bolts.empty()) << "nothing flies while charging";
        EXPECT_NEAR(weapons.energy_charge[W.index], c.holding_heat, 0.25f / 60.0f + 1e-5f);
        const float before = weapons.energy_charge[W.index];
        events.sounds.clear();
        tick(item, {});
        EXPECT_NEAR(loudness(events, "energy_charge_shot"), 0.6f + 0.4f * c.ratio, 1e-5f);
        EXPECT_EQ(weapons.charging, 0u);
        ASSERT_EQ(weapons.energy_bolts.size(), 1u);
        const EnergyBolt& b = weapons.energy_bolts[0];
        EXPECT_NEAR(weapons.energy_charge[W.index] - before, (0.6f * c.ratio + 0.4f) * W.heat, 1e-4f);
        EXPECT_NEAR(glm::length(b.velocity), (0.2f * c.ratio + 0.9f) * W.speed, 2e-3f);
        EXPECT_NEAR(b.damage, c.ratio * W.damage, 2e-2f);
        EXPECT_NEAR(b.scale, 0.8f * c.ratio + 0.6f, 1e-4f);
        EXPECT_FLOAT_EQ(weapons.energy_cooldown, 1.0f / W.rate);
    }
}

// An arc weapon strikes while the button is held, at its rate (4.6 a second: one shot every 14
// ticks), and never without it.
TEST_F(EnergyTriggerSteps, AnArcStrikesOnlyWhileHeldAtItsRate) {
    const Slot item = kFirstEnergy + 40;
    take(item, 60);
    EXPECT_TRUE(weapons.energy_beams.empty()) << "a ready arc does not fire by itself";
    size_t shots = 0;
    for (int i = 0; i < 60; ++i) {
        const size_t before = weapons.energy_beams.size();
        tick(item, {false, true, false});
        shots += weapons.energy_beams.size() - before;
    }
    EXPECT_EQ(shots, 5u);
}

// An overheated weapon fires nothing; a press clicks only once more than 0.4 s have passed since
// the last click, and a button merely held never clicks.
TEST_F(EnergyTriggerSteps, AnOverheatedWeaponClicksOnPressesAtMostEveryFourTenths) {
    const Slot item = kFirstEnergy + 10;  // a pulse weapon
    const EnergyWeapon& W = energy_weapon(item);
    take(item);
    weapons.energy_charge[W.index] = 1.0f;
    weapons.energy_overheated[W.index] = 1;
    const auto clicks = [&](bool pressed) {
        std::vector<int> at;
        for (int i = 1; i <= 120; ++i) {
            events.sounds.clear();
            tick(item, {pressed, true, false});
            for (const SoundCue& cue : events.sounds)
                if (cue.name == "energy_empty") at.push_back(i);
        }
        return at;
    };
    EXPECT_TRUE(clicks(false).empty());
    const std::vector<int> at = clicks(true);
    ASSERT_GE(at.size(), 2u);
    EXPECT_EQ(at[0], 1) << "the held button's quiet ticks already let the first click through";
    for (size_t k = 1; k < at.size(); ++k)
        // 24 sixtieths summed in single precision come out a hair above 0.4.
        EXPECT_EQ(at[k] - at[k - 1], 24);
    EXPECT_TRUE(weapons.energy_bolts.empty());
}

// A beam resting on one body that records the blows the beam deals it.
struct BodyUnderBeam final : QuietStrikes {
    uint32_t tag = 0;  // 0 a creature, 1 a beast
    uint64_t target = 7;
    struct Blow {
        uint64_t target;
        uint16_t amount;
        glm::vec3 push;
        bool heavy;
        uint8_t style;
    };
    std::vector<Blow> blows;
    std::vector<glm::vec3> nudges;
    int chills = 0;
    BeamHit beam_on_ray(glm::vec3 eye, glm::vec3 aim, float) override {
        BeamHit hit;
        hit.tag = tag;
        hit.target = target;
        hit.end = eye + 5.0f * aim;
        return hit;
    }
    bool strike_creature(uint64_t id, uint16_t amount, glm::vec3 push, bool heavy, uint8_t style) override {
        blows.push_back({id, amount, push, heavy, style});
        return true;
    }
    bool hurt_beast(size_t index, uint16_t amount) override {
        blows.push_back({index, amount, glm::vec3(0.0f), false, 0});
        return true;
    }
    void nudge_beast(size_t, glm::vec3 by) override { nudges.push_back(by); }
    void chill(uint64_t, uint64_t) override { ++chills; }
};

// A beam on a body adds its damage a tick to what it has dealt that body and lands it in a whole
// blow once the sum reaches 4: rounded, held to 1..65535, heavy from 30, with a push of 0.6 along
// the flat aim (a beast is moved by 0.12 of it); another body starts a new sum. Sparks fly where
// it burns on 34 hundredths of every twentieth of a second, two at a time.
TEST_F(EnergyTriggerSteps, ABeamLandsWholeBlowsOnTheBodyItRestsOn) {
    const Slot item = kFirstEnergy + 0;  // 10.5 a second
    BodyUnderBeam body;
    player.yaw = 0.7f;
    player.pitch = -0.3f;
    const glm::vec3 aim = look_direction(player);
    const glm::vec3 push = 0.6f * glm::vec3(aim.x, 0.0f, aim.z);
    const auto hold = [&] {
        advance_energy_motion(weapons);
        clock += 1.0f / 60.0f;
        EnergyScene scene{weapons, events, w, clock, body};
        energy_trigger(scene, player, item, 0.0f, eye(), {false, true, false});
    };
    for (int i = 0; i < 20; ++i) {
        EnergyScene scene{weapons, events, w, clock, body};
        energy_trigger(scene, player, item, 0.0f, eye(), {});
    }
    // The ticks fall at 0.35 and then every third of a spark's turn (0.68, 0.02, 0.35, ...): only
    // one in three is inside the 0.34 that throws sparks.
    clock = 40.0f + 0.35f / 20.0f - 1.0f / 60.0f;
    int first = 0;
    size_t sparks = 0;
    std::vector<int> spark_ticks;
    for (int i = 1; i <= 30 && !first; ++i) {
        const size_t before = weapons.energy_sparks.size();
        hold();
        if (weapons.energy_sparks.size() != before) {
            EXPECT_EQ(weapons.energy_sparks.size() - before, 2u);
            sparks += weapons.energy_sparks.size() - before;
            spark_ticks.push_back(i);
        }
        if (!body.blows.empty()) first = i;
    }
    EXPECT_EQ(first, 23) << "23 ticks of 10.5 / 60 first reach 4";
    EXPECT_EQ(body.chills, 0) << "only a cryo beam chills";
    ASSERT_GE(spark_ticks.size(), 5u);
    for (size_t k = 1; k < spark_ticks.size(); ++k)
        EXPECT_EQ(spark_ticks[k] - spark_ticks[k - 1], 3) << "twenty turns a second";
    ASSERT_EQ(body.blows.size(), 1u);
    EXPECT_EQ(body.blows[0].target, 7u);
    EXPECT_EQ(body.blows[0].amount, 4);
    EXPECT_FALSE(body.blows[0].heavy);
    EXPECT_EQ(body.blows[0].style, 5);
    EXPECT_LT(glm::distance(body.blows[0].push, push), 1e-5f);
    EXPECT_FLOAT_EQ(weapons.beam_target.damage, 0.0f);
    EXPECT_EQ(weapons.beam.hit, 1);

    // A sum of exactly 4 lands.
    const float step = 10.5f / 60.0f;
    weapons.beam_target.damage = 4.0f - step;
    ASSERT_EQ(weapons.beam_target.damage + step, 4.0f);
    hold();
    ASSERT_EQ(body.blows.size(), 2u);
    EXPECT_EQ(body.blows[1].amount, 4);
    body.blows.pop_back();

    // A sum beyond a blow's range lands as the largest blow, and heavy.
    weapons.beam_target.damage = 70000.0f;
    hold();
    ASSERT_EQ(body.blows.size(), 2u);
    EXPECT_EQ(body.blows[1].amount, 65535);
    EXPECT_TRUE(body.blows[1].heavy);

    // Another body starts its own sum.
    body.target = 8;
    weapons.beam_target.damage = 3.9f;
    hold();
    EXPECT_EQ(body.blows.size(), 2u);
    EXPECT_EQ(weapons.beam_target.id, 8u);
    EXPECT_NEAR(weapons.beam_target.damage, 10.5f / 60.0f, 1e-6f);

    // A beast takes the blow and is moved by 0.12 of the push.
    body.tag = 1;
    weapons.beam_target = {1, 8, 3.95f};
    hold();
    ASSERT_EQ(body.blows.size(), 3u);
    ASSERT_EQ(body.nudges.size(), 1u);
    EXPECT_LT(glm::distance(body.nudges[0], 0.12f * push), 1e-6f);
}

// A cryo beam chills what it touches every tick, before any blow; a beam into the air is drawn
// ending nowhere. While held, the beam's loop sounds every 0.42 s, at the weapon's pitch.
TEST_F(EnergyTriggerSteps, ACryoBeamChillsEveryTickAndTheLoopSoundsEveryFortyTwoHundredths) {
    const Slot cryo = kFirstEnergy + 72;
    BodyUnderBeam body;
    for (int i = 0; i < 20; ++i) {
        EnergyScene scene{weapons, events, w, clock, body};
        energy_trigger(scene, player, cryo, 0.0f, eye(), {});
    }
    std::vector<int> loops;
    for (int i = 1; i <= 60; ++i) {
        advance_energy_motion(weapons);
        events.sounds.clear();
        EnergyScene scene{weapons, events, w, clock, body};
        energy_trigger(scene, player, cryo, 0.0f, eye(), {false, true, false});
        EXPECT_EQ(body.chills, i);
        for (const SoundCue& cue : events.sounds)
            if (cue.name == "energy_cryo") {
                loops.push_back(i);
                EXPECT_FLOAT_EQ(cue.volume, 0.42f);
                EXPECT_FLOAT_EQ(cue.pitch, energy_weapon(cryo).pitch);
            }
    }
    ASSERT_FALSE(body.blows.empty());
    EXPECT_EQ(body.blows[0].style, 4) << "a cryo blow is a cold one";
    // 0.42 s is 25.2 ticks: the timer set on the first tick lets the loop sound again on the 27th.
    EXPECT_EQ(loops, (std::vector<int>{1, 27, 53}));

    struct Air final : QuietStrikes {
        BeamHit beam_on_ray(glm::vec3 eye, glm::vec3 aim, float range) override {
            BeamHit miss;
            miss.end = eye + range * aim;
            return miss;
        }
    } air;
    EnergyScene scene{weapons, events, w, clock, air};
    energy_trigger(scene, player, cryo, 0.0f, eye(), {false, true, false});
    EXPECT_EQ(weapons.beam.hit, 0);
    EXPECT_EQ(weapons.burn.active, 0);
    EXPECT_EQ(weapons.beam_target.kind, 2u) << "the sum forgotten";
    EXPECT_EQ(weapons.beam_target.damage, 0.0f);
}

// With a spread of 1 the third offset shows too: the aim (0, 0, −1) plus offsets of −1..1 turns a
// pellet at most to the side, never behind the shooter, and some pellets come close to that.
TEST_F(EnergyTriggerSteps, AWideSpreadTurnsPelletsUpToTheSideAndNeverBack) {
    EnergyWeapon W = energy_weapon(kFirstEnergy + 90);
    W.spread = 1.0f;
    W.pellets = 250;
    ShotOrigin o;
    o.eye = o.muzzle = eye();
    o.aim = {0.0f, 0.0f, -1.0f};
    o.grounded = true;
    float forward_most = -1.0f;  // the largest z of a pellet's direction
    for (float t : {3.0f, 17.25f, 250.5f}) {
        weapons.energy_bolts.clear();
        EnergyScene scene{weapons, events, w, t, bodies};
        fire_energy_projectile(scene, o, W, 1.0f);
        for (const EnergyBolt& b : weapons.energy_bolts)
            forward_most = std::max(forward_most, glm::normalize(b.velocity).z);
    }
    EXPECT_LE(forward_most, 1e-6f);
    EXPECT_GT(forward_most, -0.06f);
}

// A weapon taken in hand, the first or another, holds fire for at least a quarter second and ends
// a charge under way without a shot; the same weapon kept in hand does neither.
TEST_F(EnergyTriggerSteps, TakingAWeaponInHandHoldsFireAQuarterSecondAndEndsACharge) {
    const Slot charge = kFirstEnergy + 52, pulse = kFirstEnergy + 10;
    tick(charge, {});
    EXPECT_FLOAT_EQ(weapons.energy_cooldown, 0.25f) << "the first weapon in hand";
    take(charge);
    tick(charge, {true, true, false});
    ASSERT_EQ(weapons.charging, 1u);
    tick(charge, {false, true, false});
    EXPECT_EQ(weapons.charging, 1u) << "the same weapon charges on";
    tick(pulse, {false, true, false});
    EXPECT_EQ(weapons.charging, 0u);
    EXPECT_TRUE(weapons.energy_bolts.empty()) << "the charge ended without a shot";
    EXPECT_GE(weapons.energy_cooldown, 0.25f);
    int first = 0;
    for (int i = 1; i <= 30 && !first; ++i) {
        tick(pulse, {false, true, false});
        if (!weapons.energy_bolts.empty()) first = i;
    }
    // Fifteen sixtieths taken from 0.25 in single precision leave a hair above 0: one tick more.
    EXPECT_EQ(first, 16);
}

}  // namespace
}  // namespace mf::game
