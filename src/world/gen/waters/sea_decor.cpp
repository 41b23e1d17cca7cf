#include "world/gen/waters/sea_decor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/hash.h"
#include "base/num.h"
#include "base/weighted.h"
#include "models/shapes.h"
#include "world/biomes/decor_catalogues.h"
#include "world/climate/island_climate.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

int32_t sea_floor(float v) {
    return static_cast<int32_t>(std::floor(v));
}

// A sea arch spans the column: the column keeps an open gap under its rock.
bool sea_arched(const Column& c) {
    return c.gap.present;
}

float coast_warmth(uint64_t seed, float x, float z) {
    return climate_at(seed, x, z).temperature;
}

}  // namespace

const std::vector<SeaDecorEntry>& sea_decor_catalogue() {
    static const std::vector<SeaDecorEntry> list = [] {
        std::vector<SeaDecorEntry> out;
        const models::ShapeAtlas& atlas = models::shape_atlas();
        const uint32_t first = atlas.first.first_sea_decor_shape;
        const std::vector<SeaPropSpec>& specs = sea_prop_specs();
        for (std::size_t i = 0; i < specs.size(); ++i) {
            SeaDecorEntry e;
            e.id = specs[i].id;
            e.habitats = specs[i].habitats;
            e.material = specs[i].material;
            e.shape = static_cast<uint16_t>(first + i);
            models::shape_reach(atlas, e.shape, e.half_x, e.half_z, e.top);
            out.push_back(std::move(e));
        }
        return out;
    }();
    return list;
}

std::optional<uint32_t> sea_decor_pick(std::string_view habitat, uint64_t u) {
    const auto& catalogue = sea_decor_catalogue();
    std::vector<std::pair<uint32_t, uint32_t>> found;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < catalogue.size(); ++i) {
        const auto w = catalogue[i].habitats.entries.find(habitat);
        if (w == catalogue[i].habitats.entries.end()) continue;
        found.push_back({i, w->second});
        sum += w->second;
    }
    if (found.empty() || sum == 0) return std::nullopt;
    const auto at = base::weighted_index(found, u % sum, [](const auto& f) { return f.second; });
    if (!at) return std::nullopt;
    return found[*at].first;
}

std::vector<SeaDecor> sea_decor_of_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const auto& catalogue = sea_decor_catalogue();
    if (catalogue.empty() || world_kind_of_seed(seed) != WorldKind::Biomes) return {};
    ColumnMemo memo;
    const int32_t x0 = kSeaDecorCell * cx, z0 = kSeaDecorCell * cz;
    const Column centre = cached_column_sample(memo, seed, x0 + 5, z0 + 5);
    if (centre.biome.kind != BiomeKind::Ocean || centre.height > 1) return {};
    const float t = coast_warmth(seed, float(x0), float(z0));
    const uint64_t h = base::splitmix64(widen(cx) * K1 ^ widen(cz) * K2 ^ seed ^ 0x5365616465636f72ull);
    const uint32_t count = centre.height < -5 ? 3 : (t > 0.6f || t < 0.4f) ? 12 : 5;

    std::vector<SeaDecor> placed;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t hi = base::splitmix64(uint64_t{i} * K1 ^ h ^ 0xae92b5d462083b75ull);
        const int32_t x = x0 + int32_t(hi % 10), z = z0 + int32_t((hi >> 8) % 10);
        const Column c = cached_column_sample(memo, seed, x, z);
        if (c.biome.kind != BiomeKind::Ocean || c.height > 1 || sea_arched(c) || !is_solid(c.surface))
            continue;
        const int32_t floor_y = c.height;

        std::string habitat;
        const int32_t rx = sea_floor(float(x) / 96.0f), rz = sea_floor(float(z) / 96.0f);
        const bool ruins =
            base::splitmix64(widen(rx) * K1 ^ widen(rz) * K2 ^ seed ^ 0x5365616465631d07ull) % 13 == 0 &&
            (hi >> 50) % 3 == 0;
        if (ruins) {
            habitat = "ruins";
        } else {
            const float here = coast_warmth(seed, float(x), float(z));
            habitat = 3 - floor_y > 8 ? "deep" : here > 0.6f ? "reef" : here < 0.4f ? "kelp" : "any";
        }
        std::optional<uint32_t> entry = sea_decor_pick(habitat, hi >> 24);
        if (!entry) entry = sea_decor_pick("any", hi >> 24);
        if (!entry) continue;
        const SeaDecorEntry& e = catalogue[*entry];

        const float u = rotated_unit_float(hi, 0);
        float scale = 0.85f + 0.3f * u;
        const float room = float(2 - floor_y);
        if (scale * e.top > room) {
            scale = room / std::max(e.top, 0.01f);
            if (scale < 0.5f) continue;
        }
        const float yaw = u * base::kTwoPi;
        const float px = float(x) + 0.5f, pz = float(z) + 0.5f;
        const float radius = std::sqrt(e.half_x * e.half_x + e.half_z * e.half_z) * scale;
        const bool crowded = std::any_of(placed.begin(), placed.end(), [&](const SeaDecor& o) {
            const SeaDecorEntry& oe = catalogue[o.entry];
            const float r = std::sqrt(oe.half_x * oe.half_x + oe.half_z * oe.half_z) * o.scale;
            return std::hypot(o.x - px, o.z - pz) < r + radius + 0.2f;
        });
        if (crowded) continue;

        const float a = 0.8f * scale * e.half_x, b = 0.8f * scale * e.half_z;
        const float ex = a * std::abs(std::cos(yaw)) + b * std::abs(std::sin(yaw));
        const float ez = a * std::abs(std::sin(yaw)) + b * std::abs(std::cos(yaw));
        std::vector<std::pair<int32_t, int32_t>> cells;
        bool fits = true;
        for (int32_t zz = sea_floor(pz - ez); fits && zz <= sea_floor(pz + ez); ++zz) {
            for (int32_t xx = sea_floor(px - ex); xx <= sea_floor(px + ex); ++xx) {
                const Column f = cached_column_sample(memo, seed, xx, zz);
                if (std::abs(f.height - floor_y) > 1 || f.height > floor_y || sea_arched(f)) {
                    fits = false;
                    break;
                }
                cells.push_back({xx, zz});
            }
        }
        if (!fits) continue;

        SeaDecor d;
        d.cells = std::move(cells);
        d.habitat = std::move(habitat);
        d.entry = *entry;
        d.floor_y = floor_y;
        d.top_y = std::min(floor_y - 1 + int32_t(std::ceil(scale * e.top)), 2);
        d.x = px;
        d.y = float(floor_y) - 0.03f;
        d.z = pz;
        d.yaw = yaw;
        d.scale = scale;
        d.base_y = floor_y - 1;
        placed.push_back(std::move(d));
    }
    return placed;
}

void collect_solid_sea_decor(const std::vector<SeaDecor>& cell, std::vector<SeaDecor>& out) {
    const auto& catalogue = sea_decor_catalogue();
    for (const SeaDecor& d : cell) {
        const SeaDecorEntry& e = catalogue[d.entry];
        if (d.supported == 1 && e.top > 0.9f && e.half_x > 0.3f && e.half_z > 0.3f) out.push_back(d);
    }
}

}  // namespace mf::world
