#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <thread>
#include <vector>

#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

// Every test uses seeds of its own: the registries are process-wide.
std::array<uint64_t, 11> world_keys(uint64_t seed) {
    std::array<uint64_t, 11> keys{seed, hell_seed(seed), moon_seed(seed)};
    for (uint8_t k = 0; k < 8; ++k)
        keys[3 + k] = planet_seed(seed, k);
    return keys;
}

TEST(WorldOptions, UnregisteredSeedIsBiomesWithSharedDefaults) {
    const uint64_t seed = 0x0A11'0001;
    EXPECT_EQ(world_kind_of_seed(seed), WorldKind::Biomes);
    EXPECT_EQ(registered_world_settings(seed), nullptr);
    const SharedOptions a = world_settings_of_seed(seed);
    const SharedOptions b = world_settings_of_seed(0x0A11'0F01);  // a seed no test registers
    EXPECT_EQ(a.get(), b.get()) << "the default options exist once";
    EXPECT_EQ(*a, GeneratorOptions{});
    EXPECT_TRUE(a->hell && a->space && a->structures && a->caves && a->hostile_creatures && a->day_cycle &&
                a->weather);
    EXPECT_FALSE(a->starter_kit || a->cities || a->single_biome || a->map_limit);
    EXPECT_EQ(a->difficulty, Difficulty::Normal);
    EXPECT_EQ(a->ores, OreAbundance::Normal);
}

TEST(WorldOptions, OptionsReachAllElevenSeedsOfTheWorld) {
    const uint64_t seed = 0x0A11'0002;
    GeneratorOptions options;
    options.ores = OreAbundance::Rich;  // differs from the defaults in one field only
    register_world_settings(seed, options);
    const SharedOptions first = registered_world_settings(seed);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ores, OreAbundance::Rich);
    for (uint64_t key : world_keys(seed))
        EXPECT_EQ(registered_world_settings(key).get(), first.get());
    EXPECT_EQ(registered_world_settings(seed + 1), nullptr);
}

TEST(WorldOptions, ReRegistrationReplacesEveryKeyAndDefaultsClearThem) {
    const uint64_t seed = 0x0A11'0003;
    GeneratorOptions options;
    options.cities = true;
    register_world_settings(seed, options);
    options.single_biome = "Desert";
    options.map_limit = 900;
    register_world_settings(seed, options);
    const SharedOptions current = registered_world_settings(seed);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->single_biome, "Desert");
    for (uint64_t key : world_keys(seed))
        EXPECT_EQ(registered_world_settings(key).get(), current.get());

    // Options equal to the defaults store nothing: any leftover entry of the first
    // registration would show here.
    register_world_settings(seed, GeneratorOptions{});
    for (uint64_t key : world_keys(seed))
        EXPECT_EQ(registered_world_settings(key), nullptr);
    EXPECT_EQ(world_settings_of_seed(seed)->map_limit, std::nullopt);
}

// Each thread keeps its last answer: a worker that asked before must see what another thread
// registered since, and see it go again.
TEST(WorldOptions, AWorkerThreadSeesEachRegistrationMadeSince) {
    const uint64_t seed = 0x0A11'0009;
    std::atomic<int> step{0};
    std::array<const GeneratorOptions*, 3> seen{};
    std::thread worker([&] {
        for (int k = 0; k < 3; ++k) {
            while (step.load() != 2 * k)
                std::this_thread::yield();
            seen[k] = registered_world_settings(seed).get();
            step.store(2 * k + 1);
        }
    });
    const auto wait_for = [&](int s) {
        while (step.load() != s)
            std::this_thread::yield();
    };
    wait_for(1);
    GeneratorOptions options;
    options.cities = true;
    register_world_settings(seed, options);
    const SharedOptions registered = registered_world_settings(seed);
    step.store(2);
    wait_for(3);
    register_world_settings(seed, GeneratorOptions{});
    step.store(4);
    wait_for(5);
    worker.join();
    EXPECT_EQ(seen[0], nullptr);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(seen[1], registered.get());
    EXPECT_EQ(seen[2], nullptr);
}

