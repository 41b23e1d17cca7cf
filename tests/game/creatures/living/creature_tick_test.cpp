// The creature tick's own rules: which creatures it lets go (behind the viewer, the undead by
// day), the day fraction the young grow by, the pitch of a voice by size, a parried creature's
// stagger and the thud of a falling body.
#include "game/creatures/living/creature_tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_draw.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/records/catalogues/species_sounds.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

uint16_t tick_kind(std::string_view key) {
    return *builtin_kind_of_key(key);
}

const char* tick_no_step(world::Block) {
    return "step";
}

// The player at the area's middle facing −z (yaw 0), in Normal mode; no spawning.
struct CreatureTickRules : ::testing::Test {
    world::World w = testing::make_test_world();
    CreaturesState cs;
    Events events;
    Player player;
    void SetUp() override {
        player.position = {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f};
        player.yaw = 0.0f;
        cs.next_spawn_time = 1e9f;
    }
    Creature& put(std::string_view key, glm::vec3 offset, uint64_t id) {
        cs.creatures.push_back(new_creature(id, tick_kind(key), player.position + offset, 0.0f));
        return cs.creatures.back();
    }
    bool kept(uint64_t id) const { return find_creature(cs.creatures, id).has_value(); }
    void tick(uint16_t minutes = 720) {
        step_creatures(cs, events, w, player, true, 1.0f, minutes, player.position, {}, tick_no_step);
    }
};

// Beyond 54 a creature behind the viewer (F · its direction below −0.3) goes; in front or to the
// side it stays.
TEST_F(CreatureTickRules, ACreatureFarBehindTheViewerGoes) {
    put("deer", {0.0f, 0.0f, -60.0f}, 1);  // ahead
    put("deer", {0.0f, 0.0f, 60.0f}, 2);   // behind
    put("deer", {60.0f, 0.0f, 0.0f}, 3);   // beside
    put("deer", {0.0f, 0.0f, 50.0f}, 4);   // behind but within 54
    put("deer", {40.0f, 0.0f, 45.0f}, 5);  // behind at −0.75, 60.2 away
    tick();
    EXPECT_TRUE(kept(1));
    EXPECT_FALSE(kept(2));
    EXPECT_TRUE(kept(3));
    EXPECT_TRUE(kept(4));
    EXPECT_FALSE(kept(5));
}

// A zombie 30 away under the open sky goes by day (from 375 to 1184) and stays by night.
TEST_F(CreatureTickRules, TheUndeadGoInDaylight) {
    for (const auto& [minutes, stays] : {std::pair{uint16_t(720), false},
                                         {uint16_t(375), false},
                                         {uint16_t(1184), false},
                                         {uint16_t(374), true},
                                         {uint16_t(1185), true},
                                         {uint16_t(100), true}}) {
        cs.creatures.clear();
        put("zombie", {0.0f, 0.0f, -30.0f}, 9);
        tick(minutes);
        EXPECT_EQ(kept(9), stays) << minutes;
    }
}

// Across midnight the young grow by the minutes that passed: (t + 1440 − t0)/1440 of a day, a
// third of their growth a day.
TEST_F(CreatureTickRules, TheYoungGrowByTheDayFractionAcrossMidnight) {
    Creature& fawn = put("deer", {0.0f, 0.0f, -5.0f}, 11);
    fawn.growth = 0.5f;
    cs.remembered_minutes = 1430;
    tick(10);
    EXPECT_NEAR(cs.creatures[0].growth, 0.5f + (20.0f / 1440.0f) / 3.0f, 1e-6f);
    EXPECT_EQ(cs.remembered_minutes, 10);
}

// A parried creature reels in its hurt clip for at least 0.74 s, its clock from 0.
TEST_F(CreatureTickRules, AParriedCreatureReels) {
    Creature& z = put("zombie", {0.0f, 0.0f, -2.0f}, 12);
    z.state_time = 3.0f;
    stagger_parried(z);
    const CreatureRig& rig = rig_of_kind(z.kind);
    EXPECT_EQ(z.state, kHurt);
    EXPECT_EQ(z.state_time, 0.0f);
    EXPECT_EQ(z.state_length, std::max(rig.length(rig.hurt), 0.74f));
    EXPECT_EQ(z.flinch, 0.15f);
}

models::TileAnswer tick_own_layer(uint32_t tile) {
    return {true, tile};
}

// A zombie's body, captured standing as the tick captures it.
Body tick_zombie_body(glm::vec3 at, uint64_t id) {
    const uint16_t kind = tick_kind("zombie");
    const Creature c = new_creature(id, kind, at, 0.0f);
    std::vector<models::PosedPart> capture;
    draw_creature(c, capture, tick_own_layer);
    const models::Model& m = *rig_of_kind(kind).model;
    auto body =
        make_corpse(id, m, "Zombie", remains_pose_from_rig(m, capture, m.material), 0.0f, glm::vec4(1.0f));
    EXPECT_TRUE(body.has_value());
    return *body;
}

