// The hunting beasts near the player: their growls, attack calls and footsteps, and their bites.
#include "game/creatures/beasts/hunt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "test_world.h"

namespace mf::game {
namespace {

using testing::kAreaX, testing::kAreaY, testing::kAreaZ;

const char* hunt_step_sound(world::Block) {
    return "step_stone";
}

// How each kind bites: its teeth's cue, the knock-back speed and the cause of a fall.
TEST(HuntingBeasts, EachKindsBite) {
    const BeastBite r = beast_bite(CreatureKind::Rirarod), t = beast_bite(CreatureKind::Thornhound);
    EXPECT_STREQ(r.sound, "rirarod_impact");
    EXPECT_EQ(r.knock_back, 2.7f);
    EXPECT_EQ(r.cause, FallCause::Rirarod);
    EXPECT_STREQ(t.sound, "hound_bite");
    EXPECT_EQ(t.knock_back, 1.75f);
    EXPECT_EQ(t.cause, FallCause::Thornhound);
}

// A beast 6 m off on open ground hunts the standing player: the growl when it is first alerted
// and the attack call when its strike starts sound at its head point (1.2696 above the feet of a
// Rirarod, 0.7452 of a Thornhound), volumes 0.71 and 0.77; its paces sound at its feet with the
// kind's volume and pitch (0.4 and 0.74, 0.23 and 1.22) while it is alert.
TEST(HuntingBeasts, GrowlCallAndPacesOfEachKind) {
    struct Case {
        CreatureKind kind;
        const char *growl, *attack;
        float step_volume, step_pitch;
    };
    for (const Case& k :
         {Case{CreatureKind::Rirarod, "rirarod_growl", "rirarod_attack", 0.4f, 0.74f},
          Case{CreatureKind::Thornhound, "hound_growl", "hound_attack", 0.23f, 1.22f}}) {
        SCOPED_TRACE(k.growl);
        world::World w = testing::make_test_world();
        testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 1, kAreaY - 1, kAreaZ - 8, kAreaZ + 8,
                      world::Block::Stone);
        Player player;
        player.position = {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f};
        CreaturesState cs;
        cs.hostiles.push_back(new_hostile_creature(
            8, k.kind, {}, player.position + glm::vec3(6.0f, 0.0f, 0.0f), -base::kHalfPi, 1.0f));
        int growls = 0, calls = 0, paces = 0, bites = 0;
        for (int i = 0; i < 240; ++i) {
            Events ev;
            advance_hunting_beasts(cs, ev, w, player, 10.0f + float(i) / 60.0f, {true, player.position},
                                   1.78f, false, hunt_step_sound, [&](HostileCreature&, float) { ++bites; });
            const HostileCreature& b = cs.hostiles[0];
            // The sounds come from the beast's head as its pose puts it (the hound's chest and neck
            // chain, the Rirarod's head raised by the pose).
            const glm::vec3 head =
                creature_head_pose(k.kind != CreatureKind::Rirarod, b.attack.time, b.position, b.yaw);
            for (const audio::SoundCue& cue : ev.sounds) {
                if (cue.name == k.growl) {
                    ++growls;
                    EXPECT_EQ(cue.position, head);
                    EXPECT_FLOAT_EQ(cue.volume, 0.71f);
                    EXPECT_FLOAT_EQ(cue.pitch, 1.0f);
                    EXPECT_FLOAT_EQ(b.next_growl, 10.0f + float(i) / 60.0f + 4.5f);
                } else if (cue.name == k.attack) {
                    ++calls;
                    EXPECT_EQ(cue.position, head);
                    EXPECT_FLOAT_EQ(cue.volume, 0.77f);
                    EXPECT_FLOAT_EQ(cue.pitch, 1.0f);
                } else if (cue.name == "step_stone") {
                    ++paces;
                    EXPECT_EQ(cue.position, b.position);
                    EXPECT_FLOAT_EQ(cue.volume, k.step_volume);
                    EXPECT_FLOAT_EQ(cue.pitch, k.step_pitch);
                } else {
                    ADD_FAILURE() << cue.name;
                }
            }
        }
        EXPECT_EQ(growls, 1);
        EXPECT_GT(calls, 0);
        EXPECT_GT(paces, 0);
        EXPECT_GT(bites, 0);
    }
}

// Only the tick that alerts a beast may bring its growl, and not before its growl time: a beast
// already alert stays silent, one alerted again within 4.5 s of its growl too, and a muted tick
// keeps the growl back though the time moves on.
TEST(HuntingBeasts, AGrowlOnlyWhenFirstAlerted) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 20, kAreaX + 20, kAreaY - 1, kAreaY - 1, kAreaZ - 8, kAreaZ + 8,
                  world::Block::Stone);
    Player player;
    player.position = {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f};
    struct Case {
        const char* what;
        uint8_t engaged;
        float next_growl;
        bool muted;
        int growls;
    };
    for (const Case& k :
         {Case{"alerted now", 0, 0.0f, false, 1}, Case{"alert already", 1, 0.0f, false, 0},
          Case{"before its growl time", 0, 12.0f, false, 0}, Case{"muted", 0, 0.0f, true, 0}}) {
        SCOPED_TRACE(k.what);
        CreaturesState cs;
        HostileCreature b =
            new_hostile_creature(8, CreatureKind::Thornhound, {},
                                 player.position + glm::vec3(6.0f, 0.0f, 0.0f), -base::kHalfPi, 1.0f);
        b.engaged = k.engaged;
        b.next_growl = k.next_growl;
        cs.hostiles.push_back(b);
        int growls = 0;
        for (int i = 0; i < 6 * 60; ++i) {
            Events ev;
            advance_hunting_beasts(cs, ev, w, player, 10.0f + float(i) / 60.0f, {true, player.position},
                                   1.78f, k.muted, hunt_step_sound, [](HostileCreature&, float) {});
            for (const audio::SoundCue& cue : ev.sounds)
                growls += cue.name == "hound_growl" ? 1 : 0;
        }
        EXPECT_EQ(growls, k.growls);
        if (k.engaged == 0 && k.next_growl == 0.0f) EXPECT_NEAR(cs.hostiles[0].next_growl, 14.5f, 0.02f);
    }
}

}  // namespace
}  // namespace mf::game
