// The map survey's tiles and worker, and the whole-world picture behind the map globes.
#include "world/gen/maps/map_survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/thread.h"
#include "world/climate/biome.h"
#include "world/core/block.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/maps/planet_bake.h"
#include "world/gen/structures/settlements.h"
#include "world/water/column.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

constexpr uint64_t kMapSurveySeed = 0x3A9'0001;  // never registered: a Biomes world

TEST(MapSurvey, TilesAreDeterministicAndTheOpenSeaIsWater) {
    const auto a = survey_map_tile(kMapSurveySeed, 0, 0);
    ASSERT_EQ(a.size(), 4096u);
    std::vector<MapPixel> b;
    std::thread([&] { b = survey_map_tile(kMapSurveySeed, 0, 0); }).join();
    EXPECT_EQ(a, b);

    // Beyond the island frame the sea falls to 27 blocks deep: the darkest water everywhere.
    for (const MapPixel& p : survey_map_tile(kMapSurveySeed, 62, 62))
        EXPECT_EQ(p, (MapPixel{30, 70, 120}));
    // Far tiles fold instead of overflowing.
    EXPECT_EQ(survey_map_tile(kMapSurveySeed, INT32_MAX, INT32_MIN).size(), 4096u);
}

TEST(MapSurvey, WorkerAnswersInOrderAndStopsWhenChannelsDrop) {
    auto requests = base::unbounded<MapTileRequest>();
    auto replies = base::unbounded<MapTileReply>();
    auto worker =
        spawn_named("morrowfen-map", [rx = requests.rx, tx = replies.tx, seed = kMapSurveySeed]() mutable {
            map_survey_worker(std::move(rx), std::move(tx), seed);
        });
    ASSERT_TRUE(worker);
    requests.rx = {};
    replies.tx = {};
    ASSERT_TRUE(requests.tx.send({62, 62}));
    ASSERT_TRUE(requests.tx.send({-62, 62}));
    const auto first = replies.rx.recv();
    const auto second = replies.rx.recv();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->tx, 62);
    EXPECT_EQ(second->tx, -62);
    EXPECT_EQ(first->pixels.size(), 4096u);
    requests.tx = {};  // the worker leaves once the request channel closes
    EXPECT_TRUE(worker->join());

    // A reply receiver that is gone ends the worker after its tile.
    auto r2 = base::unbounded<MapTileRequest>();
    auto p2 = base::unbounded<MapTileReply>();
    ASSERT_TRUE(r2.tx.send({62, 62}));
    p2.rx = {};
    map_survey_worker(std::move(r2.rx), std::move(p2.tx), kMapSurveySeed);  // returns instead of waiting
}

