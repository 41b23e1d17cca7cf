#include "world/planets/planets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "base/num.h"
#include "models/shared/planet_seam.h"
#include "world/core/noise.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/planets/planet_columns.h"
#include "world/planets/planet_rocks.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

float n(uint64_t seed, uint64_t salt, float s, float x, float z) {
    return value_noise(seed ^ salt, x / s, z / s);
}

float low24(uint64_t v) {
    return float(v & 0xFFFFFFull) * 5.9604645e-8f;
}

float cindra_volcanoes(uint64_t seed, float x, float z) {
    const int32_t cx = base::floor_to<int32_t>(x / 260.0f), cz = base::floor_to<int32_t>(z / 260.0f);
    float w = 0.0f;
    for (int32_t j = cz - 1; j <= cz + 1; ++j)
        for (int32_t i = cx - 1; i <= cx + 1; ++i) {
            const uint64_t h = (widen(i) * K1) ^ (seed ^ widen(j) * K2);
            uint64_t v = h ^ (h >> 30) ^ 0x53ull;
            v *= 0xbf58476d1ce4e5b9ull;
            v ^= v >> 27;
            v *= 0x94d049bb133111ebull;
            if (unit_float(v) > 0.45f) continue;
            const uint64_t g = v ^ (v >> 31);
            const float radius = 60.0f + 50.0f * low24(g >> 7);
            const float px = 260.0f * (float(i) + 0.3f + 0.4f * low24(g >> 31));
            const float pz = 260.0f * (float(j) + 0.3f + 0.4f * low24(g >> 19));
            const float peak = 26.0f + 20.0f * unit_float(std::rotl(g, 45));
            const float d = std::sqrt((x - px) * (x - px) + (z - pz) * (z - pz)) / radius;
            if (!(d < 1.0f)) continue;
            const float c =
                d < 0.18f ? peak * 0.7726059f - 9.0f * (1.0f - d / 0.18f) : peak * std::pow(1.0f - d, 1.3f);
            w = std::max(w, c);
        }
    return w;
}

uint64_t column_hash(uint64_t seed, int32_t x, int32_t z) {
    return hash2(seed, x, z, 0x899d73fc350bd8d1ull);
}

bool vein(uint64_t seed, int32_t wx, int32_t y, int32_t wz, uint64_t salt, uint64_t m) {
    const uint64_t h =
        mix(widen(base::floor_div(y, 2)) * K3 ^
            (widen(base::floor_div(wx, 3)) * K1 ^ widen(base::floor_div(wz, 3)) * K2 ^ seed) ^ salt);
    return h % m == 0;
}

// The block below the ground of a rocky column, d blocks under its top block.
Block ground_block(uint8_t kind, uint64_t seed, const PlanetColumn& c, int32_t wx, int32_t y, int32_t wz) {
    const int32_t d = c.ground_height - 1 - y;
    if (y < -26) return c.deep;
    if (d == 0) return c.surface;
    if (d < 4) return c.subsurface;
    switch (kind) {
        case 0:
            if (d >= 7 && vein(seed, wx, y, wz, 0xc1, 29)) return Block::IronOre;
            break;
        case 1:
            if (d >= 7 && vein(seed, wx, y, wz, 0xc2, 31)) return Block::CoalOre;
            break;
        case 2:
            if (d >= 7 && vein(seed, wx, y, wz, 0xc3, 37)) return Block::RimeCrystal;
            break;
        case 3:
            if (d >= 6 && vein(seed, wx, y, wz, 0xe7, 23)) return Block::Hematite;
            if (base::floor_mod(y + 40, 7) < 2) return Block::OchreClay;
            break;
        case 4:
            if (d >= 5) {
                if (vein(seed, wx, y, wz, 0xb2, 19)) return Block::Brimstone;
                if (vein(seed, wx, y, wz, 0xb3, 41)) return Block::Obsidian;
            }
            break;
        default:
            break;
    }
    return c.deep;
}

