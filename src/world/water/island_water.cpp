#include "world/water/island_water.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"
#include "world/water/forest_density.h"
#include "world/water/rivers.h"

namespace mf::world {
namespace {

constexpr float kLayoutUnit = 1.6f;

struct Palette {
    std::array<float, 3> rgb;
    float turbidity;
};

constexpr std::array<Palette, kWaterKindCount> kPalette = {{
    {{2.5f, 1.75f, 1.6f}, 0.75f},    // Glacial
    {{0.45f, 0.45f, 0.85f}, 0.22f},  // Cold
    {{1.0f, 1.0f, 1.0f}, 0.2f},      // Temperate
    {{2.2f, 0.75f, 0.22f}, 1.0f},    // Swamp
    {{0.6f, 2.0f, 1.7f}, 0.0f},      // Tropical
    {{0.85f, 1.6f, 1.05f}, 0.06f},   // Oasis
    {{1.7f, 2.3f, 1.8f}, 0.0f},      // Lagoon
    {{0.5f, 0.28f, 0.2f}, 0.5f},     // Volcanic
    {{3.6f, 0.13f, 0.1f}, 0.85f},    // Blood
    {{0.9f, 1.7f, 2.4f}, 0.0f},      // Crystal
    {{0.3f, 0.28f, 0.8f}, 0.1f},     // Abyss
    {{2.4f, 0.95f, 0.4f}, 0.8f},     // Silt
    {{1.4f, 0.35f, 0.12f}, 0.9f},    // Peat
    {{1.9f, 1.35f, 0.15f}, 0.8f},    // Toxic
    {{2.2f, 0.55f, 1.9f}, 0.3f},     // Arcane
    {{4.0f, 0.55f, 0.75f}, 0.35f},   // Rose
}};

// Climate centres of the first six kinds (temperature, moisture).
constexpr std::array<std::array<float, 2>, 6> kClimateCentres = {
    {{0.03f, 0.5f}, {0.21f, 0.52f}, {0.5f, 0.55f}, {0.72f, 0.94f}, {0.86f, 0.62f}, {0.92f, 0.16f}}};

struct BranchRow {
    float junction;
    float side;
    uint64_t salt;
};
constexpr std::array<BranchRow, 2> kBranches = {{{-0.05f, -1.0f, 0x83a1}, {0.45f, 1.0f, 0x9714}}};

// The branch's wandering: a hashed lattice along its length, blended smoothly.
float branch_noise(uint64_t hb, float e) {
    const float g = e * 0.018f;
    const auto i = base::floor_to<int32_t>(g);
    const float f = clamp01(g - static_cast<float>(i));
    const auto u = [hb](int32_t k) { return unit(mix(widen(k) * K1 ^ hb), 40); };
    return u(i) + (u(i + 1) - u(i)) * smooth01(f);
}

float branch_offset(uint64_t hb, float side, float e) {
    return side * ((branch_noise(hb, e) - 0.5f) * e * 0.18f + 0.0015f * e * e + 0.41f * e);
}

std::pair<float, float> spine_current(uint64_t seed, const IslandHit& hit, float px, float pz) {
    const std::pair<float, float> still{0.0f, 0.0f};
    const IslandSpine& spine = hit.island().spine;
    const float ox = spine.centre_x - hit.ox / kLayoutUnit;
    const float oz = spine.centre_z - hit.oz / kLayoutUnit;
    const float dx = spine.dir_x;
    const float dz = spine.dir_z;
    const float length = spine.long_half;
    const float wx = px - ox;
    const float wz = pz - oz;
    const float along = wx * dx + wz * dz;
    const float sp = along / length;
    if (sp < -0.62f) return still;
    const float lat = wz * dx - wx * dz;
    const auto m = [&spine](float t) { return island_layout_noise(spine, t); };

    const float wn = value_noise(seed ^ 0x6a17, px * 0.015f, pz * 0.015f);
    float width = 2.6f + 4.0f * smooth01((sp + 0.65f) / 1.45f) + 1.7f * wn;
    const float centre = m(along);
    float outside = std::abs(lat - centre) - width;
    const float ahead = m(along + 0.5f);
    const float behind = m(along - 0.5f);
    float slope = ahead - behind;
    for (const BranchRow& row : kBranches) {
        const float e = row.junction * length - along;
        if (!(e >= 0.0f && e < 135.0f)) continue;
        const uint64_t hb = spine.hash ^ row.salt;
        const float wb = 2.0f + 2.2f * (1.0f - e / 135.0f);
        const float fb = std::abs(lat - (centre + branch_offset(hb, row.side, e))) - wb;
        if (fb < outside) {
            outside = fb;
            width = wb;
            slope = (ahead + branch_offset(hb, row.side, e - 0.5f)) -
                    (behind + branch_offset(hb, row.side, e + 0.5f));
        }
    }
    if (outside > 1.5f) return still;
    const float q = clamp01(-outside / std::max(width, 0.5f));
    const float speed = (0.25f + 0.85f * q) * (1.25f - 0.45f * smooth01((sp + 0.4f) / 1.2f));
    float tx = dx - slope * dz;
    float tz = dz + slope * dx;
    const float len = std::sqrt(tx * tx + tz * tz);
    if (!(len > 0.0f) || !std::isfinite(len)) return still;
    tx /= len;
    tz /= len;
    return {tx * speed, tz * speed};
}

}  // namespace

std::pair<float, float> island_river_current(uint64_t seed, int32_t x, int32_t z) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return {0.0f, 0.0f};
    const float cx = static_cast<float>(x) + 0.5f;
    const float cz = static_cast<float>(z) + 0.5f;
    const IslandHit hit = island_at(seed, cx, cz);
    // Only the home island's spine carries a river of its own.
    if (!hit.found || !(hit.land >= 0.0f) || !hit.island().home) return river_current_at(seed, cx, cz, hit);
    return spine_current(seed, hit, cx / kLayoutUnit, cz / kLayoutUnit);
}

