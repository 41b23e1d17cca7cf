#include "world/gen/surveys/relief_survey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/num.h"
#include "base/panic.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/surveys/river_survey.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_cells.h"
#include "world/relief/relief_height.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

// round(1000 · count / divisor) / 10, the divisor counted as at least 1; null when not finite.
Value relief_percent(uint64_t count, uint64_t divisor) {
    const double v = std::round(1000.0 * static_cast<double>(count) /
                                static_cast<double>(std::max<uint64_t>(divisor, 1))) /
                     10.0;
    return std::isfinite(v) ? Value(v) : Value(nullptr);
}

bool relief_biomes_world(uint64_t seed) {
    return world_kind_of_seed(seed) == WorldKind::Biomes;
}

// A column is sea when it is ocean, or low ground that is not a river.
bool relief_sea_column(const Column& c) {
    const BiomeKind k = c.biome.kind;
    return k == BiomeKind::Ocean || (k != BiomeKind::River && c.height < 3);
}

constexpr int32_t kReliefHalf = 2400;

}  // namespace

Value relief_tile_variety(const ReliefTileMap& land, std::span<const uint8_t> tile_archetypes) {
    const auto tile_at = [&](int32_t cx, int32_t cz) -> std::optional<uint16_t> {
        const auto it = land.find({cx, cz});
        if (it == land.end()) return std::nullopt;
        return it->second;
    };
    std::map<uint16_t, uint32_t> uses;
    std::set<uint8_t> archetypes;
    uint32_t pairs = 0, same = 0, sharing = 0;
    for (const auto& [cell, t] : land) {
        const auto [cx, cz] = cell;
        ++uses[t];
        if (t < tile_archetypes.size()) archetypes.insert(tile_archetypes[t]);
        for (const auto& [dx, dz] : {std::pair{1, 0}, std::pair{0, 1}}) {
            if (const auto n = tile_at(cx + dx, cz + dz)) {
                ++pairs;
                if (*n == t) ++same;
            }
        }
        bool shares = false;
        for (int32_t dz = -1; dz <= 1 && !shares; ++dz)
            for (int32_t dx = -1; dx <= 1 && !shares; ++dx)
                if ((dx != 0 || dz != 0) && tile_at(cx + dx, cz + dz) == t) shares = true;
        if (shares) ++sharing;
    }
    uint32_t most = 0;
    for (const auto& [t, n] : uses)
        most = std::max(most, n);
    const uint32_t cells = static_cast<uint32_t>(land.size());
    const double mean = std::round(100.0 * static_cast<double>(cells) /
                                   static_cast<double>(std::max<size_t>(uses.size(), 1))) /
                        100.0;
    return Value::Object{{"land_cells", Value(cells)},
                         {"distinct_tiles", Value(uses.size())},
                         {"distinct_archetypes", Value(archetypes.size())},
                         {"archetypes_total", Value(kArchetypeCount)},
                         {"max_uses_of_a_tile", Value(most)},
                         {"mean_uses_per_tile", std::isfinite(mean) ? Value(mean) : Value(nullptr)},
                         {"neighbour_pairs_same_tile_percent", relief_percent(same, pairs)},
                         {"cells_sharing_tile_with_a_neighbour_percent", relief_percent(sharing, cells)}};
}

ReliefTileMap relief_land_cells(uint64_t seed, float radius) {
    const int32_t r = base::saturating_cast<int32_t>(std::ceil(radius / kReliefCellSize));
    ReliefTileMap land;
    for (int32_t cz = -r; cz < r; ++cz) {
        for (int32_t cx = -r; cx < r; ++cx) {
            const float px = kReliefCellSize * (static_cast<float>(cx) + 0.5f);
            const float pz = kReliefCellSize * (static_cast<float>(cz) + 0.5f);
            if (island_at(seed, px, pz).land > 0.0f) land[{cx, cz}] = relief_cell(seed, cx, cz).tile;
        }
    }
    return land;
}

Value survey_relief_tiles(uint64_t seed, float radius) {
    const ReliefTileMap land = relief_land_cells(seed, radius);
    // The atlas is decoded only when some land cell needs its archetypes.
    return relief_tile_variety(land, land.empty() ? std::span<const uint8_t>{} : relief_atlas().archetypes);
}

float island_relief_weight(uint64_t seed, int32_t x, int32_t z) {
    if (!relief_biomes_world(seed)) return 0.0f;
    const IslandHit hit = island_at(seed, static_cast<float>(x), static_cast<float>(z));
    const float n = value_noise(seed ^ 0x7a31, hit.wx / 1.6f / 300.0f, hit.wz / 1.6f / 300.0f);
    const float v = std::clamp(hit.land / (0.35f + 0.6f * n), 0.0f, 1.0f);
    return 0.9f * v * v * (3.0f - 2.0f * v);
}

