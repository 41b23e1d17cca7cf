#include "world/gen/waters/waves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "world/core/vertex.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kOpenSeaSeed = 0x3A7E'5001;  // Biomes; the window's edge is open sea
constexpr uint64_t kFlatSeed = 0x3A7E'5002;     // flat dry land everywhere

// Makes kFlatSeed a flat Islands world for one test and forgets it afterwards, so that other
// tests of the process meet the seed unregistered.
struct FlatLand {
    FlatLand() {
        register_world_kind(kFlatSeed, WorldKind::Islands);
        GeneratorOptions flat;
        flat.world_type = WorldType::Flat;
        register_world_settings(kFlatSeed, flat);
    }
    ~FlatLand() {
        register_world_kind(kFlatSeed, WorldKind::Biomes);
        register_world_settings(kFlatSeed, GeneratorOptions{});
    }
    FlatLand(const FlatLand&) = delete;
    FlatLand& operator=(const FlatLand&) = delete;
};

TEST(WaveOpenness, OpenSeaIsOneAndLandlockedWaterIsZero) {
    const FlatLand flat_land;
    // Around (8000, 8000) every column is the flat sea floor beyond the window's edge.
    EXPECT_EQ(wave_openness(kOpenSeaSeed, 1000, 1000), 1.0f);
    EXPECT_EQ(wave_openness(kFlatSeed, 3, -7), 0.0f);
    // A second ask is served from the cache with the same value.
    const std::size_t before = openness_cache_size();
    EXPECT_EQ(wave_openness(kOpenSeaSeed, 1000, 1000), 1.0f);
    EXPECT_EQ(openness_cache_size(), before);
}

TEST(WaveOpenness, ValuesAtPointsAreMultiplesOf1Over512) {
    // A lattice point by a coast, where the openness is neither 0 nor 1.
    int32_t cx = -400;
    for (; cx < 400; ++cx) {
        const float o = wave_openness(kOpenSeaSeed, cx, 0);
        if (o > 0.0f && o < 1.0f) break;
    }
    ASSERT_LT(cx, 400);
    int32_t between = 0;
    for (int32_t z = -8; z <= 8; ++z) {
        for (int32_t x = 8 * cx - 8; x <= 8 * cx + 8; ++x) {
            const float o = openness_at(kOpenSeaSeed, x, z);
            EXPECT_GE(o, 0.0f);
            EXPECT_LE(o, 1.0f);
            EXPECT_EQ(o * 512.0f, std::round(o * 512.0f)) << x << ", " << z;
            const float scaled = o * 48.0f;  // a lattice value is a multiple of 1/48
            if (scaled != std::round(scaled)) ++between;
        }
    }
    EXPECT_GT(between, 0);
}

std::vector<MeshVertex> corner(float x, float z) {
    MeshVertex v;
    v.x = x;
    v.y = 3.0f;
    v.z = z;
    return {v};
}

TEST(WaveVertexAttributes, ShoreDistanceLooksFourCellsAroundTheCorner) {
    const FlatLand flat_land;
    ShoreMask mask;
    mask.seed = kFlatSeed;
    mask.origin_x = 100;
    mask.origin_z = 200;
    mask.land.assign(33 * 33, 0);
    const auto land = [&mask](int32_t x, int32_t z) {
        mask.land[static_cast<std::size_t>((z - mask.origin_z) * 33 + (x - mask.origin_x))] = 1;
    };

    auto v = corner(116.0f, 216.0f);
    wave_vertex_attributes(mask, v);
    EXPECT_EQ(v[0].v, 4.0f);  // no land in the window
    EXPECT_EQ(v[0].u, 0.0f);  // the flat land's openness

    land(116, 216);  // the cell whose lower corner is the vertex
    v = corner(116.0f, 216.0f);
    wave_vertex_attributes(mask, v);
    EXPECT_EQ(v[0].v, 0.0f);

    mask.land.assign(33 * 33, 0);
    land(113, 216);  // three cells off in −x: its near edge is 2 away
    land(118, 219);  // its near corner is (2, 3) away
    v = corner(116.0f, 216.0f);
    wave_vertex_attributes(mask, v);
    EXPECT_FLOAT_EQ(v[0].v, 2.0f);

    mask.land.assign(33 * 33, 0);
    land(120, 216);  // four cells off in +x: outside the window
    land(111, 216);  // five cells off in −x: outside the window
    v = corner(116.0f, 216.0f);
    wave_vertex_attributes(mask, v);
    EXPECT_EQ(v[0].v, 4.0f);

    // At the mask's corner the window reaches past the mask: those cells are not land.
    mask.land.assign(33 * 33, 0);
    land(100, 200);
    v = corner(101.0f, 201.0f);
    wave_vertex_attributes(mask, v);
    EXPECT_EQ(v[0].v, 0.0f);
    v = corner(100.0f, 200.0f);
    wave_vertex_attributes(mask, v);
    EXPECT_EQ(v[0].v, 0.0f);
}

