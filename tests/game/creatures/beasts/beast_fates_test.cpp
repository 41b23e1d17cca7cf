// What befalls the beasts from outside their own tick: wounds, the claim of a defeat and the
// partner of a paired finish.
#include "game/creatures/beasts/beast_fates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/events.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "test_world.h"

namespace mf::game {
namespace {

using testing::kAreaX, testing::kAreaY, testing::kAreaZ;

struct WoundCue {
    std::string name;
    float volume, pitch;
};

// A wound takes the damage (never below 0), flashes the beast 0.18 s and stuns it at least 0.2 s,
// and sounds at its aim point (feet raised by 1.012 for a Rirarod, 0.594 for a Thornhound): the
// flesh hit, then the kind's hurt cry, or at death the kind's death cry and the arrow's death.
TEST(BeastWounds, DamageFlashStunAndTheCues) {
    struct Case {
        const char* what;
        CreatureKind kind;
        uint16_t health, damage;
        float stun;
        bool dies;
        uint16_t left;
        std::vector<WoundCue> cues;
    };
    const Case cases[] = {
        {"a Rirarod wounded",
         CreatureKind::Rirarod,
         54,
         20,
         0.0f,
         false,
         34,
         {{"sword_hit_flesh", 0.62f, 1.3f}, {"rirarod_hurt", 0.7f, 1.0f}}},
        {"a Thornhound left with 1",
         CreatureKind::Thornhound,
         2,
         1,
         0.5f,
         false,
         1,
         {{"sword_hit_flesh", 0.62f, 1.3f}, {"hound_hurt", 0.7f, 1.0f}}},
        {"a Thornhound killed by its last point",
         CreatureKind::Thornhound,
         1,
         1,
         0.0f,
         true,
         0,
         {{"sword_hit_flesh", 0.62f, 1.3f}, {"hound_death", 0.77f, 1.0f}, {"death_arrow", 0.6f, 1.0f}}},
        {"a Rirarod hit for more than it has",
         CreatureKind::Rirarod,
         10,
         40,
         0.1f,
         true,
         0,
         {{"sword_hit_flesh", 0.62f, 1.3f}, {"rirarod_death", 0.77f, 1.0f}, {"death_arrow", 0.6f, 1.0f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CreaturesState cs;
        HostileCreature b;
        b.id = 7;
        b.kind = k.kind;
        b.health = k.health;
        b.stun = k.stun;
        b.position = {3.0f, 40.0f, -2.0f};
        cs.hostiles.push_back(b);
        Events ev;
        EXPECT_EQ(wound_beast(cs, ev, 0, k.damage), k.dies);
        const HostileCreature& w = cs.hostiles[0];
        EXPECT_EQ(w.health, k.left);
        EXPECT_FLOAT_EQ(w.hurt_flash, 0.18f);
        EXPECT_FLOAT_EQ(w.stun, std::max(k.stun, 0.2f));
        EXPECT_EQ(w.fall.state, k.dies ? 0 : 2);
        ASSERT_EQ(ev.sounds.size(), k.cues.size());
        const glm::vec3 aim =
            b.position + glm::vec3(0.0f, k.kind == CreatureKind::Rirarod ? 1.012f : 0.594f, 0.0f);
        for (size_t i = 0; i < k.cues.size(); ++i) {
            EXPECT_EQ(ev.sounds[i].name, k.cues[i].name);
            EXPECT_FLOAT_EQ(ev.sounds[i].volume, k.cues[i].volume) << i;
            EXPECT_FLOAT_EQ(ev.sounds[i].pitch, k.cues[i].pitch) << i;
            EXPECT_EQ(ev.sounds[i].position, aim) << i;
        }
    }
}

// The finish's partner: the killing blow marks it and starts its fall clip on the finish's side;
// a finish ended at once kills it, restarting the fall when it was held (mark 2) or had none,
// keeping the time of a fall under way; every mark but the held ones clears.
TEST(BeastWounds, TheFinishPartnersMarksAndFall) {
    HostileCreature hit;
    hit.fall = BeastClip{0.9f, 1.0f, 2, {}};
    mark_finish_kill(hit, -1.0f);
    EXPECT_EQ(hit.finish_mark, 1);
    EXPECT_EQ(hit.fall.time, 0.0f);
    EXPECT_EQ(hit.fall.side, -1.0f);
    EXPECT_EQ(hit.fall.state, 0);

    struct Case {
        uint8_t mark, state;
        float time;
        float time_after;
    };
    for (const Case& k : {Case{2, 0, 0.7f, 0.0f}, Case{2, 1, 0.7f, 0.0f}, Case{1, 0, 0.7f, 0.7f},
                          Case{0, 1, 0.4f, 0.4f}, Case{0, 2, 0.5f, 0.0f}, Case{1, 2, 0.5f, 0.0f}}) {
        SCOPED_TRACE(::testing::Message() << "mark " << int(k.mark) << " fall state " << int(k.state));
        HostileCreature p;
        p.health = 30;
        p.finish_mark = k.mark;
        p.fall = BeastClip{k.time, 1.0f, k.state, {}};
        end_finish_partner(p, -1.0f);
        EXPECT_EQ(p.health, 0);
        EXPECT_EQ(p.fall.time, k.time_after);
        EXPECT_EQ(p.fall.side, -1.0f);
        EXPECT_EQ(p.fall.state, 0);
        EXPECT_EQ(p.finish_mark, 0);
    }

    CreaturesState cs;
    for (const uint8_t mark : {0, 1, 2, 1})
        cs.hostiles.emplace_back().finish_mark = mark;
    clear_finish_marks(cs);
    EXPECT_EQ(cs.hostiles[0].finish_mark, 0);
    EXPECT_EQ(cs.hostiles[1].finish_mark, 0);
    EXPECT_EQ(cs.hostiles[2].finish_mark, 2);
    EXPECT_EQ(cs.hostiles[3].finish_mark, 0);
}

// A defeat is claimed once: the first claim holds the ready pose 2.55 s and tells where the beast
// stands; a later one changes nothing.
TEST(BeastWounds, ADefeatIsClaimedOnce) {
    CreaturesState cs;
    HostileCreature b;
    b.id = 31;
    b.position = {1.0f, 2.0f, 3.0f};
    cs.hostiles.push_back(b);
    const DefeatClaim first = claim_defeat(cs, 31);
    EXPECT_TRUE(first.first);
    ASSERT_TRUE(first.at);
    EXPECT_EQ(*first.at, b.position);
    EXPECT_EQ(cs.ready_pose_timer, 2.55f);
    cs.ready_pose_timer = 1.0f;
    const DefeatClaim again = claim_defeat(cs, 31);
    EXPECT_FALSE(again.first);
    EXPECT_EQ(cs.ready_pose_timer, 1.0f);
    const DefeatClaim gone = claim_defeat(cs, 32);
    EXPECT_TRUE(gone.first);
    EXPECT_FALSE(gone.at);
}

// Beside a finish, every living beast but the partner takes its idle step: near the player on
// the ground its gait eases by 0.78.
TEST(BeastWounds, BeastsBesideAFinishStepButNotThePartner) {
    world::World w = testing::make_test_world();
    testing::fill(w, kAreaX - 8, kAreaX + 8, kAreaY - 1, kAreaY - 1, kAreaZ - 8, kAreaZ + 8,
                  world::Block::Stone);
    CreaturesState cs;
    for (const uint16_t health : {54, 54, 0}) {
        HostileCreature& b = cs.hostiles.emplace_back();
        b.health = health;
        b.position = {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f};
        b.gait = 1.0f;
    }
    step_beasts_beside(cs, &cs.hostiles[0], w, kAreaX + 2.5f, kAreaZ + 0.5f, 1.8f);
    EXPECT_EQ(cs.hostiles[0].gait, 1.0f);
    EXPECT_FLOAT_EQ(cs.hostiles[1].gait, 0.78f);
    EXPECT_EQ(cs.hostiles[2].gait, 1.0f);
}

}  // namespace
}  // namespace mf::game
