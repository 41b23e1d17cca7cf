// What grows at a tree candidate: the fallback species lists by wet and dry ground, and the
// alpine choice around the tree line, read through the tree line cell that the test sets.
#include "world/gen/trees/tree_choice.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "world/climate/biome.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

constexpr uint64_t kSeed = 0x7ee5'0017;

float u24(uint64_t v) {
    return float(v & 0xFFFFFF) / float(1 << 24);
}

// The share of each species over many candidates of one biome, to be compared with the list's
// weights over their total.
std::map<uint8_t, double> species_shares(Biome biome, int32_t height, uint8_t surface_class) {
    constexpr int32_t kDraws = 20000;
    std::map<uint8_t, int32_t> counts;
    for (int32_t i = 0; i < kDraws; ++i)
        ++counts[pick_tree_species(kSeed, 40'000 + i, -40'000 - 3 * i, 0, height, surface_class, biome)];
    std::map<uint8_t, double> out;
    for (const auto& [species, n] : counts)
        out[species] = double(n) / kDraws;
    return out;
}

TEST(TreeChoice, FallbackListsDrawByTheirWeights) {
    register_world_kind(kSeed, WorldKind::Biomes);
    struct Case {
        const char* what;
        BiomeKind biome;
        int32_t height;
        uint8_t surface_class;
        std::vector<std::pair<uint8_t, double>> weights;  // species: weight, in list order
    };
    // Species rows: 0 oak-old, 1 oak-young, 2 birch, 3 birch-pair, 4 pine, 5 spruce, 6 spruce-young,
    // 7 fir, 8 willow, 9 beech, 10 maple, 11 dead-tree, 12 palm, 13 acacia, 15 cherry, 16 baobab,
    // 17 mangrove.
    const Case cases[] = {
        {"plains", BiomeKind::Plains, 20, 3, {{0, 8}, {1, 5}, {9, 3}, {2, 2}, {11, 1}}},
        {"forest", BiomeKind::Forest, 20, 3, {{0, 5}, {1, 5}, {2, 4}, {3, 2}, {9, 4}}},
        {"taiga", BiomeKind::Taiga, 20, 3, {{5, 7}, {7, 5}, {4, 4}, {6, 3}, {11, 1}}},
        {"autumn", BiomeKind::Autumn, 20, 3, {{10, 9}, {2, 5}, {3, 2}, {9, 4}}},
        {"swamp", BiomeKind::Swamp, 20, 3, {{8, 11}, {11, 4}, {0, 3}, {2, 2}, {17, 3}}},
        {"desert", BiomeKind::Desert, 20, 3, {{11, 7}, {4, 3}, {13, 4}, {16, 1}, {12, 2}}},
        {"badlands", BiomeKind::Badlands, 20, 3, {{11, 7}, {4, 3}, {13, 4}, {16, 1}, {12, 2}}},
        {"crags", BiomeKind::Crags, 20, 3, {{4, 10}, {7, 4}, {11, 3}, {6, 3}}},
        {"peaks", BiomeKind::Peaks, 20, 3, {{6, 8}, {7, 6}, {4, 4}, {11, 2}}},
        {"tundra", BiomeKind::Tundra, 20, 3, {{6, 8}, {7, 6}, {4, 4}, {11, 2}}},
        {"valley", BiomeKind::Valley, 20, 3, {{9, 5}, {0, 5}, {8, 4}, {10, 2}, {2, 2}, {15, 1}}},
        {"beach", BiomeKind::Beach, 20, 3, {{4, 5}, {1, 3}, {11, 2}}},
        // Wet ground: below height 6, or surface class 2.
        {"taiga wet", BiomeKind::Taiga, 5, 3, {{5, 7}, {7, 5}, {4, 4}, {6, 3}, {11, 1}}},
        {"tundra wet", BiomeKind::Tundra, 20, 2, {{6, 8}, {7, 6}, {4, 4}, {11, 2}}},
        {"plains wet", BiomeKind::Plains, 5, 3, {{8, 5}, {1, 2}, {2, 2}, {11, 1}}},
        {"badlands wet", BiomeKind::Badlands, 20, 2, {{8, 5}, {1, 2}, {2, 2}, {11, 1}}},
        {"crags wet", BiomeKind::Crags, 5, 3, {{8, 5}, {1, 2}, {2, 2}, {11, 1}}},
    };
    for (const Case& c : cases) {
        double total = 0;
        for (const auto& [species, weight] : c.weights)
            total += weight;
        const std::map<uint8_t, double> shares = species_shares({c.biome, 0}, c.height, c.surface_class);
        EXPECT_EQ(shares.size(), c.weights.size()) << c.what;
        for (const auto& [species, weight] : c.weights) {
            const auto it = shares.find(species);
            ASSERT_NE(it, shares.end()) << c.what << ": species " << int(species);
            EXPECT_NEAR(it->second, weight / total, 0.015) << c.what << ": species " << int(species);
        }
    }
}