// A landing body thuds at an eighth of its landing speed, at most 0.6: a fresh body's "corpse_thud"
// at pitch 0.9, a body gone to bones (0.9 of its flesh span, 1296 s) "bone_crack" at 1.15.
TEST_F(CreatureTickRules, ALandingBodyThudsByItsSpeed) {
    testing::fill(w, kAreaX - 4, kAreaX + 4, kAreaY - 1, kAreaY - 1, kAreaZ - 4, kAreaZ + 4,
                  world::Block::Stone);
    struct Case {
        float height;
        float age;
        const char* name;
        float pitch;
        bool capped;  // the landing speed is past 4.8
    };
    for (const Case& k :
         {Case{0.35f, 0.0f, "corpse_thud", 0.9f, false}, Case{12.0f, 0.0f, "corpse_thud", 0.9f, true},
          Case{0.35f, 1300.0f, "bone_crack", 1.15f, false}}) {
        cs.remains = {};
        Body body = tick_zombie_body(player.position + glm::vec3(1.0f, k.height, 0.0f), 4);
        body.age = k.age;
        body.stage = k.age > 0.0f ? 1 : 0;
        add_remains(cs.remains, std::move(body), player.position);
        bool landed = false;
        for (int step = 0; step < 600 && !landed; ++step) {
            // The same step on a copy tells the landing speed the thud is played by.
            Remains copy = cs.remains;
            const auto happened = advance_corpses(copy, w, player.position, 1.0f / 60.0f, 18.4f);
            events.sounds.clear();
            step_remains(cs, events, w, player, float(step) / 60.0f, 18.4f);
            if (happened.empty()) continue;
            landed = true;
            ASSERT_EQ(happened[0].kind, RemainsEvent::Thud);
            ASSERT_EQ(events.sounds.size(), 1u);
            EXPECT_EQ(events.sounds[0].name, k.name) << k.height;
            EXPECT_EQ(events.sounds[0].pitch, k.pitch) << k.height;
            EXPECT_EQ(happened[0].value > 4.8f, k.capped) << happened[0].value;
            if (k.capped)
                EXPECT_EQ(events.sounds[0].volume, 0.6f);
            else
                EXPECT_NEAR(events.sounds[0].volume * 8.0f, happened[0].value, 1e-5f);
        }
        EXPECT_TRUE(landed) << k.height;
    }
}

// A walking player kicks the bodies underfoot into a spin of up to 4 about each axis.
TEST_F(CreatureTickRules, BodiesKickedUnderfootSpinUpToFour) {
    for (uint64_t id = 1; id <= 60; ++id) {
        Body b;
        b.id = id;
        b.position = player.position;
        b.awake = false;
        cs.remains.bodies.push_back(b);
    }
    player.velocity = {1.0f, 0.0f, 0.0f};
    step_remains(cs, events, w, player, 2.0f, 18.4f);
    float lo = 0.0f, hi = 0.0f;
    for (const Body& b : cs.remains.bodies) {
        EXPECT_NEAR(b.velocity.x, 0.9f, 1e-6f);
        for (int k = 0; k < 3; ++k) {
            lo = std::min(lo, b.spin[k]);
            hi = std::max(hi, b.spin[k]);
        }
    }
    EXPECT_GE(lo, -4.0f);
    EXPECT_LE(hi, 4.0f);
    EXPECT_LT(lo, -3.6f);
    EXPECT_GT(hi, 3.6f);
}

// A walking player (0.4 or faster) shoves the bodies within reach of the feet, 0.45 for a limb and
// 0.55 × radius + 0.3 for a body (a body without bones has radius 0.15: 0.3825), from 0.8 below the
// feet to 1.3 above: a body along the walk at 0.9 of it, a limb at 1.4 and at least 1.2 upward.
TEST_F(CreatureTickRules, BodiesUnderfootArePushedWithinTheirReach) {
    struct Case {
        bool limb;
        glm::vec3 offset;
        float walk;
        bool pushed;
    };
    const Case cases[] = {
        {true, {0.45f, 0.0f, 0.0f}, 2.0f, true},    {true, {0.46f, 0.0f, 0.0f}, 2.0f, false},
        {true, {0.0f, 0.0f, -0.45f}, 2.0f, true},   {false, {0.38f, 0.0f, 0.0f}, 2.0f, true},
        {false, {0.39f, 0.0f, 0.0f}, 2.0f, false},  {false, {0.0f, -0.8f, 0.0f}, 2.0f, true},
        {false, {0.0f, -0.81f, 0.0f}, 2.0f, false}, {false, {0.0f, 1.3f, 0.0f}, 2.0f, true},
        {false, {0.0f, 1.31f, 0.0f}, 2.0f, false},  {true, {0.2f, 0.0f, 0.0f}, 0.4f, true},
        {true, {0.2f, 0.0f, 0.0f}, 0.39f, false},
    };
    // At the origin the offsets are the distances themselves, with no rounding.
    player.position = glm::vec3(0.0f);
    for (const Case& k : cases) {
        Body b;
        b.id = 7;
        b.limb = k.limb;
        b.position = k.offset;
        b.awake = false;  // a resting body: only the push moves it
        cs.remains.bodies = {b};
        player.velocity = {k.walk, 0.0f, 0.0f};
        step_remains(cs, events, w, player, 3.0f, 18.4f);
        const Body& after = cs.remains.bodies.at(0);
        EXPECT_EQ(after.awake, k.pushed) << k.limb << " " << k.offset.x << " " << k.offset.y << " " << k.walk;
        if (!k.pushed) continue;
        EXPECT_NEAR(after.velocity.x, k.walk * (k.limb ? 1.4f : 0.9f), 1e-6f);
        EXPECT_EQ(after.velocity.y, k.limb ? 1.2f : 0.0f);
    }
}

