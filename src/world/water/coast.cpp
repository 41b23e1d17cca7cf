#include "world/water/coast.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "absl/container/flat_hash_map.h"
#include "base/num.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

constexpr float kCoastScale = 192.0f;  // shore value to blocks
constexpr int32_t kStackCacheLimit = 8192;

// The low 24 bits as a fraction.
float low_unit(uint64_t v) {
    return unit(v, 0);
}

float coast_noise(uint64_t seed, uint64_t salt, float x, float z, float scale) {
    return value_noise(seed ^ salt, x / scale, z / scale);
}

float spawn_distance(uint64_t seed, float x, float z) {
    const uint64_t m = mix(seed ^ 0x5BAC0001ull);
    const auto sx = static_cast<float>(static_cast<int32_t>(m % 41) - 20);
    const auto sz = static_cast<float>(static_cast<int32_t>((m >> 16) % 41) - 20);
    return std::sqrt((x - sx) * (x - sx) + (z - sz) * (z - sz));
}

float coast_distance(uint64_t seed, float x, float z) {
    return island_at(seed, x, z).land * kCoastScale;
}

// Hot and dry or hot and wet coasts keep their beaches: no cliffs, no stacks.
bool climate_excluded(uint64_t seed, float x, float z) {
    const ClimateSample c = climate_at(seed, x, z);
    return (c.temperature > 0.8f && c.moisture < 0.36f) || (c.moisture > 0.84f && c.temperature > 0.6f);
}

float cliff_strength(uint64_t seed, float x, float z) {
    const float band = 0.85f * coast_noise(seed, 0xC11F, x, z, 310.0f) +
                       0.15f * coast_noise(seed, 0xC11E, x, z, 70.0f) - 0.27f;
    return smooth01(band / 0.12f) * smooth01((spawn_distance(seed, x, z) - 40.0f) / 70.0f);
}

void mark_cliff_rock(Column& c) {
    c.strata_offset = static_cast<int8_t>(110 + std::clamp<int32_t>(c.strata_offset, -10, 10));
}

// The angle of the long axis from the finaliser's state after its second xor-shift.
float stack_facing(uint64_t seed, int32_t cx, int32_t cz) {
    uint64_t g = widen(cx) * K1 ^ widen(cz) * K2 ^ seed ^ 0x15E7ull;
    g ^= g >> 30;
    g *= 0xBF58476D1CE4E5B9ull;
    g ^= g >> 27;
    return base::kTwoPi * unit(g * 0x9A09376266223D60ull, 40);
}

SeaStack build_sea_stack(uint64_t seed, int32_t cx, int32_t cz) {
    SeaStack none;
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return none;
    const uint64_t h = hash2(seed, cx, cz, 0x15E7);
    const float x = static_cast<float>(kSeaStackCell * cx + 8) + 24.0f * unit(h, 40);
    const float z = static_cast<float>(kSeaStackCell * cz + 8) + 24.0f * unit(h, 23);
    const float d = coast_distance(seed, x, z);
    if (!(d >= -260.0f && d < -6.0f)) return none;
    if (spawn_distance(seed, x, z) < 45.0f) return none;
    const float threshold = d > -70.0f ? 0.34f : (d > -150.0f ? 0.22f : 0.1f);
    if (unit(h, 11) > threshold) return none;
    if (climate_excluded(seed, x, z)) return none;

    SeaStack s;
    s.centre_x = x;
    s.centre_z = z;
    const float theta = stack_facing(seed, cx, cz);
    s.facing_x = std::cos(theta);
    s.facing_z = std::sin(theta);
    const float n = low_unit(std::rotl(h, 1));
    const float a = unit(h, 29);
    const float b = unit(h, 27);
    const float c = unit(h, 21);
    s.tower = 0;
    if (n < 0.2f) {
        s.kind = StackKind::Rock;
        s.reach = 2.5f + 3.0f * a;
        s.height = 0.6f + 1.8f * b;
    } else if (n < 0.44f) {
        s.kind = StackKind::Stack;
        s.reach = 1.8f + 2.2f * a;
        s.height = 10.0f + 15.0f * b;
    } else if (n < 0.9f) {
        s.kind = StackKind::GrassyIslet;
        s.height = 4.0f + 13.0f * b;
        s.reach = 4.5f + 11.0f * a * c;
        s.shoulder = unit(h, 17) < 0.6f && s.reach > 6.0f ? 0.55f + 0.2f * unit(h, 9) : 1.0f;
        s.shoulder_height = 0.3f + 0.3f * unit(h, 3);
        s.tower = s.height >= 6.0f && s.reach >= 7.0f && low_unit(std::rotl(h, 3)) < 0.42f ? 1 : 0;
    } else {
        s.kind = StackKind::Arch;
        s.reach = 8.0f + 7.0f * a;
        s.thickness = 2.8f + 2.4f * b;
        s.height = 10.0f + 9.0f * c;
    }
    return s;
}

