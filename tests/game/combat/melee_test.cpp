#include "game/actions/blows/melee.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/hash.h"
#include "game/actions/blows/finish_open.h"
#include "game/actions/blows/swings.h"
#include "game/actions/pack_access.h"
#include "game/avatar/avatar.h"
#include "game/core/player_pose.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_draw.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/remains/severing.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game_test_world.h"
#include "stage_hands.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;

constexpr float PX = kAreaX + 0.5f, PY = kAreaY + 1.001f, PZ = kAreaZ + 0.5f;

// A player on a stone floor at (PX, PY, PZ) looking toward -z, full stamina, the item in hand.
struct Melee : ::testing::Test {
    world::World w = make_test_world();
    Game g;

    void SetUp() override {
        g = testing::player_on_floor(w, kAreaX - 6, kAreaX + 6, kAreaZ - 8, kAreaZ + 6);
        g.player.stamina = 1.0f;
        g.player.yaw = g.player.body_yaw = 0.0f;
    }
    void hold(Slot item) { set_pack_slot(g.items, g.player.mode, 0, item, 1); }
    // One melee step of the hands, answered as a stage answers it.
    void step() { melee_step(testing::StageHands(g, w).work()); }

    // Starts a swing and steps it to its end; answers the melee steps at which it struck and
    // ended (1 = the first step), and the clock at each step.
    struct Run {
        int strike = 0;
        int end = 0;
        std::vector<float> clock;
    };
    Run run(SwingKind kind, int limit = 200) {
        start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                    kind);
        EXPECT_NE(g.hands.melee_swing.item, -1);
        Run r;
        for (int i = 1; i <= limit; ++i) {
            g.hands.strike_flag = 0;
            step();
            if (g.hands.strike_flag && !r.strike) r.strike = i;
            if (g.hands.melee_swing.item == -1) {
                r.end = i;
                break;
            }
            r.clock.push_back(g.hands.melee_swing.time);
        }
        return r;
    }
    HostileCreature& beast(uint64_t id, CreatureKind kind, glm::vec3 at, uint16_t health) {
        HostileCreature b;
        b.id = id;
        b.kind = kind;
        b.position = at;
        b.health = health;
        g.creatures.hostiles.push_back(b);
        return g.creatures.hostiles.back();
    }
    size_t cues(std::string_view name) const {
        size_t n = 0;
        for (const SoundCue& c : g.events.sounds)
            n += c.name == name;
        return n;
    }
};

TEST_F(Melee, SwingsStrikeAndEndByTheTableAndTheWeaponsSpeed) {
    // Steps of 1/60 s of game time, the clock running at the weapon's speed: the strike is the
    // first step whose clock reaches strike time, the end the first that reaches the duration.
    struct Case {
        Slot item;
        SwingKind kind;
        int strike, end;
    };
    const Case cases[] = {
        {item::Sword, SwingKind::Crosscut, 11, 28},      // 0.18 · 60 = 10.8, 0.46 · 60 = 27.6
        {item::Hatchet, SwingKind::Crosscut, 10, 24},    // 0.18 / 1.19 · 60 = 9.08, 23.2
        {item::Warhammer, SwingKind::Overhead, 34, 67},  // 0.44 / 0.78 · 60 = 33.8, 66.2
        {item::Spear, SwingKind::Thrust, 11, 26},        // 0.19 / 1.04 · 60 = 10.96, 25.4
        {item::Sword, SwingKind::Riposte, 9, 26},        // 8.4, 25.2
        {item::Pickaxe, SwingKind::HandAction, 8, 17},   // the work stroke: 7.2, 16.8, no speed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " kind " + std::to_string(int(c.kind)));
        hold(c.item);
        g.hands.swing_cooldown = 0.0f;
        g.player.stamina = 1.0f;
        const Run r = run(c.kind);
        EXPECT_EQ(r.strike, c.strike);
        EXPECT_EQ(r.end, c.end);
    }
}

TEST_F(Melee, SwingSoundsPlayShortlyBeforeTheStrikeAndWorkIsSilent) {
    // An Overhead's sound when its clock crosses 0.44 − 0.1 = 0.34 (step 21: 20.4), a Riposte's
    // at 0.14 − 0.056 = 0.084 (step 6: 5.04), the Warhammer's own at 0.108 of its slower clock
    // (step 9: 8.3); the work stroke plays none.
    struct Case {
        Slot item;
        SwingKind kind;
        std::string_view sound;
        int step;
    };
    for (const Case& c : {Case{item::Sword, SwingKind::Overhead, "swing_overhead", 21},
                          Case{item::Sword, SwingKind::Riposte, "swing_riposte", 6},
                          Case{item::Warhammer, SwingKind::Crosscut, "hammer_swing", 9}}) {
        SCOPED_TRACE(c.sound);
        hold(c.item);
        g.events.sounds.clear();
        start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                    c.kind);
        g.events.sounds.clear();  // "weapon_ready"
        int at = 0;
        for (int i = 1; i <= 40 && !at; ++i) {
            step();
            if (cues(c.sound)) at = i;
        }
        EXPECT_EQ(at, c.step);
        ASSERT_EQ(g.events.sounds.size(), 1u);
        EXPECT_FLOAT_EQ(g.events.sounds[0].volume, c.kind == SwingKind::Overhead ? 0.89f : 0.71f);
        g.hands.melee_swing = MeleeSwing{};
    }
    hold(item::Sword);
    g.events.sounds.clear();
    run(SwingKind::HandAction);
    EXPECT_TRUE(g.events.sounds.empty());
}

