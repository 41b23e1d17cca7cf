// The creatures' answers to what shots and arrows ask of them: the body on a segment, the strike
// and its kill's reward, and whether a struck beast still lives, each written at once so the next
// question finds the state the last strike left.
#include "game/creatures/creature_strikes.h"

#include <gtest/gtest.h>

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
    CreatureStrikeService service{creatures,
                                  events,
                                  effects,
                                  player,
                                  w,
                                  clock,
                                  minutes,
                                  {[this](const CreatureKill& kill) { killed.push_back(kill.id); },
                                   [this](uint64_t id, CreatureKind) { defeated.push_back(id); }}};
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
            EXPECT_FLOAT_EQ(living[0].centre.y, beast_at.y + 0.594f);
        }
    }
}

}  // namespace
}  // namespace mf::game
