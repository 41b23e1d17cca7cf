#include "world/gen/waves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/core/vertex.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kSeaSeed = 0x3A7E'5001;   // Biomes; the window's edge is open sea
constexpr uint64_t kFlatSeed = 0x3A7E'5002;  // flat dry land everywhere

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
    EXPECT_EQ(wave_openness(kSeaSeed, 1000, 1000), 1.0f);
    EXPECT_EQ(wave_openness(kFlatSeed, 3, -7), 0.0f);
    // A second ask is served from the cache with the same value.
    const std::size_t before = openness_cache_size();
    EXPECT_EQ(wave_openness(kSeaSeed, 1000, 1000), 1.0f);
    EXPECT_EQ(openness_cache_size(), before);
}

TEST(WaveOpenness, ValuesAtPointsAreMultiplesOf1Over512) {
    // A lattice point by a coast, where the openness is neither 0 nor 1.
    int32_t cx = -400;
    for (; cx < 400; ++cx) {
        const float o = wave_openness(kSeaSeed, cx, 0);
        if (o > 0.0f && o < 1.0f) break;
    }
    ASSERT_LT(cx, 400);
    int32_t between = 0;
    for (int32_t z = -8; z <= 8; ++z) {
        for (int32_t x = 8 * cx - 8; x <= 8 * cx + 8; ++x) {
            const float o = openness_at(kSeaSeed, x, z);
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

Block deep_water(int32_t, int32_t y, int32_t) {
    return y <= 2 ? Block::Water : Block::Air;
}

TEST(WaveHeight, CalmAirIsFlatAndDryCornersHaveNoWaves) {
    for (const float wind : {0.0f, -3.0f, NAN}) {
        const WaveSample s = wave_height_at_vertex({kSeaSeed, wind, 17.5f}, deep_water, 8001, 2, 8003);
        EXPECT_EQ(s.height, 0.0f);
        EXPECT_EQ(s.depth, 12.0f);
    }
    const auto dry = [](int32_t, int32_t, int32_t) { return Block::Stone; };
    const WaveSample s = wave_height_at_vertex({kSeaSeed, 20.0f, 17.5f}, dry, 8001, 2, 8003);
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
        const WaveSample a = wave_height_at_vertex({kSeaSeed, 15.0f, t}, deep_water, x, 2, 8003);
        const WaveSample b = wave_height_at_vertex({kSeaSeed, 15.0f, t + 1024.0f}, deep_water, x, 2, 8003);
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
        const WaveSample s = wave_height_at_vertex({kSeaSeed, 20.0f, t}, pool, 8001 + 3 * i, 2, 8003);
        EXPECT_EQ(s.depth, 1.0f);
        // Significant height at most 0.55 of the depth; a crest stays within about twice that.
        EXPECT_LT(std::abs(s.height), 1.2f);
    }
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
        EXPECT_EQ(wave_surface_at({kSeaSeed, c.wind, 40.0f}, counting, c.level, 8001.3f, 8003.6f), 0.0f)
            << c.wind << " " << c.level;
    EXPECT_EQ(looked, 0);
}

// The surface between the corners is the triangle the water mesh draws: corners exactly, the
// shared diagonal from both sides alike, a plane within each triangle, and the diagonal picked
// by the depths (equal depths, as in open sea, split along c0–c2).
TEST(WaveSurface, BlendsTheCornersOverTheMeshsTriangles) {
    const WaveState state{kSeaSeed, 18.5f, 611.5f};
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
