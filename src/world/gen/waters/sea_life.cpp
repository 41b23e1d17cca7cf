#include "world/gen/waters/sea_life.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// Bilinear value noise on a 28-block lattice, interpolated linearly.
float tile_density(uint64_t seed, float x, float z) {
    const float fx = x / 28.0f, fz = z / 28.0f;
    const float x0 = std::floor(fx), z0 = std::floor(fz);
    const float tx = fx - x0, tz = fz - z0;
    auto at = [&](float i, float j) {
        return world::unit(hash2(seed ^ 0x97ABD8B273E3E417ull, int32_t(i), int32_t(j), 0), 40);
    };
    const float a = at(x0, z0) + (at(x0 + 1, z0) - at(x0, z0)) * tx;
    const float b = at(x0, z0 + 1) + (at(x0 + 1, z0 + 1) - at(x0, z0 + 1)) * tx;
    const float noise = a + (b - a) * tz;
    return clamp01((noise - 0.3f) / 0.45f);
}

std::optional<uint32_t> weighted(const std::vector<std::pair<uint32_t, uint32_t>>& found, uint64_t key) {
    uint64_t sum = 0;
    for (const auto& [index, weight] : found)
        sum += weight;
    if (sum == 0) return std::nullopt;
    const auto at = base::weighted_index(found, key % sum, [](const auto& f) { return f.second; });
    if (!at) return std::nullopt;
    return found[*at].first;
}

}  // namespace

const std::vector<SeaLifeKind>& sea_life_catalogue() {
    static const std::vector<SeaLifeKind> list = [] {
        std::vector<SeaLifeKind> out;
        const models::ShapeAtlas& atlas = models::shape_atlas();
        const uint32_t first = atlas.first.first_sea_life_shape;
        const std::vector<SeaLifeSpec>& specs = sea_life_specs();
        for (std::size_t i = 0; i < specs.size(); ++i) {
            SeaLifeKind k;
            k.id = specs[i].id;
            k.habitats = specs[i].habitats;
            k.material = specs[i].material;
            k.sway = specs[i].sway;
            k.glow = specs[i].glow;
            k.cover = specs[i].cover;
            k.shape = static_cast<uint16_t>(first + i);
            models::shape_reach(atlas, k.shape, k.half_x, k.half_z, k.top);
            out.push_back(std::move(k));
        }
        return out;
    }();
    return list;
}

std::optional<uint32_t> pick_sea_life(std::string_view zone, bool cover, uint64_t key) {
    const auto& catalogue = sea_life_catalogue();
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (uint32_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].cover != cover) continue;
        const auto w = catalogue[i].habitats.entries.find(zone);
        if (w != catalogue[i].habitats.entries.end()) found.push_back({i, w->second});
    }
    return weighted(found, key);
}

std::optional<uint32_t> pick_meadow_plant(uint64_t key) {
    static constexpr std::pair<std::string_view, uint32_t> kMeadow[] = {
        {"sl_seagrass_meadow", 6}, {"sl_turtle_grass", 4}, {"sl_tall_eelgrass", 5}, {"sl_red_weed", 1}};
    const auto& catalogue = sea_life_catalogue();
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (const auto& [id, weight] : kMeadow) {
        for (uint32_t i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].id == id) {
                found.push_back({i, weight});
                break;
            }
    }
    return weighted(found, key);
}

