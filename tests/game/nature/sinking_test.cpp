// Creatures caught in quicksand: who sinks, how fast, and when the sand takes them.
#include "game/creatures/living/sinking.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/creatures/species_keys.h"
#include "game_test_world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

TEST(Quicksand, CaughtCreaturesSinkByTheirSizeAndDrown) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 20, kAreaX + 20, kAreaZ - 20, kAreaZ + 20);
    testing::fill(w, kAreaX + 2, kAreaX + 6, kAreaY, kAreaY, kAreaZ + 2, kAreaZ + 6, world::Block::Quicksand);
    const uint16_t wolf = *species_from_key("wolf");
    const uint16_t crow = *species_from_key("crow");
    struct Row {
        uint16_t kind;
        glm::vec3 at;
        float size;
        float rise;  // vertical speed
        bool caught;
    };
    const float top = kAreaY + 1.0f;
    const Row rows[] = {
        {wolf, {kAreaX + 3.5f, top, kAreaZ + 3.5f}, 1.0f, 0.0f, true},
        {wolf, {kAreaX + 5.5f, top, kAreaZ + 5.5f}, 0.5f, 0.0f, true},    // a cub sinks slower, dies sooner
        {wolf, {kAreaX + 4.5f, top, kAreaZ + 2.5f}, 1.0f, -2.5f, false},  // falling through: not caught
        {crow, {kAreaX + 2.5f, top, kAreaZ + 4.5f}, 1.0f, 0.0f, false},   // birds never sink
        {wolf, {kAreaX - 3.5f, top, kAreaZ - 3.5f}, 1.0f, 0.0f, false},   // on stone
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        Creature c = new_creature(100 + i, rows[i].kind, rows[i].at, 0.0f);
        c.size = rows[i].size;
        c.velocity.y = rows[i].rise;
        g.creatures.creatures.push_back(c);
    }
    sink_beasts(g.creatures, g.events, w);
    const float height = species_of(wolf).height;
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const Creature& c = g.creatures.creatures[i];
        EXPECT_EQ(g.creatures.sinking.contains(c.id), rows[i].caught);
        if (!rows[i].caught) continue;
        EXPECT_NEAR(c.position.y, top - height * rows[i].size / 22.0f / 60.0f, 1e-5f);
        EXPECT_EQ(c.velocity, glm::vec3(0.0f));
    }
    EXPECT_EQ(std::count_if(g.events.sounds.begin(), g.events.sounds.end(),
                            [](const SoundCue& s) { return s.name == "quicksand_suck"; }),
              2);

    // Whatever its size, the sand takes a creature in 0.92 of 22 s.
    for (int t = 1; t < 1214; ++t)
        sink_beasts(g.creatures, g.events, w);
    EXPECT_NE(g.creatures.creatures[0].health, 0);
    sink_beasts(g.creatures, g.events, w);
    sink_beasts(g.creatures, g.events, w);
    for (size_t i : {0u, 1u}) {
        EXPECT_EQ(g.creatures.creatures[i].health, 0) << i;
        EXPECT_EQ(g.creatures.creatures[i].death_cause, 4) << i;  // drowned
        EXPECT_FALSE(g.creatures.sinking.contains(g.creatures.creatures[i].id)) << i;
    }
    EXPECT_NE(g.creatures.creatures[4].health, 0);
    // A sinking creature that is gone leaves the list.
    g.creatures.sinking[999] = {top, 0.1f};
    sink_beasts(g.creatures, g.events, w);
    EXPECT_FALSE(g.creatures.sinking.contains(999));
}

}  // namespace
}  // namespace mf::game