// A position of `seed` whose species draw D = u24(h >> 23) is exactly `d` (a multiple of 2^-24),
// with the dead-tree draw top(h) clear of its 9 % share, for h = H(seed, x, z, 0x4e6c2dfa317465e4).
std::pair<int32_t, int32_t> position_drawing(uint64_t seed, float d) {
    const auto want = static_cast<uint64_t>(d * 16777216.0f);
    for (int32_t z = 0; z < (1 << 28); ++z) {
        const uint64_t h = mix(widen(7) * K1 ^ widen(z) * K2 ^ seed ^ 0x4e6c2dfa317465e4ull);
        if (((h >> 23) & 0xFFFFFF) == want && u24(h >> 40) >= 0.1f) return {7, z};
    }
    ADD_FAILURE() << "no position draws " << d;
    return {0, 0};
}

TEST(TreeChoice, ClassicZoneThresholdsAtTheirExactDraw) {
    // A draw equal to a threshold falls to the next species: the test is "below".
    struct Case {
        uint8_t zone;
        float d;
        int32_t height;
        uint8_t species;
    };
    const Case cases[] = {
        {0, 0.55f, 5, 1},   // wet: willow below 0.55, then oak-young (oak-old ends at 0.45)
        {0, 0.75f, 20, 9},  // oak-young below 0.75, then beech
        {1, 0.65f, 20, 4},  // fir below 0.65, then pine
        {1, 0.82f, 20, 6},  // pine below 0.82, then spruce-young
        {2, 0.65f, 20, 3},  // birch below 0.65, then birch-pair
    };
    for (const Case& c : cases) {
        const auto [x, z] = position_drawing(kSeed, c.d);
        EXPECT_EQ(pick_tree_species(kSeed, x, z, c.zone, c.height, 3, {BiomeKind::Classic, 0}), c.species)
            << "zone " << int(c.zone) << " at " << c.d;
    }
}

// The three uniforms the alpine choice draws from its hash h.
struct Draws {
    float a, b, c;
};

Draws draws_of(uint64_t h) {
    return {u24(h >> 3), u24(std::rotl(h, 1)), u24(std::rotl(h, 5))};
}

// A hash whose draws a and b lie in the given ranges.
uint64_t hash_with(float a_lo, float a_hi, float b_lo, float b_hi) {
    for (uint64_t i = 1; i < 10'000'000; ++i) {
        const uint64_t h = i * 0x9e3779b97f4a7c15ull;
        const Draws d = draws_of(h);
        if (d.a >= a_lo && d.a <= a_hi && d.b >= b_lo && d.b <= b_hi) return h;
    }
    ADD_FAILURE() << "no hash with a in [" << a_lo << ", " << a_hi << "], b in [" << b_lo << ", " << b_hi << "]";
    return 0;
}

