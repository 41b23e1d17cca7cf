#include "world/gen/column/island_cells.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/num.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

// The noises of an island column, each keeping the lattice cell it last sampled on this thread:
// the columns of a chunk come one after another and mostly share every noise's cell.
enum Noise : std::size_t {
    ShapeU,
    ShapeV,
    Edge,
    Base,
    BaseFine,
    Gravel,
    RiverWidth,
    Crest,
    CrestFine,
    RidgeOffset,
    Ridge,
    RidgeHeight,
    Peaks,
    Bed,
    Ground,
    BranchEast,
    BranchWest,
    NoiseCount
};

thread_local std::array<ValueNoiseCell, NoiseCount> t_noise_cells;

float vn(Noise n, uint64_t seed, float x, float z) {
    return t_noise_cells[n].sample(seed, x, z);
}

// A side branch of the river: the distance outside it and its strength, when it reaches u.
struct Branch {
    float r;
    float k;
};

Branch river_branch(const IslandCell& cell, float v, float line, float e, uint64_t salt, float side,
                    Noise noise) {
    const float off =
        (vn(noise, cell.hash ^ salt, 0.018f * e, 0.0f) - 0.5f) * 0.18f * e + 0.0015f * e * e + 0.41f * e;
    const float r = std::fabs(v - (line + side * off)) - (2.0f + 2.2f * (1.0f - e / 135.0f));
    const float k = 1.0f - smooth01((e - 94.0f) / 41.0f);
    return {r, k};
}

}  // namespace

int32_t island_cell_index(int32_t v) {
    return static_cast<int32_t>(base::floor_div<int64_t>(static_cast<int64_t>(v) + 320, kIslandCellSize));
}

IslandCell island_cell(uint64_t seed, int32_t cx, int32_t cz) {
    IslandCell cell;
    const uint64_t h = hash2(seed, cx, cz, 0xb7a3ull);
    const float angle = base::kTwoPi * unit(h, 40);
    cell.cos = std::cos(angle);
    cell.sin = std::sin(angle);
    cell.centre_x = 640.0f * static_cast<float>(cx) + 72.0f * (unit(h, 24) - 0.5f);
    cell.centre_z = 640.0f * static_cast<float>(cz) + 72.0f * (unit(h, 1) - 0.5f);
    cell.a = 201.0f + 43.0f * unit(h, 31);
    cell.b = 130.0f + 61.0f * unit(h, 13);
    cell.hash = h;
    return cell;
}