TEST(MapSurvey, StateRequestsEachTileOnce) {
    MapSurveyState state(kMapSurveySeed);
    EXPECT_EQ(state.map_tile_at(62, 62), nullptr);
    state.request_map_tile(62, 62);
    EXPECT_EQ(state.pending_count(), 1u);
    // The first tile of a process plans an island's rivers and reads the relief atlas: seconds of
    // work that a loaded machine or a sanitizer build stretches far further. Wait however slow the
    // machine, up to a deadline no build comes near.
    SharedMapTile tile;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!(tile = state.map_tile_at(62, 62)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(tile) << "the worker never answered";
    EXPECT_EQ(state.pending_count(), 0u);
    state.request_map_tile(62, 62);  // finished: nothing is sent
    EXPECT_EQ(state.pending_count(), 0u);
}

// A column seen from above: water by its depth below the water level, land in its surface
// block's map colour lit by its height.
TEST(MapSurvey, ColumnColourByWaterDepthAndHeight) {
    const auto column = [](Block surface, int32_t height, int16_t water_level, bool has_water) {
        Column c;
        c.surface = surface;
        c.height = height;
        c.water_level = water_level;
        c.has_water = has_water;
        return c;
    };
    struct Case {
        Column column;
        MapPixel pixel;
        const char* what;
    } const cases[] = {
        // At sea level the height tint is 0.9: (82, 122, 60) · 0.9.
        {column(Block::Moss, 3, -60, false), {73, 109, 54}, "moss at sea level"},
        {column(Block::Basalt, 3, -60, false), {63, 63, 68}, "basalt at sea level"},
        {column(Block::Sandstone, 3, -60, false), {189, 158, 113}, "sandstone at sea level"},
        // Height 10: 0.9 + 7 · 0.004 = 0.928.
        {column(Block::Snow, 10, -60, false), {226, 229, 232}, "snow at height 10"},
        // Past a = 0.22 (height 58) the tint stays 1.12.
        {column(Block::Grass, 200, -60, false), {116, 163, 71}, "grass high up"},
        // Water only where the column holds water above its ground.
        {column(Block::Sand, 3, 5, false), {199, 183, 135}, "sand, no water flag"},
        {column(Block::Sand, 3, 3, true), {199, 183, 135}, "water level at the ground"},
        {column(Block::Sand, 3, 4, true), {75, 141, 171}, "one block of water"},
        {column(Block::Sand, -20, 3, true), {30, 70, 120}, "deep water"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(survey_column_colour(c.column), c.pixel) << c.what;
}

int32_t map_top(const Column& c) {
    return c.has_water ? std::max(c.height, int32_t{c.water_level}) : c.height;
}

int32_t map_band(int32_t v) {
    return v < 120 ? static_cast<int32_t>(std::floor(v / 8.0)) : 15 + (v - 120) / 40;
}

std::array<float, 3> map_colour(Block b) {
    switch (b) {
        case Block::Grass:
            return {104, 146, 64};
        case Block::Dirt:
            return {126, 94, 60};
        case Block::Stone:
            return {136, 136, 132};
        case Block::Sand:
            return {222, 204, 150};
        case Block::DarkStone:
            return {92, 92, 96};
        case Block::Moss:
            return {82, 122, 60};
        case Block::Gravel:
            return {150, 144, 132};
        case Block::Limestone:
            return {198, 192, 172};
        case Block::Snow:
            return {244, 247, 250};
        case Block::Basalt:
            return {70, 70, 76};
        case Block::Granite:
            return {160, 144, 138};
        case Block::Sandstone:
            return {210, 176, 126};
        case Block::Clay:
            return {172, 126, 100};
        case Block::Salt:
            return {234, 232, 220};
        case Block::CoralStone:
            return {216, 150, 128};
        case Block::Marble:
            return {230, 227, 220};
        default: {
            const uint32_t c = block_color(b);
            return {float(c & 0xff), float((c >> 8) & 0xff), float((c >> 16) & 0xff)};
        }
    }
}

// Land pixels without trees: the surface colour times the height tint, the light from the upper
// left and, on a contour line, 0.84. Trees only pull some pixels towards green, so most land
// pixels of a tile show the plain product, on contour lines and off them.
TEST(MapSurvey, LandPixelsAreTintedLitAndContoured) {
    int land = 0, plain = 0, contoured = 0, flat = 0;
    for (const auto& [tx, tz] : {std::pair{0, 0}, std::pair{3, -2}, std::pair{-4, 5}, std::pair{7, 7}}) {
        const auto pixels = survey_map_tile(kMapSurveySeed, tx, tz);
        const auto sample = [&](int32_t i, int32_t j) {
            return sample_column_cached(kMapSurveySeed, 128 * tx - 1 + 2 * j, 128 * tz - 1 + 2 * i);
        };
        for (int32_t r = 0; r < 64; ++r) {
            for (int32_t q = 0; q < 64; ++q) {
                const Column c = sample(r + 1, q + 1);
                if (c.has_water && c.water_level > c.height) continue;
                ++land;
                const int32_t t = map_top(c), tl = map_top(sample(r + 1, q)),
                              tr = map_top(sample(r + 1, q + 2));
                const int32_t tn = map_top(sample(r, q + 1)), td = map_top(sample(r + 2, q + 1));
                const float a = std::max(0.0f, float(t - 3) * 0.004f);
                const float alt = a > 0.22f ? 1.12f : a + 0.9f;
                const float s = std::max(-0.32f, float(tl + tn - tr - td) * 0.06f);
                const float light = s > 0.32f ? 1.32f : s + 1.0f;
                float f = alt * light;
                const bool contour = map_band(t) != map_band(tr) || map_band(t) != map_band(td);
                if (contour) f *= 0.84f;
                const std::array<float, 3> base = map_colour(c.surface);
                const MapPixel& got = pixels[static_cast<std::size_t>(r * 64 + q)];
                bool same = true;
                for (int k = 0; k < 3; ++k)
                    same = same && got[k] == static_cast<uint8_t>(std::clamp(base[k] * f, 0.0f, 255.0f));
                plain += same;
                contoured += same && contour;
                flat += same && !contour;
            }
        }
    }
    ASSERT_GT(land, 2000);
    EXPECT_GT(plain, land / 2);
    EXPECT_GT(contoured, 20);
    EXPECT_GT(flat, 200);
}

// The ground a map tree may stand on, by the kind of the biome at its foot.
bool carries_map_tree(BiomeKind kind, Block s) {
    if (kind == BiomeKind::Classic) return s == Block::Grass || s == Block::Moss;
    if (s == Block::Grass || s == Block::Moss || s == Block::Mud || s == Block::CoarseDirt ||
        s == Block::Podzol)
        return true;
    switch (kind) {
        case BiomeKind::Desert:
        case BiomeKind::Badlands:
        case BiomeKind::Tropical:
        case BiomeKind::Oasis:
            return s == Block::Sand || s == Block::RedSand;
        case BiomeKind::Taiga:
        case BiomeKind::Tundra:
        case BiomeKind::AlpineMeadow:
            return s == Block::Snow;
        case BiomeKind::Ext:
            return s == Block::Sand || s == Block::Snow || s == Block::Blackstone || s == Block::Ash ||
                   s == Block::FungusStem || s == Block::Bone;
        default:
            return false;
    }
}

bool sandy_biome(BiomeKind kind) {
    return kind == BiomeKind::Desert || kind == BiomeKind::Badlands || kind == BiomeKind::Tropical ||
           kind == BiomeKind::Oasis;
}

// The tree cover of a tile: one candidate per 11-block cell within 8 blocks of the tile, each a
// disc of radius 1.9 pixels. `bare_sandy` counts candidates on sandy biomes' ground other than
// sand that would grow if every ground of theirs but red sand carried trees.
std::vector<float> map_tree_cover(uint64_t seed, int32_t tx, int32_t tz, int& trees, int& bare_sandy) {
    std::vector<float> cover(64 * 64, 0.0f);
    const auto cell = [](int32_t v) { return static_cast<int32_t>(std::floor(v / 11.0)); };
    for (int32_t cz = cell(128 * tz - 8); cz <= cell(128 * tz + 136); ++cz) {
        for (int32_t cx = cell(128 * tx - 8); cx <= cell(128 * tx + 136); ++cx) {
            const uint64_t h = mix(static_cast<uint64_t>(int64_t{cx}) * 0x517cc1b727220a95ull ^
                                   static_cast<uint64_t>(int64_t{cz}) * 0x9e3779b97f4a7c15ull ^ seed ^
                                   0x39b0b7e93e47b847ull);
            const int32_t x = 11 * cx + 3 + static_cast<int32_t>(h % 9);
            const int32_t z = 11 * cz + 3 + static_cast<int32_t>((h >> 10) % 9);
            if (static_cast<float>(h >> 40) / 16777216.0f > forest_density(seed, x, z) * 0.86f + 0.035f)
                continue;
            if (const auto site = settlement_site_in_cell(seed, x >> 7, z >> 7))
                if (std::max(std::abs(site->first - x), std::abs(site->second - z)) < 20) continue;
            const Column c = sample_column_cached(seed, x, z);
            if (c.height < 4 || c.height < c.water_level) continue;
            if (!carries_map_tree(c.biome.kind, c.surface)) {
                bare_sandy += sandy_biome(c.biome.kind) && c.surface != Block::RedSand;
                continue;
            }
            ++trees;
            const float px = float(x - 128 * tx) * 0.5f, pz = float(z - 128 * tz) * 0.5f;
            for (int32_t r = std::max(int32_t(std::floor(pz)) - 3, 0);
                 r <= std::min(int32_t(std::floor(pz)) + 3, 63); ++r)
                for (int32_t q = std::max(int32_t(std::floor(px)) - 3, 0);
                     q <= std::min(int32_t(std::floor(px)) + 3, 63); ++q) {
                    const float d = std::hypot(float(q) + 0.5f - px, float(r) + 0.5f - pz);
                    float& slot = cover[static_cast<std::size_t>(r * 64 + q)];
                    slot = std::max(slot, std::clamp(1.9f - d, 0.0f, 1.0f));
                }
        }
    }
    return cover;
}

// Trees pull land pixels towards (52, 92, 44) by 0.85 of their cover, before the light: every
// land pixel of tiles in forests and in sandy biomes is the plain product with its tree cover.
TEST(MapSurvey, TreesPullLandPixelsTowardsGreenByTheirCover) {
    // Tiles whose centre lies in a sandy biome, and the tiles of the plain test.
    std::vector<std::pair<int32_t, int32_t>> tiles{{0, 0}, {3, -2}, {-4, 5}, {7, 7}};
    size_t sandy = 0;
    for (int32_t tz = -20; tz <= 20 && sandy < 4; tz += 3)
        for (int32_t tx = -20; tx <= 20 && sandy < 4; tx += 3)
            if (sandy_biome(sample_column_cached(kMapSurveySeed, 128 * tx + 64, 128 * tz + 64).biome.kind)) {
                tiles.emplace_back(tx, tz);
                ++sandy;
            }
    ASSERT_GT(sandy, 0u);
    int land = 0, shaded = 0, trees = 0, bare_sandy = 0;
    for (const auto& [tx, tz] : tiles) {
        const auto pixels = survey_map_tile(kMapSurveySeed, tx, tz);
        const std::vector<float> cover = map_tree_cover(kMapSurveySeed, tx, tz, trees, bare_sandy);
        const auto sample = [&](int32_t i, int32_t j) {
            return sample_column_cached(kMapSurveySeed, 128 * tx - 1 + 2 * j, 128 * tz - 1 + 2 * i);
        };
        for (int32_t r = 0; r < 64; ++r) {
            for (int32_t q = 0; q < 64; ++q) {
                const Column c = sample(r + 1, q + 1);
                if (c.has_water && c.water_level > c.height) continue;
                ++land;
                const int32_t t = map_top(c), tl = map_top(sample(r + 1, q)),
                              tr = map_top(sample(r + 1, q + 2));
                const int32_t tn = map_top(sample(r, q + 1)), td = map_top(sample(r + 2, q + 1));
                const float a = std::max(0.0f, float(t - 3) * 0.004f);
                const float s = std::max(-0.32f, float(tl + tn - tr - td) * 0.06f);
                float f = (a > 0.22f ? 1.12f : a + 0.9f) * (s > 0.32f ? 1.32f : s + 1.0f);
                if (map_band(t) != map_band(tr) || map_band(t) != map_band(td)) f *= 0.84f;
                std::array<float, 3> colour = map_colour(c.surface);
                const float u = cover[static_cast<std::size_t>(r * 64 + q)];
                const std::array<float, 3> green{52.0f, 92.0f, 44.0f};
                if (u > 0.0f) {
                    ++shaded;
                    for (int k = 0; k < 3; ++k)
                        colour[k] += (green[k] - colour[k]) * u * 0.85f;
                }
                const MapPixel& got = pixels[static_cast<std::size_t>(r * 64 + q)];
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(got[k], static_cast<uint8_t>(std::clamp(colour[k] * f, 0.0f, 255.0f)))
                        << "tile " << tx << "," << tz << " pixel " << q << "," << r << " channel " << k;
            }
        }
    }
    EXPECT_GT(land, 10000);
    EXPECT_GT(shaded, 500);
    EXPECT_GT(trees, 50);
    EXPECT_GT(bare_sandy, 0) << "sandy ground without sand under a tree's draw";
}

std::array<uint8_t, 4> texel_rgba(const PlanetBake& b, uint32_t r, uint32_t c) {
    const uint8_t* p = b.pixels.data() + (size_t(r) * b.size + c) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(PlanetBake, TexelsAreColouredByHeightTopBlockAndHillshade) {
    // An 8 × 8 sea of height 2 with a few marked texels.
    constexpr uint32_t n = 8;
    std::vector<PlanetTexel> t(n * n, planet_texel(2, block_id(Block::Sand), false));
    t[0 * n + 1] = planet_texel(-5, block_id(Block::Sand), false);
    t[0 * n + 2] = planet_texel(-20, block_id(Block::Gravel), false);
    t[0 * n + 3] = planet_texel(3, 0, true);  // beyond the map limit
    // Land on a flat plateau of height 20 (its left and upper neighbours too) and a peak.
    for (uint32_t r = 3; r < 7; ++r)
        for (uint32_t c = 3; c < 7; ++c)
            t[r * n + c] = planet_texel(20, block_id(Block::Grass), false);
    t[5 * n + 5] = planet_texel(24, block_id(Block::Snow), false);
    const PlanetBake b = colour_planet_texels(t, n);
    ASSERT_EQ(b.size, n);

    const struct {
        uint32_t r, c;
        std::array<uint8_t, 4> rgba;
    } cases[] = {
        {7, 7, {64, 163, 162, 0}},  // height 2: the first ramp, water without alpha
        {0, 1, {26, 103, 123, 0}},  // height −5: the second ramp
        {0, 2, {10, 42, 72, 0}},    // height −20: the deepest colour
        {0, 3, {0, 0, 0, 255}},     // beyond the limit: black and opaque
    };
    for (const auto& c : cases)
        EXPECT_EQ(texel_rgba(b, c.r, c.c), c.rgba) << c.r << "," << c.c;
    // Flat land keeps its block colour; the peak is lit by 1 + 3.5 · 8/32, its foot in the shade.
    const uint32_t grass = block_color(Block::Grass), snow = block_color(Block::Snow);
    EXPECT_EQ(texel_rgba(b, 4, 4),
              (std::array<uint8_t, 4>{uint8_t(grass), uint8_t(grass >> 8), uint8_t(grass >> 16), 255}));
    const auto lit = [](uint32_t rgb, int shift, float f) {
        return uint8_t(std::min(255l, std::lround(float((rgb >> shift) & 0xff) * f)));
    };
    EXPECT_EQ(texel_rgba(b, 5, 5),
              (std::array<uint8_t, 4>{lit(snow, 0, 1.35f), lit(snow, 8, 1.35f), lit(snow, 16, 1.35f), 255}));
    EXPECT_EQ(texel_rgba(b, 5, 6)[0], lit(grass, 0, 1.0f + 3.5f * (40.0f - 24.0f - 20.0f) / 32.0f));
    // Hidden texels, land and water make up the whole; snow counts its tops.
    EXPECT_FLOAT_EQ(b.land + b.water + 1.0f / 64.0f, 1.0f);
    EXPECT_FLOAT_EQ(b.land, 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(b.snow, 1.0f / 64.0f);
    // Mips: 8 × 8 down to 1 × 1, the alpha averaged plainly.
    EXPECT_EQ(b.mips.size(), size_t(4) * (64 + 16 + 4 + 1));
    EXPECT_EQ(b.mips[(64 + 1) * 4 + 3], 64) << "one opaque texel of four";
    // Classes: each of the 64 × 64 cells reads the texel at its centre (clamped to the picture).
    ASSERT_TRUE(b.classes);
    EXPECT_EQ((*b.classes)[0], 3 | 2 << 4) << "grass at height 20, read at (4, 4)";
}

TEST(PlanetBake, TheClassGridNamesTheGroundUnderEachCell) {
    constexpr uint32_t n = 512;
    const struct {
        PlanetTexel texel;
        uint8_t byte;
    } cases[] = {
        {planet_texel(2, block_id(Block::Sand), false), 1},
        {planet_texel(-5, block_id(Block::Sand), false), 0},
        {planet_texel(3, 0, true), 11},
        {planet_texel(40, block_id(Block::Grass), false), 3 | 6 << 4},
        {planet_texel(8, block_id(Block::Grass), false), 3},
        {planet_texel(8, block_id(Block::Basalt), false), 5},
        {planet_texel(200, block_id(Block::PackedIce), false), 6 | 15 << 4},
        {planet_texel(10, block_id(Block::Calcite), false), 9 | 1 << 4},
        {planet_texel(10, block_id(Block::Dirt), false), 10 | 1 << 4},
        {planet_texel(8, block_id(Block::Water), false), 1},  // a lake above the sea
        {planet_texel(8, block_id(Block::Sand), false), 2},
    };
    std::vector<PlanetTexel> t(n * n, planet_texel(2, block_id(Block::Sand), false));
    // Cell (i, j) reads row 8i + 4, column 8j + 4: put case k in cell (1, k).
    for (size_t k = 0; k < std::size(cases); ++k)
        t[(8 * 1 + 4) * n + 8 * k + 4] = cases[k].texel;
    const PlanetBake b = colour_planet_texels(t, n);
    EXPECT_EQ(b.mips.size(), 1'398'100u);
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ((*b.classes)[64 + k], cases[k].byte) << k;
}

TEST(PlanetBake, TheWholeBakeShowsTheColumnsAtItsTexelCentres) {
    const uint64_t seed = 0x91a7e7;
    PlanetBake b;
    std::thread([&] { b = bake_planet_texture(seed); }).join();
    ASSERT_EQ(b.size, kPlanetBakeSize);
    ASSERT_EQ(b.pixels.size(), size_t(512) * 512 * 4);
    EXPECT_EQ(b.mips.size(), 1'398'100u);
    EXPECT_LE(b.land + b.water, 1.0f + 1e-6f);
    // Texel (row r, column c) shows the column at ((c + 0.5)·32 − 8192, (r + 0.5)·32 − 8192).
    const auto height = [&](uint32_t r, uint32_t c) {
        return sample_column_cached(seed, int32_t((c + 0.5f) * 32 - 8192), int32_t((r + 0.5f) * 32 - 8192))
            .height;
    };
    int land_checked = 0, water_checked = 0;
    for (uint32_t c = 1; c < 512 && (land_checked < 3 || water_checked < 3); c += 7) {
        const uint32_t r = 300;
        const Column col =
            sample_column_cached(seed, int32_t((c + 0.5f) * 32 - 8192), int32_t((r + 0.5f) * 32 - 8192));
        const auto px = texel_rgba(b, r, c);
        if (col.height < 3) {
            EXPECT_EQ(px[3], 0) << c;
            ++water_checked;
            continue;
        }
        const auto raised = [](int32_t v) { return v < 4 ? 3 : v; };
        const float f = std::clamp(
            1.0f + 3.5f * float(2 * col.height - raised(height(r, c - 1)) - raised(height(r - 1, c))) / 32.0f,
            0.55f, 1.35f);
        const uint32_t rgb = block_color(col.surface);
        EXPECT_EQ(px[0], uint8_t(std::clamp(std::lround(float(rgb & 0xff) * f), 0l, 255l))) << c;
        EXPECT_EQ(px[3], 255) << c;
        ++land_checked;
    }
    EXPECT_GT(land_checked + water_checked, 0);
    // Along the whole row every texel shows its own column: water by its depth, land by its top
    // block and hillshade.
    int mismatched = 0, row_land = 0;
    const auto raised = [](int32_t v) { return v < 4 ? 3 : v; };
    for (uint32_t c = 1; c < 512; ++c) {
        const uint32_t r = 300;
        const Column col =
            sample_column_cached(seed, int32_t((c + 0.5f) * 32 - 8192), int32_t((r + 0.5f) * 32 - 8192));
        const auto px = texel_rgba(b, r, c);
        float red;
        if (col.height < 3) {
            const float w = std::clamp(float(3 - col.height) / 22.0f, 0.0f, 1.0f);
            const float s = w < 0.35f ? w / 0.35f : (w - 0.35f) / 0.65f;
            red = w < 0.35f ? 70.0f + (26.0f - 70.0f) * s : 26.0f + (10.0f - 26.0f) * s;
            mismatched += px[3] != 0;
        } else {
            ++row_land;
            const float f = std::clamp(
                1.0f + 3.5f * float(2 * col.height - raised(height(r, c - 1)) - raised(height(r - 1, c))) /
                           32.0f,
                0.55f, 1.35f);
            red = float(block_color(col.surface) & 0xff) * f;
            mismatched += px[3] != 255;
        }
        mismatched += px[0] != uint8_t(std::clamp(std::lround(red), 0l, 255l));
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(row_land, 0);
}

}  // namespace
}  // namespace mf::world