TEST(TreeChoice, AlpineChoiceAroundTheTreeLine) {
    using Kind = AlpineChoice::Kind;
    std::thread([] {
        register_world_kind(kSeed, WorldKind::Biomes);
        // The column (x, z) lies in tree line cell (x >> 3, z >> 3), whose line stands at 60.
        const int32_t x = 8 * 123 + 2, z = -8 * 77 + 5;
        constexpr int32_t kLine = 60;
        struct Case {
            const char* what;
            int32_t above;  // surface height minus the line
            float climate;
            Block surface;
            float a_lo, a_hi, b_lo, b_hi;
            Kind kind;
            const char* species;
            float scale_base, scale_c;  // scale = base + scale_c · c, then times `factor`
            float factor;
        };
        const float v6 = 14.0f / 15.0f;  // d = −6 in the snow forest
        const Case cases[] = {
            {"above the line", 5, 0.5f, Block::Stone, 0.0f, 0.05f, 0.0f, 1.0f, Kind::NoTree, "", 0, 0, 1},
            {"band top, krummholz", 4, 0.5f, Block::Stone, 0.25f, 0.34f, 0.0f, 0.69f, Kind::Alpine,
             "tree-krummholz", 0.75f, 0.4f, 1},
            {"band, draw past 0.34", 4, 0.5f, Block::Stone, 0.35f, 0.4f, 0.0f, 1.0f, Kind::NoTree, "", 0, 0, 1},
            {"band foot, young spruce", -5, 0.5f, Block::Stone, 0.0f, 0.34f, 0.71f, 1.0f, Kind::Alpine,
             "tree-spruce-snow-young", 0.55f, 0.25f, 1},
            // d = −20: weights 5, 3.5, 1.5, 0 over a total of 10.
            {"snow forest foot, spruce", -20, 0.5f, Block::Stone, 0.0f, 0.5f, 0.48f, 0.499f, Kind::Alpine,
             "tree-spruce-snow", 0.88f, 0.2f, 1.1f},
            {"snow forest foot, fir", -20, 0.5f, Block::Stone, 0.0f, 0.5f, 0.501f, 0.52f, Kind::Alpine,
             "tree-fir-snow", 0.88f, 0.2f, 1.1f},
            {"snow forest foot, fir at its end", -20, 0.5f, Block::Stone, 0.0f, 0.5f, 0.83f, 0.849f, Kind::Alpine,
             "tree-fir-snow", 0.88f, 0.2f, 1.1f},
            {"snow forest foot, young", -20, 0.5f, Block::Stone, 0.0f, 0.5f, 0.851f, 0.87f, Kind::Alpine,
             "tree-spruce-snow-young", 0.75f, 0.4f, 1},
            {"snow forest foot, draw past 0.5", -20, 0.5f, Block::Stone, 0.51f, 0.69f, 0.0f, 1.0f,
             Kind::NotAlpine, "", 0, 0, 1},
            // A climate below 0.25 lets the draw go 0.2 further.
            {"cold snow forest foot", -20, 0.24f, Block::Stone, 0.51f, 0.69f, 0.0f, 0.49f, Kind::Alpine,
             "tree-spruce-snow", 0.88f, 0.2f, 1.1f},
            {"snow forest foot at climate 0.25", -20, 0.25f, Block::Stone, 0.51f, 0.69f, 0.0f, 1.0f,
             Kind::NotAlpine, "", 0, 0, 1},
            // d = −6: weights 1.733, 2.1, 4.3, 1.045 over 9.179; the draw may reach 0.967.
            {"snow forest top, spruce", -6, 0.5f, Block::Stone, 0.9f, 0.96f, 0.0f, 0.18f, Kind::Alpine,
             "tree-spruce-snow", 0.88f, 0.2f, 1.1f - 0.3f * v6},
            {"snow forest top, fir", -6, 0.5f, Block::Stone, 0.0f, 0.9f, 0.2f, 0.4f, Kind::Alpine,
             "tree-fir-snow", 0.88f, 0.2f, 1.1f - 0.3f * v6},
            {"snow forest top, krummholz", -6, 0.5f, Block::Stone, 0.0f, 0.9f, 0.9f, 1.0f, Kind::Alpine,
             "tree-krummholz", 0.8f, 0.3f, 1},
            {"snow forest top, draw past it", -6, 0.5f, Block::Stone, 0.97f, 1.0f, 0.0f, 1.0f, Kind::NotAlpine,
             "", 0, 0, 1},
            // d = −21 with climate 0.12: the fringe's share is 14 · 0.7 / 15 = 0.653, 0.6 more on snow.
            {"fringe, spruce", -21, 0.12f, Block::Stone, 0.55f, 0.64f, 0.0f, 0.49f, Kind::Alpine,
             "tree-spruce-snow", 0.95f, 0.25f, 1},
            {"fringe, fir", -21, 0.12f, Block::Stone, 0.0f, 0.64f, 0.51f, 0.89f, Kind::Alpine, "tree-fir-snow",
             0.95f, 0.25f, 1},
            {"fringe, young", -21, 0.12f, Block::Stone, 0.0f, 0.64f, 0.91f, 1.0f, Kind::Alpine,
             "tree-spruce-snow-young", 0.8f, 0.4f, 1},
            {"fringe, draw past the share", -21, 0.12f, Block::Stone, 0.66f, 0.9f, 0.0f, 1.0f, Kind::NotAlpine,
             "", 0, 0, 1},
            {"fringe on snow", -21, 0.12f, Block::Snow, 0.66f, 1.0f, 0.0f, 0.49f, Kind::Alpine,
             "tree-spruce-snow", 0.95f, 0.25f, 1},
            // A warm fringe has no share of its own, only the snow's.
            {"warm fringe", -21, 0.32f, Block::Stone, 0.0f, 0.05f, 0.0f, 1.0f, Kind::NotAlpine, "", 0, 0, 1},
            {"fringe foot on snow", -35, 0.12f, Block::Snow, 0.0f, 0.59f, 0.0f, 0.49f, Kind::Alpine,
             "tree-spruce-snow", 0.95f, 0.25f, 1},
            {"fringe foot, not snow", -35, 0.12f, Block::Stone, 0.0f, 0.05f, 0.0f, 1.0f, Kind::NotAlpine, "", 0, 0,
             1},
            {"below every band", -36, 0.12f, Block::Snow, 0.0f, 0.05f, 0.0f, 1.0f, Kind::NotAlpine, "", 0, 0, 1},
        };
        for (const Case& c : cases) {
            alpine_cache_put(kSeed, x >> 3, z >> 3, TreeLine{kLine, c.climate});
            Column column;
            column.height = kLine + c.above;
            column.biome = {BiomeKind::Peaks, 0};
            column.surface = c.surface;
            const uint64_t h = hash_with(c.a_lo, c.a_hi, c.b_lo, c.b_hi);
            const AlpineChoice got = alpine_tree_choice(kSeed, x, z, column, h);
            EXPECT_EQ(got.kind, c.kind) << c.what;
            if (c.kind != Kind::Alpine) continue;
            EXPECT_EQ(got.species, c.species) << c.what;
            EXPECT_NEAR(got.scale, (c.scale_base + c.scale_c * draws_of(h).c) * c.factor, 1e-5f) << c.what;
        }
    }).join();
}