// The asteroid block at (x, y, z) of rock r when its shape covers the point.
std::optional<Block> asteroid_block(uint64_t seed, const PlanetRock& r, int32_t x, int32_t y, int32_t z) {
    const float h = float(y) + 0.5f;
    const float s = value_noise(seed ^ r.hash, (float(x) + 0.5f) / 7.0f + 0.13f * h,
                                (float(z) + 0.5f) / 7.0f - 0.11f * h);
    const float dx = float(x) + 0.5f - r.x, dy = 1.35f * (h - r.y), dz = float(z) + 0.5f - r.z;
    const float d = (s - 0.5f) * -0.28f + std::sqrt(dx * dx + dy * dy + dz * dz) / r.radius;
    if (!(d < 1.0f)) return std::nullopt;
    const uint64_t b =
        mix(r.hash ^ (widen(base::floor_div(x, 2)) * K1 ^ (widen(base::floor_div(z, 2)) * K2 ^ seed)) ^
            widen(base::floor_div(y, 2)) * K3);
    if (d > 0.8f) return r.kind == 1 && b % 3 == 0 ? Block::CometIce : Block::Chondrite;
    const uint64_t c = b % 11;
    switch (r.kind) {
        case 0:
            return c <= 3 ? Block::NickelIron : Block::Chondrite;
        case 1:
            return c <= 5 ? Block::CometIce : Block::Chondrite;
        case 2:
            return c < 2 ? Block::StarCrystal : c <= 3 ? Block::Olivine : Block::Chondrite;
        default:
            return c == 0 ? Block::Olivine : Block::Chondrite;
    }
}

void asteroid_rows(const PlanetRock& r, int32_t& lo, int32_t& hi) {
    lo = std::max(base::floor_to<int32_t>(r.y - r.radius / 1.35f - 3.0f), -27);
    hi = std::min(base::saturating_cast<int32_t>(std::ceil(r.y + r.radius / 1.35f + 3.0f)), 94);
}

}  // namespace

int32_t planet_period(uint8_t kind) {
    return kind < kPlanetPeriods.size() ? kPlanetPeriods[kind] : 0;
}

int32_t wrap_planet(uint8_t kind, int32_t v) {
    const int32_t p = planet_period(kind);
    if (p == 0) return v;
    return int32_t(base::floor_mod<int64_t>(int64_t(v) + p / 2, p) - p / 2);
}

float planet_height(uint8_t kind, uint64_t seed, float x, float z) {
    switch (kind) {
        case 0: {
            const float b = 0.62f * n(seed, 0x11, 620, x, z) + 0.26f * n(seed, 0x12, 170, x, z) +
                            0.12f * n(seed, 0x13, 46, x, z);
            return 50.0f * b - 13.0f +
                   18.0f * smoothstep(0.5f, 0.8f, n(seed, 0x14, 300, x, z)) * n(seed, 0x15, 38, x, z);
        }
        case 1:
            return 16.0f + 22.0f * n(seed, 0x21, 420, x, z) + 8.0f * n(seed, 0x22, 90, x, z) +
                   16.0f * smoothstep(0.64f, 0.70f, n(seed, 0x23, 260, x, z)) +
                   2.0f * n(seed, 0x24, 14, x, z);
        case 2: {
            const float ridge = 1.0f - std::abs(2.0f * n(seed, 0x31, 280, x, z) - 1.0f);
            return 18.0f + 22.0f * n(seed, 0x32, 700, x, z) + 20.0f * ridge * ridge +
                   3.0f * n(seed, 0x33, 22, x, z) -
                   14.0f * smoothstep(0.025f, 0.0f, std::abs(n(seed, 0x34, 160, x, z) - 0.5f));
        }
        case 3: {
            const float dunes =
                5.0f *
                std::pow(std::abs(std::sin((40.0f * n(seed, 0x42, 90, x, z) + 0.8f * x + 0.6f * z) / 26.0f)),
                         1.6f);
            return 22.0f + 10.0f * n(seed, 0x41, 320, x, z) + dunes * n(seed, 0x43, 140, x, z) +
                   26.0f * smoothstep(0.66f, 0.71f, n(seed, 0x44, 480, x, z)) -
                   30.0f * smoothstep(0.035f, 0.0f, std::abs(n(seed, 0x45, 760, x, z) - 0.5f));
        }
        case 4:
            return 8.0f + 16.0f * n(seed, 0x51, 380, x, z) + 4.0f * n(seed, 0x52, 60, x, z) +
                   cindra_volcanoes(seed, x, z);
        default:
            return 0.0f;
    }
}

