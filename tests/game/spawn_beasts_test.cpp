#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <optional>

#include "game/avatar/placement.h"
#include "game/creatures/hostile.h"
#include "game/game.h"
#include "game/new_game.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// The two fixed beasts wait a short walk from the spawn point, each at its own column, and the
// seeded beasts of the cells round it keep 14 blocks clear of that point.
TEST(SpawnBeasts, FixedPairAtItsColumnsAndTheSeededOnesKeepClearOfSpawn) {
    struct FixedBeast {
        uint64_t id;
        CreatureKind kind;
        int32_t dx, dz;
        float heading;
    };
    constexpr FixedBeast kPair[] = {{1, CreatureKind::Rirarod, 6, -8, -1.2f},
                                    {2, CreatureKind::Thornhound, 11, 9, -2.2f}};
    for (const uint64_t seed : {4242ull, 7ull, 91ull}) {
        SCOPED_TRACE(seed);
        world::World w =
            world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
        Game g = new_game(w, false);
        g.creatures.hostiles.clear();
        g.creatures.populated_cell_set = false;
        g.wait_for_chunks = 0;
        const glm::vec3 spawn{w.spawn_point()[0], w.spawn_point()[1], w.spawn_point()[2]};
        g.player.position = spawn;
        populate_beasts_around(g, w);
        for (const FixedBeast& b : kPair) {
            const HostileCreature* found = nullptr;
            for (const HostileCreature& c : g.creatures.hostiles)
                if (c.id == b.id) found = &c;
            ASSERT_NE(found, nullptr) << b.id;
            EXPECT_EQ(found->kind, b.kind);
            EXPECT_EQ(found->yaw, b.heading);
            const auto at =
                find_free_cell_near(w, creature_half_width(b.kind), creature_height(b.kind),
                                    int32_t(std::floor(spawn.x)) + b.dx, int32_t(std::floor(spawn.z)) + b.dz);
            ASSERT_TRUE(at);
            EXPECT_EQ(found->position, *at);
        }
        for (const HostileCreature& c : g.creatures.hostiles) {
            if (c.id >> 63 == 0) continue;
            const glm::vec3 d = c.position - spawn;
            EXPECT_GE(glm::dot(d, d), 196.0f) << c.id;
        }
    }
}

}  // namespace
}  // namespace mf::game
