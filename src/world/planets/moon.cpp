#include "world/planets/moon.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

int32_t relief_level(MoonRelief relief, uint64_t seed, int32_t x, int32_t z) {
    const float h = relief(seed, static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f);
    return std::clamp(round_to_i32(h), -24, 91);
}

}  // namespace

int32_t wrap_moon(int32_t v) {
    return static_cast<int32_t>(
        base::floor_mod<int64_t>(static_cast<int64_t>(v) + kMoonPeriod / 2, kMoonPeriod) - kMoonPeriod / 2);
}

MoonReliefSample moon_relief_wrapped(uint64_t seed, float x, float z) {
    constexpr float P = float(kMoonPeriod);
    const auto wrap = [](float v) {
        float w = std::fmod(v + P / 2.0f, P);
        if (w < 0.0f) w += P;
        return w - P / 2.0f;
    };
    x = wrap(x);
    z = wrap(z);
    const auto fade = [](float c) {
        const float t = std::clamp((3144.0f - c) / 192.0f, 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    const float wx = fade(x), wz = fade(z);
    const auto blend = [](float w, const MoonReliefSample& a, const MoonReliefSample& b) {
        return MoonReliefSample{w * (a.height - b.height) + b.height,
                                w * (a.crater_floor - b.crater_floor) + b.crater_floor,
                                w * (a.ray - b.ray) + b.ray, w * (a.mare - b.mare) + b.mare};
    };
    // Within 192 blocks of the positive seam the relief fades into the one beyond the negative.
    MoonReliefSample s = moon_relief_height(seed, x, z);
    if (wx < 1.0f) s = blend(wx, s, moon_relief_height(seed, x - P, z));
    if (wz < 1.0f) {
        MoonReliefSample t = moon_relief_height(seed, x, z - P);
        if (wx < 1.0f) t = blend(wx, t, moon_relief_height(seed, x - P, z - P));
        s = blend(wz, s, t);
    }
    return s;
}

float moon_wrapped_height(uint64_t seed, float x, float z) {
    return moon_relief_wrapped(seed, x, z).height;
}

MoonColumn moon_column(uint64_t seed, int32_t x, int32_t z) {
    MoonColumn c;
    c.x = wrap_moon(x);
    c.z = wrap_moon(z);
    const float fx = static_cast<float>(c.x), fz = static_cast<float>(c.z);
    const MoonReliefSample s = moon_relief_wrapped(seed, fx + 0.5f, fz + 0.5f);
    c.height = round_to_i32(s.height);
    const int32_t east = round_to_i32(moon_relief_wrapped(seed, fx + 1.5f, fz + 0.5f).height);
    const int32_t south = round_to_i32(moon_relief_wrapped(seed, fx + 0.5f, fz + 1.5f).height);
    const bool flat = std::max(std::abs(east - c.height), std::abs(south - c.height)) < 2;
    const bool polar =
        std::abs(fz + 0.5f) > 2263.6802f && (s.crater_floor > 0.5f || s.height < 36.0f - 20.0f * s.mare);
    c.ice = polar && flat;
    c.mare = s.mare;
    if (polar) {
        c.surface = c.ice ? Block::MoonIce : Block::MoonRock;
    } else if (!flat) {
        c.surface = Block::MoonRock;
    } else if (s.ray > 0.35f) {
        c.surface = Block::Anorthosite;
    } else {
        const float k =
            base::unit_float(mix(seed ^ widen(c.x) * K1 ^ widen(c.z) * K2 ^ 0x899d73fc350bd8d1ull));
        c.surface = k < 0.04f && s.mare < 0.5f ? Block::Anorthosite
                    : s.mare > 0.5f            ? Block::MareBasalt
                                               : Block::Regolith;
    }
    return c;
}

std::string_view moon_region_name(uint64_t seed, int32_t x, int32_t z) {
    const MoonColumn column = moon_column(seed, x, z);
    if (column.ice) return "lunar_polar_ice";
    const float px = static_cast<float>(column.x) + 0.5f;
    const float pz = static_cast<float>(column.z) + 0.5f;
    const float n = 0.7f * value_noise(seed ^ 0x3a7eu, px / 1900.0f, pz / 1900.0f) +
                    0.3f * value_noise(seed ^ 0x3a7fu, px / 700.0f, pz / 700.0f);
    const float m = smooth01((n - 0.52f) / 0.1f);
    const auto i = static_cast<int32_t>(px / 37.0f);
    const auto j = static_cast<int32_t>(pz / 37.0f);
    const float v = base::unit_float(mix(seed ^ widen(i) * K1 ^ widen(j) * K2 ^ 0xd809a1f6849df095ull));
    if (m > 0.5f) return v < 0.3f ? "lunar_rille" : "lunar_mare";
    return v < 0.25f ? "lunar_crater" : "lunar_highlands";
}

Block moon_block_at(uint64_t seed, const MoonColumn& column, int32_t x, int32_t y, int32_t z) {
    const int32_t depth = column.height - 1 - y;
    if (depth < 0) return Block::Air;
    if (y < -26) return Block::MoonRock;
    if (depth == 0) return column.surface;
    if (depth <= 2 && column.ice) return Block::MoonIce;
    if (depth <= 3) {
        if (column.surface == Block::MoonRock) return Block::MoonRock;
        return column.mare > 0.5f ? Block::MareBasalt : Block::Regolith;
    }
    const int32_t qx = base::floor_div(wrap_moon(x), 5);
    const int32_t qz = base::floor_div(wrap_moon(z), 5);
    const int32_t qy = base::floor_div(y, 3);
    const uint64_t h = mix((widen(qx) * K1) ^ (widen(qz) * K2) ^ (widen(qy) * K3) ^ seed ^ 0xb7ecull);
    if (depth >= 11 || h % 7 == 0) return Block::MoonRock;
    return column.mare > 0.5f ? Block::MareBasalt : Block::Anorthosite;
}

void fill_moon_chunk(uint64_t seed, Chunk& chunk) {
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z) {
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
            const MoonColumn column = moon_column(seed, x, z);
            const int32_t top = std::min(column.height, kMaxY + 1);
            for (int32_t y = kMinY; y < top; ++y)
                chunk.set_block({x, y, z}, moon_block_at(seed, column, x, y, z));
            const auto i = static_cast<std::size_t>((z - chunk.z0) * kChunkSide + (x - chunk.x0));
            chunk.heights[i] = static_cast<int16_t>(std::clamp(column.height, -32768, 32767));
        }
    }
}