// What one stack makes of a column: its ground G and, under an arch, the opening's top R.
struct StackCover {
    bool covers = false;
    float ground = 0.0f;
    bool under_opening = false;
    float opening_top = 0.0f;
};

StackCover stack_cover(const SeaStack& s, float px, float pz, float roughness, bool rubble) {
    StackCover cover;
    if (s.kind == StackKind::Arch) {
        const float along = s.facing_x * px + s.facing_z * pz;
        const float across = s.facing_z * px - s.facing_x * pz;
        const float ra = along / s.reach;
        const float rc = across / s.thickness;
        const float q = std::pow(ra * ra * ra * ra + rc * rc * rc * rc, 0.25f);
        if (!(q + 0.22f * roughness < 1.0f)) return cover;
        cover.covers = true;
        cover.ground = s.height * (1.0f - 0.3f * ra * ra);
        const float u = std::abs(along / (0.3f * s.reach));
        cover.under_opening = u < 1.0f;
        cover.opening_top = s.height * (0.62f - 0.2f * u * u);
        return cover;
    }
    const float S = std::sqrt(px * px + pz * pz) / s.reach + 0.34f * roughness;
    if (S < 1.0f) {
        cover.covers = true;
        switch (s.kind) {
            case StackKind::Rock:
                cover.ground = s.height * (1.0f - S * S);
                break;
            case StackKind::Stack:
                cover.ground = s.height * (1.0f - 0.12f * S);
                break;
            default:
                cover.ground =
                    S > s.shoulder ? s.height * s.shoulder_height : s.height * (1.0f - 0.12f * S * S);
                break;
        }
        return cover;
    }
    if (s.kind != StackKind::Stack && S < 1.45f && rubble) {
        cover.covers = true;
        cover.ground = 0.4f;
    }
    return cover;
}

void land_top(Column& c, int32_t height, float warmth) {
    if (warmth < 0.2f) {
        c.biome = {BiomeKind::Tundra, 0};
        c.terrain_class = 6;
        c.surface = Block::Snow;
    } else {
        c.biome = {BiomeKind::Plains, 0};
        c.terrain_class = height >= 40 ? 5 : 3;
        c.surface = Block::Grass;
    }
}

void shape_cliff(uint64_t seed, float x, float z, float d, float strength, Column& c) {
    if (d < 0.0f) {
        const auto k = static_cast<int32_t>(2.0f * coast_noise(seed, 0xC124, x, z, 9.0f));
        if (strength > 0.5f && c.height > 1 - k) c.height = 1 - k;
        return;
    }
    if (c.height < 2) return;
    const CliffHeight cliff = coast_cliff_height(seed, x, z, d, c.height);
    if (!cliff.raised) return;
    const bool was_shore =
        c.height < 6 || c.biome.kind == BiomeKind::Ocean || c.biome.kind == BiomeKind::Beach;
    c.height = cliff.height;
    c.gap = {};
    mark_cliff_rock(c);
    c.has_water = true;
    const float warmth = climate_at(seed, x, z).temperature;
    if (was_shore) {
        land_top(c, cliff.height, warmth);
    } else if (c.surface == Block::Sand || c.surface == Block::Gravel || c.surface == Block::Clay ||
               c.surface == Block::Salt || c.surface == Block::RedSand) {
        c.surface = warmth < 0.2f ? Block::Snow : Block::Grass;
    }
    const Block s = c.surface;
    c.soil_depth = s == Block::Grass || s == Block::Moss || s == Block::Snow || s == Block::Podzol ? 1 : 0;
}