Column island_cell_column(uint64_t seed, int32_t x, int32_t z) {
    const IslandCell cell = island_cell(seed, island_cell_index(x), island_cell_index(z));
    const float X = static_cast<float>(x);
    const float Z = static_cast<float>(z);
    const float a = cell.a;
    const float b = cell.b;

    const float dx = X - cell.centre_x;
    const float dz = Z - cell.centre_z;
    const float u = cell.cos * dx + cell.sin * dz;
    const float v = cell.cos * dz - cell.sin * dx;

    // Shape: positive on the island, below zero out at sea.
    const float su = (u + 53.0f * (vn(ShapeU, seed ^ 0x9144, 0.009f * X, 0.009f * Z) - 0.5f)) / a;
    const float sv = (v + 53.0f * (vn(ShapeV, seed ^ 0x2416, 0.01f * X, 0.01f * Z) - 0.5f)) / b;
    const float e = 1.0f - std::sqrt(su * su + sv * sv);
    const float e2 = e + 0.11f * (vn(Edge, seed ^ 0xe721, 0.021f * X, 0.021f * Z) - 0.5f);

    const float base = 12.0f * vn(Base, seed ^ 0x5106, 0.014f * X, 0.014f * Z) - 19.0f +
                       4.0f * vn(BaseFine, seed ^ 0x2006, 0.055f * X, 0.055f * Z);
    const float f = base - 5.0f;

    Column c;
    c.gap = {};
    c.biome = {BiomeKind::Classic, 0};
    c.water_level = kSeaLevel;
    c.has_water = true;
    c.strata_offset = 0;
    c.soil_depth = 4;

    if (e2 < -0.14f) {
        c.height = round_to_i32(std::max(f, -58.0f));
        c.surface = vn(Gravel, seed ^ 0xa687, 0.044f * X, 0.044f * Z) > 0.7f ? Block::Gravel : Block::Sand;
        c.terrain_class = 0;
        return c;
    }

    // River along the long axis, with two side branches.
    const float line = island_layout_noise(cell, u);
    const float w = 2.6f + 4.0f * smooth01((u / a + 0.65f) / 1.45f) +
                    1.7f * vn(RiverWidth, seed ^ 0x6a17, 0.015f * X, 0.015f * Z);
    float r = std::fabs(v - line) - w;
    float k = smooth01((u / a + 0.73f) / 0.33f);
    const float E = -0.05f * a - u;
    if (E >= 0.0f && E < 135.0f) {
        const Branch br = river_branch(cell, v, line, E, 0x83a1, -1.0f, BranchEast);
        if (br.r < r) {
            r = br.r;
            k = br.k;
        }
    }
    const float G = 0.45f * a - u;
    if (G >= 0.0f && G < 135.0f) {
        const Branch br = river_branch(cell, v, line, G, 0x9714, 1.0f, BranchWest);
        if (br.r < r) {
            r = br.r;
            k = br.k;
        }
    }

    // Height: land with its hill crest and peaks, pulled down to the river bed.
    const float c1 = vn(Crest, seed ^ 0x5073, 0.013f * X, 0.013f * Z);
    const float c2 = vn(CrestFine, seed ^ 0xe842, 0.031f * X, 0.031f * Z);
    const float p =
        (v + b * (0.31f + 0.21f * (vn(RidgeOffset, cell.hash ^ 0x89c1, 0.012f * u, 0.0f) - 0.5f))) /
        (0.57f * b);
    const float m0 = 1.0f - smooth01((std::fabs(u / a) - 0.29f) / 0.65f);
    const float m1 = 1.0f - smooth01((std::fabs(p) - 0.06f) / 0.94f);
    const float rn_base = 1.0f - std::fabs(2.0f * vn(Ridge, seed ^ 0x1638, 0.017f * X, 0.017f * Z) - 1.0f);
    const float rn = rn_base * rn_base;
    const float R =
        (27.0f * rn + 29.0f + 17.0f * vn(RidgeHeight, seed ^ 0x58a4, 0.009f * X, 0.009f * Z)) * m1 * m0;
    const float P = 8.0f * smooth01(4.0f * (vn(Peaks, seed ^ 0x8ac7, 0.014f * X, 0.014f * Z) - 0.6f)) *
                    smooth01((e2 - 0.015f) / 0.075f);
    const float hL = f + (3.0f - f) * smooth01((e2 + 0.14f) / 0.14f) +
                     smooth01(e2 / 0.33f) * (16.0f * c1 + 4.0f + 8.0f * c2 + R) + P +
                     4.8f * smooth01(e2 / 0.11f);
    const float B = 6.4f * smooth01((r + 3.0f) / 7.0f) -
                    1.8f * vn(Bed, seed ^ 0xb87, 0.044f * X, 0.044f * Z) - 0.5999999f;
    const float q = k * (1.0f - smooth01((r + 1.4f) / 36.4f));
    float hgt = hL + q * (std::min(hL, B) - hL);
    if (hgt > 53.0f) hgt = 53.0f + (hgt - 53.0f) / (1.0f + (hgt - 53.0f) / 61.0f);
    const int32_t N = std::clamp(round_to_i32(hgt), -58, 84);
    c.height = N;

    // Ground class and surface: the first matching row decides.
    const float O = vn(Ground, seed ^ 0x3a56, 0.063f * X, 0.063f * Z);
    if (e2 < 0.015f && N < 3) {
        c.terrain_class = 0;
        c.surface = (O > 0.71f && N >= -6) ? Block::CoralStone : Block::Sand;
    } else if (r < 3.0f && k > 0.72f && N < 5) {
        c.terrain_class = 2;
        c.surface = O > 0.61f ? Block::Clay : (O > 0.4f ? Block::Gravel : Block::Sand);
    } else if (e2 < 0.17f && N < 6) {
        c.terrain_class = 1;
        c.surface = O > 0.81f ? Block::Salt : (O > 0.71f ? Block::Gravel : Block::Sand);
    } else if (N > 54) {
        c.terrain_class = 6;
        c.surface = N <= static_cast<int32_t>(std::trunc(10.0f * O)) + 60 ? Block::Granite : Block::Snow;
    } else if (N > 30) {
        c.terrain_class = 5;
        if (O > 0.36f) {
            c.surface = Block::Stone;
            c.soil_depth = 0;
        } else {
            c.surface = Block::Grass;
        }
    } else {
        const bool forest = forest_density(seed, x, z) > 0.43f;
        c.terrain_class = forest ? 4 : 3;
        c.surface = (forest && O > 0.66f) ? Block::Moss : Block::Grass;
    }
    return c;
}

float island_layout_noise(const IslandCell& cell, float u) {
    return island_layout_noise(cell.hash, u, cell.b);
}

}  // namespace mf::world