TEST(TreeChoice, TheTreeLineStartsAtHeightElevenInTheMountainBiomes) {
    using Kind = AlpineChoice::Kind;
    std::thread([] {
        register_world_kind(kSeed, WorldKind::Biomes);
        const int32_t x = 8 * 40 + 7, z = 8 * 41;
        // A line at 8: heights 10 and 11 lie 2 and 3 above it, in the band.
        alpine_cache_put(kSeed, x >> 3, z >> 3, TreeLine{8, 0.5f});
        const uint64_t h = hash_with(0.0f, 0.3f, 0.0f, 0.6f);
        const auto choice = [&](int32_t height, BiomeKind biome) {
            Column column;
            column.height = height;
            column.biome = {biome, 0};
            column.surface = Block::Stone;
            return alpine_tree_choice(kSeed, x, z, column, h).kind;
        };
        EXPECT_EQ(choice(11, BiomeKind::Peaks), Kind::Alpine);
        EXPECT_EQ(choice(10, BiomeKind::Peaks), Kind::NotAlpine);
        const std::pair<BiomeKind, bool> biomes[] = {
            {BiomeKind::Plains, true},  {BiomeKind::Forest, true},       {BiomeKind::Taiga, true},
            {BiomeKind::Autumn, true},  {BiomeKind::Crags, true},        {BiomeKind::Tundra, true},
            {BiomeKind::Valley, true},  {BiomeKind::AlpineMeadow, true}, {BiomeKind::Swamp, false},
            {BiomeKind::Jungle, false}, {BiomeKind::Classic, false},     {BiomeKind::Desert, false},
        };
        for (const auto& [biome, line] : biomes)
            EXPECT_EQ(choice(11, biome), line ? Kind::Alpine : Kind::NotAlpine) << int(biome);
        // Every column of the cell reads the same line; another world kind has none.
        const auto line_at = [&](int32_t cx, int32_t cz) { return tree_line_at(kSeed, cx, cz, 30, {BiomeKind::Peaks, 0}); };
        for (int32_t dz = 0; dz < 8; ++dz)
            for (int32_t dx = 0; dx < 8; ++dx) {
                const auto t = line_at(8 * 40 + dx, 8 * 41 + dz);
                ASSERT_TRUE(t);
                EXPECT_EQ(t->above, 22);
            }
        const uint64_t islands = 0x7ee5'0019;
        register_world_kind(islands, WorldKind::Islands);
        alpine_cache_put(islands, x >> 3, z >> 3, TreeLine{8, 0.5f});
        EXPECT_FALSE(tree_line_at(islands, x, z, 30, {BiomeKind::Peaks, 0}));
    }).join();
}

}  // namespace
}  // namespace mf::world