// A land cell in the mask's last column is not the neighbour of the next row's first column:
// cells left of the mask are outside it, not the previous row's end.
TEST(WaveVertexAttributes, CellsPastTheMaskSidesAreNotLand) {
    const FlatLand flat_land;
    ShoreMask mask;
    mask.seed = kFlatSeed;
    mask.origin_x = 100;
    mask.origin_z = 200;
    mask.land.assign(33 * 33, 0);
    for (int32_t r = 0; r < 33; ++r)
        mask.land[static_cast<std::size_t>(r * 33 + 32)] = 1;  // the column x = 132
    auto v = corner(100.0f, 216.0f);
    wave_vertex_attributes(mask, v);
    EXPECT_EQ(v[0].v, 4.0f);
    // And from the right side: the cells past x = 132 are not the next row's start.
    mask.land.assign(33 * 33, 0);
    for (int32_t r = 0; r < 33; ++r)
        mask.land[static_cast<std::size_t>(r * 33)] = 1;  // the column x = 100
    v = corner(133.0f, 216.0f);
    wave_vertex_attributes(mask, v);
    EXPECT_EQ(v[0].v, 4.0f);
}

TEST(WaveSpectrum, RowsFollowTheWind) {
    const WaveSpectrum& w = wave_spectrum();
    constexpr float q = 0.0061359233f;
    for (int i = 0; i < kWaveComponents; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (i > 0) {
            EXPECT_GT(w.wavenumbers[n], w.wavenumbers[n - 1]);  // longest first
        }
        const float steps = w.components[n].omega / q;
        EXPECT_NEAR(steps, std::round(steps), 1e-3f);  // repeats after 1024 s
        EXPECT_GE(w.sheltered[n], 0.0f);
        EXPECT_LE(w.sheltered[n], 0.75f);
    }
    // Wavelengths run from 48 blocks down by a factor 1.2690755 a component: k = 2π / λ, and
    // each component's direction has that length.
    for (const int i : {0, 11, kWaveComponents - 1}) {
        const auto n = static_cast<std::size_t>(i);
        const double lambda = 48.0 / std::pow(1.2690755, i);
        EXPECT_NEAR(w.wavenumbers[n], 2.0 * 3.14159265358979 / lambda, 1e-5 * w.wavenumbers[n]) << i;
        EXPECT_NEAR(std::hypot(w.components[n].kx, w.components[n].kz), w.wavenumbers[n],
                    1e-5f * w.wavenumbers[n]);
    }
    EXPECT_EQ(w.sheltered[0], 0.0f);                     // 48-block swell dies in closed water
    EXPECT_EQ(w.sheltered[kWaveComponents - 1], 0.75f);  // ripples stay

    for (const float a : w.amplitudes[0]) {
        EXPECT_EQ(a, 0.0f);
    }
    EXPECT_EQ(w.rows[0].significant_height, 0.0f);
    EXPECT_EQ(w.rows[0].residual_slope_variance, 0.0f);
    EXPECT_EQ(w.rows[0].whitecap_coverage, 0.0f);
    EXPECT_EQ(w.rows[0].foam_threshold, 6.0f);
    EXPECT_EQ(w.rows[1].whitecap_coverage, 0.0f);  // 2.5 m/s: no whitecaps below 3 m/s
    for (int s = 1; s < kWaveRows; ++s) {
        const auto& row = w.rows[static_cast<std::size_t>(s)];
        const float u = 2.5f * static_cast<float>(s);
        EXPECT_FLOAT_EQ(row.significant_height, std::min(0.0016f * 50.481876f * u, 0.21f * u * u / 9.81f));
        float sum = 0.0f;
        for (const float a : w.amplitudes[static_cast<std::size_t>(s)])
            sum += a * a;
        EXPECT_LE(4.0f * std::sqrt(sum / 2.0f), row.significant_height * 1.0001f);
        EXPECT_LE(row.whitecap_coverage, 0.35f);
        if (s > 1) {
            EXPECT_GT(row.significant_height, w.rows[static_cast<std::size_t>(s - 1)].significant_height);
        }
    }
    EXPECT_GT(w.rows[8].whitecap_coverage, 0.0f);
    EXPECT_LT(w.rows[8].foam_threshold, 6.0f);
}