int32_t width_percentile(std::span<const int32_t> sorted, float q) {
    if (sorted.empty()) return 0;
    const float at = std::round(static_cast<float>(sorted.size() - 1) * q);
    const size_t i = at < 0.0f ? 0 : std::min(static_cast<size_t>(at), sorted.size() - 1);
    return sorted[i];
}

void sea_gaps_of_line(std::span<const uint8_t> land, std::vector<int32_t>& widths) {
    bool seen_land = false;
    int32_t run = 0;
    for (const uint8_t l : land) {
        if (l) {
            if (seen_land && run > 0) widths.push_back(run);
            seen_land = true;
            run = 0;
        } else if (seen_land) {
            run += 4;
        }
    }
}

Value survey_relief(uint64_t seed) {
    const bool biomes = relief_biomes_world(seed);
    uint64_t samples = 0, sea = 0, land = 0, driven = 0;
    std::array<uint64_t, 6> slopes{};
    std::set<uint16_t> tiles;
    const auto h = [seed](int32_t x, int32_t z) {
        return static_cast<float>(sample_column_cached(seed, x, z).height);
    };
    for (int32_t z = -kReliefHalf; z < kReliefHalf; z += 12) {
        for (int32_t x = -kReliefHalf; x < kReliefHalf; x += 12) {
            ++samples;
            const Column c = sample_column_cached(seed, x, z);
            if (biomes)
                tiles.insert(relief_height_at(seed, static_cast<float>(x), static_cast<float>(z), 0.0f).tile);
            if (relief_sea_column(c)) {
                ++sea;
                continue;
            }
            ++land;
            if (island_relief_weight(seed, x, z) > 0.5f) ++driven;
            const float gx = (h(x + 4, z) - h(x - 4, z)) * 0.125f;
            const float gz = (h(x, z + 4) - h(x, z - 4)) * 0.125f;
            const float slope = std::atan(std::sqrt(gx * gx + gz * gz)) * 57.29578f;
            const size_t cls = slope < 5.0f    ? 0
                               : slope < 10.0f ? 1
                               : slope < 20.0f ? 2
                               : slope < 30.0f ? 3
                               : slope < 45.0f ? 4
                                               : 5;
            ++slopes[cls];
        }
    }

    std::vector<int32_t> widths;
    std::vector<uint8_t> line;
    for (int32_t u = -kReliefHalf; u < kReliefHalf; u += 96) {
        for (const bool along_x : {true, false}) {
            line.clear();
            for (int32_t s = -kReliefHalf; s < kReliefHalf; s += 4)
                line.push_back(relief_sea_column(along_x ? sample_column_cached(seed, s, u)
                                                         : sample_column_cached(seed, u, s))
                                   ? 0
                                   : 1);
            sea_gaps_of_line(line, widths);
        }
    }
    std::sort(widths.begin(), widths.end());
    std::vector<int32_t> channels;
    for (const int32_t w : widths)
        if (w >= 12) channels.push_back(w);
    uint64_t mid = 0, wide = 0;
    for (const int32_t w : channels) {
        if (w >= 40 && w <= 200) ++mid;
        if (w > 500) ++wide;
    }
    Value::Object gaps{{"runs", Value(widths.size())},
                       {"p10", Value(width_percentile(widths, 0.1f))},
                       {"median", Value(width_percentile(widths, 0.5f))},
                       {"p90", Value(width_percentile(widths, 0.9f))},
                       {"channels_12m_plus", Value(channels.size())},
                       {"channel_p25", Value(width_percentile(channels, 0.25f))},
                       {"channel_median", Value(width_percentile(channels, 0.5f))},
                       {"channel_p75", Value(width_percentile(channels, 0.75f))},
                       {"channels_40_200m_percent", relief_percent(mid, channels.size())},
                       {"over_500m_percent", relief_percent(wide, channels.size())}};
    constexpr std::array<const char*, 6> kSlopeKeys{"0-5", "5-10", "10-20", "20-30", "30-45", "45-90"};
    Value::Object slope;
    for (size_t i = 0; i < slopes.size(); ++i)
        slope.emplace(kSlopeKeys[i], relief_percent(slopes[i], land));
    return Value::Object{{"area_m", Value(4800)},
                         {"ocean_percent", relief_percent(sea, samples)},
                         {"gaea_driven_land_percent", relief_percent(driven, land)},
                         {"distinct_gaea_tiles", Value(biomes ? tiles.size() : size_t{0})},
                         {"tile_variety", Value::Object{{"square_4_8km", survey_relief_tiles(seed, 2400.0f)},
                                                        {"map_16km", survey_relief_tiles(seed, 8000.0f)}}},
                         {"sea_gaps_m", Value(std::move(gaps))},
                         {"hydrology", survey_rivers(seed)},
                         {"land_slope_percent", Value(std::move(slope))}};
}

}  // namespace mf::world