TEST_F(Melee, StrikeNumbersFollowStaminaWeaponAndKind) {
    struct Case {
        Slot item;
        uint8_t kind;
        float stamina;
        uint16_t damage;
        float reach;
        bool heavy;
        float volume, pitch;
    };
    const Case cases[] = {
        {item::Sword, 0, 1.0f, 18, 2.45f, false, 0.682f, 1.0f},
        {item::Sword, 0, 0.35f, 18, 2.45f, false, 0.682f, 1.0f},
        {item::Sword, 0, 0.0f, 10, 2.45f, false, 0.61f, 1.0f},  // 55 % of 18 = 9.9
        {item::Sword, 4, 1.0f, 35, 2.6f, true, 0.835f, 1.0f},
        {item::Warhammer, 4, 1.0f, 54, 2.32f, true, 0.94f, 0.8f},   // 54.25; the volume caps
        {item::Hatchet, 1, 1.0f, 17, 1.98f, false, 0.673f, 1.0f},   // 16.56
        {item::Spear, 2, 1.0f, 20, 3.64f, false, 0.70f, 1.0f},      // 19.74
        {item::Warhammer, 0, 1.0f, 28, 2.17f, true, 0.772f, 0.8f},  // stagger 0.55 is heavy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " kind " + std::to_string(c.kind));
        const Strike s = strike_numbers(c.item, c.kind, c.stamina);
        EXPECT_EQ(s.damage, c.damage);
        EXPECT_NEAR(s.reach, c.reach, 1e-5f);
        EXPECT_EQ(s.heavy, c.heavy);
        EXPECT_NEAR(s.volume, c.volume, 1e-5f);
        EXPECT_FLOAT_EQ(s.pitch, c.pitch);
    }
}

TEST_F(Melee, AHitFreezesTheClockBriefly) {
    // After the strike the clock runs at 0.002 × speed for 4 steps (6 after an Overhead), then on.
    for (const SwingKind kind : {SwingKind::Crosscut, SwingKind::Overhead}) {
        SCOPED_TRACE(int(kind));
        hold(item::Sword);
        g.creatures.hostiles.clear();
        beast(7, CreatureKind::Rirarod, {PX, PY, PZ - 1.5f}, 500);
        const Run r = run(kind);
        ASSERT_GT(r.strike, 0);
        EXPECT_LT(g.creatures.hostiles[0].health, 500);
        int frozen = 0;
        for (size_t i = size_t(r.strike); i < r.clock.size(); ++i)
            if (r.clock[i] - r.clock[i - 1] < 0.003f) ++frozen;
        EXPECT_EQ(frozen, kind == SwingKind::Overhead ? 6 : 4);
        // A miss does not freeze.
        g.creatures.hostiles.clear();
        const Run miss = run(kind);
        EXPECT_EQ(miss.end, kind == SwingKind::Overhead ? 52 : 28);
    }
}

