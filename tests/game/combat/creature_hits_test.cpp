// What one hit does to a creature of the list: the hurt voice and its dust, the death sounds of
// each style, the reward record of a kill, the beam that meets nothing and the beasts a strike
// passes over.
#include "game/creatures/living/creature_hits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/core/events.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/game.h"
#include "game/records/catalogues/species_sounds.h"
#include "game/records/saved/remains.h"
#include "game_test_world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

struct CreatureHits : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
    uint16_t kind(std::string_view key) const { return *builtin_kind_of_key(key); }
    Creature& put(std::string_view key, uint64_t id, glm::vec3 offset = {0.0f, 0.0f, -2.0f}) {
        Creature c = new_creature(id, kind(key), g.player.position + offset, 0.0f);
        c.position.y = float(kAreaY) + 1.0f;
        g.creatures.creatures.push_back(c);
        return g.creatures.creatures.back();
    }
    CreatureHit hit(uint64_t id, uint16_t damage) {
        return hit_creature(g.creatures, g.events, g.effects, g.player, id, damage, {}, false, kDeathSlash);
    }
};

// A hit that leaves health plays the kind's hurt voice 0.2 above its centre and throws four specks
// of dust; a kill throws nine more.
TEST_F(CreatureHits, AHitCriesOutAndRaisesDust) {
    const Creature& bear = put("bear", 40);
    const glm::vec3 centre = creature_centre(bear);
    const auto voice = species_sound(kind("bear"), 3);
    ASSERT_TRUE(voice);
    ASSERT_TRUE(hit(40, 1).landed);
    ASSERT_EQ(g.events.sounds.size(), 1u);
    EXPECT_EQ(g.events.sounds[0].name, voice->name);
    EXPECT_NEAR(glm::distance(g.events.sounds[0].position, centre + glm::vec3(0.0f, 0.2f, 0.0f)), 0.0f,
                1e-5f);
    EXPECT_EQ(g.effects.debris.size(), 4u);
    ASSERT_TRUE(hit(40, 60000).kill);
    EXPECT_EQ(g.effects.debris.size(), 13u);
    EXPECT_EQ(g.creatures.ready_pose_timer, 2.55f) << "the player holds the ready pose after a kill";
}

// Each way of dying has its sound: (name, volume, pitch), the fall's by the body's size.
TEST_F(CreatureHits, EachDeathStyleHasItsSound) {
    const uint16_t deer = kind("deer");
    const SpeciesRecord& sp = species_of(deer);
    const float l = std::clamp(sp.height * sp.half, 0.05f, 0.9f);
    const glm::vec3 c{1.0f, 2.0f, 3.0f};
    struct Case {
        uint8_t style;
        const char* name;
        float volume, pitch;
        glm::vec3 at;
    };
    const Case cases[] = {
        {kDeathSlash, "death_slash", 0.62f, 1.0f, c},
        {kDeathHeavy, "death_slash", 0.5f, 0.82f, c},
        {kDeathArrow, "death_arrow", 0.66f, 1.0f, c},
        {kDeathFall, "death_fall_thud", 0.5f + 0.45f * l, 1.1f - 0.3f * l, c - glm::vec3(0.0f, 0.4f, 0.0f)},
        {kDeathDrowned, "death_drown", 0.7f, 1.0f, c},
        {kDeathBurned, "death_burn", 0.72f, 1.0f, c},
    };
    for (const Case& k : cases) {
        Events events;
        creature_death_sounds(events, deer, k.style, c);
        ASSERT_FALSE(events.sounds.empty()) << int(k.style);
        const SoundCue& s = events.sounds.back();
        EXPECT_EQ(s.name, k.name) << int(k.style);
        EXPECT_NEAR(s.volume, k.volume, 1e-6f) << int(k.style);
        EXPECT_NEAR(s.pitch, k.pitch, 1e-6f) << int(k.style);
        EXPECT_EQ(s.position, k.at) << int(k.style);
    }
}