// A skeleton archer drawing its bow at a player 10 away: the cue's pitch is the voice's times
// (1/size)^0.45, a small archer sounding higher.
TEST_F(CreatureTickRules, AVoiceIsPitchedByTheCreaturesSize) {
    testing::fill(w, kAreaX - 16, kAreaX + 16, kAreaY - 1, kAreaY - 1, kAreaZ - 16, kAreaZ + 16,
                  world::Block::Stone);
    player.mode = GameMode::Normal;
    player.health = 1.0f;
    Creature& archer = put("skeleton_archer", {0.0f, 0.0f, -10.0f}, 21);
    archer.size = 0.5f;
    archer.yaw = base::kPi;  // facing the player
    const auto bow = species_sound(tick_kind("skeleton_archer"), 6);
    ASSERT_TRUE(bow);
    std::optional<SoundCue> heard;
    for (int step = 0; step < 600 && !heard; ++step) {
        events.sounds.clear();
        step_creatures(cs, events, w, player, true, float(step) / 60.0f, 1200, player.position, {},
                       tick_no_step);
        for (const SoundCue& cue : events.sounds)
            if (cue.name == bow->name) heard = cue;
    }
    ASSERT_TRUE(heard) << "the archer never drew";
    EXPECT_NEAR(heard->pitch, std::clamp(bow->pitch * std::pow(2.0f, 0.45f), 0.45f, 2.4f), 1e-5f);
}

// An arrow meets the player's body up to 0.05 above its top: 1.78 standing, 1.25 crouching; an
// arrow just above a crouching player's head flies over it.
TEST_F(CreatureTickRules, ArrowsFlyOverACrouchingPlayer) {
    player.mode = GameMode::Normal;
    player.health = 1.0f;
    struct Case {
        bool crouched;
        float height;  // above the feet, where the arrow meets the body
        bool hits;
    };
    for (const Case& k : {Case{false, 1.81f, true}, Case{false, 1.87f, false}, Case{true, 1.28f, true},
                          Case{true, 1.35f, false}, Case{true, 1.0f, true}}) {
        // Half a block in front, flying at the player: it meets it in the first step.
        cs.arrows = {
            CreatureArrow{0, player.position + glm::vec3(0.0f, k.height, -0.45f), {0.0f, 0.0f, 6.0f}}};
        player.crouched = k.crouched ? 1 : 0;
        size_t arrived = 0;
        for (int step = 0; step < 3; ++step)
            arrived +=
                step_creatures(cs, events, w, player, true, 1.0f, 720, player.position, {}, tick_no_step)
                    .arrived.size();
        EXPECT_EQ(arrived, k.hits ? 1u : 0u) << k.crouched << " " << k.height;
    }
}

// The dying are let go when their death motion has run 4.5 s (11 s after drowning); the living go
// at 76, or 106.4 while hunting, even behind the viewer.
TEST_F(CreatureTickRules, TheDeadAndTheFarAreLetGoAtTheirEdges) {
    struct Case {
        const char* key;
        glm::vec3 offset;
        uint8_t state;
        float state_time;
        bool drowned;
        bool engaged;
        bool stays;
    };
    const Case cases[] = {
        {"deer", {0, 0, -5}, kDying, 4.48f, false, false, true},
        {"deer", {0, 0, -5}, kDying, 4.5f, false, false, false},
        {"deer", {0, 0, -5}, kDying, 10.98f, true, false, true},
        {"deer", {0, 0, -5}, kDying, 11.0f, true, false, false},
        {"deer", {0, 0, -75.9f}, kIdle, 0.0f, false, false, true},
        {"deer", {0, 0, -76.0f}, kIdle, 0.0f, false, false, false},
        {"deer", {0, 0, -106.3f}, kIdle, 0.0f, false, true, true},
        {"deer", {0, 0, -106.5f}, kIdle, 0.0f, false, true, false},
        {"deer", {0, 0, 106.3f}, kIdle, 0.0f, false, true, true},  // behind, but hunting
        {"zombie", {0, 0, -30}, kIdle, 0.0f, false, true, true},   // in the open, hunting
    };
    for (const Case& k : cases) {
        cs.creatures.clear();
        Creature& c = put(k.key, k.offset, 31);
        c.state = k.state;
        c.state_time = k.state_time;
        c.water.drowned = k.drowned ? 1 : 0;
        c.engaged = k.engaged ? 1 : 0;
        if (k.state == kDying) c.health = 0;
        tick();
        EXPECT_EQ(kept(31), k.stays) << k.key << " " << k.offset.z << " " << k.state_time;
    }
}

}  // namespace
}  // namespace mf::game