TEST_F(Melee, QueuedSwingsChainOrWaitForTheRecovery) {
    hold(item::Sword);
    // A Riposte chains once the Crosscut passes 0.18 + 0.44 × 0.28 = 0.3032 (step 19), though the
    // recovery runs; the new swing keeps the old one's kind and clock for the blend.
    start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                SwingKind::Crosscut);
    ASSERT_GT(g.hands.swing_cooldown, 0.0f);
    g.hands.queued_swing = 7;
    int chained = 0;
    for (int i = 1; i <= 30 && !chained; ++i) {
        step();
        if (g.hands.melee_swing.kind == 7) chained = i;
    }
    EXPECT_EQ(chained, 19);
    EXPECT_EQ(g.hands.melee_swing.prev_kind, 0);
    EXPECT_NEAR(g.hands.melee_swing.prev_time, 19.0f / 60.0f, 1e-5f);
    EXPECT_EQ(g.hands.melee_swing.time, 0.0f);
    EXPECT_EQ(g.hands.queued_swing, 255);

    // Any other kind waits: the swing runs to its end, and the queued one starts only when the
    // recovery is exactly 0.
    g.hands.melee_swing = MeleeSwing{};
    start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                SwingKind::Crosscut);
    g.hands.queued_swing = 1;
    int ended = 0;
    for (int i = 1; i <= 40 && !ended; ++i) {
        step();
        if (g.hands.melee_swing.item == -1) ended = i;
    }
    EXPECT_EQ(ended, 28);
    EXPECT_EQ(g.hands.queued_swing, 1);
    step();
    EXPECT_EQ(g.hands.melee_swing.item, -1) << "the recovery still runs";
    g.hands.swing_cooldown = std::nanf("");
    step();
    EXPECT_EQ(g.hands.melee_swing.item, -1) << "a recovery that is not a number is not 0";
    g.hands.swing_cooldown = 0.0f;
    step();
    EXPECT_EQ(g.hands.melee_swing.item, item::Sword);
    EXPECT_EQ(g.hands.melee_swing.kind, 1);
    EXPECT_EQ(g.hands.melee_swing.prev_kind, 255);

    // With a bow in hand between swings the queued kind waits, and ending a swing drops it.
    g.hands.melee_swing = MeleeSwing{};
    g.hands.swing_cooldown = 0.0f;
    g.hands.queued_swing = 2;
    hold(item::Bow);
    step();
    EXPECT_EQ(g.hands.melee_swing.item, -1);
    EXPECT_EQ(g.hands.queued_swing, 2);
    hold(item::Sword);
    start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                SwingKind::Crosscut);
    hold(item::Bow);
    g.hands.queued_swing = 7;
    for (int i = 0; i < 40 && g.hands.melee_swing.item != -1; ++i)
        step();
    EXPECT_EQ(g.hands.melee_swing.item, -1);
    EXPECT_EQ(g.hands.queued_swing, 255);
}

