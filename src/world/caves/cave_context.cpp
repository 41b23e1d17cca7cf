#include "world/caves/cave_context.h"

#include <algorithm>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/relief/relief.h"
#include "world/seeds/world_kind.h"
#include "world/water/crevasse.h"

namespace mf::world {
namespace {

using base::floor_div;
using base::floor_mod;

bool caves_allowed(uint64_t seed, const Column& column) {
    if (column.biome.kind == BiomeKind::Classic || column.surface == Block::Rimstone) return false;
    if (caves_off()) return false;
    const SharedOptions& options = registered_world_settings(seed);
    return !options || (options->caves && options->world_type != WorldType::Flat);
}

bool is_shore_class(BiomeKind k) {
    return k == BiomeKind::Ocean || k == BiomeKind::Beach || k == BiomeKind::River;
}

CaveStyle cave_style(uint64_t seed, float X, float Z, BiomeKind c) {
    const float na = value_noise(seed ^ 0xCA7E0001ull, X * (1.0f / 150.0f), Z * (1.0f / 150.0f));
    const float nb = value_noise(seed ^ 0xCA7E0002ull, X * (1.0f / 97.0f), Z * (1.0f / 97.0f));
    if (c == BiomeKind::Peaks || c == BiomeKind::Tundra) return CaveStyle::Frozen;
    if (c == BiomeKind::Taiga && na > 0.62f) return CaveStyle::Frozen;
    if (nb > 0.7f) return CaveStyle::Marbled;
    if (nb < 0.27f) return CaveStyle::Muddy;
    switch (c) {
        case BiomeKind::Forest:
        case BiomeKind::Taiga:
        case BiomeKind::Autumn:
        case BiomeKind::Swamp:
        case BiomeKind::Valley:
            return na > 0.42f ? CaveStyle::Lush : CaveStyle::Dripping;
        case BiomeKind::Desert:
        case BiomeKind::Badlands:
        case BiomeKind::Crags:
            return CaveStyle::Dripping;
        default:
            if (na > 0.6f) return CaveStyle::Lush;
            if (na < 0.35f) return CaveStyle::Dripping;
            return CaveStyle::Bare;
    }
}

}  // namespace

std::optional<int32_t> cave_water_level(uint64_t seed, int32_t x, int32_t z) {
    if (floor_mod(x, 192) == 0 || floor_mod(z, 192) == 0) return std::nullopt;
    const float X = static_cast<float>(x);
    const float Z = static_cast<float>(z);
    const float m = 0.8f * value_noise(seed ^ 0xCA7E0005ull, X / 230.0f, Z / 230.0f) +
                    0.2f * value_noise(seed ^ 0xCA7E0006ull, X / 61.0f, Z / 61.0f);
    if (m <= 0.64f) return std::nullopt;
    const uint64_t h = mix(widen(floor_div(x, 192)) * 0x517CC1B727220A95ull ^
                           widen(floor_div(z, 192)) * 0x9E3779B97F4A7C15ull ^ seed ^ 0x1A4EBA51ull);
    return static_cast<int32_t>(h % 7) - 15;
}

std::optional<int32_t> nearby_cave_water_level(uint64_t seed, int32_t x, int32_t z,
                                               std::span<const std::pair<int32_t, int32_t>> offsets) {
    std::optional<int32_t> best;
    for (const auto& [dx, dz] : offsets) {
        const std::optional<int32_t> level = cave_water_level(seed, x + dx, z + dz);
        if (level && (!best || *level > *best)) best = level;
    }
    return best;
}

void set_cave_column_noise(CaveColumn& r, int32_t x, int32_t z, int32_t height) {
    const uint64_t seed = r.seed;
    const float X = static_cast<float>(x);
    const float Z = static_cast<float>(z);
    r.chamber_weight =
        smoothstep(0.42f, 0.62f, value_noise(seed ^ 0xCA7E0003ull, X * (1.0f / 210.0f), Z * (1.0f / 210.0f)));
    r.tunnel_width = 0.6f * value_noise(seed ^ 0xCA7E0004ull, X * (1.0f / 64.0f), Z * (1.0f / 64.0f)) + 0.7f;
    r.has_cavern = false;
    if (height > 13) {
        const float m = 0.8f * value_noise(seed ^ 0xCA7E0005ull, X * (1.0f / 230.0f), Z * (1.0f / 230.0f)) +
                        0.2f * value_noise(seed ^ 0xCA7E0006ull, X * (1.0f / 61.0f), Z * (1.0f / 61.0f));
        if (m > 0.7f) {
            r.has_cavern = true;
            const float o = value_noise(seed ^ 0xCA7E0007ull, X * (1.0f / 140.0f), Z * (1.0f / 140.0f));
            r.cavern_centre = (o - 0.5f) * 8.0f - 6.0f;
            r.cavern_size = smoothstep(0.7f, 0.82f, m) * 9.0f + 5.0f;
        }
    }
    const int32_t cx = floor_div(x, 4);
    const int32_t cz = floor_div(z, 4);
    r.corners[0] = cave_cell_closure(seed, cx, cz);
    r.corners[1] = cave_cell_closure(seed, cx + 1, cz);
    r.corners[2] = cave_cell_closure(seed, cx, cz + 1);
    r.corners[3] = cave_cell_closure(seed, cx + 1, cz + 1);
    r.frac_x = static_cast<float>(floor_mod(x, 4)) * 0.25f;
    r.frac_z = static_cast<float>(floor_mod(z, 4)) * 0.25f;
}

CaveColumn cave_section_context(uint64_t seed, int32_t x, int32_t z, const Column& column,
                                GroundSampler ground) {
    CaveColumn r;
    r.seed = seed;
    if (!caves_allowed(seed, column)) return r;

    const BiomeKind cls = column.biome.kind;
    const int32_t h = column.height;
    bool crevasse_limit = false;
    int32_t limit = 0;
    if (const std::optional<CrevasseSample> s = crevasse_at(seed, x, z, column.biome)) {
        if (s->icy_ground && s->rel_offset < 2.2f) {
            r.ice_band = true;
            r.ice_from = std::min(h - 46, s->floor - 2);
            r.ice_to = h;
        } else if (s->crevasse.small_stream && s->rel_offset < 0.3f && h == s->floor) {
            bool enclosed = true;
            for (const auto& [dx, dz] : kCaveNeighbours) {
                if (ground(seed, x + dx, z + dz).height < s->floor) enclosed = false;
            }
            if (enclosed) r.water_line = s->floor - 1;
        }
        if (s->crevasse.great && !s->icy_ground && s->rel_offset < 2.2f) {
            r.moss_band = true;
            r.moss_from = s->floor - 1;
            r.moss_to = s->floor + 14;
        }
        if (s->edge_offset < 3.0f || s->rel_offset < 1.8f) {
            crevasse_limit = true;
            limit = s->floor - 6;
        }
    }
    if (is_shore_class(cls)) return r;

    // How high caves may reach.
    if (h < 7) return r;
    const float X = static_cast<float>(x);
    const float Z = static_cast<float>(z);
    int32_t margin = -6;
    if (column.soil_depth == 0 && !crevasse_limit &&
        value_noise(seed ^ 0xCA7E0008ull, X * (1.0f / 57.0f), Z * (1.0f / 57.0f)) > 0.64f) {
        margin = -1;
    }
    int32_t ceiling = std::min(h + margin, 140);
    r.shallow_from = h - 5;
    if (crevasse_limit) ceiling = std::min(ceiling, limit);
    if (h < 15) ceiling = std::min(ceiling, h - 13);
    r.top = ceiling;
    if (r.top < r.bottom) return r;

    // Neighbours whose ground lies under water keep the caves two blocks below it.
    for (const auto& [dx, dz] : kCaveNeighbours) {
        const Column n = ground(seed, x + dx, z + dz);
        const int32_t cap = n.water_level < 4 ? kSeaLevel : n.water_level;
        const int32_t ground = (n.gap.present && n.gap.gap_bottom < cap) ? n.gap.gap_bottom : n.height;
        if (ground < cap) {
            r.top = std::min(r.top, ground - 2);
            r.wet_cap = std::min(r.wet_cap, ground - 2);
            if (r.top < r.bottom) return r;
        }
    }

    r.style = cave_style(seed, X, Z, cls);
    set_cave_column_noise(r, x, z, h);
    if (const std::optional<int32_t> lake = cave_water_level(seed, x, z)) {
        r.lake_level = lake;
    } else if (const std::optional<int32_t> near = nearby_cave_water_level(seed, x, z, kCaveNeighbours)) {
        r.floor_limit = *near;
    }
    build_cave_mask(r, x, z, h, ground);
    return r;
}

}  // namespace mf::world