BlockPos moon_arrival_spot(uint64_t seed, int32_t x, int32_t z, MoonRelief relief) {
    BlockPos best{x, moon_column(seed, x, z).height, z};
    int32_t best_score = INT32_MAX;
    for (int32_t r = 0; r < 8; ++r) {
        for (int32_t d = 0; d < 12; ++d) {
            const float angle = static_cast<float>(d) / 12.0f * base::kTwoPi;
            const int32_t dx = round_to_i32(std::cos(angle) * static_cast<float>(r) * 9.0f);
            const int32_t dz = round_to_i32(std::sin(angle) * static_cast<float>(r) * 9.0f);
            const int32_t px = wrap_moon(x + dx);
            const int32_t pz = wrap_moon(z + dz);
            const int32_t h = relief_level(relief, seed, px, pz);
            const int32_t around[4] = {relief_level(relief, seed, wrap_moon(x + dx + 3), pz),
                                       relief_level(relief, seed, wrap_moon(x + dx - 3), pz),
                                       relief_level(relief, seed, px, wrap_moon(z + dz + 3)),
                                       relief_level(relief, seed, px, wrap_moon(z + dz - 3))};
            int32_t slope = 0;
            for (const int32_t a : around)
                slope = std::max(slope, std::abs(h - a));
            const int32_t score = r + 10 * slope;
            if (score < best_score) {
                best_score = score;
                best = {x + dx, h, z + dz};
            }
        }
        if (best_score < 10) break;
    }
    return best;
}

BlockPos moon_arrival_point(uint64_t seed, int32_t x, int32_t z) {
    return moon_arrival_spot(seed, x, z);
}

}  // namespace mf::world
