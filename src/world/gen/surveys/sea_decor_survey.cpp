#include "world/gen/surveys/sea_decor_survey.h"

#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "world/climate/biome.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/spawn_point.h"
#include "world/gen/waters/river_life.h"
#include "world/gen/waters/sea_decor.h"
#include "world/gen/waters/sea_life.h"

namespace mf::world {
namespace {

using base::json::Value;

// round(a / b · 10) / 10 with b at least 1, halves away from zero; null when not finite.
Value tenths(uint64_t a, uint64_t b, double scale) {
    const double v = std::round(static_cast<double>(a) * scale / static_cast<double>(b == 0 ? 1 : b)) / 10.0;
    return std::isfinite(v) ? Value(v) : Value(nullptr);
}

Value counts(const std::map<std::string, uint64_t>& m) {
    Value::Object o;
    for (const auto& [k, n] : m)
        o[k] = Value(n);
    return Value(std::move(o));
}

int64_t whole_ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

Value survey_sea_decor(uint64_t seed) {
    const auto [sx, sz] = world_spawn_point(seed);

    // The land and water over 4.8 km, one column in 4.
    uint64_t ocean = 0, arched = 0, swamps = 0, lakes = 0, quicksand = 0;
    for (int32_t z = sz - 2400; z < sz + 2400; z += 4) {
        for (int32_t x = sx - 2400; x < sx + 2400; x += 4) {
            const Column c = sample_column_cached(seed, x, z);
            if (c.biome.kind == BiomeKind::Ocean) {
                ++ocean;
                arched += c.gap.present ? 1 : 0;
            } else if (c.biome.kind == BiomeKind::Swamp) {
                ++swamps;
                lakes += c.height < 3 ? 1 : 0;
                quicksand += c.surface == Block::Quicksand ? 1 : 0;
            }
        }
    }

    // Sea decoration over 120 × 120 sea cells.
    const auto& decor = sea_decor_catalogue();
    std::map<std::string, uint64_t> per_habitat, per_kind;
    uint64_t placed = 0;
    const int32_t cx = static_cast<int32_t>(std::floor(static_cast<float>(sx) / kSeaDecorCell));
    const int32_t cz = static_cast<int32_t>(std::floor(static_cast<float>(sz) / kSeaDecorCell));
    for (int32_t dz = -60; dz < 60; ++dz) {
        for (int32_t dx = -60; dx < 60; ++dx) {
            for (const SeaDecor& d : sea_decor_of_cell(seed, cx + dx, cz + dz)) {
                ++per_habitat[d.habitat];
                ++per_kind[decor[d.entry].id];
                ++placed;
            }
        }
    }

    // Sea life over 150 × 150 tiles, timed.
    const auto& life = sea_life_catalogue();
    Value::Object sea;
    {
        const int32_t tx = sx >> 3, tz = sz >> 3;
        uint64_t cells = 0, props = 0, glowing = 0;
        std::map<std::string, uint64_t> kinds, habitats;
        const auto start = std::chrono::steady_clock::now();
        for (int32_t dz = -75; dz < 75; ++dz) {
            for (int32_t dx = -75; dx < 75; ++dx) {
                const auto pieces = sea_life_of_tile(seed, tx + dx, tz + dz);
                cells += pieces.empty() ? 0 : 1;
                for (const SeaLifePlacement& p : pieces) {
                    ++props;
                    glowing += life[p.kind].glow ? 1 : 0;
                    ++kinds[life[p.kind].id];
                    ++habitats[p.zone];
                }
            }
        }
        const int64_t ms = whole_ms(std::chrono::steady_clock::now() - start);
        uint64_t glow_kinds = 0;
        for (const SeaLifeKind& k : life)
            glow_kinds += k.glow ? 1 : 0;
        sea["kinds_baked"] = Value(uint64_t(life.size()));
        sea["kinds_glowing"] = Value(glow_kinds);
        sea["area_m"] = Value(int64_t{1200});
        sea["cells_with_life"] = Value(cells);
        sea["props"] = Value(props);
        sea["props_glowing"] = Value(glowing);
        sea["props_per_cell"] = tenths(props, cells, 10.0);
        sea["placement_ms"] = Value(ms);
        sea["per_kind"] = counts(kinds);
        sea["per_habitat"] = counts(habitats);
    }

    // River life over 200 × 200 tiles, timed; the bank plants stand out of the water.
    const auto& river = river_life_catalogue();
    Value::Object rivers;
    {
        const int32_t tx = sx >> 3, tz = sz >> 3;
        uint64_t cells = 0, props = 0, emergent = 0;
        std::map<std::string, uint64_t> kinds, depths;
        const auto start = std::chrono::steady_clock::now();
        for (int32_t dz = -100; dz < 100; ++dz) {
            for (int32_t dx = -100; dx < 100; ++dx) {
                const auto pieces = river_life_of_tile(seed, tx + dx, tz + dz);
                cells += pieces.empty() ? 0 : 1;
                for (const RiverLifePlacement& p : pieces) {
                    ++props;
                    emergent += river[p.kind].bank ? 1 : 0;
                    ++kinds[river[p.kind].id];
                    const Column c =
                        sample_column_cached(seed, static_cast<int32_t>(std::floor(p.position[0])),
                                             static_cast<int32_t>(std::floor(p.position[2])));
                    ++depths[std::to_string(int32_t{c.water_level} - c.height)];
                }
            }
        }
        const int64_t ms = whole_ms(std::chrono::steady_clock::now() - start);
        uint64_t emergent_kinds = 0;
        for (const RiverLifeSpec& k : river)
            emergent_kinds += k.bank ? 1 : 0;
        rivers["kinds"] = Value(uint64_t(river.size()));
        rivers["kinds_emergent"] = Value(emergent_kinds);
        rivers["area_m"] = Value(int64_t{1600});
        rivers["cells_with_life"] = Value(cells);
        rivers["props"] = Value(props);
        rivers["props_emergent"] = Value(emergent);
        rivers["props_per_cell"] = tenths(props, cells, 10.0);
        rivers["placement_ms"] = Value(ms);
        rivers["per_kind"] = counts(kinds);
        rivers["props_by_water_depth_m"] = counts(depths);
    }

    Value::Object o;
    o["area_km"] = Value(4.8);
    o["ocean_columns_sampled"] = Value(ocean);
    o["arch_columns_sampled"] = Value(arched);
    o["swamp_columns_sampled"] = Value(swamps);
    o["swamp_lake_share_pct"] = tenths(lakes, swamps, 1000.0);
    o["quicksand_columns_sampled"] = Value(quicksand);
    o["sea_prop_kinds_baked"] = Value(uint64_t(decor.size()));
    o["sea_prop_kinds_placed"] = Value(uint64_t(per_kind.size()));
    o["sea_props_placed"] = Value(placed);
    o["sea_props_area_m"] = Value(int64_t{1200});
    o["sea_props_per_habitat"] = counts(per_habitat);
    o["sea_props_per_kind"] = counts(per_kind);
    o["sea_life"] = Value(std::move(sea));
    o["river_life"] = Value(std::move(rivers));
    return Value(std::move(o));
}

}  // namespace mf::world