// The foam threshold is the z where the normal tail ½·erfc(z/√2) equals the whitecap coverage;
// the coverage follows min(4·3.84e-6·U^3.41, 0.35) eased in between 3 and 5.5 m/s.
TEST(WaveSpectrum, FoamThresholdMeetsTheWhitecapCoverage) {
    const WaveSpectrum& w = wave_spectrum();
    int checked = 0;
    for (int s = 0; s < kWaveRows; ++s) {
        const WaveRowSummary& row = w.rows[static_cast<std::size_t>(s)];
        const double u = 2.5 * s;
        const double t = std::clamp((u - 3.0) / 2.5, 0.0, 1.0);
        const double coverage = std::min(4.0 * 3.84e-6 * std::pow(u, 3.41), 0.35) * t * t * (3.0 - 2.0 * t);
        EXPECT_NEAR(row.whitecap_coverage, coverage, 1e-6 * coverage + 1e-9) << "row " << s;
        if (!(row.whitecap_coverage > 1e-9f)) {
            EXPECT_EQ(row.foam_threshold, 6.0f) << "row " << s;
            continue;
        }
        ++checked;
        // The rational erfc is good to 1.5e-7; the tail is steep, so compare tails, not z.
        const double tail = 0.5 * std::erfc(row.foam_threshold / std::sqrt(2.0));
        EXPECT_NEAR(tail, row.whitecap_coverage, 2e-7 + 1e-5 * row.whitecap_coverage) << "row " << s;
    }
    EXPECT_GE(checked, 6);
    // At 5 m/s the ease is smoothstep(0.8) = 0.896 of the power law.
    EXPECT_NEAR(w.rows[2].whitecap_coverage, 4.0 * 3.84e-6 * std::pow(5.0, 3.41) * 0.896, 1e-7);
}

