// The generators' per-seed caches all answer to the one reset of the seed registry.
#include "world/seeds/seed_caches.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>

#include "world/biomes/flora_prop.h"
#include "world/climate/regions.h"
#include "world/gen/decor/flora_tiles.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/waters/waves.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/relief/relief_cells.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_links.h"
#include "world/water/rivers.h"

namespace mf::world {
namespace {

std::map<std::string, std::size_t> entries_by_name() {
    std::map<std::string, std::size_t> out;
    for (const auto& [name, count] : seed_cache_entries())
        out[name] += count;
    return out;
}

TEST(SeedCaches, ResetLeavesNothingOfTheOldSeedInAnyCache) {
    const uint64_t seed = 0xC171'E500'0001ull;
    GeneratorOptions options;
    options.cities = true;
    register_world_settings(seed, options);

    const SharedPlan plan = settlement_plan_of_seed(seed);
    ASSERT_TRUE(plan);
    (void)settlement_cell(seed, 1, 1);
    const std::shared_ptr<const LinkTable> links = link_table_of_seed(seed);
    (void)extreme_relief_layout(seed);
    (void)forced_relief_cells(seed);
    const IslandGridView no_islands{
        0.0f, 0.0f, [](int32_t, int32_t, float, float) { return std::vector<LayoutIsland>{}; }};
    (void)finite_map_layout(seed, [&] { return no_islands; });
    (void)wave_openness(seed, 0, 0);
    (void)river_network(seed, RiverRegion{7, 900000.0f, 900000.0f, 900100.0f, 900100.0f});
    (void)flora_props_in_tile(seed, 0, 0);

    const char* const caches[] = {"settlement plans", "settlement cells",    "island links",
                                  "extreme relief",   "forced relief cells", "biome regions",
                                  "wave openness",    "river networks",      "flora tiles"};
    const auto before = entries_by_name();
    for (const char* name : caches) {
        ASSERT_TRUE(before.contains(name)) << name << " never registered";
        EXPECT_GT(before.at(name), 0u) << name;
    }

    reset_seed_registry();

    for (const auto& [name, count] : entries_by_name())
        EXPECT_EQ(count, 0u) << name << " still holds entries after the reset";
    // What was handed out stays whole; asking again builds afresh (the old ones are still held,
    // so a new object cannot reuse their address).
    EXPECT_FALSE(settlement_plan_of_seed(seed)) << "the seed's cities option went with the reset";
    EXPECT_NE(link_table_of_seed(seed).get(), links.get());
    register_world_settings(seed, options);
    const SharedPlan rebuilt = settlement_plan_of_seed(seed);
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt.get(), plan.get());
    EXPECT_EQ(rebuilt->origin_x, plan->origin_x);
    EXPECT_EQ(rebuilt->origin_z, plan->origin_z);
    reset_seed_registry();
}

// A locked table builds each key once, empties itself when it holds more than its limit as a
// value is added, and goes with the registry's reset under its name.
TEST(SeedCaches, ALockedTableBuildsOnceAndEmptiesPastItsLimit) {
    static LockedSeedMap<std::map<int, int>> table("test locked table", 2);
    int builds = 0;
    auto value_of = [&](int key) {
        return table.get(key, [&] {
            ++builds;
            return 10 * key;
        });
    };
    struct Step {
        int key, value, builds;
        std::size_t held;
    };
    const Step steps[] = {
        {1, 10, 1, 1}, {1, 10, 1, 1}, {2, 20, 2, 2}, {3, 30, 3, 3},  // over the limit once it holds three
        {4, 40, 4, 1},                                               // emptied, then holds the new key alone
        {1, 10, 5, 2},                                               // built again
    };
    for (const Step& s : steps) {
        EXPECT_EQ(value_of(s.key), s.value) << s.key;
        EXPECT_EQ(builds, s.builds) << s.key;
        EXPECT_EQ(table.size(), s.held) << s.key;
    }
    EXPECT_EQ(entries_by_name().at("test locked table"), 2u);
    reset_seed_registry();
    EXPECT_EQ(table.size(), 0u);
}

// Generation asks for the options and the structure cell of every column, and each thread keeps
// its last answers: a reset and a registration made since must show at once, for a cell asked just
// before too.
TEST(SeedCaches, AThreadsLastAnswersFollowEveryRegistration) {
    const uint64_t seed = 0xC171'E500'0002ull;
    GeneratorOptions towns;
    towns.cities = true;
    register_world_settings(seed, towns);
    std::optional<std::pair<int32_t, int32_t>> cell;
    std::optional<StructureSite> site;
    for (int32_t cz = -4; cz <= 4 && !cell; ++cz)
        for (int32_t cx = -4; cx <= 4 && !cell; ++cx)
            if ((site = settlement_cell(seed, cx, cz))) cell = std::pair{cx, cz};
    ASSERT_TRUE(cell) << "no structure in the 9 x 9 cells around the origin";
    const auto [cx, cz] = *cell;
    ASSERT_TRUE(registered_world_settings(seed) && registered_world_settings(seed)->cities);

    reset_seed_registry();
    EXPECT_EQ(registered_world_settings(seed), nullptr);
    EXPECT_FALSE(settlement_cell(seed, cx, cz)) << "a world without towns has no structure cells";

    // The shared table kept the town-less answer until the next reset; this thread's last answer
    // is the town-less one too, and must give way once towns are registered again.
    reset_seed_registry();
    register_world_settings(seed, towns);
    ASSERT_NE(registered_world_settings(seed), nullptr);
    const auto again = settlement_cell(seed, cx, cz);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x0, site->x0);
    EXPECT_EQ(again->z0, site->z0);
    EXPECT_EQ(again->template_index, site->template_index);
    reset_seed_registry();
}