PlanetColumn planet_surface_blocks(uint8_t kind, uint64_t seed, int32_t x, int32_t z) {
    PlanetColumn p;
    if (kind > 4) {
        // The Belt has no ground: its column is the asteroid tops.
        p.ground_height = std::max(1, planet_tile_features(seed, x, z).top);
        p.surface = p.subsurface = p.deep = Block::Chondrite;
        p.fluid_level = -28;
        return p;
    }
    x = wrap_planet(kind, x);
    z = wrap_planet(kind, z);
    const int32_t period = planet_period(kind);
    auto relief = [&](float a, float b) {
        return round_to_i32(models::planet_height_wrapped(period, a, b, kind, seed, &planet_height));
    };
    const float fx = float(x), fz = float(z);
    const int32_t c = relief(fx + 0.5f, fz + 0.5f);
    const int32_t h0 = std::clamp(c, -24, 65);
    const int32_t h1 = std::clamp(relief(fx + 1.5f, fz + 0.5f), -24, 65);
    const int32_t h2 = std::clamp(relief(fx + 0.5f, fz + 1.5f), -24, 65);
    const int32_t slope = std::max(std::abs(h1 - h0), std::abs(h2 - h0));
    const bool steep = slope >= 2;
    const float q = unit_float(column_hash(seed, x, z));
    p.ground_height = h0;
    p.flag = steep;
    auto set = [&](Block top, Block sub) {
        p.surface = top;
        p.subsurface = sub;
    };
    switch (kind) {
        case 0:
            p.fluid = Block::Water;
            p.fluid_level = 3;
            p.deep = Block::Verdstone;
            if (c < 1)
                set(q < 0.3f ? Block::Gravel : Block::Sand, Block::Sand);
            else if (c <= 4)
                set(Block::Sand, Block::Sand);
            else if (!steep)
                set(Block::VerdantTurf, Block::VerdantLoam);
            else
                set(Block::Verdstone, Block::Verdstone);
            break;
        case 1:
            p.fluid = Block::Water;
            p.fluid_level = 3;
            p.deep = Block::Shalerock;
            if (c <= 3)
                set(Block::Sporeloam, Block::Sporeloam);
            else if (!steep)
                set(Block::Mycelium, Block::Sporeloam);
            else
                set(Block::Shalerock, Block::Shalerock);
            break;
        case 2:
            p.fluid_level = 0;
            p.deep = Block::Frostrock;
            if (steep)
                set(Block::Frostrock, Block::Permafrost);
            else if (c < 14 || n(seed, 0x35, 120, fx, fz) < 0.32f)
                set(Block::Glacite, Block::Glacite);
            else
                set(Block::Frost, Block::Permafrost);
            break;
        case 3: {
            p.fluid_level = 0;
            p.deep = Block::RustRock;
            const bool polar = c >= 27 && std::abs(fz + 0.5f) > 0.36f * float(period);
            if (polar && !steep) {
                set(Block::DryIce, Block::RustSand);
            } else if (!polar && c <= 40 && !steep) {
                set(Block::RustSand, Block::RustSand);
            } else {
                const int32_t s =
                    base::floor_mod(int32_t(std::trunc(4.0f * n(seed, 0x46, 200, fx, fz))) + h0, 6);
                set(s < 2 ? Block::OchreClay : Block::RustRock, Block::RustRock);
            }
            break;
        }
        default:
            p.fluid = Block::Lava;
            p.fluid_level = 6;
            p.deep = Block::Blackstone;
            if (c <= 7)
                set(Block::Magma, Block::Blackstone);
            else if (steep)
                set(Block::Scoria, Block::Scoria);
            else
                set(n(seed, 0x54, 70, fx, fz) > 0.68f ? Block::Sulphur
                    : q < 0.05f                       ? Block::Pumice
                                                      : Block::Cinder,
                    Block::Cinder);
            break;
    }
    return p;
}