// One row of the table from the fetch-limited spectrum, worked in double precision: the JONSWAP
// shape with its peak enhancement 3.3, normalised to the row's Hs, then the slope limit.
TEST(WaveSpectrum, AmplitudesFollowThePeakedSpectrum) {
    const WaveSpectrum& w = wave_spectrum();
    for (const int s : {2, 4, 8}) {
        const double u = 2.5 * s;
        const double x = 245250.02 / (u * u);
        const double wp = std::max(22.0 * (9.81 / u) * std::pow(x, -1.0 / 3.0), 8.60337 / u);
        const double hs = std::min(0.0016 * 50.481876 * u, 0.21 * u * u / 9.81);
        const double alpha = std::max(0.076 * std::pow(x, -0.22), 0.0081) * 0.23828869;
        const double kp = wp * wp / 9.81;
        std::array<double, kWaveComponents> a{};
        double sum = 0.0;
        for (int i = 0; i < kWaveComponents; ++i) {
            const double k = 2.0 * 3.14159265358979 / (48.0 / std::pow(1.2690755, i));
            const double r = std::sqrt(k / kp);
            const double sigma = r <= 1.0 ? 0.07 : 0.09;
            const double p = std::pow(3.3, std::exp(-(r - 1.0) * (r - 1.0) / (2.0 * sigma * sigma)));
            a[static_cast<std::size_t>(i)] = std::sqrt(alpha * std::exp(-1.25 * (kp / k) * (kp / k)) * p) / k;
            sum += a[static_cast<std::size_t>(i)] * a[static_cast<std::size_t>(i)];
        }
        const double norm = hs / (4.0 * std::sqrt(sum / 2.0));
        const double budget = std::min(u, 1.0) * (0.00512 * u + 0.003);
        double long_slope = 0.0, short_slope = 0.0;
        for (int i = 0; i < kWaveComponents; ++i) {
            a[static_cast<std::size_t>(i)] *= norm;
            const double ak = a[static_cast<std::size_t>(i)] * w.wavenumbers[static_cast<std::size_t>(i)];
            (w.wavenumbers[static_cast<std::size_t>(i)] <= 4.0 * kp ? long_slope : short_slope) +=
                0.5 * ak * ak;
        }
        const double f = short_slope > 0.0 && long_slope + short_slope > 0.85 * budget
                             ? std::sqrt(std::max(0.85 * budget - long_slope, 0.0) / short_slope)
                             : 1.0;
        for (int i = 0; i < kWaveComponents; ++i) {
            const auto n = static_cast<std::size_t>(i);
            const double want = w.wavenumbers[n] > 4.0 * kp ? a[n] * f : a[n];
            EXPECT_NEAR(w.amplitudes[static_cast<std::size_t>(s)][n], want, 1e-4 * want + 1e-9)
                << "row " << s << " component " << i;
        }
    }
}

Block deep_water(int32_t, int32_t y, int32_t) {
    return y <= 2 ? Block::Water : Block::Air;
}

TEST(WaveHeight, CalmAirIsFlatAndDryCornersHaveNoWaves) {
    for (const float wind : {0.0f, -3.0f, NAN}) {
        const WaveSample s = wave_height_at_vertex({kOpenSeaSeed, wind, 17.5f}, deep_water, 8001, 2, 8003);
        EXPECT_EQ(s.height, 0.0f);
        EXPECT_EQ(s.depth, 12.0f);
    }
    const auto dry = [](int32_t, int32_t, int32_t) { return Block::Stone; };
    const WaveSample s = wave_height_at_vertex({kOpenSeaSeed, 20.0f, 17.5f}, dry, 8001, 2, 8003);
    EXPECT_EQ(s.depth, 0.0f);
    EXPECT_EQ(s.height, 0.0f);
}

TEST(WaveHeight, RepeatsAfter1024SecondsAndShelterCalmsTheSwell) {
    const FlatLand flat_land;
    float open_peak = 0.0f;
    float sheltered_peak = 0.0f;
    for (int i = 0; i < 40; ++i) {
        const float t = 3.25f + 1.5f * static_cast<float>(i);
        const int32_t x = 8001 + i;
        const WaveSample a = wave_height_at_vertex({kOpenSeaSeed, 15.0f, t}, deep_water, x, 2, 8003);
        const WaveSample b =
            wave_height_at_vertex({kOpenSeaSeed, 15.0f, t + 1024.0f}, deep_water, x, 2, 8003);
        EXPECT_NEAR(a.height, b.height, 1e-3f);
        open_peak = std::max(open_peak, std::abs(a.height));
        // The flat world has no open water at all: openness 0.
        const WaveSample c = wave_height_at_vertex({kFlatSeed, 15.0f, t}, deep_water, x, 2, 8003);
        sheltered_peak = std::max(sheltered_peak, std::abs(c.height));
    }
    EXPECT_GT(open_peak, 0.2f);
    EXPECT_LT(sheltered_peak, 0.5f * open_peak);
}