TEST(WorldOptions, DifficultySetsThePlayerDamageScale) {
    const std::pair<Difficulty, float> cases[] = {
        {Difficulty::Hard, 1.5f}, {Difficulty::Easy, 0.5f}, {Difficulty::Normal, 1.0f}};
    for (const auto& [difficulty, scale] : cases) {
        GeneratorOptions options;
        options.difficulty = difficulty;
        register_world_settings(0x0A11'0004, options);
        EXPECT_EQ(player_damage_scale(), scale);
    }
}

TEST(WorldKinds, KindMovesBetweenListsAndBiomesClearsIt) {
    const uint64_t seed = 0x0A11'0010;
    register_world_kind(seed, WorldKind::Hell);
    EXPECT_EQ(world_kind_of_seed(seed), WorldKind::Hell);
    register_world_kind(seed, WorldKind::Moon);
    EXPECT_EQ(world_kind_of_seed(seed), WorldKind::Moon);
    register_world_kind(seed, planet_world_kind(6));
    EXPECT_EQ(world_kind_of_seed(seed), planet_world_kind(6));
    register_world_kind(seed, WorldKind::Islands);
    EXPECT_EQ(world_kind_of_seed(seed), WorldKind::Islands);
    register_world_kind(seed, WorldKind::Biomes);
    EXPECT_EQ(world_kind_of_seed(seed), WorldKind::Biomes);
    // Other seeds keep their own kinds.
    register_world_kind(seed + 1, WorldKind::Islands);
    register_world_kind(seed + 2, planet_world_kind(0));
    EXPECT_EQ(world_kind_of_seed(seed + 1), WorldKind::Islands);
    EXPECT_EQ(world_kind_of_seed(seed + 2), planet_world_kind(0));
    EXPECT_EQ(world_kind_of_seed(seed), WorldKind::Biomes);
}

TEST(DerivedSeeds, FollowTheRotateAndXorRule) {
    const uint64_t seed = 0x0123456789abcdefull;
    EXPECT_EQ(hell_seed(seed), std::rotl(seed, 23) ^ 0x48454c4c68656c6cull);
    EXPECT_EQ(moon_seed(seed), std::rotl(seed, 41) ^ 0x4d4f4f4e6c756e61ull);
    const uint64_t keys[8] = {0xce7b38f73a1e7c15ull, 0x6c22b23cbbc0f82aull, 0x8aea2c62388b743full,
                              0x2891a7abb87df054ull, 0x475921d139206c69ull, 0xe5009b16beeae87eull,
                              0x03c8155c3e5d6493ull, 0xa1f78c85bf07e0a8ull};
    for (uint8_t k = 0; k < 8; ++k) {
        EXPECT_EQ(planet_seed(seed, k), std::rotl(seed, 17 + 3 * k) ^ keys[k]) << "planet " << int(k);
    }
}

TEST(DerivedSeeds, HellSeedNeverEqualsItsOverworld) {
    // rotl(s, 23) xor the Hell constant equals s for this seed.
    const uint64_t fixed_point = 0x62bea655f7d4333full;
    ASSERT_EQ(std::rotl(fixed_point, 23) ^ 0x48454c4c68656c6cull, fixed_point);
    EXPECT_EQ(hell_seed(fixed_point), fixed_point ^ 1);
    EXPECT_NE(moon_seed(fixed_point), hell_seed(fixed_point));
}

TEST(WorldKinds, ReadersSeeConsistentKindsWhileOthersWrite) {
    // Writers move seeds around while readers look up a seed that never changes.
    const uint64_t stable = 0x0A11'0020;
    register_world_kind(stable, WorldKind::Islands);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                if (world_kind_of_seed(stable) != WorldKind::Islands) ++wrong;
                if (world_settings_of_seed(stable)->world_type != WorldType::Default) ++wrong;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        const uint64_t seed = 0x0A11'1000 + (i % 7);
        register_world_kind(seed, static_cast<WorldKind>(i % 12));
        GeneratorOptions options;
        options.weather = (i % 2) == 0;
        register_world_settings(seed, options);
    }
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SeedRegistry, ResetForgetsEverySeedAndTheOpenWorld) {
    const uint64_t islands = 0x0A11'0030, planet = 0x0A11'0031;
    register_world_kind(islands, WorldKind::Islands);
    register_world_kind(planet, planet_world_kind(3));
    register_world_kind(hell_seed(islands), WorldKind::Hell);
    GeneratorOptions hard;
    hard.difficulty = Difficulty::Hard;
    register_world_settings(islands, hard);
    register_world_circumferences({16384.0f, 6912});
    // This thread's memo of the last answer must not outlive the reset.
    ASSERT_EQ(world_kind_of_seed(islands), WorldKind::Islands);
    ASSERT_EQ(player_damage_scale(), 1.5f);
    const uint64_t before = registry_generation();

    reset_seed_registry();

    EXPECT_GT(registry_generation(), before);
    for (uint64_t seed : {islands, planet, hell_seed(islands)})
        EXPECT_EQ(world_kind_of_seed(seed), WorldKind::Biomes) << seed;
    for (uint64_t key : world_keys(islands))
        EXPECT_EQ(registered_world_settings(key), nullptr) << key;
    EXPECT_EQ(*world_settings_of_seed(islands), GeneratorOptions{});
    EXPECT_EQ(player_damage_scale(), 1.0f);
    EXPECT_EQ(world_circumferences().overworld, 0.0f);
    EXPECT_EQ(world_circumferences().planet, 0);
    // The registry takes new entries after a reset.
    register_world_kind(islands, WorldKind::Moon);
    EXPECT_EQ(world_kind_of_seed(islands), WorldKind::Moon);
}

TEST(RoundBodyPeriod, EachKindByte) {
    // The rocky planets verdance, mycora, glacia, dunmar and cindra, then The Belt and the two
    // unused planet bytes, then Islands, Biomes, Hell and the Moon.
    const std::array<int32_t, 13> expected{8784, 7248, 7872, 6912, 6288, 0, 0, 0, 0, 0, 0, 6288, 0};
    for (size_t kind = 0; kind < expected.size(); ++kind)
        EXPECT_EQ(round_body_period(uint8_t(kind)), expected[kind]) << kind;
    EXPECT_EQ(round_body_period(255), 0);
}

// Of every kind byte only Islands and Biomes are the overworld: not Hell, the Moon or a planet.
TEST(WorldKinds, OnlyIslandsAndBiomesAreTheOverworld) {
    for (int kind = 0; kind <= 11; ++kind)
        EXPECT_EQ(is_overworld(WorldKind(kind)), kind == 8 || kind == 9) << kind;
}

}  // namespace
}  // namespace mf::world
