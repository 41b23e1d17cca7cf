#include "world/gen/surveys/seaside_survey.h"

#include <array>
#include <cmath>

#include "base/num.h"
#include "world/biomes/plant_spots.h"
#include "world/climate/islands.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/headland_towers.h"
#include "world/gen/surveys/report_numbers.h"
#include "world/gen/waters/seaside.h"
#include "world/water/coast.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr int32_t kCoastStep = 4;
constexpr float kShoreToBlocks = 192.0f;

int32_t seaside_height(uint64_t seed, int32_t x, int32_t z) {
    return sample_column_cached(seed, x, z).height;
}

}  // namespace

Value survey_coast(uint64_t seed, int32_t X, int32_t Z, int32_t e) {
    // The coastline on a 4-block grid: land at 3 or above beside a column below 3.
    uint64_t samples = 0, cliffs = 0, tall = 0, coastal_sea = 0;
    for (int32_t z = Z - e; z < Z + e; z += kCoastStep) {
        for (int32_t x = X - e; x < X + e; x += kCoastStep) {
            const int32_t h = seaside_height(seed, x, z);
            if (h >= 3) {
                const bool shore = seaside_height(seed, x + kCoastStep, z) < 3 ||
                                   seaside_height(seed, x, z + kCoastStep) < 3 ||
                                   seaside_height(seed, x - kCoastStep, z) < 3 ||
                                   seaside_height(seed, x, z - kCoastStep) < 3;
                if (!shore) continue;
                ++samples;
                cliffs += h >= 9 ? 1 : 0;
                tall += h >= 18 ? 1 : 0;
            } else {
                const float d = island_at(seed, float(x), float(z)).land * kShoreToBlocks;
                coastal_sea += d >= -260.0f && d < 0.0f ? 1 : 0;
            }
        }
    }
    // Stacks and headland towers of the cells the square starts in, upper cells excluded.
    std::array<uint64_t, 4> kinds{};
    uint64_t islet_towers = 0, headland_towers = 0;
    const auto cells = [&](int32_t size, auto visit) {
        for (int32_t cz = base::floor_div(Z - e, size); cz < base::floor_div(Z + e, size); ++cz)
            for (int32_t cx = base::floor_div(X - e, size); cx < base::floor_div(X + e, size); ++cx)
                visit(cx, cz);
    };
    cells(kSeaStackCell, [&](int32_t cx, int32_t cz) {
        const SeaStack s = sea_stack_of_cell(seed, cx, cz);
        if (!s.present()) return;
        ++kinds[static_cast<uint8_t>(s.kind)];
        const auto tx = base::saturating_cast<int32_t>(std::round(s.centre_x));
        const auto tz = base::saturating_cast<int32_t>(std::round(s.centre_z));
        if (s.tower == 1 && seaside_height(seed, tx, tz) >= 8) ++islet_towers;
    });
    cells(kHeadlandCell,
          [&](int32_t cx, int32_t cz) { headland_towers += headland_tower_site(seed, cx, cz) ? 1 : 0; });

    const uint64_t islets = kinds[0] + kinds[1] + kinds[2] + kinds[3];
    const double sea_km2 = double(coastal_sea) * 16.0 / 1'000'000.0;
    const auto pct = [&](uint64_t n) { return samples == 0 ? 0.0 : 100.0 * double(n) / double(samples); };
    return Value(Value::Object{
        {"area_km", finite_or_null(2.0 * double(e) / 1000.0)},
        {"coastline_samples", Value(samples)},
        {"cliff_coast_pct", finite_or_null(pct(cliffs))},
        {"tall_cliff_coast_pct", finite_or_null(pct(tall))},
        {"coastal_sea_km2", finite_or_null(sea_km2)},
        {"islets", Value(islets)},
        {"islets_per_coastal_sea_km2", finite_or_null(sea_km2 > 0.0 ? double(islets) / sea_km2 : 0.0)},
        {"rocks", Value(kinds[0])},
        {"stacks", Value(kinds[1])},
        {"grassy_islets", Value(kinds[2])},
        {"arches", Value(kinds[3])},
        {"ruined_towers",
         Value(Value::Object{{"islets", Value(islet_towers)}, {"headlands", Value(headland_towers)}})}});
}

Value seaside_report(uint64_t seed, int32_t X, int32_t Z) {
    // Grassland by its patch kind on a 3-block grid over 1.2 km.
    std::array<uint64_t, 4> patches{};
    for (int32_t z = Z - 600; z < Z + 600; z += 3) {
        for (int32_t x = X - 600; x < X + 600; x += 3) {
            const Column c = sample_column_cached(seed, x, z);
            if (c.surface != Block::Grass || c.height < 4) continue;
            const uint8_t kind =
                surface_patch_at(seed, x, z, hash2(seed ^ 0xC4CEB9FE1A856D2Cull, x, z, 0), 0.4f).kind;
            if (kind < patches.size()) ++patches[kind];
        }
    }
    // Lanes and roosts of the cells within 1.2 km, upper cells included.
    uint64_t lanes = 0, roosts = 0, gulls = 0;
    for (int32_t cz = base::floor_div(Z - 1200, kSailingLaneCell);
         cz <= base::floor_div(Z + 1200, kSailingLaneCell); ++cz)
        for (int32_t cx = base::floor_div(X - 1200, kSailingLaneCell);
             cx <= base::floor_div(X + 1200, kSailingLaneCell); ++cx)
            lanes += sailing_lane_of_cell(seed, cx, cz).found != 0 ? 1 : 0;
    for (int32_t cz = base::floor_div(Z - 1200, kGullRoostCell);
         cz <= base::floor_div(Z + 1200, kGullRoostCell); ++cz)
        for (int32_t cx = base::floor_div(X - 1200, kGullRoostCell);
             cx <= base::floor_div(X + 1200, kGullRoostCell); ++cx) {
            const GullRoost r = gull_roost_of_cell(seed, cx, cz);
            if (r.found == 0) continue;
            ++roosts;
            gulls += uint64_t(r.birds);
        }
    return Value(Value::Object{{"coast", survey_coast(seed, X, Z, 1200)},
                               {"fields", Value(Value::Object{{"area_m", Value(uint64_t(1200))},
                                                              {"grass_m2", Value(9 * patches[0])},
                                                              {"wheat_m2", Value(9 * patches[1])},
                                                              {"golden_grass_m2", Value(9 * patches[2])},
                                                              {"heather_m2", Value(9 * patches[3])}})},
                               {"sea_life", Value(Value::Object{{"sailing_lanes", Value(lanes)},
                                                                {"gull_roosts", Value(roosts)},
                                                                {"gulls", Value(gulls)}})}});
}

}  // namespace mf::world
