#include "world/relief/finite_map.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "world/core/noise.h"
#include "world/relief/affinity.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_cells.h"
#include "world/relief/relief_services.h"
#include "world/seeds/world_kind.h"

namespace mf::world {

namespace {

int32_t wrap14(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 18) >> 18;
}

bool in_frame(int32_t v) {
    return v >= -8192 && v <= 8191;
}

}  // namespace

std::optional<float> map_limit_enabled(uint64_t seed) {
    const SharedOptions& options = registered_world_settings(seed);
    if (!options || !options->map_limit) return std::nullopt;
    return std::clamp(static_cast<float>(*options->map_limit), 128.0f, 7000.0f);
}

void wrap_biomes_coordinates(uint64_t seed, int32_t& x, int32_t& z) {
    if (in_frame(x) && in_frame(z)) return;
    if (map_limit_enabled(seed)) return;
    x = wrap14(x);
    z = wrap14(z);
}

MapLimitFalloff map_limit_falloff(uint64_t seed, int32_t x, int32_t z) {
    const WorldKind kind = world_kind_of_seed(seed);
    if (kind != WorldKind::Islands && kind != WorldKind::Biomes) return {};
    const std::optional<float> limit = map_limit_enabled(seed);
    if (!limit) return {};
    const float inset = 32.0f;
    const float L = *limit;
    const float r = std::min(0.25f * L, 600.0f);
    const float b = L - r;
    const float dx = std::fabs(static_cast<float>(x)) - b;
    const float dz = std::fabs(static_cast<float>(z)) - b;
    const float ox = std::max(dx, 0.0f);
    const float oz = std::max(dz, 0.0f);
    const float t = std::min(std::max(dx, dz), 0.0f) + std::sqrt(ox * ox + oz * oz) - r;
    // The jitter below never moves the edge by more than 5.5 blocks.
    if (inset - 6.0f > t) return {};
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(z);
    const float coarse = value_noise(seed ^ 0xB0D30001ull, fx / 23.0f, fz / 23.0f);
    const float fine = value_noise(seed ^ 0xB0D30002ull, fx / 6.5f, fz / 6.5f);
    const float e = t + 7.0f * (coarse - 0.5f) + 4.0f * (fine - 0.5f) - inset;
    if (e < 0.0f) return {};
    if (e < 96.0f) return {MapLimitZone::Rim, e / 96.0f};
    return {MapLimitZone::Beyond, 0.0f};
}

bool is_finite_map(uint64_t seed) {
    const WorldKind kind = world_kind_of_seed(seed);
    return is_overworld(kind) && map_limit_enabled(seed).has_value();
}

float edge_inset(uint64_t seed) {
    return map_limit_enabled(seed) ? 32.0f : 440.0f;
}

float map_edge_half(uint64_t seed) {
    const std::optional<float> limit = map_limit_enabled(seed);
    return limit.value_or(7000.0f) + (limit ? 32.0f : 440.0f) + 96.0f;
}

std::vector<RegionCell> region_cells(uint64_t seed) {
    std::vector<RegionCell> cells;
    for (int32_t j = -19; j <= 18; ++j) {
        for (int32_t k = -19; k <= 18; ++k) {
            const float x = (static_cast<float>(k) + 0.5f) * 384.0f;
            const float z = (static_cast<float>(j) + 0.5f) * 384.0f;
            const float dx = std::fabs(x) - 6400.0f, dz = std::fabs(z) - 6400.0f;
            const float ox = std::max(dx, 0.0f), oz = std::max(dz, 0.0f);
            const float sd = std::min(std::max(dx, dz), 0.0f) + std::sqrt(ox * ox + oz * oz) - 600.0f;
            if (sd > -200.0f) continue;
            const float inland = relief_climate_at(seed, x, z).inland;
            if (inland > 0.9f) cells.push_back({k, j, x, z, inland});
        }
    }
    return cells;
}

