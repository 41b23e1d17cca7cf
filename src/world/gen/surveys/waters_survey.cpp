#include "world/gen/surveys/waters_survey.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "world/biomes/terrain_block.h"
#include "world/climate/biome.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/surveys/report_numbers.h"
#include "world/gen/surveys/river_survey.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_water.h"

namespace mf::world {

namespace {

using base::json::Value;

struct Ecozone {
    uint32_t water = 0, frozen = 0, icy = 0;
};

struct DepthBucket {
    double sum = 0.0;
    uint32_t columns = 0;
    int32_t deepest = 0;
};

Value survey_one(uint64_t seed) {
    std::map<std::string, Ecozone> zones;
    std::map<uint8_t, WaterStyleAccumulator> kinds;
    std::map<uint32_t, DepthBucket> depths;
    double current_sum = 0.0;
    uint32_t river_columns = 0;
    const bool biomes_world = world_kind_of_seed(seed) == WorldKind::Biomes;

    for (int32_t z = -2400; z <= 2384; z += 16) {
        for (int32_t x = -2400; x <= 2384; x += 16) {
            const Column column = sample_column_cached(seed, x, z);
            if (!column.has_water || column.height >= 3) continue;
            const Block top = terrain_block_at(column, seed, x, 2, z);
            const bool frozen = top == Block::PackedIce;
            Ecozone& zone = zones[std::string(biome_slug(column.biome))];
            ++zone.water;
            zone.frozen += frozen ? 1 : 0;
            if (top == Block::Water && biomes_world) {
                const float c = climate_at(seed, static_cast<float>(x), static_cast<float>(z)).temperature;
                const float w = 1.0f - smooth01((c - 0.08f) / 0.26f);
                const float icy =
                    0.012f * smooth01((w - 0.28f) / 0.47f) + 0.006f * smooth01((w - 0.55f) / 0.35f);
                zone.icy += icy > 0.0f ? 1 : 0;
            }
            const WaterBody body = water_body_blend(seed, x, z, column.biome);
            WaterStyleAccumulator& k = kinds[static_cast<uint8_t>(body.kind)];
            k.red += body.body_rgb[0];
            k.green += body.body_rgb[1];
            k.blue += body.body_rgb[2];
            k.turbidity += body.turbidity;
            ++k.columns;
            k.iced += frozen ? 1 : 0;
            if (column.biome.kind == BiomeKind::Ocean) {
                const float s = island_at(seed, static_cast<float>(x), static_cast<float>(z)).land;
                const float offshore = std::max(-s, 0.0f) * 120.0f * 1.6f;
                const auto bucket =
                    static_cast<uint32_t>(40.0f * std::min(std::floor(offshore / 40.0f), 10.0f));
                DepthBucket& d = depths[bucket];
                const int32_t depth = 3 - column.height;
                d.sum += depth;
                ++d.columns;
                d.deepest = std::max(d.deepest, depth);
            }
            if (column.biome.kind == BiomeKind::River) {
                const auto [vx, vz] = island_river_current(seed, x, z);
                current_sum += std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vz) * vz);
                ++river_columns;
            }
        }
    }

    Value::Object out;
    Value::Object ice;
    for (const auto& [slug, zone] : zones) {
        const auto n = static_cast<double>(zone.water);
        Value::Object row;
        row["ice_share"] = hundredths(zone.frozen / n);
        row["icy_water_share"] = hundredths(zone.icy / n);
        row["water_columns"] = Value(static_cast<int64_t>(zone.water));
        ice[slug] = Value(std::move(row));
    }
    out["ice_by_ecozone"] = Value(std::move(ice));
    Value::Array ocean;
    for (const auto& [from, d] : depths) {
        Value::Object row;
        row["columns"] = Value(static_cast<int64_t>(d.columns));
        row["from"] = Value(static_cast<int64_t>(from));
        row["max_depth_m"] = Value(static_cast<int64_t>(d.deepest));
        row["mean_depth_m"] = hundredths(d.sum / d.columns);
        ocean.push_back(Value(std::move(row)));
    }
    out["ocean_depth_by_offshore_m"] = Value(std::move(ocean));
    out["river_mean_current_mps"] = hundredths(current_sum / std::max<uint32_t>(river_columns, 1));
    out["seed"] = Value(seed);
    Value::Object water_kinds;
    water_style_rows(std::vector<std::pair<uint8_t, WaterStyleAccumulator>>(kinds.begin(), kinds.end()),
                     water_kinds);
    out["water_kinds"] = Value(std::move(water_kinds));
    return Value(std::move(out));
}

}  // namespace

Value survey_waters(std::span<const uint64_t> seeds) {
    Value::Array each;
    for (const uint64_t seed : seeds)
        each.push_back(survey_one(seed));
    Value::Object out;
    out["seeds"] = Value(std::move(each));
    return Value(std::move(out));
}

}  // namespace mf::world