WaterBody water_body_blend(uint64_t seed, int32_t x, int32_t z, Biome biome) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return {};
    const auto xf = static_cast<float>(x);
    const auto zf = static_cast<float>(z);
    const IslandHit hit = island_at(seed, xf, zf);
    const IslandBlend blend = island_blend(seed, hit);
    const float t =
        blend.temperature + 0.03f * (value_noise(seed ^ 0x2b61, xf * 0.11111111f, zf * 0.11111111f) - 0.5f);
    const float m =
        blend.moisture + 0.03f * (value_noise(seed ^ 0x6e0f, xf * 0.11111111f, zf * 0.11111111f) - 0.5f);

    std::array<float, kWaterKindCount> weight{};
    float climate_sum = 0.0f;
    for (std::size_t k = 0; k < kClimateCentres.size(); ++k) {
        const float dt = t - kClimateCentres[k][0];
        const float dm = 0.8f * (m - kClimateCentres[k][1]);
        weight[k] = std::exp(-(dt * dt + dm * dm) / 0.018f);
        climate_sum += weight[k];
    }
    for (std::size_t k = 0; k < kClimateCentres.size(); ++k)
        weight[k] /= std::max(climate_sum, 1e-6f);

    const float offshore =
        biome.kind == BiomeKind::Ocean ? std::max(-hit.land, 0.0f) * 120.0f * kLayoutUnit : 0.0f;
    weight[static_cast<std::size_t>(WaterKind::Abyss)] = 6.0f * smooth01((offshore - 90.0f) / 210.0f);
    const float island_fade = 1.0f - smooth01((offshore - 60.0f) / 180.0f);
    for (const IslandBlendEntry& site : blend.entries) {
        const WaterKind k = water_kind_of_biome(static_cast<uint8_t>(site.biome.kind), site.biome.ext);
        if (k != WaterKind::None) weight[static_cast<std::size_t>(k)] += 6.0f * site.weight * island_fade;
    }
    const WaterKind own = water_kind_of_biome(static_cast<uint8_t>(biome.kind), biome.ext);
    if (own != WaterKind::None) weight[static_cast<std::size_t>(own)] += 1.5f;
    if (biome.kind == BiomeKind::River) weight[static_cast<std::size_t>(WaterKind::Silt)] += 0.7f;

    float total = 0.0f;
    for (const float w : weight)
        total += w;
    total = std::max(total, 1e-6f);
    WaterBody body;
    body.body_rgb = {0.0f, 0.0f, 0.0f};
    body.turbidity = 0.0f;
    body.kind = WaterKind::Temperate;
    float best = 0.0f;
    for (std::size_t k = 0; k < weight.size(); ++k) {
        const float share = weight[k] / total;
        for (std::size_t c = 0; c < 3; ++c)
            body.body_rgb[c] += share * kPalette[k].rgb[c];
        body.turbidity += share * kPalette[k].turbidity;
        if (share > best) {
            best = share;
            body.kind = static_cast<WaterKind>(k);
        }
    }
    return body;
}

