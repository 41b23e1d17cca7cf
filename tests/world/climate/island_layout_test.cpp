#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <set>
#include <span>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "base/num.h"
#include "base/panic.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/climate/regions.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_generator.h"
#include "world/gen/column/spawn_point.h"
#include "world/planets/planet_rocks.h"
#include "world/relief/extreme_relief.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_column.h"
#include "world/water/island_landmarks.h"
#include "world/water/sea_edge.h"
#include "world/water/spawn_heading.h"

namespace mf::world {
namespace {

float row_shift0(uint64_t seed) {
    // Row 0's shift, as the layout computes it.
    const uint64_t h = mix(seed ^ 0x4e6c2dfa1180ce87ull);
    return unit(h, 40) * 6400.0f;
}

struct Sample {
    bool found;
    uint64_t hash;
    float land;
    Column column;
    bool operator==(const Sample&) const = default;
};

std::vector<Sample> sample_square(uint64_t seed) {
    std::vector<Sample> out;
    for (int32_t z = -1500; z <= 1500; z += 97) {
        for (int32_t x = -1500; x <= 1500; x += 89) {
            const IslandHit hit = island_at(seed, static_cast<float>(x), static_cast<float>(z));
            out.push_back(
                {hit.found, hit.found ? hit.island().hash : 0, hit.land, finish_island_column(seed, x, z)});
        }
    }
    return out;
}

// The cuts along a length: 0 and the length at the ends, each inner cut moved from its even place
// by 0.3 · (u − 0.5) of a step, u the top 24 bits of the hash turned left by the cut's salted index.
TEST(IslandLayout, CutPositionsAreJitteredEvenSteps) {
    struct Case {
        uint64_t h;
        int32_t salt;
        float length;
        int32_t n;
    };
    for (const Case& c :
         {Case{0x0123'4567'89ab'cdefull, 10, 6400.0f, 4}, Case{0xfedc'ba98'7654'3210ull, 20, 4100.0f, 3},
          Case{0x9e37'79b9'7f4a'7c15ull, 60, 100.0f, 7}, Case{42, 0, 55.5f, 1}}) {
        const std::vector<float> cuts = island_cut_positions(c.h, c.salt, c.length, c.n);
        ASSERT_EQ(cuts.size(), static_cast<size_t>(c.n) + 1);
        EXPECT_EQ(cuts.front(), 0.0f);
        EXPECT_EQ(cuts.back(), c.length);
        const float step = c.length / static_cast<float>(c.n);
        for (int32_t i = 1; i < c.n; ++i) {
            const float u =
                static_cast<float>(std::rotl(c.h, (c.salt + i) % 64) >> 40) / static_cast<float>(1u << 24);
            EXPECT_FLOAT_EQ(cuts[i],
                            c.length * (static_cast<float>(i) + 0.3f * (u - 0.5f)) / static_cast<float>(c.n))
                << c.h << " " << i;
            EXPECT_LE(std::fabs(cuts[i] - step * static_cast<float>(i)), 0.15f * step + 1e-3f);
            EXPECT_LT(cuts[i - 1], cuts[i]);
        }
    }
}

TEST(IslandLayout, IslandsAndFinishedColumnsAreTheSameOnEveryThread) {
    const uint64_t seed = 0x1A7E'0001;
    const std::vector<Sample> expected = sample_square(seed);
    std::vector<std::vector<Sample>> got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i) {
        threads.emplace_back([&, i] {
            // A second seed first, so the per-thread caches hold other cells.
            (void)island_at(seed + 1 + i, 0.0f, 0.0f);
            got[i] = sample_square(seed);
        });
    }
    for (auto& t : threads)
        t.join();
    for (const auto& g : got)
        EXPECT_TRUE(g == expected);
    int land = 0;
    for (const Sample& s : expected)
        land += s.found && s.column.height > kSeaLevel;
    EXPECT_GT(land, 20);
}

TEST(IslandLayout, TheBigIslandIsInCellZeroAndTheSpawnStandsOnIt) {
    for (uint64_t seed = 0x1A7E'1000; seed < 0x1A7E'1000 + 40; ++seed) {
        const IslandLayoutCell cell = island_records_of_cell(seed, 0, 0, row_shift0(seed), 0.0f);
        int homes = 0;
        for (const Island& isl : cell.islands) {
            homes += isl.home;
            if (isl.home) {
                EXPECT_EQ(isl.kind, IslandKind::BigIsle);
                ASSERT_EQ(isl.sites.size(), 10u);
                EXPECT_EQ(isl.sites[0].biome.kind, BiomeKind::Forest);
            }
        }
        EXPECT_EQ(homes, 1) << seed;

        const auto [sx, sz] = world_spawn_point(seed);
        EXPECT_LE(std::abs(sx), 20);
        EXPECT_LE(std::abs(sz), 20);
        const IslandHit hit = island_at(seed, static_cast<float>(sx), static_cast<float>(sz));
        ASSERT_TRUE(hit.found) << seed;
        EXPECT_TRUE(hit.island().home) << seed;
        EXPECT_GT(hit.land, 0.0f) << seed;
    }
}

TEST(IslandSites, SiteClimateIsSeventyPercentAnchor) {
    const std::pair<float, float> at[] = {{10.0f, -4.0f}};
    const std::pair<float, float> wet[] = {{1.0f, 1.0f}};
    const Biome swamp[] = {{BiomeKind::Swamp, 0}};
    const std::vector<IslandSite> sites = island_site_biomes(at, wet, swamp);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_FLOAT_EQ(sites[0].temperature, 0.762f);
    EXPECT_FLOAT_EQ(sites[0].moisture, 0.93f);
    EXPECT_FLOAT_EQ(sites[0].relief, 0.1f);
    EXPECT_EQ(sites[0].x, 10.0f);
    EXPECT_EQ(sites[0].z, -4.0f);
    EXPECT_EQ(sites[0].biome, swamp[0]);

    // Kinds that are never a site's biome, and a catalogue index past the catalogue, end the thread.
    for (const Biome b : {Biome{BiomeKind::Peaks, 0}, Biome{BiomeKind::Classic, 0}, Biome::extended(200)}) {
        const Biome one[] = {b};
        EXPECT_THROW((void)island_site_biomes(at, wet, one), Panic) << static_cast<int>(b.kind);
    }
}

TEST(IslandSites, ClimateSamplesFollowTheGradientAndNumberTheSites) {
    IslandClimateFrame f;
    f.centre_x = 100.0f;
    f.centre_z = 200.0f;
    f.size = 400.0f;
    f.strength = 0.42f;
    f.temperature = 0.5f;
    f.moisture = 0.4f;
    f.island_hash = 0x1234'5678'9abcULL;
    // Moving a site by (dx, dz) with the gradient along (dir_x, dir_z) shifts its temperature by
    // 1.8 · strength · along and its moisture by 1.5 · strength · across.
    struct Case {
        float dir_x, dir_z, dx, dz;
    };
    const Case cases[] = {{1.0f, 0.0f, 40.0f, 0.0f},
                          {1.0f, 0.0f, 0.0f, 40.0f},
                          {0.0f, 1.0f, 40.0f, 0.0f},
                          {0.6f, 0.8f, -30.0f, 50.0f}};
    for (const Case& c : cases) {
        f.dir_x = c.dir_x;
        f.dir_z = c.dir_z;
        const std::pair<float, float> centre[] = {{f.centre_x, f.centre_z}};
        const std::pair<float, float> moved[] = {{f.centre_x + c.dx, f.centre_z + c.dz}};
        const auto a = site_climate_samples(centre, 7, f)[0];
        const auto b = site_climate_samples(moved, 7, f)[0];
        const float along = (c.dx * c.dir_x + c.dz * c.dir_z) / f.size;
        const float across = (c.dz * c.dir_x - c.dx * c.dir_z) / f.size;
        EXPECT_NEAR(b.first - a.first, 1.8f * f.strength * along, 1e-5f) << c.dx << " " << c.dz;
        EXPECT_NEAR(b.second - a.second, 1.5f * f.strength * across, 1e-5f) << c.dx << " " << c.dz;
        // At the centre only the per-site jitter moves the base climate.
        EXPECT_NEAR(a.first, f.temperature, 0.04f);
        EXPECT_NEAR(a.second, f.moisture, 0.05f);
    }
    // Site numbers run on from the first one, and every number has its own jitter.
    const std::pair<float, float> twice[] = {{f.centre_x, f.centre_z}, {f.centre_x, f.centre_z}};
    const auto both = site_climate_samples(twice, 7, f);
    EXPECT_EQ(both[0], site_climate_samples(std::span(twice).first(1), 7, f)[0]);
    EXPECT_EQ(both[1], site_climate_samples(std::span(twice).first(1), 8, f)[0]);
    EXPECT_NE(both[0], both[1]);
    // Far along the gradient the climate stays within 0..1.
    const std::pair<float, float> far[] = {{f.centre_x + 5000.0f, f.centre_z - 5000.0f}};
    const auto edge = site_climate_samples(far, 0, f)[0];
    EXPECT_TRUE(edge.first >= 0.0f && edge.first <= 1.0f && edge.second >= 0.0f && edge.second <= 1.0f);
}

TEST(IslandSites, TheTwoSiteOrders) {
    // Distances 3, 1, 1, 3, 1: ties keep the order the indices came in.
    const std::pair<float, float> points[] = {
        {3.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -3.0f}, {1.0f, 0.0f}};
    std::vector<uint64_t> order{4, 3, 2, 1, 0};
    sort_sites_by_distance(order, points, {0.0f, 0.0f});
    EXPECT_EQ(order, (std::vector<uint64_t>{4, 2, 1, 3, 0}));
    std::vector<uint64_t> shifted{0, 1, 2, 3, 4};
    sort_sites_by_distance(shifted, points, {3.0f, 1.0f});
    EXPECT_EQ(shifted, (std::vector<uint64_t>{0, 4, 1, 2, 3}));
    std::vector<uint64_t> outside{0, 5};
    EXPECT_THROW(sort_sites_by_distance(outside, points, {0.0f, 0.0f}), Panic);

    // The seeded shuffle: the same for a seed whatever order the indices come in, another for
    // another seed. The order is the one the hash key gives, worked out apart from this code.
    std::vector<uint64_t> a{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, b{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, c = a;
    sort_sites_by_hash(a, 0xC0FFEEull);
    sort_sites_by_hash(b, 0xC0FFEEull);
    sort_sites_by_hash(c, 0xC0FFEFull);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a, (std::vector<uint64_t>{4, 5, 8, 1, 7, 9, 6, 0, 2, 3}));
}

TEST(IslandLayout, CellRecordsFollowTheirRules) {
    const uint64_t seed = 0x1A7E'2000;
    for (int32_t c = -2; c <= 2; ++c) {
        const IslandLayoutCell cell = island_records_of_cell(seed, c, 1 - c, 6400.0f * c, 6400.0f * (1 - c));
        ASSERT_FALSE(cell.islands.empty());
        EXPECT_EQ(cell.islands[0].kind, IslandKind::BigIsle);
        for (const IslandBox& b : cell.boxes) {
            if (b.tag == 0) continue;
            const Island& isl = cell.islands.at(b.index);
            const size_t sites = isl.kind == IslandKind::Islet ? 1 : (isl.kind == IslandKind::Isle ? 5 : 10);
            EXPECT_EQ(isl.sites.size(), sites);
            if (isl.kind == IslandKind::Islet) {
                // One site at the centre of its rectangle.
                EXPECT_FLOAT_EQ(isl.sites[0].x, 0.5f * (b.min_x + b.max_x));
                EXPECT_FLOAT_EQ(isl.sites[0].z, 0.5f * (b.min_z + b.max_z));
            }
            std::set<std::pair<uint8_t, uint8_t>> distinct;
            for (const IslandSite& s : isl.sites)
                distinct.insert({static_cast<uint8_t>(s.biome.kind), s.biome.ext});
            EXPECT_GE(distinct.size(), std::min<size_t>(sites, 3));
        }
    }
}

TEST(IslandLayout, TheRegionalLayoutIsBuiltOncePerSeedUnderConcurrency) {
    const uint64_t seed = 0x1A7E'3000;
    std::atomic<int> builds{0};
    const auto grid = [&] {
        ++builds;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return IslandGridView{0.0f, 0.0f,
                              [](int32_t, int32_t, float, float) { return std::vector<LayoutIsland>{}; }};
    };
    std::vector<std::shared_ptr<const FiniteBiomeLayout>> got(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = finite_map_layout(seed, grid); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(builds.load(), 1);
    for (const auto& g : got)
        EXPECT_EQ(g.get(), got[0].get());
}

TEST(IslandLayout, TheRegionalPassKeepsOnlyIslandsNearTheOrigin) {
    const uint64_t seed = 0x1A7E'3100;
    // Far outside the finite-map square every island is dropped: open sea.
    for (float x = 20000.0f; x < 40000.0f; x += 1500.0f) {
        const IslandHit hit = island_at(seed, x, 25000.0f);
        EXPECT_FALSE(hit.found);
        EXPECT_EQ(hit.land, -1.0f);
    }
    // Near the origin the land stays.
    EXPECT_TRUE(island_at(seed, 0.0f, 0.0f).found);
}

TEST(IslandLayout, SingleBiomeOptionGivesEverySiteThatBiome) {
    const uint64_t seed = 0x1A7E'3200;
    GeneratorOptions options;
    options.single_biome = "desert";
    register_world_settings(seed, options);
    const IslandHit hit = island_at(seed, 0.0f, 0.0f);
    ASSERT_TRUE(hit.found);
    for (const IslandSite& s : hit.island().sites) {
        EXPECT_EQ(s.biome.kind, BiomeKind::Desert);
        EXPECT_FLOAT_EQ(s.temperature, 0.89f);
        EXPECT_FLOAT_EQ(s.moisture, 0.12f);
        EXPECT_FLOAT_EQ(s.relief, 0.15f);
    }
}

TEST(IslandLayout, WorldEdgeFalloffCurve) {
    const auto fall = [](int32_t x, int32_t z, int32_t height) {
        Column c;
        c.height = height;
        c.surface = Block::Grass;
        c.biome = {BiomeKind::Plains, 0};
        c.terrain_class = 3;
        world_edge_falloff(x, z, c);
        return c;
    };
    // Inside the ring nothing changes.
    EXPECT_EQ(fall(7432, 0, 40).height, 40);
    EXPECT_EQ(fall(7432, 0, 40).biome.kind, BiomeKind::Plains);
    struct Case {
        int32_t x, z, height, expected;
    };
    const Case cases[] = {
        {7433, 0, 40, -3},           // land is cut to −3 at the ring's start
        {0, -7433, -10, -10},        // deeper ground keeps its level there
        {7632, 0, 40, -15},          // half way: round((−3 + 27)·0.5 − 27)
        {7832, 7000, 40, -27},       // the ring's outer edge
        {8100, 0, 40, -27},          // beyond the ring: flat sea floor
        {7632 + 16384, 0, 40, -15},  // the 14-bit frame repeats
    };
    for (const Case& k : cases) {
        const Column c = fall(k.x, k.z, k.height);
        EXPECT_EQ(c.height, k.expected) << k.x << "," << k.z;
        EXPECT_EQ(c.biome.kind, BiomeKind::Ocean);
        EXPECT_EQ(c.water_level, kSeaLevel);
        EXPECT_TRUE(c.has_water);
        EXPECT_EQ(c.terrain_class, 0);
    }
    EXPECT_EQ(fall(8100, 0, 40).surface, Block::Sand);
    // 9000 folds to −7384, inside the ring again.
    EXPECT_EQ(fall(9000, 0, 40).height, 40);
}

TEST(IslandLayout, SpawnHeading) {
    const uint64_t moon = 0x1A7E'4000, biomes = 0x1A7E'4001, islands = 0x1A7E'4002;
    register_world_kind(moon, WorldKind::Moon);
    register_world_kind(islands, WorldKind::Islands);
    EXPECT_EQ(spawn_heading(moon, 10.0f, 10.0f), (std::pair{1.0f, 0.0f}));
    // Over open sea far out there is no island to face.
    EXPECT_EQ(spawn_heading(biomes, 30000.0f, 30000.0f), (std::pair{1.0f, 0.0f}));
    const auto [sx, sz] = world_spawn_point(biomes);
    const auto [hx, hz] = spawn_heading(biomes, static_cast<float>(sx), static_cast<float>(sz));
    EXPECT_NEAR(hx * hx + hz * hz, 1.0f, 1e-5f);
    const auto [ix, iz] = spawn_heading(islands, 5.0f, -7.0f);
    const float a = unit(mix(islands ^ 0xb7a3ull), 40) * base::kTwoPi;
    EXPECT_FLOAT_EQ(ix, -std::cos(a));
    EXPECT_FLOAT_EQ(iz, -std::sin(a));
}

TEST(IslandLayout, BiomeParamsCragWeight) {
    const IslandBlendEntry plains[3] = {
        {{BiomeKind::Plains, 0}, 1.0f}, {{BiomeKind::Plains, 0}, 0.0f}, {{BiomeKind::Plains, 0}, 0.0f}};
    const BiomeParams flat = island_biome_params(plains, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(flat.crag_weight, 0.0f);
    EXPECT_FLOAT_EQ(flat.hills, 0.5f);
    EXPECT_FLOAT_EQ(flat.mountains, 0.75f);
    EXPECT_EQ(flat.dominant.kind, BiomeKind::Plains);
    // Rugged land well inland turns into crags.
    const BiomeParams rugged = island_biome_params(plains, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(rugged.crag_weight, 1.0f);
    EXPECT_FLOAT_EQ(rugged.crags, 1.0f);
    EXPECT_FLOAT_EQ(rugged.hills, 1.3f);
    EXPECT_EQ(rugged.dominant.kind, BiomeKind::Crags);
}

TEST(IslandLayout, ClimateOffIslandsIsTheNoiseClimate) {
    const uint64_t seed = 0x1A7E'5000;
    const ClimateSample c = climate_at(seed, 30000.0f, 30000.0f);
    EXPECT_GE(c.relief, 0.0f);
    EXPECT_LE(c.relief, 1.0f);
    // relief = clamp(0.1 + 0.3·(noise − 0.5)) stays within 0.1 ± 0.15.
    EXPECT_NEAR(c.relief, 0.1f, 0.15f);
}

ExtremeFeature feature(ExtremeKind kind, uint64_t hash) {
    ExtremeFeature f;
    f.kind = kind;
    f.radius = 300.0f;
    f.hash = hash;
    return f;
}

TEST(IslandLandmarks, EdgeCases) {
    const uint64_t seed = 0x1A7E'6000;
    {
        const ExtremeFeature f = feature(ExtremeKind::TheAbyss, 0xabcdef);
        const float ring = 32.0f + 10.0f * unit(f.hash, 38);
        EXPECT_FLOAT_EQ(landmark_height(seed, f, 50.0f, 0.0f, 20.0f), ring + 4.0f);
    }
    {
        const ExtremeFeature f = feature(ExtremeKind::Caldera, 0x1234567);
        const FeatureWater c = caldera_lava_at(seed, f, 0.0f, 0.0f);
        const float fl = std::round(120.0f + 20.0f * unit(f.hash, 37));
        EXPECT_FALSE(c.inside);
        EXPECT_FLOAT_EQ(c.height, fl + 42.0f);
        const FeatureWater pool = caldera_lava_at(seed, f, 40.0f, 0.0f);
        EXPECT_TRUE(pool.inside);
        EXPECT_EQ(pool.level, static_cast<int32_t>(fl));
        for (float d = 140.0f; d < 300.0f; d += 7.0f)
            EXPECT_LE(caldera_lava_at(seed, f, d, 3.0f).height, 757.0f + 13.0f);
    }
    {
        // Bridge columns on the axis stand at top − 3.2, rounded.
        const ExtremeFeature f = feature(ExtremeKind::GreatRift, 0x77);
        const float top = std::round(170.0f + 40.0f * unit(f.hash, 38));
        int bridges = 0;
        for (float along = -180.0f; along <= 180.0f; along += 0.5f) {
            for (float perp = -60.0f; perp <= 60.0f; perp += 0.5f) {
                const RiftSample r = rift_bridge_at(seed, f, along, -perp);
                if (!r.on_bridge) continue;
                ++bridges;
                EXPECT_GT(r.half_width, 4.0f);
                EXPECT_GE(r.deck, static_cast<int32_t>(std::round(top - 3.2f)));
                EXPECT_LE(r.deck, static_cast<int32_t>(top) - 1);
            }
        }
        EXPECT_GT(bridges, 0);
    }
    {
        const ExtremeFeature f = feature(ExtremeKind::TheCataract, 0x99);
        const float top = std::round(150.0f + 20.0f * unit(f.hash, 38));
        for (float along = -150.0f; along <= 250.0f; along += 5.0f) {
            const FeatureWater w = cataract_water_at(seed, f, along, 0.0f);
            if (!w.inside) continue;
            EXPECT_TRUE(w.level == 9 || w.level == static_cast<int32_t>(top)) << along;
        }
    }
    {
        const ExtremeFeature f = feature(ExtremeKind::NeedleForest, 0x42);
        for (float x = -200.0f; x <= 200.0f; x += 3.0f)
            EXPECT_LE(landmark_height(seed, f, x, 0.5f * x, 10.0f), 759.0f + 0.6f);
    }
}

// Finished columns inside the features of one seed, one or more per kind, each showing what
// the feature puts there. Recorded from our own generator: they pin the feature interiors.
TEST(IslandLandmarks, ColumnsInsideEachKindOfFeature) {
    struct Case {
        const char* what;
        int32_t x, z;
        int32_t height;
        int16_t gap_bottom, gap_top;  // 0, 0 when there is no gap
        int16_t water_level;
        Block surface;
    };
    const Case cases[] = {
        {"tableland mesa top", 1422, 3878, 317, 0, 0, 3, Block::Snow},
        {"abyss pit", 4130, 1198, -60, 0, 0, -60, Block::Blackstone},
        {"island over the abyss centre", 4098, 1198, 111, -60, 60, -60, Block::Grass},
        {"island over the abyss", 4098, 1230, 138, -60, 135, -60, Block::Grass},
        {"island over the abyss rim", 4065, 1254, 165, 41, 149, -60, Block::Moss},
        {"cataract lower lake", 2704, -4456, -2, 0, 0, 9, Block::Gravel},
        {"cataract plateau", 2833, -4456, 170, 0, 0, 3, Block::Snow},
        {"needle top", -837, -2842, 323, 0, 0, 3, Block::Snow},
        {"rift bridge", -4124, 4599, 196, 4, 195, 3, Block::Planks},
        {"rift rim", -4274, 4512, 201, 0, 0, 3, Block::RedSand},
        {"caldera lava pool", -2979, -5180, 130, 0, 0, 139, Block::Magma},
        {"caldera rim", -3051, -5180, 318, 0, 0, 3, Block::Basalt},
        {"sky arch deck", 1934, 1422, 87, -6, 84, 3, Block::Grass},
        {"sky arch near a foot", 1927, 1459, 43, -5, 41, 3, Block::Grass},
        {"sky arches bowl", 1973, 1379, -8, 0, 0, 3, Block::Sand},
        {"terrace pool", 1364, -3444, 8, 0, 0, 20, Block::Sand},
    };
    const uint64_t seed = 12345;
    for (const Case& k : cases) {
        const Column c = finish_island_column(seed, k.x, k.z);
        EXPECT_EQ(c.height, k.height) << k.what;
        EXPECT_EQ(c.gap.present, k.gap_top != k.gap_bottom) << k.what;
        if (c.gap.present) {
            EXPECT_EQ(c.gap.gap_bottom, k.gap_bottom) << k.what;
            EXPECT_EQ(c.gap.gap_top, k.gap_top) << k.what;
        }
        EXPECT_EQ(c.water_level, k.water_level) << k.what;
        EXPECT_EQ(c.surface, k.surface) << k.what;
    }
}

TEST(IslandColumns, ColumnsKeepTheirInvariants) {
    const uint64_t seed = 0x1A7E'7000;
    int ocean = 0, land = 0;
    for (int32_t z = -2000; z <= 2000; z += 37) {
        for (int32_t x = -2000; x <= 2000; x += 41) {
            const Column c = finish_island_column(seed, x, z);
            ASSERT_GE(c.height, -60);
            ASSERT_LE(c.height, 760);
            if (c.gap.present) {
                EXPECT_LT(c.gap.gap_bottom, c.gap.gap_top);
            }
            if (c.biome.kind == BiomeKind::Ocean && c.height < kSeaLevel) {
                ++ocean;
                EXPECT_EQ(c.terrain_class, 0);
            }
            if (c.height > kSeaLevel + 2) ++land;
        }
    }
    EXPECT_GT(ocean, 50);
    EXPECT_GT(land, 50);
}

TEST(PlanetRocks, CellsTopsAndRolls) {
    const uint64_t seed = 0x1A7E'8000;
    int empty = 0, rocky = 0;
    for (int32_t z = -400; z < 400; z += 13) {
        for (int32_t x = -400; x < 400; x += 11) {
            const std::vector<PlanetRock> rocks = planet_cell_features(seed, x, z);
            const PlanetTileFeatures f = planet_tile_features(seed, x, z);
            EXPECT_EQ(f.marker, 255);
            EXPECT_EQ(f.colour, 0x767676u);
            if (rocks.empty()) {
                ++empty;
                EXPECT_EQ(f.top, -28);
            }
            for (const PlanetRock& r : rocks) {
                EXPECT_GE(r.radius, 5.0f);
                EXPECT_LT(r.radius, 28.0f);
                EXPECT_LE(r.kind, 3);
                EXPECT_GE(r.y, 14.0f);
            }
            // Scans start at 94 at most, so no top lies above 95.
            EXPECT_LE(f.top, 95);
            rocky += f.top > -28;
        }
    }
    EXPECT_GT(empty, 0);
    EXPECT_GT(rocky, 0);
    int hits = 0;
    for (int32_t p = -300; p < 300; p += 3) {
        const bool roll = planet_cell_roll(7, seed, p, 4, 9, 5);
        // Coarse cells of 3 x 2 x 3 blocks share one roll.
        EXPECT_EQ(planet_cell_roll(7, seed, p + 2, 5, 11, 5), roll);
        hits += roll;
    }
    EXPECT_GT(hits, 20);
    EXPECT_LT(hits, 80);
}

// The climate base (temperature, moisture) of an island away from home, by its hash: the row of
// the first bound above u = U(hh, 29), with a = U(hh, 28) and b = U(hh, 27).
std::pair<float, float> tabled_climate_base(uint64_t hh) {
    const float u = unit(hh, 29), a = unit(hh, 28), b = unit(hh, 27);
    if (u < 0.32f) return {0.42f + 0.22f * a, 0.3f + 0.5f * b};
    if (u < 0.46f) return {0.02f + 0.28f * a, 0.25f + 0.6f * b};
    if (u < 0.62f) return {0.82f + 0.18f * a, 0.3f * b};
    if (u < 0.78f) return {0.8f + 0.2f * a, 0.6f + 0.4f * b};
    if (u < 0.88f) return {0.65f + 0.2f * a, 0.15f + 0.35f * b};
    return {a, 0.05f + 0.9f * b};
}

// A box left as open sea holds no island; each island's coast inset, corner radius and spine direction follow
// its hash by their tables, and an islet's one site (no spread) samples its climate from its climate base.
TEST(IslandLayout, IslandRecordsTakeTheirTables) {
    int insets[3] = {}, bases[6] = {}, islets = 0, sea_boxes = 0;
    for (uint64_t seed = 0x1A7E'2000; seed < 0x1A7E'2000 + 12; ++seed) {
        const IslandLayoutCell cell = island_records_of_cell(seed, 0, 0, row_shift0(seed), 0.0f);
        // A box left as open sea holds no island: its middle is found in none.
        const auto [ox, oz] = island_cell_origin(seed);
        for (const IslandBox& b : cell.boxes) {
            if (b.tag != 0) continue;
            const IslandHit hit =
                island_at(seed, 0.5f * (b.min_x + b.max_x) - ox, 0.5f * (b.min_z + b.max_z) - oz);
            // The warp may carry the middle into a neighbouring box.
            if (hit.wx < b.min_x || hit.wx >= b.max_x || hit.wz < b.min_z || hit.wz >= b.max_z) continue;
            ++sea_boxes;
            EXPECT_FALSE(hit.found) << "sea box at " << b.min_x << ", " << b.min_z;
            EXPECT_EQ(hit.land, -1.0f);
        }
        for (const Island& isl : cell.islands) {
            const uint64_t hh = isl.hash;
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", island " << hh);
            const float u = unit(hh, 33), v = unit(hh, 32);
            const int inset_row = u < 0.78f ? 0 : (u < 0.93f ? 1 : 2);
            ++insets[inset_row];
            const float inset[3] = {30.0f + 25.0f * v, 72.0f + 64.0f * v, 220.0f + 130.0f * v};
            EXPECT_FLOAT_EQ(isl.coast_inset, inset[inset_row]) << "u " << u;
            const bool islet = isl.kind == IslandKind::Islet;
            EXPECT_FLOAT_EQ(isl.corner_radius,
                            ((islet ? 0.6f : 0.22f) + (islet ? 0.3f : 0.28f) * unit(hh, 34)) *
                                std::min(isl.half_x, isl.half_z));
            const float sgn = unit(hh, 31) < 0.5f ? -1.0f : 1.0f;
            const bool wide = isl.half_x >= isl.half_z;
            EXPECT_EQ(isl.spine.dir_x, wide ? sgn : 0.0f);
            EXPECT_EQ(isl.spine.dir_z, wide ? 0.0f : sgn);
            if (!islet || isl.home) continue;
            ++islets;
            const float w = unit(hh, 29);
            ++bases[w < 0.32f ? 0 : w < 0.46f ? 1 : w < 0.62f ? 2 : w < 0.78f ? 3 : w < 0.88f ? 4 : 5];
            IslandClimateFrame frame;
            std::tie(frame.temperature, frame.moisture) = tabled_climate_base(hh);
            frame.strength = 0.0f;
            frame.island_hash = hh;
            ASSERT_EQ(isl.sites.size(), 1u);
            const std::pair<float, float> at{isl.sites[0].x, isl.sites[0].z};
            // The sample, then pulled toward the chosen biome's row as every site is.
            const auto sample = site_climate_samples(std::span(&at, 1), 0, frame);
            const Biome chosen = isl.sites[0].biome;
            const IslandSite want = island_site_biomes(std::span(&at, 1), sample, std::span(&chosen, 1))[0];
            EXPECT_FLOAT_EQ(isl.sites[0].temperature, want.temperature) << "u " << w;
            EXPECT_FLOAT_EQ(isl.sites[0].moisture, want.moisture) << "u " << w;
        }
    }
    for (const int n : insets)
        EXPECT_GT(n, 0);
    EXPECT_GT(sea_boxes, 3);
    for (const int n : bases)
        EXPECT_GT(n, 0);
    EXPECT_GT(islets, 30);
}

// From the sea off the home island, the ray towards it stops at its first 2-block step onto that
// island's land of at least 0.03; pointing away it meets none within its 260 steps.
TEST(IslandLayout, ShoreAlongARayIsTheFirstStepOntoTheIsland) {
    const uint64_t seed = 0x1A7E'2000;
    const auto [sx, sz] = world_spawn_point(seed);
    const IslandHit home = island_at(seed, static_cast<float>(sx), static_cast<float>(sz));
    ASSERT_TRUE(home.found);
    const uint64_t hash = home.island().hash;
    for (const float dir : {1.0f, -1.0f}) {
        SCOPED_TRACE(::testing::Message() << "from the " << (dir > 0 ? "east" : "west"));
        // The first point 16 by 16 out from the spawn that is off the island's land, and 60 beyond.
        float x = static_cast<float>(sx);
        const float z = static_cast<float>(sz);
        for (int i = 0; i < 1000; ++i, x += 16.0f * dir) {
            const IslandHit hit = island_at(seed, x, z);
            if (!hit.found || hit.island().hash != hash || hit.land < 0.0f) break;
        }
        const float start = x + 60.0f * dir;
        const auto shore = island_shore_along_ray(start, z, seed, -dir, 0.0f, hash);
        ASSERT_TRUE(shore.has_value());
        const auto [px, pz] = *shore;
        EXPECT_EQ(pz, z);
        const float steps = (start - px) * dir / 2.0f;
        EXPECT_EQ(steps, std::round(steps));
        const IslandHit on = island_at(seed, px, pz);
        ASSERT_TRUE(on.found);
        EXPECT_EQ(on.island().hash, hash);
        EXPECT_GE(on.land, 0.03f);
        const IslandHit before = island_at(seed, px + 2.0f * dir, pz);
        EXPECT_FALSE(before.found && before.island().hash == hash && before.land >= 0.03f);
        EXPECT_EQ(island_shore_along_ray(start, z, seed, dir, 0.0f, hash), std::nullopt);
    }
}

}  // namespace
}  // namespace mf::world