std::vector<ColumnFeature> planet_column_features(uint8_t kind, uint64_t seed, int32_t x, int32_t z) {
    std::vector<ColumnFeature> out;
    if (kind > 2) return out;
    constexpr std::array<int32_t, 3> kCell{11, 15, 19};
    constexpr std::array<float, 3> kDensity{0.55f, 0.32f, 0.30f};
    const int32_t e = kCell[kind];
    const int32_t cx = base::floor_div(x, e), cz = base::floor_div(z, e);
    for (int32_t j = cz - 1; j <= cz + 1; ++j)
        for (int32_t i = cx - 1; i <= cx + 1; ++i) {
            uint64_t v = (widen(i) * K1) ^ ((widen(j) * K2) ^ (uint64_t(kind) * K3 ^ seed));
            v = v ^ (v >> 30) ^ 0xfea7ull;
            v *= 0xbf58476d1ce4e5b9ull;
            v ^= v >> 27;
            if (unit_float(v * 0xa6824dd899888f58ull) > kDensity[kind]) continue;
            uint64_t h = v * 0x94d049bb133111ebull;
            h ^= h >> 31;
            const int32_t rx = i * e + 2 + int32_t(unit(h, 27) * float(e - 4));
            const int32_t rz = j * e + 2 + int32_t(unit(h, 17) * float(e - 4));
            const PlanetColumn root = planet_surface_blocks(kind, seed, rx, rz);
            if (root.flag) continue;
            if (root.fluid && !(root.ground_height > root.fluid_level + 1)) continue;
            const int32_t g = root.ground_height;
            const int32_t dx = x - rx, dz = z - rz;
            const int32_t m = dx * dx + dz * dz;
            const float u9 = unit(h, 9);
            const float r = unit_float(std::rotl(h, 41));
            if (kind == 0) {
                const int32_t top = g + 6 + int32_t(6.0f * u9);
                if (m == 0) out.push_back({g, top, Block::Log});
                const int32_t k = 3 + int32_t(2.0f * r), kk = k * k;
                if (m <= kk)
                    out.push_back({top - round_to_i32(2.0f * float(m) / float(kk)),
                                   top + round_to_i32(0.55f * std::sqrt(float(kk - m))) + 1, Block::Frond});
                if (m == kk - 1 || m == kk - 2 || (m == kk && (dx + dz) % 2 == 0)) {
                    const int32_t s =
                        int32_t(2.0f * unit_float(mix(h ^ K3 ^ widen(dx) * K1 ^ widen(dz) * K2)));
                    out.push_back({top - 3 - s, top - 2 - s, Block::Glowbulb});
                }
            } else if (kind == 1) {
                const int32_t top = g + 7 + int32_t(9.0f * u9);
                if (m <= 1) out.push_back({g, top, Block::Mushstem});
                const int32_t k = 3 + int32_t(4.0f * r), kk = k * k;
                if (m <= kk)
                    out.push_back({top - round_to_i32(2.0f * float(m) / float(kk)),
                                   top + round_to_i32(0.45f * float(k) * (1.0f - float(m) / float(kk))) + 2,
                                   Block::Glowcap});
            } else {
                const int32_t j_ = 5 + int32_t(11.0f * u9);
                if (m == 0)
                    out.push_back({g, g + j_, Block::RimeCrystal});
                else if (m <= 2)
                    out.push_back({g, g + j_ - j_ / 3 - m, Block::RimeCrystal});
            }
        }
    return out;
}

Block planet_block_at(uint8_t kind, uint64_t seed, const BlockPos& pos) {
    if (kind > 4) {
        for (const PlanetRock& r : planet_cell_features(seed, pos.x, pos.z)) {
            int32_t lo, hi;
            asteroid_rows(r, lo, hi);
            if (pos.y < lo || pos.y > hi) continue;
            if (const auto b = asteroid_block(seed, r, pos.x, pos.y, pos.z)) return *b;
        }
        return Block::Air;
    }
    const int32_t wx = wrap_planet(kind, pos.x), wz = wrap_planet(kind, pos.z);
    const PlanetColumn c = planet_surface_blocks(kind, seed, wx, wz);
    if (pos.y < kMinY) return Block::Air;
    // Growths stand over the ground and may reach into a neighbour's higher ground: as in the
    // chunk fill, a run wins over the ground and a later run over an earlier one.
    std::optional<Block> grown;
    for (const ColumnFeature& f : planet_column_features(kind, seed, wx, wz))
        if (f.from <= pos.y && pos.y < f.to) grown = f.block;
    if (grown) return *grown;
    if (pos.y < c.ground_height) return ground_block(kind, seed, c, wx, pos.y, wz);
    if (c.fluid && pos.y < c.fluid_level) return *c.fluid;
    return Block::Air;
}

