// The creatures' answers to what shots and arrows ask of them: the body on a segment, the strike
// and its kill's reward, and whether a struck beast still lives, each written at once so the next
// question finds the state the last strike left; and what the energy shots ask and do: the living
// targets, the bodies within reach, the zaps and their rewards, the cryo hold and a field's shove.
#include "game/creatures/creature_strikes.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/species.h"
#include "game/records/effects_state.h"
#include "test_world.h"

namespace mf::game {
namespace {

using testing::kAreaX, testing::kAreaY, testing::kAreaZ;

// A zombie of 20 health (id 7) and a Thornhound of 10 (id 40) side by side, and the rewards the
// service hands on.
struct Strikes : ::testing::Test {
    world::World w = testing::make_test_world();
    CreaturesState creatures;
    Events events;
    EffectsState effects;
    Player player;
    float clock = 3.0f;
    uint16_t minutes = 720;
    std::vector<uint64_t> killed, defeated;
    struct Rewards final : KillReach {
        Strikes& s;
        explicit Rewards(Strikes& s) : s(s) {}
        void creature(const CreatureKill& kill) override { s.killed.push_back(kill.id); }
        void beast(uint64_t id, CreatureKind) override { s.defeated.push_back(id); }
    } rewards{*this};
    CreatureStrikeService service{creatures, events, effects, player, w, clock, minutes, rewards};
    const glm::vec3 zombie_at{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    const glm::vec3 beast_at{kAreaX + 6.5f, kAreaY + 1.0f, kAreaZ + 0.5f};

    void SetUp() override {
        Creature c = new_creature(7, *builtin_kind_of_key("zombie"), zombie_at, 0.0f);
        c.size = 1.0f;
        c.health = 20;
        creatures.creatures.push_back(c);
        HostileCreature b;
        b.id = 40;
        b.kind = CreatureKind::Thornhound;
        b.position = beast_at;
        b.health = 10;
        creatures.hostiles.push_back(b);
    }
    // Across the zombie's chest, from its west to its east.
    CreatureRayHit across_zombie() {
        return service.creature_on_ray(zombie_at + glm::vec3(-1.0f, 1.0f, 0.0f),
                                       zombie_at + glm::vec3(1.0f, 1.0f, 0.0f));
    }
};

TEST_F(Strikes, AShotKillsOrWoundsOrMissesAndTheNextQuestionSeesIt) {
    struct Case {
        const char* what;
        uint64_t id;      // the creature struck
        uint16_t damage;  // against its 20
        bool landed;
        uint16_t health_after;
        bool still_on_ray;  // a second shot along the same segment meets it
    };
    const Case cases[] = {
        {"a hit that kills", 7, 20, true, 0, false},
        {"a hit that leaves it alive", 7, 19, true, 1, true},
        {"a miss: no creature with that id", 8, 20, false, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        creatures = {};
        killed.clear();
        SetUp();
        const CreatureRayHit first = across_zombie();
        ASSERT_TRUE(first.hit);
        EXPECT_EQ(first.id, 7u);
        EXPECT_EQ(service.shoot_creature(c.id, c.damage, glm::vec3(0.0f), false), c.landed);
        EXPECT_EQ(creatures.creatures[0].health, c.health_after);
        // The kill is rewarded within the call, once.
        EXPECT_EQ(killed, c.health_after == 0 ? std::vector<uint64_t>{7} : std::vector<uint64_t>{});
        EXPECT_EQ(across_zombie().hit, c.still_on_ray);
        EXPECT_EQ(service.living_creatures().size(), c.still_on_ray ? 1u : 0u);
        if (c.health_after != 0) continue;
        // A dead creature takes no second strike, and no second reward.
        EXPECT_FALSE(service.shoot_creature(7, 5, glm::vec3(0.0f), false));
        EXPECT_FALSE(service.blast_creature(7, 5, glm::vec3(0.0f)));
        EXPECT_EQ(killed.size(), 1u);
    }
}

TEST_F(Strikes, ASegmentBesideTheBodiesMeetsNone) {
    const glm::vec3 beside{0.0f, 1.0f, 3.0f};
    EXPECT_FALSE(
        service
            .creature_on_ray(zombie_at + beside - glm::vec3(1, 0, 0), zombie_at + beside + glm::vec3(1, 0, 0))
            .hit);
    EXPECT_FALSE(
        service.beast_on_ray(beast_at + beside - glm::vec3(1, 0, 0), beast_at + beside + glm::vec3(1, 0, 0))
            .hit);
    const BodyRayHit beast =
        service.beast_on_ray(beast_at + glm::vec3(-1, 0.5f, 0), beast_at + glm::vec3(1, 0.5f, 0));
    EXPECT_TRUE(beast.hit);
    EXPECT_EQ(beast.index, 0u);
}

TEST_F(Strikes, ABeastLivesOnUntilItsHealthIsSpentAndIsRewardedOnce) {
    struct Case {
        const char* what;
        uint16_t damage;  // against its 10
        bool lives;
        uint16_t health_after;
    };
    const Case cases[] = {
        {"a wound it lives through", 9, true, 1},
        {"the wound that kills", 10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        creatures = {};
        defeated.clear();
        SetUp();
        EXPECT_EQ(service.hurt_beast(0, c.damage), c.lives);
        EXPECT_EQ(creatures.hostiles[0].health, c.health_after);
        EXPECT_EQ(defeated, c.lives ? std::vector<uint64_t>{} : std::vector<uint64_t>{40});
        // The beast an explosion measures to is the living one, 0.594 m over a Thornhound's feet.
        const std::vector<StrikeBody> living = service.living_beasts();
        ASSERT_EQ(living.size(), c.lives ? 1u : 0u);
        if (c.lives) {
            EXPECT_FLOAT_EQ(living[0].centre.x, beast_at.x);
            EXPECT_FLOAT_EQ(living[0].centre.y, beast_at.y + 0.594f);
            EXPECT_FLOAT_EQ(living[0].centre.z, beast_at.z);
        }
        // A Rirarod's, chest-high: 1.012 m.
        creatures.hostiles[0].kind = CreatureKind::Rirarod;
        const std::vector<StrikeBody> rirarod = service.living_beasts();
        ASSERT_EQ(rirarod.size(), c.lives ? 1u : 0u);
        if (c.lives) EXPECT_FLOAT_EQ(rirarod[0].centre.y, beast_at.y + 1.012f);
    }
}

// A zap's kill is rewarded within the call; a creature that lives through it is held hurt for
// 0.15 s and stopped, a beast that lives is pushed 0.12 along the horizontal of the zap.
TEST_F(Strikes, AZapHandsOnItsKillAndStaggersASurvivor) {
    struct Case {
        const char* what;
        bool beast;
        uint16_t damage;  // against the zombie's 20 or the hound's 10
        bool kills;
    };
    const Case cases[] = {
        {"a zap that kills the zombie", false, 20, true},
        {"a zap the zombie lives through", false, 19, false},
        {"a zap that kills the hound", true, 10, true},
        {"a zap the hound lives through", true, 9, false},
    };
    const glm::vec3 u{1.0f, 2.0f, -0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        creatures = {};
        killed.clear();
        defeated.clear();
        SetUp();
        creatures.creatures[0].velocity = glm::vec3(3.0f, 0.0f, 0.0f);
        if (c.beast)
            service.zap_beast(0, c.damage, u);
        else
            service.zap_creature(7, c.damage, u, false);
        const std::vector<uint64_t> none;
        EXPECT_EQ(killed, c.kills && !c.beast ? std::vector<uint64_t>{7} : none);
        EXPECT_EQ(defeated, c.kills && c.beast ? std::vector<uint64_t>{40} : none);
        if (c.kills) continue;
        if (c.beast) {
            const glm::vec3 moved = creatures.hostiles[0].position - beast_at;
            // Far from the origin a float holds a position to about 5e-4.
            EXPECT_NEAR(moved.x, 0.12f, 1e-3f);
            EXPECT_EQ(moved.y, 0.0f);
            EXPECT_NEAR(moved.z, -0.06f, 1e-3f);
            EXPECT_GE(creatures.hostiles[0].stun, 0.15f);
        } else {
            const Creature& z = creatures.creatures[0];
            EXPECT_EQ(z.state, kHurt);
            EXPECT_FLOAT_EQ(z.state_length, 0.15f);
            EXPECT_EQ(z.velocity, glm::vec3(0.0f));
        }
    }
}

// The energy shots seek the living: creatures first at their centres, then beasts at the chest
// (0.594 m over a Thornhound's feet); within a reach means strictly nearer than it.
TEST_F(Strikes, TheEnergyShotsFindTheLivingByTheirCentres) {
    const glm::vec3 zombie_centre = creature_centre(creatures.creatures[0]);
    const glm::vec3 chest = beast_at + glm::vec3(0.0f, 0.594f, 0.0f);
    const std::vector<ShotTarget> all = service.shot_targets();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (ShotTarget{0, 7, zombie_centre}));
    EXPECT_EQ(all[1].kind, 1u);
    EXPECT_EQ(all[1].id, 0u);
    EXPECT_NEAR(all[1].centre.y, chest.y, 1e-5f);

    struct Case {
        const char* what;
        glm::vec3 point;
        float radius;
        std::vector<uint32_t> kinds;
    };
    const Case cases[] = {
        {"just within the hound's reach", chest + glm::vec3(0.99f, 0.0f, 0.0f), 1.0f, {1}},
        {"exactly at the reach: out", chest + glm::vec3(1.0f, 0.0f, 0.0f), 1.0f, {}},
        {"at the zombie", zombie_centre + glm::vec3(0.5f, 0.0f, 0.0f), 1.0f, {0}},
        {"round both, the zombie first", (zombie_centre + chest) * 0.5f, 4.0f, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> kinds;
        for (const ShotTarget& t : service.bodies_within(c.point, c.radius))
            kinds.push_back(t.kind);
        EXPECT_EQ(kinds, c.kinds);
    }
    // The dead are no targets.
    creatures.creatures[0].health = 0;
    creatures.hostiles[0].health = 0;
    EXPECT_TRUE(service.shot_targets().empty());
    EXPECT_TRUE(service.bodies_within((zombie_centre + chest) * 0.5f, 4.0f).empty());
}

// A beam may still hold a beast that has gone from the list: the hurt, the nudge and the chill
// then do nothing. On what is there, the chill stuns a beast 0.7 s and holds a creature hurt as
// long, stopped to half its speed; a held creature is left alone.
TEST_F(Strikes, ABeamTouchesOnlyWhatIsThere) {
    // Just past the list's end and far beyond it.
    for (const size_t gone : {size_t(1), size_t(5)}) {
        EXPECT_FALSE(service.hurt_beast(gone, 4)) << gone;
        service.nudge_beast(gone, glm::vec3(1.0f));
        service.chill(1, gone);
    }
    EXPECT_EQ(creatures.hostiles.size(), 1u);
    EXPECT_EQ(creatures.hostiles[0].health, 10);
    EXPECT_TRUE(defeated.empty());

    service.nudge_beast(0, glm::vec3(0.5f, 0.0f, -0.25f));
    EXPECT_EQ(creatures.hostiles[0].position, beast_at + glm::vec3(0.5f, 0.0f, -0.25f));
    service.chill(1, 0);
    EXPECT_FLOAT_EQ(creatures.hostiles[0].stun, 0.7f);

    // A second zombie beside the first is not chilled with it.
    Creature other = creatures.creatures[0];
    other.id = 8;
    other.position += glm::vec3(0.0f, 0.0f, 3.0f);
    other.velocity = glm::vec3(4.0f, 0.0f, 0.0f);
    creatures.creatures.push_back(other);
    Creature& z = creatures.creatures[0];
    z.velocity = glm::vec3(4.0f, 0.0f, -2.0f);
    z.push = glm::vec3(1.0f);
    service.chill(0, 7);
    EXPECT_EQ(creatures.creatures[1].state, other.state);
    EXPECT_EQ(creatures.creatures[1].velocity, glm::vec3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(z.state, kHurt);
    EXPECT_FLOAT_EQ(z.state_length, 0.7f);
    EXPECT_EQ(z.push, glm::vec3(0.0f));
    EXPECT_EQ(z.velocity, glm::vec3(2.0f, 0.0f, -1.0f));

    z.state = kHeld;
    z.velocity = glm::vec3(4.0f, 0.0f, 0.0f);
    service.chill(0, 7);
    EXPECT_EQ(z.state, kHeld);
    EXPECT_EQ(z.velocity, glm::vec3(4.0f, 0.0f, 0.0f));
}

// A field shoves the living, unheld, undying creatures, then the living beasts, each asked once
// by its centre and feet: a creature takes the shove into its push and rises, a beast (with no
// push of its own) moves its feet by a tick of the shove's horizontal and rises.
TEST_F(Strikes, AFieldShovesTheLivingCreaturesThenTheBeasts) {
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    for (const auto& [id, health, state] :
         {std::tuple{8, 0, 0}, std::tuple{9, 20, int(kHeld)}, std::tuple{10, 20, int(kDying)}}) {
        Creature c = new_creature(id, zombie, zombie_at, 0.0f);
        c.health = static_cast<uint16_t>(health);
        c.state = static_cast<decltype(c.state)>(state);
        creatures.creatures.push_back(c);
    }
    HostileCreature dead = creatures.hostiles[0];
    dead.health = 0;
    creatures.hostiles.push_back(dead);
    creatures.creatures[0].push = glm::vec3(0.0f);
    const glm::vec3 zombie_centre = creature_centre(creatures.creatures[0]);

    std::vector<glm::vec3> asked;
    service.shove_bodies([&](glm::vec3 centre, glm::vec3 feet) -> std::optional<BodyShove> {
        asked.push_back(centre);
        asked.push_back(feet);
        return BodyShove{{6.0f, 3.0f, -12.0f}, 0.04f};
    });
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], zombie_centre);
    EXPECT_EQ(asked[1], zombie_at);
    EXPECT_NEAR(asked[2].y, beast_at.y + 0.594f, 1e-5f);
    EXPECT_EQ(asked[3], beast_at);

    EXPECT_EQ(creatures.creatures[0].push, glm::vec3(6.0f, 3.0f, -12.0f));
    // Far from the origin a float holds a position to about 5e-4.
    EXPECT_NEAR(creatures.creatures[0].position.y, zombie_at.y + 0.04f, 1e-3f);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(creatures.creatures[i].position, zombie_at) << "creature " << i;
    const glm::vec3 moved = creatures.hostiles[0].position - beast_at;
    EXPECT_NEAR(moved.x, 0.1f, 1e-3f);
    EXPECT_NEAR(moved.y, 0.04f, 1e-3f);
    EXPECT_NEAR(moved.z, -0.2f, 1e-3f);
    EXPECT_EQ(creatures.hostiles[1].position, beast_at);

    // No shove leaves every body where it was.
    const std::vector<Creature> before = creatures.creatures;
    service.shove_bodies([](glm::vec3, glm::vec3) { return std::optional<BodyShove>{}; });
    EXPECT_EQ(creatures.creatures[0].push, before[0].push);
    EXPECT_EQ(creatures.hostiles[0].position, beast_at + moved);
}

}  // namespace
}  // namespace mf::game