bool is_sea_ice_block(uint64_t seed, int32_t x, int32_t z, int32_t height, int32_t water_level, int32_t y) {
    if (y < water_level - 4 && water_level - height >= 6) return false;
    if (!sea_ice_at(seed, x, z)) return false;
    const float c = climate_at(seed, static_cast<float>(x), static_cast<float>(z)).temperature;
    const float r = clamp01((c - 0.08f) / 0.26f);
    const float g = (1.0f - smooth01(r) - 0.82f) / 0.18f;
    const auto extra = static_cast<int32_t>(2.4f * smooth01(g));
    return y >= water_level - (extra + 2) || water_level - height <= extra + 3;
}

Block forest_floor_block(uint64_t seed, int32_t x, int32_t z, Biome biome, Block surface, float v) {
    if (surface != Block::Grass) return surface;
    if (!deep_forest_enabled()) return Block::Grass;
    const float wt = tree_spot_weight(seed, static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f,
                                      static_cast<uint8_t>(biome.kind), biome.ext);
    if (wt < 0.05f) return Block::Grass;
    const uint64_t h = salted_mix(seed ^ widen(x) * K1 ^ widen(z) * K2, 0xf100e5);
    if (unit(h, 40) > 1.25f * wt - 0.1f) return Block::Grass;
    switch (biome.kind) {
        case BiomeKind::Taiga:
            return v < 0.3f ? Block::Podzol : Block::Moss;
        case BiomeKind::Autumn:
            return v < 0.25f ? Block::Podzol : (v > 0.85f ? Block::CoarseDirt : Block::Moss);
        case BiomeKind::Swamp:
            return v < 0.2f ? Block::Mud : Block::Moss;
        default:
            if (v > 0.5f) return Block::Moss;
            if (v < 0.12f) return Block::CoarseDirt;
            if (v < 0.27f) return Block::Podzol;
            return Block::Grass;
    }
}

Biome island_biome_at(uint64_t seed, int32_t x, int32_t z) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return {BiomeKind::Classic, 0};
    const IslandHit hit = island_at(seed, static_cast<float>(x), static_cast<float>(z));
    return island_blend(seed, hit).entries[0].biome;
}

std::array<Biome, 5> island_biomes_around(uint64_t seed, float x, float y, float z) {
    struct Surroundings {
        bool filled = false;
        uint64_t seed = 0;
        int32_t x = 0, y = 0, z = 0;
        std::array<Biome, 5> biomes{};
    };
    thread_local Surroundings slot;
    const auto fx = base::floor_to<int32_t>(x);
    const auto fy = base::floor_to<int32_t>(y);
    const auto fz = base::floor_to<int32_t>(z);
    if (slot.filled && slot.seed == seed && slot.x == fx && slot.y == fy && slot.z == fz) return slot.biomes;
    slot.biomes = {island_biome_at(seed, fx, fz),
                   island_biome_at(seed, base::floor_to<int32_t>(x + 24.0f), fz),
                   island_biome_at(seed, base::floor_to<int32_t>(x - 24.0f), fz),
                   island_biome_at(seed, fx, base::floor_to<int32_t>(z + 24.0f)),
                   island_biome_at(seed, fx, base::floor_to<int32_t>(z - 24.0f))};
    slot.filled = true;
    slot.seed = seed;
    slot.x = fx;
    slot.y = fy;
    slot.z = fz;
    return slot.biomes;
}

IslandsWaterDepth islands_water_depth(uint64_t seed, int32_t x, int32_t z) {
    const auto [vx, vz] = island_river_current(seed, x, z);
    return {vx, vz};
}

}  // namespace mf::world