TEST(WaveHeight, ShallowWaterCapsTheWaves) {
    const auto pool = [](int32_t, int32_t y, int32_t) { return y == 2 ? Block::Water : Block::Stone; };
    for (int i = 0; i < 40; ++i) {
        const float t = 1.0f + 0.7f * static_cast<float>(i);
        const WaveSample s = wave_height_at_vertex({kOpenSeaSeed, 20.0f, t}, pool, 8001 + 3 * i, 2, 8003);
        EXPECT_EQ(s.depth, 1.0f);
        // Significant height at most 0.55 of the depth; a crest stays within about twice that.
        EXPECT_LT(std::abs(s.height), 1.2f);
    }
}

// The depth at a corner is the mean of the water counts of the four cells that touch it,
// (x, z), (x − 1, z), (x, z − 1) and (x − 1, z − 1); a cell further off does not count.
TEST(WaveHeight, DepthAveragesTheFourCellsAtTheCorner) {
    struct Case {
        int32_t wx, wz;
        float depth;
    } const cases[] = {
        {8001, 8003, 1.75f}, {8000, 8003, 1.75f}, {8001, 8002, 1.75f}, {8000, 8002, 1.75f},
        {7999, 8003, 0.0f},  {8001, 8001, 0.0f},  {8002, 8003, 0.0f},  {8001, 8004, 0.0f},
    };
    for (const Case& c : cases) {
        // A seven-deep water column in one cell, dry everywhere else.
        const auto one_column = [&c](int32_t x, int32_t y, int32_t z) {
            return x == c.wx && z == c.wz && y <= 2 && y > -5 ? Block::Water : Block::Stone;
        };
        const WaveSample s = wave_height_at_vertex({kOpenSeaSeed, 0.0f, 3.0f}, one_column, 8001, 2, 8003);
        EXPECT_EQ(s.depth, c.depth) << c.wx << "," << c.wz;
    }
    // Twelve levels at most in one cell.
    const WaveSample s = wave_height_at_vertex({kOpenSeaSeed, 0.0f, 3.0f}, deep_water, 8001, 2, 8003);
    EXPECT_EQ(s.depth, 12.0f);
}

// Sampled over one whole 1024 s period, the height at a vertex has the spread of the summed
// components: Hs = 4·σ. In open deep water that is the row's own Hs over its twelve longest
// components; in a one-block pool the depth limit holds Hs to 0.55.
TEST(WaveHeight, SignificantHeightOverAPeriod) {
    const WaveSpectrum& w = wave_spectrum();
    const auto hs_over_period = [](BlockLookup lookup, float wind) {
        double sum = 0.0, sum2 = 0.0;
        constexpr int kSteps = 4096;
        for (int i = 0; i < kSteps; ++i) {
            const float t = 1024.0f * static_cast<float>(i) / kSteps;
            const double h = wave_height_at_vertex({kOpenSeaSeed, wind, t}, lookup, 8001, 2, 8003).height;
            sum += h;
            sum2 += h * h;
        }
        const double mean = sum / kSteps;
        return 4.0 * std::sqrt(sum2 / kSteps - mean * mean);
    };
    // Open sea (openness 1), twelve blocks deep: no shelter, no shoaling, no depth limit.
    ASSERT_EQ(openness_at(kOpenSeaSeed, 8001, 8003), 1.0f);
    double energy = 0.0;
    for (int i = 0; i < kWaveUsed; ++i)
        energy += static_cast<double>(w.amplitudes[4][static_cast<std::size_t>(i)]) *
                  w.amplitudes[4][static_cast<std::size_t>(i)];
    EXPECT_NEAR(hs_over_period(deep_water, 10.0f), 4.0 * std::sqrt(0.5 * energy), 0.03 * std::sqrt(energy));
    const auto pool = [](int32_t, int32_t y, int32_t) { return y == 2 ? Block::Water : Block::Stone; };
    EXPECT_NEAR(hs_over_period(pool, 20.0f), 0.55, 0.02);
}

