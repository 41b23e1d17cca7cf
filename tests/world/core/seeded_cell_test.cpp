#include "world/core/seeded_cell.h"

#include <gtest/gtest.h>

#include <vector>

#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

// The memo builds each key once, empties itself on the miss that finds it over its limit (after
// the build, which still sees what it held), and tells seeds apart.
TEST(SeededCellMemo, BuildsOnceAndEmptiesPastItsLimit) {
    SeededCellMemo<int, 2> memo;
    int builds = 0;
    auto value_of = [&](SeededCellKey k) {
        return memo.get(k, [&] {
            ++builds;
            return static_cast<int>(k.seed) * 100 + k.x * 10 + k.z;
        });
    };
    struct Step {
        SeededCellKey key;
        int value, builds;
        std::size_t held;
    };
    const Step steps[] = {
        {{1, 1, 1}, 111, 1, 1}, {{1, 1, 1}, 111, 1, 1},
        {{2, 1, 1}, 211, 2, 2}, {{1, 2, 1}, 121, 3, 3},  // over the limit only once it holds three
        {{1, 1, 2}, 112, 4, 1},                          // emptied, then holds the new key alone
        {{1, 1, 1}, 111, 5, 2},                          // built again
    };
    for (const Step& s : steps) {
        EXPECT_EQ(value_of(s.key), s.value) << s.key.seed << " " << s.key.x << " " << s.key.z;
        EXPECT_EQ(builds, s.builds);
        EXPECT_EQ(memo.map.size(), s.held);
    }
    value_of({4, 0, 0});  // three held: the next miss empties the memo
    std::size_t seen = 0;
    memo.get({3, 0, 0}, [&] {
        seen = memo.map.size();
        return 0;
    });
    EXPECT_EQ(seen, 3u) << "the build runs before the memo is emptied";
    EXPECT_EQ(memo.map.size(), 1u);
}

// The thread's last answer holds while the seed and the registry's generation stay.
TEST(SeedMemo, RebuildsWhenTheSeedOrTheRegistryChanges) {
    SeedMemo<uint64_t> memo;
    std::vector<uint64_t> built;
    auto ask = [&](uint64_t seed) {
        return memo.get(seed, [&](uint64_t s) {
            built.push_back(s);
            return s * 2;
        });
    };
    EXPECT_EQ(ask(5), 10u);
    EXPECT_EQ(ask(5), 10u);
    EXPECT_EQ(ask(6), 12u);
    EXPECT_EQ(ask(5), 10u);
    register_world_kind(0x5EED'3E30ull, WorldKind::Biomes);  // moves the generation on
    EXPECT_EQ(ask(5), 10u);
    EXPECT_EQ(built, (std::vector<uint64_t>{5, 6, 5, 5}));
}

}  // namespace
}  // namespace mf::world