absl::flat_hash_map<std::pair<int32_t, int32_t>, uint64_t> build_forced_relief_cells(uint64_t seed) {
    const std::vector<RegionCell> cells = region_cells(seed);
    std::vector<std::pair<int32_t, int32_t>> keys;
    for (const RegionCell& c : cells)
        keys.emplace_back(c.k, c.j);
    std::vector<uint64_t> natural = cell_archetypes(seed, keys);
    std::array<int64_t, kArchetypeCount> count{};
    for (const uint64_t a : natural)
        ++count[a];
    const auto [hx, hz] = home_point(seed);

    absl::flat_hash_map<std::pair<int32_t, int32_t>, uint64_t> forced;
    for (uint64_t a = 0; a < kArchetypeCount; ++a) {
        if (count[a] != 0 || relief_tile_group(a).empty()) continue;
        std::optional<size_t> kept;
        float best = 0.0f;
        for (size_t i = 0; i < cells.size(); ++i) {
            const RegionCell& c = cells[i];
            if (forced.contains(keys[i]) || count[natural[i]] < 2) continue;
            const float ddx = c.x - static_cast<float>(hx), ddz = c.z - static_cast<float>(hz);
            if (std::sqrt(ddx * ddx + ddz * ddz) < 900.0f) continue;
            const ReliefClimate climate = relief_climate_at(seed, c.x, c.z);
            const float bonus = 0.1f * std::min(c.inland, 3.0f);
            const std::optional<uint32_t> weight = biome_archetype_weight(climate.biome, climate.variant, a);
            const float fit = weight ? 0.1f * static_cast<float>(*weight) + 2.0f
                                     : archetype_affinity(static_cast<uint8_t>(a), climate.warmth,
                                                          climate.wetness, climate.highland);
            const float score = bonus + fit;
            if (!kept || score > best) {
                kept = i;
                best = score;
            }
        }
        if (!kept) continue;
        --count[natural[*kept]];
        natural[*kept] = a;
        ++count[a];
        forced[keys[*kept]] = a;
    }
    return forced;
}

std::optional<float> world_period(WorldKind kind, uint64_t seed) {
    switch (kind) {
        case WorldKind::Biomes:
            if (world_kind_of_seed(seed) != WorldKind::Biomes || is_finite_map(seed)) return std::nullopt;
            return kBiomesWorldPeriod;
        case WorldKind::Moon:
            return float(kMoonPeriod);
        case WorldKind::Islands:
        case WorldKind::Hell:
            return std::nullopt;
        default:
            break;
    }
    const uint8_t planet = static_cast<uint8_t>(kind) & 7;
    if (planet >= kPlanetPeriods.size()) return std::nullopt;
    return float(kPlanetPeriods[planet]);
}

std::optional<std::pair<float, float>> wrap_finite_world(WorldKind kind, uint64_t seed, WrapScene& scene) {
    const std::optional<float> period = world_period(kind, seed);
    if (!period || !scene.player) return std::nullopt;
    const float P = *period;
    glm::vec3& player = *scene.player;
    if (!std::isfinite(player.x) || !std::isfinite(player.y) || !std::isfinite(player.z)) return std::nullopt;
    const float sx = -std::floor((player.x + P / 2.0f) / P) * P;
    const float sz = -std::floor((player.z + P / 2.0f) / P) * P;
    if (sx == 0.0f && sz == 0.0f) return std::nullopt;
    const float radius = std::min(P / 2.0f, 1500.0f);
    const glm::vec3 before = player;
    const auto near = [&](const glm::vec3& p) {
        const float dx = p.x - before.x, dz = p.z - before.z;
        return std::sqrt(dx * dx + dz * dz) < radius;
    };
    const auto shift = [&](glm::vec3& p) {
        p.x += sx;
        p.z += sz;
    };
    shift(player);
    for (size_t i = 0; i < scene.boats.size(); ++i) {
        if (near(scene.boats[i]) || scene.aboard == i) shift(scene.boats[i]);
    }
    for (glm::vec3& s : scene.ships) {
        if (near(s)) shift(s);
    }
    for (auto& [position, second] : scene.creatures) {
        if (!near(position)) continue;
        shift(position);
        shift(second);
    }
    for (glm::vec3& item : scene.items) {
        if (near(item)) shift(item);
    }
    return std::pair{sx, sz};
}

float map_limit_rim_height(uint64_t seed, float x, float z, float fraction, float height) {
    return blend_noise_mask(seed, x, z, fraction, height);
}

}  // namespace mf::world