void shape_stacks(uint64_t seed, int32_t x, int32_t z, Column& c) {
    const float xf = static_cast<float>(x);
    const float zf = static_cast<float>(z);
    const int32_t cx0 = base::floor_div(x, kSeaStackCell);
    const int32_t cz0 = base::floor_div(z, kSeaStackCell);
    const float roughness = coast_noise(seed, 0x15E8, xf, zf, 4.3f) - 0.5f;
    const bool rubble = hash2(seed, x, z, 0x15E9) % 5 == 0;
    const SeaStack* kept = nullptr;
    SeaStack kept_stack;
    StackCover best;
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const SeaStack s = sea_stack_of_cell(seed, cx0 + dx, cz0 + dz);
            if (!s.present()) continue;
            const StackCover cover = stack_cover(s, xf - s.centre_x, zf - s.centre_z, roughness, rubble);
            if (!cover.covers) continue;
            if (kept == nullptr || cover.ground > best.ground) {
                kept_stack = s;
                kept = &kept_stack;
                best = cover;
            }
        }
    }
    if (kept == nullptr) return;
    const int32_t e = std::max(round_to_i32(best.ground), 0);
    const int32_t top = e + 3;
    if (top <= c.height) return;
    const int32_t old = c.height;
    c.height = top;
    c.gap = {};
    mark_cliff_rock(c);
    c.has_water = true;
    land_top(c, top, climate_at(seed, xf, zf).temperature);
    c.soil_depth = 1;
    if (best.ground < 3.0f) {
        c.biome = {BiomeKind::Beach, 0};
        c.terrain_class = 1;
        c.surface = best.ground < 1.5f ? Block::MossyStone : Block::Andesite;
        c.soil_depth = 0;
    }
    if (kept->kind == StackKind::Arch && best.under_opening) {
        const int32_t a = round_to_i32(best.opening_top);
        if (old >= -100 && a + 3 < e + 1) {
            c.gap.present = true;
            c.gap.gap_bottom = static_cast<int16_t>(old);
            c.gap.gap_top = static_cast<int16_t>(a + 3);
        }
    }
}

}  // namespace

SeaStack sea_stack_of_cell(uint64_t seed, int32_t cx, int32_t cz) {
    thread_local SeededCellMemo<SeaStack, static_cast<std::size_t>(kStackCacheLimit)> cache;
    return cache.get({seed, cx, cz}, [&] { return build_sea_stack(seed, cx, cz); });
}

CliffHeight coast_cliff_height(uint64_t seed, float x, float z, float d, int32_t e) {
    const CliffHeight none{false, e};
    const float s = cliff_strength(seed, x, z);
    if (s < 0.02f) return none;
    if (climate_excluded(seed, x, z)) return none;
    const float top = 9.0f + 26.0f * coast_noise(seed, 0xC120, x, z, 170.0f);
    const float band = 2.5f + 31.0f * smooth01(2.0f * (coast_noise(seed, 0xC121, x, z, 130.0f) - 0.45f));
    const float width = band + 3.0f * coast_noise(seed, 0xC125, x, z, 11.0f);
    const float reach = coast_noise(seed, 0xC123, x, z, 150.0f);
    float profile = top * std::sqrt(clamp01(d / width));
    if (width > 6.0f) {
        // Terraces: flat for the first 80 % of each step, rising over the last 20 %.
        const float step = 4.0f + 3.0f * coast_noise(seed, 0xC122, x, z, 260.0f);
        const float q = std::floor(profile / step);
        const float t = clamp01((profile / step - q - 0.8f) / 0.2f);
        profile = q * step + step * smooth01(t);
    }
    const auto ef = static_cast<float>(e);
    if (ef >= profile + 3.0f) return none;
    const float fade_from = 18.0f + 30.0f * reach + width;
    const float t = clamp01((d - fade_from) / 45.0f);
    const float faded = clamp01(s * (1.0f - smooth01(t)));
    const int32_t h = round_to_i32(ef + (profile + 3.0f - ef) * faded);
    return {h > e, h};
}

void shape_coast_column(uint64_t seed, int32_t x, int32_t z, Column& c) {
    if (c.biome.kind == BiomeKind::River || c.biome.kind == BiomeKind::Swamp) return;
    const float xf = static_cast<float>(x);
    const float zf = static_cast<float>(z);
    const float d = coast_distance(seed, xf, zf);
    if (d >= -3.0f && d < 90.0f) {
        const float s = cliff_strength(seed, xf, zf);
        if (s >= 0.02f && !climate_excluded(seed, xf, zf)) shape_cliff(seed, xf, zf, d, s, c);
    }
    if (d < 0.0f && c.height < 5) shape_stacks(seed, x, z, c);
}

bool is_cliff_rock(const Column& column) {
    return column.strata_offset >= 98;
}

}  // namespace mf::world
