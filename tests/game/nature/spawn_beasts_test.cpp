#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <optional>

#include "base/hash.h"
#include "game/avatar/travel/placement.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/beasts/hostile.h"
#include "game/game.h"
#include "game/new_game.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// A new game with no beasts yet whose player stands at the spawn point, after the beasts of the
// cells round it are placed.
Game beasts_round_spawn(world::World& w) {
    Game g = new_game(w, false);
    g.creatures.hostiles.clear();
    g.creatures.populated_cell_set = false;
    g.wait_for_chunks = 0;
    g.player.position = {w.spawn_point()[0], w.spawn_point()[1], w.spawn_point()[2]};
    populate_beasts_around(g.creatures, w, g.player.position, g.wait_for_chunks != 0);
    return g;
}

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
        const glm::vec3 spawn{w.spawn_point()[0], w.spawn_point()[1], w.spawn_point()[2]};
        const Game g = beasts_round_spawn(w);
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

// Each region round the spawn's but the spawn's own takes its beast from the seed and the region
// alone: the hash of the region's key and the seed gives the id, the kind (a Thornhound in one
// region of four, by the hash's two low bits), the column searched, the heading and the turn; a
// region without a beast has no free place or only one too near the spawn.
TEST(SpawnBeasts, ARegionsBeastFollowsTheHashOfItsKeyAndTheSeed) {
    int hounds = 0, rirarods = 0;
    for (const uint64_t seed : {4242ull, 7ull, 91ull, 1234567ull}) {
        SCOPED_TRACE(seed);
        world::World w =
            world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
        const glm::vec3 spawn{w.spawn_point()[0], w.spawn_point()[1], w.spawn_point()[2]};
        const Game g = beasts_round_spawn(w);
        const int32_t scx = static_cast<int32_t>(std::floor(std::floor(spawn.x) / 48.0f));
        const int32_t scz = static_cast<int32_t>(std::floor(std::floor(spawn.z) / 48.0f));
        for (int32_t j = scz - 1; j <= scz + 1; ++j)
            for (int32_t i = scx - 1; i <= scx + 1; ++i) {
                if (i == scx && j == scz) continue;
                SCOPED_TRACE(::testing::Message() << "region " << i << ", " << j);
                const uint64_t key = (uint64_t(uint32_t(j)) << 32) | uint64_t(uint32_t(i));
                const uint64_t h = base::splitmix64(key ^ seed);
                const uint64_t id = h | (1ull << 63);
                const CreatureKind kind = (h & 3) == 0 ? CreatureKind::Thornhound : CreatureKind::Rirarod;
                const auto at = find_free_cell_near(w, creature_half_width(kind), creature_height(kind),
                                                    48 * i + 6 + int32_t((id >> 8) % 36),
                                                    48 * j + 6 + int32_t((id >> 24) % 36));
                const HostileCreature* found = nullptr;
                for (const HostileCreature& c : g.creatures.hostiles)
                    if (c.region[0] == i && c.region[1] == j) found = &c;
                if (!at || glm::dot(*at - spawn, *at - spawn) < 196.0f) {
                    EXPECT_EQ(found, nullptr);
                    continue;
                }
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found->id, id);
                EXPECT_EQ(found->kind, kind);
                EXPECT_EQ(found->position, *at);
                EXPECT_EQ(found->yaw, static_cast<float>(h & 63) * 0.098f);
                EXPECT_EQ(found->swing_side, (h & 1) == 0 ? 1.0f : -1.0f);
                (kind == CreatureKind::Thornhound ? hounds : rirarods) += 1;
            }
    }
    // Both kinds are met, so the kind's rule is tested both ways.
    EXPECT_GT(hounds, 0);
    EXPECT_GT(rirarods, 0);
}

}  // namespace
}  // namespace mf::game