void fill_planet_section(uint8_t kind, uint64_t seed, Chunk& chunk) {
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z)
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x) {
            const auto i = static_cast<std::size_t>((z - chunk.z0) * kChunkSide + (x - chunk.x0));
            if (kind > 4) {
                int32_t height = -28;
                for (const PlanetRock& r : planet_cell_features(seed, x, z)) {
                    int32_t lo, hi;
                    asteroid_rows(r, lo, hi);
                    for (int32_t y = lo; y <= hi; ++y)
                        if (const auto b = asteroid_block(seed, r, x, y, z)) {
                            chunk.set_block({x, y, z}, *b);
                            height = std::max(height, y + 1);
                        }
                }
                chunk.heights[i] = static_cast<int16_t>(height);
                continue;
            }
            const int32_t wx = wrap_planet(kind, x), wz = wrap_planet(kind, z);
            const PlanetColumn c = planet_surface_blocks(kind, seed, x, z);
            chunk.heights[i] = static_cast<int16_t>(c.ground_height);
            for (int32_t y = kMinY; y < c.ground_height; ++y)
                chunk.set_block({x, y, z}, ground_block(kind, seed, c, wx, y, wz));
            if (c.fluid)
                for (int32_t y = c.ground_height; y < c.fluid_level; ++y)
                    chunk.set_block({x, y, z}, *c.fluid);
            for (const ColumnFeature& f : planet_column_features(kind, seed, wx, wz))
                for (int32_t y = std::max(f.from, -28); y < std::min(f.to, 95); ++y)
                    chunk.set_block({x, y, z}, f.block);
        }
}

BlockPos planet_arrival_point(uint8_t kind, uint64_t seed, int32_t x, int32_t z) {
    if (kind > 4) {
        // The Belt: of the asteroids in the 9 x 9 rock cells around the spot, those wider than 8
        // blocks are scored by size less a twentieth of their distance, and the traveller stands on
        // the best one's top over its centre (at level 2 when nothing is there).
        const int32_t cx = base::floor_div(x, 40), cz = base::floor_div(z, 40);
        std::optional<PlanetRock> best;
        float best_score = 0.0f;
        for (int32_t dz = -4; dz <= 4; ++dz)
            for (int32_t dx = -4; dx <= 4; ++dx) {
                const std::optional<PlanetRock> r = planet_cell_rock(seed, cx + dx, cz + dz);
                if (!r || !(r->radius > 8.0f)) continue;
                const float ox = r->x - float(x), oz = r->z - float(z);
                const float score = r->radius - 0.05f * std::sqrt(ox * ox + oz * oz);
                if (best && !(score > best_score)) continue;
                best = r;
                best_score = score;
            }
        const int32_t ax = best ? base::floor_to<int32_t>(best->x) : x;
        const int32_t az = best ? base::floor_to<int32_t>(best->z) : z;
        const int32_t y = planet_tile_features(seed, ax, az).top;
        return {ax, y < 3 ? 2 : y, az};
    }
    auto height = [&](int32_t a, int32_t b) { return planet_surface_blocks(kind, seed, a, b).ground_height; };
    int32_t best_cost = INT32_MAX;
    BlockPos best{x, height(x, z), z};
    // Ten rings reach 99 m; when all of that is sea, the rings go on outwards (to 990 m) until
    // they find dry ground, so that a traveller over open water is not set down in it.
    constexpr int32_t kWet = 1000;
    for (int32_t r = 0; r <= 90; ++r) {
        if (r > 9 && best_cost < kWet) break;
        for (int32_t i = 0; i < 12; ++i) {
            const float a = float(i) / 12.0f * base::kTwoPi;
            const int32_t cx = x + round_to_i32(std::cos(a) * 11.0f * float(r));
            const int32_t cz = z + round_to_i32(std::sin(a) * 11.0f * float(r));
            const PlanetColumn c = planet_surface_blocks(kind, seed, cx, cz);
            const int32_t h = c.ground_height;
            const int32_t slope =
                std::max({std::abs(height(cx + 3, cz) - h), std::abs(height(cx - 3, cz) - h),
                          std::abs(height(cx, cz + 3) - h), std::abs(height(cx, cz - 3) - h)});
            int32_t cost = 10 * slope + r;
            if (c.fluid && c.fluid_level >= h) cost += kWet;
            for (const ColumnFeature& f :
                 planet_column_features(kind, seed, wrap_planet(kind, cx), wrap_planet(kind, cz)))
                if (f.to > h) {
                    cost += 60;
                    break;
                }
            if (cost < best_cost) {
                best_cost = cost;
                best = {cx, h, cz};
            }
            if (r == 0) break;  // ring 0 is one point
        }
        if (best_cost < 10) break;
    }
    return best;
}

}  // namespace mf::world