// The app never resets the registry: a world created again in the same process with the same
// seed and other options registers them over the old ones, and every cache must answer under the
// new options from then on, on this thread and on any other (the shared tables themselves).
TEST(SeedCaches, ASeedRegisteredAgainWithOtherOptionsIsAnsweredUnderThem) {
    const uint64_t seed = 0xC171'E500'0003ull;
    GeneratorOptions towns;
    towns.cities = true;
    GeneratorOptions towns_no_caves = towns;
    towns_no_caves.caves = false;
    const GeneratorOptions no_towns;

    reset_seed_registry();
    register_world_settings(seed, towns);
    std::optional<std::pair<int32_t, int32_t>> cell;
    for (int32_t cz = -4; cz <= 4 && !cell; ++cz)
        for (int32_t cx = -4; cx <= 4 && !cell; ++cx)
            if (settlement_cell(seed, cx, cz)) cell = std::pair{cx, cz};
    ASSERT_TRUE(cell) << "no structure in the 9 x 9 cells around the origin";
    const auto [cx, cz] = *cell;
    const SharedPlan first_plan = settlement_plan_of_seed(seed);
    ASSERT_TRUE(first_plan);

    struct Step {
        const char* what;
        const GeneratorOptions* options;
        bool towns;
    };
    const Step steps[] = {
        {"towns off", &no_towns, false},
        {"towns on again", &towns, true},
        {"towns off once more", &no_towns, false},
        {"towns on with caves off", &towns_no_caves, true},
    };
    for (const Step& step : steps) {
        register_world_settings(seed, *step.options);
        EXPECT_EQ(settlement_cell(seed, cx, cz).has_value(), step.towns) << step.what << ", this thread";
        EXPECT_EQ(settlement_plan_of_seed(seed) != nullptr, step.towns) << step.what << ", this thread";
        bool other_cell = !step.towns;
        bool other_plan = !step.towns;
        std::thread([&] {
            other_cell = settlement_cell(seed, cx, cz).has_value();
            other_plan = settlement_plan_of_seed(seed) != nullptr;
        }).join();
        EXPECT_EQ(other_cell, step.towns) << step.what << ", another thread";
        EXPECT_EQ(other_plan, step.towns) << step.what << ", another thread";
    }

    // The plan made under other options is not the one served now; the same options registered
    // again (the loader and the save both register them) keep what was built.
    register_world_settings(seed, towns);
    const SharedPlan plan = settlement_plan_of_seed(seed);
    ASSERT_TRUE(plan);
    EXPECT_NE(plan.get(), first_plan.get()) << "a plan built under the options of three registrations ago";
    register_world_settings(seed, towns);
    EXPECT_EQ(settlement_plan_of_seed(seed).get(), plan.get()) << "the same options rebuilt the plan";
    reset_seed_registry();
}

// Island links are planned on Biomes worlds only: a seed registered again as an Islands world
// after a reset must not be served the table planned under its old kind, neither from the shared
// table nor from this thread's memo of its last answer.
TEST(SeedCaches, ASeedRegisteredAgainWithAnotherKindGetsTheNewKindsResult) {
    uint64_t seed = 0x15'2000;
    std::shared_ptr<const LinkTable> biomes;
    for (;; ++seed) {
        ASSERT_LT(seed, 0x15'2040u) << "no seed near the start has island links";
        biomes = link_table_of_seed(seed);
        if (!biomes->links.empty() || !biomes->channels.empty()) break;
    }

    reset_seed_registry();
    register_world_kind(seed, WorldKind::Islands);

    const std::shared_ptr<const LinkTable> islands = link_table_of_seed(seed);
    EXPECT_TRUE(islands->links.empty());
    EXPECT_TRUE(islands->channels.empty());
    EXPECT_TRUE(islands->grid.empty());
    reset_seed_registry();
}

}  // namespace
}  // namespace mf::world