std::vector<SeaLifePlacement> sea_life_of_tile(uint64_t seed, int32_t tx, int32_t tz) {
    const auto& catalogue = sea_life_catalogue();
    if (catalogue.empty() || world_kind_of_seed(seed) != WorldKind::Biomes) return {};
    const int32_t cx = kSeaLifeTile * tx + 4, cz = kSeaLifeTile * tz + 4;
    const Column centre = sample_column_cached(seed, cx, cz);
    if (centre.biome.kind != BiomeKind::Ocean || centre.height >= 2) return {};
    const int32_t depth = 3 - centre.height;
    const float density = tile_density(seed, float(cx), float(cz));
    int32_t a = 0, b = 0;
    if (depth > 8) {
        a = b = 3 + int32_t(6.0f * density);
    } else {
        a = 4 + int32_t(11.0f * density);
        b = 3 + int32_t(6.0f * density);
    }
    if (depth >= 31) b = 0;

    const uint64_t k = hash2(seed, tx, tz, 0x5365614C69666521ull) ^ 0xD50885C536379E0Dull;
    std::vector<SeaLifePlacement> out;
    const int32_t slots = a + 2 + b;
    for (int32_t s = 0; s < slots; ++s) {
        const bool meadow = s >= a + 2;
        const uint64_t h = world::mix(uint64_t(s) * K1 ^ k);
        const int32_t x = kSeaLifeTile * tx + int32_t(h & 7), z = kSeaLifeTile * tz + int32_t((h >> 8) & 7);
        const Column c = sample_column_cached(seed, x, z);
        const int32_t d = 3 - c.height;
        if (c.biome.kind != BiomeKind::Ocean || d < 2 || c.gap.present || !is_solid(c.surface)) continue;
        if (meadow && d >= 31) continue;
        std::string zone = "any";
        if (d > 8) {
            zone = "deep";
        } else {
            const float warmth = climate_at(seed, float(x), float(z)).temperature;
            zone = warmth > 0.6f ? "reef" : warmth < 0.4f ? "kelp" : "any";
        }

        std::optional<uint32_t> kind;
        int32_t pieces = 1;
        if (meadow) {
            kind = pick_meadow_plant(h >> 24);
            pieces = 5 + int32_t((h >> 40) % 6);
        } else {
            kind = pick_sea_life(zone, s >= 2, h >> 24);
            if (!kind) kind = pick_sea_life("any", s >= 2, h >> 24);
            if (s >= 2) pieces = 3 + int32_t((h >> 40) % 5);
        }
        if (!kind) continue;

        for (int32_t j = 0; j < pieces; ++j) {
            const uint64_t bj = world::mix(uint64_t(j) * K1 ^ (h ^ 0xBB0178DEC476027Aull));
            const float u = world::unit(bj, 40);
            uint32_t piece_kind = *kind;
            if (j > 0) {
                std::optional<uint32_t> again;
                if (meadow && (bj & 3) == 0)
                    again = pick_meadow_plant(bj >> 13);
                else if (s >= 2 && bj % 5 == 0)
                    again = pick_sea_life(zone, true, bj >> 13);
                if (again) piece_kind = *again;
            }
            const SeaLifeKind& e = catalogue[piece_kind];
            float scale = 0.85f + 0.3f * u, spread = 0.0f;
            if (s >= 2) {
                scale = 0.7f + 0.5f * u;
                spread = 0.6f + 1.6f * std::min(std::max(e.half_x, e.half_z), 1.2f);
            }
            const float room = float(d) - 0.4f;
            if (scale * e.top > room) {
                scale = room / std::max(e.top, 0.01f);
                if (scale < 0.45f) continue;
            }
            const float offset = spread * (2.0f * u - 1.0f);
            const float px = float(x) + 0.5f + offset, pz = float(z) + 0.5f + offset;
            if (s < 2) {
                const float mine = scale * std::hypot(e.half_x, e.half_z);
                const bool crowded = std::any_of(out.begin(), out.end(), [&](const SeaLifePlacement& o) {
                    const SeaLifeKind& oe = catalogue[o.kind];
                    if (oe.cover) return false;
                    const float reach = mine + o.scale * std::hypot(oe.half_x, oe.half_z);
                    return std::hypot(o.position[0] - px, o.position[2] - pz) < reach;
                });
                if (crowded) continue;
            }
            SeaLifePlacement p;
            p.zone = zone;
            p.kind = piece_kind;
            p.position = {px, float(c.height) - 0.04f, pz};
            p.yaw = base::kTwoPi * u;
            p.scale = scale;
            p.cell = {int32_t(std::floor(px)), c.height, int32_t(std::floor(pz))};
            p.top = std::clamp(int32_t(std::ceil(scale * e.top)) + c.height - 1, c.height, 2);
            p.meadow = meadow;
            out.push_back(std::move(p));
        }
    }
    return out;
}

}  // namespace mf::world