// One block of water over stone, with one deep column at (8000, 8002): of the cell (8001, 8003)'s
// corners only c0 touches it, so c0 and c2 hold more water than c1 and c3.
Block one_deep_column(int32_t x, int32_t y, int32_t z) {
    if (y > 2) return Block::Air;
    if (x == 8000 && z == 8002) return Block::Water;
    return y == 2 ? Block::Water : Block::Stone;
}

TEST(WaveSurface, CalmAirAndUnevenLevelsAreFlatWithoutLookingAtTheBlocks) {
    int looked = 0;
    const auto counting = [&looked](int32_t x, int32_t y, int32_t z) {
        ++looked;
        return deep_water(x, y, z);
    };
    struct Case {
        float wind, level;
    };
    for (const Case c :
         {Case{0.0f, 3.0f}, Case{-1.0f, 3.0f}, Case{NAN, 3.0f}, Case{15.0f, 63.5f}, Case{15.0f, NAN}})
        EXPECT_EQ(wave_surface_at({kOpenSeaSeed, c.wind, 40.0f}, counting, c.level, 8001.3f, 8003.6f), 0.0f)
            << c.wind << " " << c.level;
    EXPECT_EQ(looked, 0);
}

// The surface between the corners is the triangle the water mesh draws: corners exactly, the
// shared diagonal from both sides alike, a plane within each triangle, and the diagonal picked
// by the depths (equal depths, as in open sea, split along c0–c2).
TEST(WaveSurface, BlendsTheCornersOverTheMeshsTriangles) {
    const WaveState state{kOpenSeaSeed, 18.5f, 611.5f};
    for (const auto& [lookup, c1c3] :
         {std::pair{BlockLookup(deep_water), false}, std::pair{BlockLookup(one_deep_column), true}}) {
        const auto corner = [&](int32_t x, int32_t z) {
            return wave_height_at_vertex(state, lookup, x, 2, z).height;
        };
        const float h0 = corner(8001, 8003), h1 = corner(8002, 8003), h2 = corner(8002, 8004),
                    h3 = corner(8001, 8004);
        ASSERT_GT(std::abs(h0 - h1) + std::abs(h2 - h3), 0.01f) << "the corners should differ";
        const auto at = [&](float fx, float fz) {
            return wave_surface_at(state, lookup, 3.0f, 8001.0f + fx, 8003.0f + fz);
        };
        EXPECT_FLOAT_EQ(at(0.0f, 0.0f), h0);
        EXPECT_NEAR(at(0.999999f, 0.0f), h1, 1e-4f);
        EXPECT_NEAR(at(0.0f, 0.999999f), h3, 1e-4f);
        // The middle of the cell lies on the diagonal: the mean of its two ends.
        const float middle = c1c3 ? 0.5f * (h1 + h3) : 0.5f * (h0 + h2);
        EXPECT_NEAR(at(0.5f, 0.5f), middle, 1e-5f) << (c1c3 ? "c1-c3" : "c0-c2");
        // A point in the triangle off the diagonal: the plane through its three corners (the
        // offsets as the point's floats hold them, 8001.7 being 8001.7 within half a millimetre).
        const float fx = (8001.0f + 0.7f) - 8001.0f, fz = (8003.0f + 0.2f) - 8003.0f;
        const float plane =
            c1c3 ? h0 + fx * (h1 - h0) + fz * (h3 - h0) : h0 + fx * (h1 - h0) + fz * (h2 - h1);
        EXPECT_NEAR(at(fx, fz), plane, 1e-5f);
        // And one in the other triangle.
        const float gx = (8001.0f + (c1c3 ? 0.8f : 0.2f)) - 8001.0f;
        const float gz = (8003.0f + (c1c3 ? 0.6f : 0.7f)) - 8003.0f;
        const float other = c1c3 ? h2 + (1.0f - gx) * (h3 - h2) + (1.0f - gz) * (h1 - h2)
                                 : h0 + gx * (h2 - h3) + gz * (h3 - h0);
        EXPECT_NEAR(at(gx, gz), other, 1e-5f);
    }
}

}  // namespace
}  // namespace mf::world
