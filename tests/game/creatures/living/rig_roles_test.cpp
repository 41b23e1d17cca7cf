#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/panic.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "models/animated.h"

namespace mf::game {
namespace {

// Hit events closer than 0.12 s to the last kept one merge into it; at exactly
// 0.12 both count. Events of other names are not hits; a clip without hits
// lands at 0.45 of its length.
TEST(RigHitTimes, EventsMergeBelowATwelfthOfASecond) {
    struct Case {
        std::vector<models::ClipEvent> events;
        float length;
        std::vector<float> hits;
    };
    const std::vector<Case> cases = {
        {{{0.30f, "hit", ""}, {0.35f, "slash", ""}, {0.50f, "blood", ""}}, 1.0f, {0.30f, 0.50f}},
        {{{0.0f, "impact", ""}, {0.12f, "hit", ""}}, 1.0f, {0.0f, 0.12f}},
        {{{0.0f, "impact", ""}, {0.11f, "hit", ""}}, 1.0f, {0.0f}},
        {{{0.8f, "shockwave", ""}, {0.2f, "hit", ""}}, 1.0f, {0.2f, 0.8f}},
        {{{0.4f, "step", ""}, {0.6f, "sound", ""}}, 2.0f, {0.9f}},
        {{}, 2.0f, {0.9f}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        models::Model m;
        m.id = "hit_times";
        models::Clip c;
        c.name = "attack";
        c.length = cases[i].length;
        c.events = cases[i].events;
        m.clips.push_back(c);
        const std::vector<float> got = attack_hit_times(m, 0);
        ASSERT_EQ(got.size(), cases[i].hits.size());
        for (size_t j = 0; j < got.size(); ++j)
            EXPECT_FLOAT_EQ(got[j], cases[i].hits[j]);
    }
}

// An attack's lunge comes from its clip's name alone; all names of the table
// but "shoulder_charge" are met among the built-in kinds' attacks.
TEST(RigAttacks, LungeByTheAttackClipsName) {
    const std::map<std::string_view, float> lunges = {
        {"pounce", 1.3f},      {"charge", 2.0f},      {"thrust", 0.3f},          {"leap_bite", 1.3f},
        {"leap_attack", 1.3f}, {"coil_strike", 0.6f}, {"shoulder_charge", 1.2f}, {"zombie_lunge_bite", 0.6f},
    };
    std::map<std::string_view, int> met;
    int plain = 0;
    for (uint16_t k = 0; k < kBuiltinSpecies; ++k) {
        const CreatureRig& r = rig_of_kind(k);
        for (const RigAttack& a : r.attacks) {
            const std::string& name = r.model->clips.at(a.clip).name;
            SCOPED_TRACE(name);
            const auto it = lunges.find(name);
            EXPECT_EQ(a.lunge, it == lunges.end() ? 0.0f : it->second);
            if (it == lunges.end())
                ++plain;
            else
                ++met[it->first];
        }
    }
    EXPECT_GT(plain, 0);
    EXPECT_EQ(met.size(), lunges.size() - 1);
    EXPECT_EQ(met.count("shoulder_charge"), 0u);
}

// A model holding only the named clips, each one second long, and no bones.
models::Model model_with_clips(std::initializer_list<std::string_view> names) {
    models::Model m;
    m.id = "roles";
    for (std::string_view n : names) {
        models::Clip c;
        c.name = std::string(n);
        c.length = 1.0f;
        m.clips.push_back(c);
    }
    return m;
}

// The roles a kind's rules pick among alternative clip names: birds walk with "walk" before
// "hop"; an undead kind with "zombie_walk" takes the zombie gait (idle, walk and run), a living
// kind never does and neither does the skeleton archer, which walks with "bow_walk"; a fish
// without "run", "panic" or "swim" runs (and swims) with its walk clip; a lone "death" clip
// serves both falls.
TEST(RigRoles, EachKindPicksItsClipsByItsOwnRules) {
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    const uint16_t archer = *builtin_kind_of_key("skeleton_archer");
    const uint16_t wolf = *builtin_kind_of_key("wolf");
    const uint16_t crow = *builtin_kind_of_key("crow");
    const uint16_t trout = *builtin_kind_of_key("trout");
    ASSERT_TRUE(species_of(zombie).undead);
    ASSERT_TRUE(species_of(archer).undead);
    ASSERT_FALSE(species_of(wolf).undead);
    struct Case {
        uint16_t kind;
        std::initializer_list<std::string_view> clips;
        std::string_view idle, walk, run, swim;
    };
    const Case cases[] = {
        {crow, {"idle", "hop", "walk", "hurt"}, "idle", "walk", "walk", "walk"},
        {crow, {"idle", "hop", "hurt"}, "idle", "hop", "hop", ""},
        {zombie,
         {"idle", "zombie_idle", "walk", "zombie_walk", "run", "zombie_run", "hurt"},
         "zombie_idle",
         "zombie_walk",
         "zombie_run",
         "walk"},
        {zombie, {"idle", "zombie_walk", "hurt"}, "idle", "zombie_walk", "zombie_walk", ""},
        {wolf,
         {"zombie_idle", "idle", "zombie_walk", "walk", "zombie_run", "run", "hurt"},
         "idle",
         "walk",
         "run",
         "walk"},
        {wolf, {"idle", "bow_walk", "walk", "trot", "hurt"}, "idle", "walk", "trot", "walk"},
        {archer,
         {"zombie_idle", "idle", "zombie_walk", "walk", "bow_walk", "zombie_run", "run", "hurt"},
         "idle",
         "bow_walk",
         "run",
         "walk"},
        {archer, {"idle", "zombie_walk", "walk", "hurt"}, "idle", "walk", "walk", "walk"},
        {trout, {"idle", "walk", "hurt"}, "idle", "walk", "walk", "walk"},
        {trout, {"idle", "walk", "swim", "panic", "hurt"}, "idle", "walk", "panic", "swim"},
    };
    for (const Case& k : cases) {
        const models::Model m = model_with_clips(k.clips);
        const CreatureRig r = build_rig_clip_table(k.kind, m);
        SCOPED_TRACE(species_of(k.kind).key + " " + std::to_string(k.clips.size()));
        EXPECT_EQ(m.clips[r.idle].name, k.idle);
        EXPECT_EQ(m.clips[r.walk].name, k.walk);
        EXPECT_EQ(m.clips[r.run].name, k.run);
        EXPECT_EQ(r.swim ? std::string_view(m.clips[*r.swim].name) : std::string_view(), k.swim);
    }

    const models::Model lone = model_with_clips({"idle", "walk", "hurt", "death"});
    const CreatureRig r = build_rig_clip_table(wolf, lone);
    EXPECT_EQ(r.front_deaths, std::vector<uint16_t>{3});
    EXPECT_EQ(r.back_deaths, std::vector<uint16_t>{3});

    // An undead gait needs "zombie_idle" or "idle".
    const models::Model idle_less = model_with_clips({"zombie_walk", "walk", "hurt"});
    EXPECT_THROW(build_rig_clip_table(zombie, idle_less), Panic);
}

// A tail is rooted at the top bone of its chain: a bone named for a tail whose
// parent is not, never one deeper in the chain. The built-in kinds have
// one-bone tails, the roster's first fish chains of them.
TEST(RigLifeBones, TailRootIsTheTopOfItsChain) {
    int tails = 0, chains = 0;
    for (uint16_t k = 0; k < kBuiltinSpecies + 40; ++k) {
        const CreatureRig& r = rig_of_kind(k);
        const auto& bones = r.model->bones;
        const auto tail = [&](int32_t b) {
            return b >= 0 && size_t(b) < bones.size() &&
                   bones[size_t(b)].name.find("tail") != std::string::npos;
        };
        std::optional<size_t> top;
        int in_chain = 0;
        for (size_t i = 0; i < bones.size(); ++i) {
            if (!tail(int32_t(i))) continue;
            ++in_chain;
            if (!top && !tail(bones[i].parent)) top = i;
        }
        SCOPED_TRACE(r.model->id);
        EXPECT_EQ(r.life.tail_root, top);
        if (top) ++tails;
        if (in_chain > 1) ++chains;
    }
    EXPECT_GT(tails, 0);
    EXPECT_GT(chains, 0);
}

// A bow holder aims along the horizontal line from its torso to its arrow just before the
// release: with the creature unturned at the origin, atan2(x, −z) of that line.
TEST(RigRoles, BowAimFollowsTheArrowBeforeTheRelease) {
    int archers = 0;
    for (uint16_t k = 0; k < kBuiltinSpecies; ++k) {
        const CreatureRig& r = rig_of_kind(k);
        if (!r.shoot || !r.arrow_bone) continue;
        ++archers;
        SCOPED_TRACE(r.model->id);
        const Creature c = new_creature(1, k, glm::vec3(0.0f), 0.0f);
        const models::Pose pose =
            models::sample_clip(*r.model, r.clip(r.shoot->clip), r.shoot->release_time - 0.02f);
        size_t torso = 0;
        for (size_t b = 0; b < r.model->bones.size(); ++b)
            if (r.model->bones[b].name == "torso") torso = b;
        const glm::vec3 d =
            (creature_bone_position(r, pose, c, *r.arrow_bone) - creature_bone_position(r, pose, c, torso)) /
            c.size;
        ASSERT_GT(d.x * d.x + d.z * d.z, 0.0001f);
        EXPECT_NEAR(r.aim_yaw, std::atan2(d.x, -d.z), 1e-4f);
        EXPECT_NE(r.aim_yaw, 0.0f);
    }
    EXPECT_GT(archers, 0);
}

// A creature's pose is its clip alone once the cross-fade is done (blend 1), the previous clip's
// at its start (blend 0), and between them weighted by (3 − 2b)·b². A finished cross-fade never
// reads the previous clip, even one past the model's clips (as a stale record may hold).
TEST(RigRoles, PoseCrossFadesFromThePreviousClip) {
    const CreatureRig& r = rig_of_kind(*builtin_kind_of_key("wolf"));
    ASSERT_NE(r.walk, r.idle);
    Creature c = new_creature(1, *builtin_kind_of_key("wolf"), glm::vec3(0.0f), 0.0f);
    c.clip = r.walk;
    c.clip_time = 0.3f;
    c.prev_clip = r.idle;
    c.prev_clip_time = 0.7f;
    const models::Pose walk = models::sample_clip(*r.model, r.clip(r.walk), 0.3f);
    const models::Pose idle = models::sample_clip(*r.model, r.clip(r.idle), 0.7f);
    struct Case {
        float blend, weight;
    };
    for (const Case k :
         {Case{1.0f, 1.0f}, Case{0.0f, 0.0f}, Case{-0.5f, 0.0f}, Case{0.5f, 0.5f}, Case{0.25f, 0.15625f}}) {
        SCOPED_TRACE(k.blend);
        c.blend = k.blend;
        models::Pose want = k.weight == 1.0f ? walk : idle;
        if (k.weight > 0.0f && k.weight < 1.0f) models::blend_poses(want, walk, k.weight);
        const models::Pose got = rig_pose(c, r);
        ASSERT_EQ(got.bones.size(), want.bones.size());
        for (size_t b = 0; b < got.bones.size(); ++b) {
            EXPECT_EQ(got.bones[b].rotation, want.bones[b].rotation) << b;
            EXPECT_EQ(got.bones[b].position, want.bones[b].position) << b;
            EXPECT_EQ(got.bones[b].scale, want.bones[b].scale) << b;
            EXPECT_EQ(got.bones[b].aim, want.bones[b].aim) << b;
        }
    }
    c.blend = 1.0f;
    c.prev_clip = uint16_t(r.model->clips.size() + 3);
    EXPECT_EQ(rig_pose(c, r).bones.size(), walk.bones.size());
}

}  // namespace
}  // namespace mf::game