TEST_F(Melee, TheStrikeTestsReachHeightArcAndSight) {
    // A Sword Crosscut: reach 2.45 from 0.88 above the feet, arc cosine 0.38, |dy| ≤ 1.22.
    hold(item::Sword);
    g.hands.finish_hold = 0;
    struct Case {
        const char* what;
        glm::vec3 at;
        bool hit;
    };
    const float rise = 0.88f - 0.594f;  // a Thornhound's aim point over its feet
    const Case cases[] = {
        {"ahead", {PX, PY, PZ - 2.0f}, true},
        {"beyond reach", {PX, PY, PZ - 2.5f}, false},
        {"behind", {PX, PY, PZ + 1.0f}, false},
        {"to the side, outside the arc", {PX + 1.5f, PY, PZ - 0.5f}, false},
        {"to the side, inside the arc", {PX + 1.0f, PY, PZ - 1.0f}, true},
        {"straight above: no direction passes the arc", {PX, PY + rise + 0.5f, PZ}, false},
        {"too high", {PX, PY + rise + 1.3f, PZ - 1.0f}, false},
        {"behind a wall", {PX, PY, PZ - 2.3f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.creatures.hostiles.clear();
        g.hands.melee_swing = MeleeSwing{};
        const bool wall = std::string_view(c.what) == "behind a wall";
        if (wall)
            testing::fill(w, kAreaX, kAreaX, kAreaY + 1, kAreaY + 2, kAreaZ - 1, kAreaZ - 1,
                          world::Block::Stone);
        beast(1, CreatureKind::Thornhound, c.at, 100);
        run(SwingKind::Crosscut);
        EXPECT_EQ(g.creatures.hostiles[0].health < 100, c.hit);
        if (wall)
            testing::fill(w, kAreaX, kAreaX, kAreaY + 1, kAreaY + 2, kAreaZ - 1, kAreaZ - 1,
                          world::Block::Air);
    }
}

TEST_F(Melee, KilledBeastsFallToTheSweepSideAndOneStrikeOpensOneFinish) {
    hold(item::Sword);
    g.hands.finish_hold = 0;
    // A Backcut sweeps to +1 whatever the id; a Thrust uses the id's parity (even: −1).
    beast(4, CreatureKind::Rirarod, {PX, PY, PZ - 1.5f}, 5);
    run(SwingKind::Backcut);
    EXPECT_EQ(g.creatures.hostiles[0].health, 0);
    EXPECT_FLOAT_EQ(g.creatures.hostiles[0].fall.side, 1.0f);
    EXPECT_EQ(cues("rirarod_death"), 1u);
    EXPECT_EQ(cues("death_slash"), 1u);
    g.creatures.hostiles.clear();
    beast(6, CreatureKind::Rirarod, {PX, PY, PZ - 1.5f}, 5);
    run(SwingKind::Thrust);
    EXPECT_FLOAT_EQ(g.creatures.hostiles[0].fall.side, -1.0f);

    // Two beasts killed by one strike with finishes on: the first in list order opens the finish
    // (keeping its health), the other dies with its sounds and loot, and the swing ends at once.
    g.creatures.hostiles.clear();
    g.events.sounds.clear();
    g.hands.finish_hold = 1;
    g.hands.finish_counts = {0, 0};
    beast(10, CreatureKind::Rirarod, {PX - 0.4f, PY, PZ - 1.5f}, 5);
    beast(11, CreatureKind::Thornhound, {PX + 0.4f, PY, PZ - 1.5f}, 5);
    const Run r = run(SwingKind::Crosscut);
    EXPECT_EQ(r.end, r.strike);
    ASSERT_TRUE(g.player.paired_finish);
    EXPECT_EQ(g.player.paired_finish->creature_id, 10u);
    EXPECT_EQ(g.player.paired_finish->sequence, Sequence::Crown);
    EXPECT_EQ(g.hands.finish_counts[0], 1u);
    EXPECT_EQ(g.hands.finish_counts[1], 0u);
    EXPECT_EQ(g.creatures.hostiles[0].health, 5);
    EXPECT_EQ(g.creatures.hostiles[1].health, 0);
    EXPECT_EQ(cues("hound_death"), 1u);
    EXPECT_EQ(cues("rirarod_death"), 0u);
    EXPECT_TRUE(g.creatures.defeated.contains(11));
    EXPECT_EQ(g.hands.queued_swing, 255);
}

TEST_F(Melee, AFinishTurnsToTheSideWhereItsCameraHasRoom) {
    // The finish opens on the right (+x for a player looking toward -z); a wall three blocks to a
    // side shuts that side's camera in.
    Finish opened = open_paired_finish(10, 0, 0, item::Sword, {PX, PY + 1.0f, PZ - 1.5f}, 0.0f, 0.0f, 5, 1.5f,
                                       0.32f, std::nullopt);
    ASSERT_FLOAT_EQ(opened.side, 1.0f);
    const glm::vec3 eye{PX, PY + 1.26f, PZ};
    const struct {
        const char* what;
        bool right_wall, left_wall;
        float side;
    } cases[] = {{"open ground", false, false, 1.0f},
                 {"a wall on the right", true, false, -1.0f},
                 {"a wall on the left", false, true, 1.0f},
                 {"walls on both sides", true, true, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::fill(w, kAreaX + 2, kAreaX + 2, kAreaY + 1, kAreaY + 4, kAreaZ - 6, kAreaZ + 3,
                      c.right_wall ? world::Block::Stone : world::Block::Air);
        testing::fill(w, kAreaX - 2, kAreaX - 2, kAreaY + 1, kAreaY + 4, kAreaZ - 6, kAreaZ + 3,
                      c.left_wall ? world::Block::Stone : world::Block::Air);
        EXPECT_FLOAT_EQ(choose_finish_side(w, opened, eye).side, c.side);
    }
    // A walled-in side scores lower than open ground.
    EXPECT_LT(finish_room_score(w, opened, eye), 4.0f);
    testing::fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 4, kAreaZ - 6, kAreaZ + 3,
                  world::Block::Air);
    EXPECT_FLOAT_EQ(finish_room_score(w, opened, eye), 5.0f);
}

TEST_F(Melee, CreaturesStaggerAndArePushedBackOrDie) {
    hold(item::Warhammer);
    // Kind 0 is a walker on the ground; one right behind the player, inside its radius + 0.3,
    // needs no arc test.
    Creature c = new_creature(5, 0, {PX, PY, PZ + 0.2f}, 0.0f);
    c.health = 500;
    g.creatures.creatures.push_back(c);
    run(SwingKind::Crosscut);
    const Creature& hit = g.creatures.creatures[0];
    const SpeciesRecord& sp = species_of(0);
    EXPECT_EQ(hit.health, 500 - 28);
    EXPECT_EQ(hit.state, kHurt);
    EXPECT_FLOAT_EQ(hit.flinch, 0.18f);
    EXPECT_LE(hit.state_length, 1.5f) << "a heavy weapon staggers for up to 1.5 s";
    const float push = (3.0f * 0.55f + 1.4f) / std::sqrt(std::clamp(4.0f * sp.height * sp.half, 0.3f, 3.0f));
    EXPECT_NEAR(hit.push.z, push, 1e-4f) << "pushed away from the player, toward +z";
    EXPECT_NEAR(hit.push.x, 0.0f, 1e-5f);
    EXPECT_EQ(cues("weapon_hit"), 1u);

    g.creatures.creatures[0].health = 3;
    g.creatures.creatures[0].state = kIdle;
    run(SwingKind::Crosscut);
    EXPECT_EQ(g.creatures.creatures[0].health, 0);
    EXPECT_EQ(g.creatures.creatures[0].state, kDying);
    EXPECT_FALSE(g.player.paired_finish) << "creatures die outright";
}

// A zombie captured as the tick captures it, made into a body lying at `at`, `age` seconds old.
Body melee_zombie_body(glm::vec3 at, float age, uint64_t id) {
    const uint16_t kind = *builtin_kind_of_key("zombie");
    const Creature c = new_creature(id, kind, at, 0.0f);
    std::vector<models::PosedPart> capture;
    draw_creature(c, capture, [](uint32_t tile) { return models::TileAnswer{true, tile}; });
    const models::Model& m = *rig_of_kind(kind).model;
    auto body =
        make_corpse(id, m, "Zombie", remains_pose_from_rig(m, capture, m.material), 0.0f, glm::vec4(1.0f));
    EXPECT_TRUE(body.has_value());
    body->age = age;
    body->bleeds = true;
    prepare_joints(*body);
    return *body;
}

TEST_F(Melee, RemainsAreShovedAndBladesOrTheHammerCutLimbsWhereTheViewMeetsThem) {
    struct Case {
        const char* what;
        Slot item;
        float age;
        bool look_at;
        const char* sound;
        size_t sounded;
        size_t bodies_after;  // 2: a limb came off
        size_t gore;          // pieces of the hit, and of the cut
    };
    const Case cases[] = {
        {"fresh body, hammer", item::Warhammer, 10.0f, true, "corpse_thud", 1, 1, 6},
        {"dried body, hammer", item::Warhammer, 1300.0f, true, "bone_crack", 2, 2,
         6},  // the hit and the break
        {"fresh body, sword", item::Sword, 10.0f, true, "limb_sever", 1, 2, 12},
        {"fresh body, sword, looking away", item::Sword, 10.0f, false, "corpse_thud", 1, 1, 0},
        {"dried body, spear thrust", item::Spear, 1300.0f, true, "bone_crack", 1, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g.events.sounds.clear();
        g.effects.debris.clear();
        hold(c.item);
        g.creatures.remains.bodies = {melee_zombie_body({PX, PY, PZ - 1.3f}, c.age, 7)};
        const glm::vec3 centre = body_centre(g.creatures.remains.bodies[0]);
        const glm::vec3 eye = view_bob_offset(g.player);
        g.player.pitch = c.look_at ? std::atan2(centre.y - eye.y, eye.z - centre.z) : 1.3f;
        run(c.item == item::Spear ? SwingKind::Thrust : SwingKind::Crosscut);
        const std::vector<Body>& bodies = g.creatures.remains.bodies;
        ASSERT_EQ(bodies.size(), c.bodies_after);
        EXPECT_LT(bodies[0].velocity.z, -1.0f) << "shoved away from the player";
        EXPECT_GT(bodies[0].velocity.y, 0.0f);
        EXPECT_TRUE(bodies[0].awake);
        EXPECT_EQ(cues(c.sound), c.sounded);
        EXPECT_EQ(g.effects.debris.size(), c.gore);
        if (c.bodies_after == 2) {
            EXPECT_TRUE(bodies[1].limb);
            EXPECT_EQ(bodies[1].id, g.creatures.next_body_id);
            EXPECT_GT(bodies[1].velocity.y, 2.2f) << "the cut part is tossed up";
        }
    }
}

// The hit-stop follows a hit on whatever the swing strikes, each alone: a beast, a creature or a
// body of the remains freezes the clock for the Crosscut's 4 steps.
TEST_F(Melee, AHitOnACreatureOrOnTheRemainsAloneFreezesTheClockAsOnABeast) {
    enum class Struck { Beast, Creature, Body };
    for (const Struck struck : {Struck::Beast, Struck::Creature, Struck::Body}) {
        SCOPED_TRACE(int(struck));
        SetUp();
        hold(item::Sword);
        g.creatures.hostiles.clear();
        g.creatures.creatures.clear();
        g.creatures.remains.bodies.clear();
        if (struck == Struck::Beast) beast(7, CreatureKind::Rirarod, {PX, PY, PZ - 1.5f}, 500);
        if (struck == Struck::Creature) {
            Creature c = new_creature(5, 0, {PX, PY, PZ + 0.2f}, 0.0f);
            c.health = 500;
            g.creatures.creatures.push_back(c);
        }
        if (struck == Struck::Body)
            g.creatures.remains.bodies = {melee_zombie_body({PX, PY, PZ - 1.3f}, 10.0f, 7)};
        const Run r = run(SwingKind::Crosscut);
        ASSERT_GT(r.strike, 0);
        int frozen = 0;
        for (size_t i = size_t(r.strike); i < r.clock.size(); ++i)
            if (r.clock[i] - r.clock[i - 1] < 0.003f) ++frozen;
        EXPECT_EQ(frozen, 4);
    }
}

// A cut-off forearm holds nothing below the bone the view meets: hit again it is shoved and
// thuds, and nothing more comes off it.
TEST_F(Melee, ACutLimbIsNotCutAgainWhereTheHitBoneHoldsAllOfIt) {
    hold(item::Sword);
    Body body = melee_zombie_body({PX, PY, PZ - 1.3f}, 10.0f, 7);
    const models::Model& m = *body_model(body);
    size_t forearm = m.bones.size();
    for (size_t b = 0; b < m.bones.size(); ++b)
        if (m.bones[b].name.ends_with("_forearm")) forearm = b;
    ASSERT_LT(forearm, m.bones.size());
    std::optional<Body> limb = sever_body(body, forearm, 8);
    ASSERT_TRUE(limb.has_value());
    limb->limb = 1;
    limb->position = body.position;
    g.creatures.remains.bodies = {*limb};
    g.creatures.next_body_id = 8;
    const glm::vec3 centre = body_centre(g.creatures.remains.bodies[0]);
    const glm::vec3 eye = view_bob_offset(g.player);
    g.player.yaw = std::atan2(centre.x - eye.x, eye.z - centre.z);
    g.player.pitch = std::atan2(centre.y - eye.y, std::hypot(centre.x - eye.x, centre.z - eye.z));
    g.events.sounds.clear();
    run(SwingKind::Crosscut);
    ASSERT_EQ(g.creatures.remains.bodies.size(), 1u);
    EXPECT_EQ(g.creatures.next_body_id, 8u) << "no new body id was taken";
    EXPECT_EQ(cues("corpse_thud"), 1u);
    EXPECT_EQ(cues("limb_sever"), 0u);
}

// Two like bodies on one spot take the same shove, but each turns by its own seed, its index
// in the list mixed with the tick number.
TEST_F(Melee, TwoBodiesInTheArcAreShovedEachWithItsOwnSeed) {
    hold(item::Warhammer);
    g.clock = 10.3f;
    const uint64_t tick = static_cast<uint64_t>(g.clock * 60.0f);
    const Body fresh = melee_zombie_body({PX, PY, PZ - 1.3f}, 10.0f, 4);
    g.creatures.remains.bodies = {fresh, fresh};
    run(SwingKind::Crosscut);
    const std::vector<Body>& bodies = g.creatures.remains.bodies;
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(cues("corpse_thud"), 2u);
    EXPECT_GT(bodies[0].velocity.y, 0.0f);
    EXPECT_EQ(bodies[0].velocity, bodies[1].velocity);
    for (size_t i = 0; i < 2; ++i) {
        const uint64_t v = base::splitmix64((uint64_t(i) ^ tick) + 0x9e3779b97f4a7c15ull) & 0xFFFFFFFFull;
        const float turn = 2.4f * (float(v & 1023u) / 511.5f - 1.0f);
        EXPECT_FLOAT_EQ(bodies[i].spin.y - fresh.spin.y, turn) << "body " << i;
    }
    EXPECT_NE(bodies[0].spin.y, bodies[1].spin.y);
}

TEST_F(Melee, RemainsOutOfReachOrAboveAreNotHitAndNearOnesNeedNoArc) {
    hold(item::Warhammer);
    // One 1.7 above the strike's height, one behind the player within its reach.
    Body high = melee_zombie_body({PX, PY, PZ - 1.3f}, 10.0f, 1);
    high.position.y += 1.7f + 0.88f - (body_centre(high).y - PY);
    Body behind = melee_zombie_body({PX, PY, PZ + 0.25f}, 10.0f, 2);
    Body far_off = melee_zombie_body({PX, PY, PZ - 4.0f}, 10.0f, 3);
    g.creatures.remains.bodies = {high, behind, far_off};
    run(SwingKind::Crosscut);
    const std::vector<Body>& bodies = g.creatures.remains.bodies;
    EXPECT_EQ(bodies[0].velocity, glm::vec3(0.0f));
    EXPECT_GT(bodies[1].velocity.y, 0.0f) << "within its size + 0.3: hit from any side";
    EXPECT_EQ(bodies[2].velocity, glm::vec3(0.0f));
    EXPECT_EQ(cues("corpse_thud"), 1u);
}

// A struck beast sounds the weapon's hit; wounded it cries and sheds five specks of dust, killed
// it cries its death with the death slash (duller for a crushing blow) and sheds nine; a killing
// blow that opens a finish only cries, softer. Every cry rises 0.2 over the point struck.
TEST_F(Melee, AStruckBeastsCuesAndDustFollowItsFateAndTheBlow) {
    struct Case {
        const char* what;
        Slot item;
        SwingKind kind;
        uint16_t health;
        uint8_t finish_hold;
        const char* cry;
        float cry_volume;
        float slash_volume, slash_pitch;  // 0: no death slash
        size_t dust;
    };
    const Case cases[] = {
        {"wounded", item::Sword, SwingKind::Crosscut, 100, 0, "hound_hurt", 0.77f, 0.0f, 0.0f, 5},
        {"killed by the sword", item::Sword, SwingKind::Crosscut, 5, 0, "hound_death", 0.77f, 0.62f, 1.0f, 9},
        {"killed by the warhammer", item::Warhammer, SwingKind::Crosscut, 5, 0, "hound_death", 0.77f, 0.5f,
         0.82f, 9},
        {"killed overhead", item::Sword, SwingKind::Overhead, 5, 0, "hound_death", 0.77f, 0.5f, 0.82f, 9},
        {"killed into a finish", item::Sword, SwingKind::Crosscut, 5, 1, "hound_hurt", 0.69f, 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g.events.sounds.clear();
        g.effects.debris.clear();
        hold(c.item);
        g.hands.finish_hold = c.finish_hold;
        beast(3, CreatureKind::Thornhound, {PX, PY, PZ - 1.5f}, c.health);
        run(c.kind);
        EXPECT_EQ(cues("weapon_hit"), 1u);
        ASSERT_EQ(cues(c.cry), 1u);
        const auto cue = [&](std::string_view name) {
            return *std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                                 [&](const SoundCue& s) { return s.name == name; });
        };
        EXPECT_FLOAT_EQ(cue("weapon_hit").pitch, c.item == item::Warhammer ? 0.8f : 1.0f);
        EXPECT_FLOAT_EQ(cue(c.cry).volume, c.cry_volume);
        EXPECT_NEAR(cue(c.cry).position.y, PY + creature_chest_height(CreatureKind::Thornhound) + 0.2f,
                    1e-4f);
        EXPECT_EQ(cues("death_slash"), c.slash_volume > 0.0f ? 1u : 0u);
        if (c.slash_volume > 0.0f) {
            EXPECT_FLOAT_EQ(cue("death_slash").volume, c.slash_volume);
            EXPECT_FLOAT_EQ(cue("death_slash").pitch, c.slash_pitch);
        }
        EXPECT_EQ(g.effects.debris.size(), c.dust);
    }
}

// The finish a killing blow opens is the one its beast's numbers give: the horizontal distance
// and yaw from the strike's origin to the point struck, the beast's yaw and health before the
// blow, the kind's body radius, and the finish count of the kind; then turned to the roomier side
// (a wall beside the side it opens on turns it to the other).
TEST_F(Melee, AKillingBlowOpensTheFinishOfItsBeastsNumbers) {
    const struct {
        CreatureKind kind;
        float radius;
        bool walled;
    } cases[] = {{CreatureKind::Rirarod, 0.32f, false},
                 {CreatureKind::Thornhound, 0.31f, false},
                 {CreatureKind::Rirarod, 0.32f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << (c.walled ? ", walled" : ""));
        SetUp();
        hold(item::Sword);
        g.hands.finish_hold = 1;
        g.hands.finish_counts = {4, 7};
        HostileCreature& b = beast(12, c.kind, {PX + 0.6f, PY, PZ - 1.4f}, 5);
        b.yaw = 0.7f;
        const glm::vec3 aim = b.position + glm::vec3(0.0f, creature_chest_height(c.kind), 0.0f);
        const glm::vec3 d = aim - (g.player.position + glm::vec3(0.0f, 0.88f, 0.0f));
        const uint8_t kind = c.kind == CreatureKind::Rirarod ? 0 : 1;
        const Finish opened =
            open_paired_finish(12, kind, g.hands.finish_counts[kind], item::Sword, aim, std::atan2(d.x, -d.z),
                               0.7f, 5, std::hypot(d.x, d.z), c.radius, std::nullopt);
        // The wall stands two blocks to the side the finish opens on (+x its right for a player
        // looking toward -z).
        testing::fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 4, kAreaZ - 6, kAreaZ + 3,
                      world::Block::Air);
        const int wall = opened.side > 0.0f ? kAreaX + 2 : kAreaX - 2;
        if (c.walled)
            testing::fill(w, wall, wall, kAreaY + 1, kAreaY + 4, kAreaZ - 6, kAreaZ + 3, world::Block::Stone);
        const Finish want = choose_finish_side(w, opened, g.player.position + glm::vec3(0.0f, 1.26f, 0.0f));
        EXPECT_EQ(want.side, c.walled ? -opened.side : opened.side);
        run(SwingKind::Crosscut);
        ASSERT_TRUE(g.player.paired_finish);
        EXPECT_EQ(*g.player.paired_finish, want);
        EXPECT_EQ(g.hands.finish_counts[kind], kind == 0 ? 5u : 8u);
        EXPECT_EQ(g.hands.finish_counts[1 - kind], kind == 0 ? 7u : 4u);
    }
}

// The strike comes from 0.88 over the feet, or no lower than 0.45 over a quicksand's hold, and
// reaches beasts whose point struck rises within 1.22 over it.
TEST_F(Melee, TheStrikeRisesFromTheChestOrAboveTheQuicksand) {
    struct Case {
        const char* what;
        bool sunk;
        float rise;  // of the point struck over the strike's origin
        bool hit;
    };
    const Case cases[] = {
        {"standing, just within above", false, 1.21f, true},
        {"standing, just beyond above", false, 1.23f, false},
        {"sunk, just within above", true, 1.21f, true},
        {"sunk, just beyond above", true, 1.23f, false},
    };
    const float chest = creature_chest_height(CreatureKind::Thornhound);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        hold(item::Sword);
        g.hands.finish_hold = 0;
        float origin = PY + 0.88f;
        if (c.sunk) {
            // Held 0.6 under the sand's anchor: the strike rises from 0.45 over the anchor.
            g.avatar.quicksand.state = 0;
            g.avatar.quicksand.anchor = g.player.position + glm::vec3(0.0f, 0.6f, 0.0f);
            origin = g.avatar.quicksand.anchor.y + 0.45f;
        }
        beast(1, CreatureKind::Thornhound, {PX, origin + c.rise - chest, PZ - 1.5f}, 100);
        run(SwingKind::Crosscut);
        EXPECT_EQ(g.creatures.hostiles[0].health < 100, c.hit);
    }
}

// The swing sounds of the built-in weapons, the arsenal's classes and the swing table's own.
TEST(MeleeSwingSound, FollowsTheWeaponThenItsClassThenTheSwing) {
    const ArsenalWeapon* axe = nullptr;
    const ArsenalWeapon* plain = nullptr;
    for (const ArsenalWeapon& w : arsenal_weapons()) {
        if (!axe && w.class_name == "axe") axe = &w;
        if (!plain && w.rig != Rig::Bow && !swing_sound_name(w, 0) && !swing_sound_name(w, 2)) plain = &w;
    }
    ASSERT_NE(axe, nullptr);
    ASSERT_NE(plain, nullptr);
    const struct {
        Slot item;
        uint8_t kind;
        std::string_view sound;
    } cases[] = {
        {item::Sword, 0, "swing_crosscut"},   {item::Sword, 2, "swing_thrust"},
        {item::Sword, 4, "swing_overhead"},   {item::Hatchet, 0, "hatchet_swing"},
        {item::Warhammer, 4, "hammer_swing"}, {item::Spear, 2, "spear_thrust"},
        {axe->slot, 1, "hatchet_swing"},      {plain->slot, 7, "swing_riposte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(melee_swing_sound(c.item, c.kind), c.sound) << c.item << " " << int(c.kind);
}

// A body is struck from 0.88 over the feet while its middle is within 1.6 of that in height, and
// is shoved by the weapon's stagger: 3 × stagger + 1.6 away, 1.6 × stagger + 0.6 up.
TEST_F(Melee, RemainsAreShovedByTheStaggerWithinTheirHeight) {
    struct Case {
        const char* what;
        Slot item;
        SwingKind kind;
        float rise;  // of the body's middle over the strike's height
        bool hit;
    };
    const Case cases[] = {
        {"hammer, level", item::Warhammer, SwingKind::Crosscut, 0.0f, true},
        {"spear, level", item::Spear, SwingKind::Thrust, 0.0f, true},
        {"hammer, just within above", item::Warhammer, SwingKind::Crosscut, 1.59f, true},
        {"hammer, just beyond above", item::Warhammer, SwingKind::Crosscut, 1.61f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        hold(c.item);
        Body body = melee_zombie_body({PX, PY, PZ - 1.3f}, 10.0f, 4);
        body.position.y += c.rise + 0.88f - (body_centre(body).y - PY);
        g.creatures.remains.bodies = {body};
        run(c.kind);
        const Body& after = g.creatures.remains.bodies[0];
        if (!c.hit) {
            EXPECT_EQ(after.velocity, body.velocity);
            continue;
        }
        const float s = weapon_terms(c.item).stagger;
        const glm::vec3 centre = body_centre(body);
        const glm::vec2 away = glm::normalize(glm::vec2(centre.x - PX, centre.z - PZ));
        Body want = body;
        push_body(want, {away.x * (3.0f * s + 1.6f), 1.6f * s + 0.6f, away.y * (3.0f * s + 1.6f)}, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(after.velocity[i], want.velocity[i], 1e-4f) << i;
    }
}

// A swing that chains from the one before is marked so for the pose's blend; one started after
// the recovery is not.
TEST_F(Melee, OnlyAChainedSwingIsMarkedChained) {
    hold(item::Sword);
    start_swing(g.hands, g.player, g.events, held_item(g.items, g.player.mode), hand_point(g.player),
                SwingKind::Crosscut);
    g.hands.queued_swing = 7;
    for (int i = 0; i < 30 && g.hands.melee_swing.kind != 7; ++i)
        step();
    ASSERT_EQ(g.hands.melee_swing.kind, 7);
    EXPECT_EQ(g.hands.melee_swing.chained, 1);
    g.hands.melee_swing = MeleeSwing{};
    g.hands.swing_cooldown = 0.0f;
    g.hands.queued_swing = 1;
    step();
    ASSERT_EQ(g.hands.melee_swing.kind, 1);
    EXPECT_EQ(g.hands.melee_swing.chained, 0);
}

}  // namespace
}  // namespace mf::game