// The loot of a kill scales with (0.6·growth + 0.4)² times the adult size, at most 1.5; a creature
// no longer in the list is credited 1.2 ahead of the player, at chest height.
TEST_F(CreatureHits, TheKillsLootScaleAndPlace) {
    struct Case {
        float growth, adult, scale;
    };
    for (const Case k : {Case{1.0f, 1.0f, 1.0f}, Case{0.5f, 1.0f, 0.49f}, Case{0.0f, 1.0f, 0.16f},
                         Case{1.0f, 1.2f, 1.2f}, Case{1.0f, 2.0f, 1.5f}, Case{1.4f, 1.0f, 1.0f}}) {
        g.creatures.creatures.clear();
        Creature& c = put("deer", 8);
        c.growth = k.growth;
        c.adult_size = k.adult;
        const CreatureKill kill = on_creature_killed(g.creatures, g.player, kind("deer"), 8);
        EXPECT_NEAR(kill.loot_scale, k.scale, 1e-5f) << k.growth << " " << k.adult;
    }
    g.player.yaw = 0.5f;
    const CreatureKill gone = on_creature_killed(g.creatures, g.player, kind("deer"), 999);
    EXPECT_NEAR(glm::distance(gone.at, g.player.position +
                                           glm::vec3(1.2f * std::sin(0.5f), 0.5f, -1.2f * std::cos(0.5f))),
                0.0f, 1e-5f);
}

// A beam that meets no creature ends at its range with tag 2 and no target.
TEST_F(CreatureHits, ABeamThroughEmptyAirEndsAtItsRange) {
    const glm::vec3 from = g.player.position + glm::vec3(0.0f, 1.5f, 0.0f);
    const BeamResult r = trace_beam(g.creatures, w, from, {0.0f, 0.0f, -1.0f}, 6.0f);
    EXPECT_EQ(r.tag, 2u);
    EXPECT_EQ(r.target, 0u);
    EXPECT_NEAR(glm::distance(r.end, from + glm::vec3(0.0f, 0.0f, -6.0f)), 0.0f, 1e-5f);
}

// A strike passes over a dead beast, and a partner whose finish was cut short, but meets a live one.
TEST_F(CreatureHits, AStrikeMeetsOnlyLiveBeasts) {
    for (const auto& [health, mark, met] : {std::tuple{uint16_t(20), uint8_t(0), true},
                                            {uint16_t(0), uint8_t(0), false},
                                            {uint16_t(20), uint8_t(1), false},
                                            {uint16_t(20), uint8_t(2), true}}) {
        g.creatures.hostiles.clear();
        HostileCreature b =
            new_hostile_creature(1, CreatureKind::Thornhound, {0, 0},
                                 g.player.position + glm::vec3(0.0f, 0.0f, -1.5f), 0.0f, 1.0f);
        b.health = health;
        b.finish_mark = mark;
        g.creatures.hostiles.push_back(b);
        StrikeArc arc;
        arc.origin = g.player.position + glm::vec3(0.0f, 1.2f, 0.0f);
        arc.facing = {0.0f, -1.0f};
        arc.reach = 2.5f;
        arc.arc = 0.5f;
        const StrikeTargets t = strike_targets(g.creatures, w, arc);
        EXPECT_EQ(t.beasts.size(), met ? 1u : 0u) << health << " " << int(mark);
    }
}

// A blow shoves a body away from where it came from; one right at its origin (0.05 to the side)
// still goes its own way, not along the blow.
TEST_F(CreatureHits, ABlowShovesABodyAwayFromItsOrigin) {
    const glm::vec3 origin = g.player.position + glm::vec3(0.0f, 0.5f, 0.0f);
    Body b;
    b.id = 3;
    b.position = origin + glm::vec3(0.05f, 0.0f, 0.0f);
    g.creatures.remains.bodies.push_back(b);
    shove_bodies_by_blow(g.creatures, g.events, w, origin, {0.0f, -1.0f}, 2.0f, 0.5f, 1.0f, 0.0f);
    // A body without a model weighs 0.2; the shove is knockback + 1.2 across and 0.8 up.
    const glm::vec3 v = g.creatures.remains.bodies[0].velocity;
    EXPECT_NEAR(glm::distance(v, glm::vec3(2.2f, 0.8f, 0.0f) / std::sqrt(0.2f)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace mf::game
