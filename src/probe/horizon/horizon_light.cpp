#include "probe/horizon/horizon_light.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/num.h"
#include "base/panic.h"
#include "probe/shared/report_values.h"
#include "probe/shared/stopwatch.h"
#include "world/lod/far_light.h"
#include "world/lod/far_voxel_mesh.h"

namespace mf::probe {
namespace {

using base::json::Value;
using world::ColourStats;
using world::LightStats;

constexpr int32_t kSpotHalf = 4;
constexpr std::array<uint8_t, 4> kHorizonLevels{0, 1, 2, 3};
constexpr std::array<std::array<int32_t, 2>, 12> kSpotOffsets{{{0, 0},
                                                               {20, 0},
                                                               {0, 20},
                                                               {-20, -20},
                                                               {60, 0},
                                                               {0, -60},
                                                               {-60, 40},
                                                               {100, 100},
                                                               {-120, -30},
                                                               {30, -140},
                                                               {160, -80},
                                                               {-90, 150}}};

double rounded4(double x) {
    return std::round(x * 10000.0) / 10000.0;
}

// Far mean of ambient · tint over the near mean, when both classes hold more than 50 m².
std::optional<double> far_light_stat_ratio(const std::vector<LightStats>& near,
                                           const std::vector<std::vector<LightStats>>& far, std::size_t level,
                                           std::size_t cls, std::size_t spot) {
    const world::FaceClassStats& n = near[spot].classes[cls];
    const world::FaceClassStats& f = far[spot][level].classes[cls];
    if (!(n.area > 50.0) || !(f.area > 50.0)) return std::nullopt;
    const double nm = n.ambient_x_tint / n.area;
    if (!(nm > 0.0)) return std::nullopt;
    return f.ambient_x_tint / f.area / nm;
}

Value summarize_level_errors(const std::vector<LightStats>& near,
                             const std::vector<std::vector<LightStats>>& far, std::size_t cls,
                             std::size_t level) {
    Value::Array errors;
    double sum = -0.0, worst = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < near.size(); ++i) {
        const auto r = far_light_stat_ratio(near, far, level, cls, i);
        if (!r) continue;
        const double e = *r - 1.0;
        errors.push_back(finite_or_null(rounded4(e)));
        sum += e;
        if (!std::isnan(e)) worst = std::max(worst, std::abs(e));
        ++count;
    }
    return Value::Object{
        {"errors", std::move(errors)},
        {"mean_signed_error",
         finite_or_null(rounded4(sum / static_cast<double>(std::max<std::size_t>(count, 1))))},
        {"spots", Value(count)},
        {"worst_abs_error", finite_or_null(rounded4(worst))}};
}

void add_colours(std::map<world::Biome, ColourStats, world::BiomeLess>& total,
                 const std::map<world::Biome, ColourStats, world::BiomeLess>& add) {
    for (const auto& [biome, c] : add) {
        ColourStats& t = total[biome];
        for (std::size_t i = 0; i < t.histogram.size(); ++i)
            t.histogram[i] += c.histogram[i];
        t.area += c.area;
        t.red_sum += c.red_sum;
        t.green_sum += c.green_sum;
        t.blue_sum += c.blue_sum;
    }
}

}  // namespace

Value measure_horizon_light(uint64_t seed, float x0, float z0) {
    const auto started = std::chrono::steady_clock::now();
    const int32_t ccx = base::floor_to<int32_t>(x0 / 24.0f);
    const int32_t ccz = base::floor_to<int32_t>(z0 / 24.0f);
    std::vector<std::array<int32_t, 2>> spots;
    for (const auto& [dx, dz] : kSpotOffsets)
        spots.push_back({ccx + dx, ccz + dz});

    std::vector<LightStats> near;
    for (const auto& [cx, cz] : spots)
        near.push_back(world::near_light_stats(seed, cx, cz, kSpotHalf));

    constexpr std::array<std::pair<world::FarShadeVariant, const char*>, 3> kModes{
        {{world::FarShadeVariant::Legacy, "legacy_0110"},
         {world::FarShadeVariant::Fitted, "fitted_0111"},
         {world::FarShadeVariant::Construction, "construction_0112"}}};
    Value::Object modes;
    std::vector<std::vector<LightStats>> construction;
    for (const auto& [variant, name] : kModes) {
        world::set_far_shade_variant(variant);
        std::vector<std::vector<LightStats>> far;
        for (const auto& [cx, cz] : spots)
            far.push_back(world::far_light_tile_stats(seed, cx, cz, kSpotHalf, kHorizonLevels));
        Value::Object levels;
        for (std::size_t l = 0; l < kHorizonLevels.size(); ++l)
            levels["level" + std::to_string(l)] =
                Value::Object{{"tops", summarize_level_errors(near, far, 0, l)},
                              {"walls", summarize_level_errors(near, far, 1, l)}};
        modes[name] = std::move(levels);
        if (variant == world::FarShadeVariant::Construction) construction = std::move(far);
    }
    world::set_far_shade_variant(world::FarShadeVariant::Construction);
    if (construction.size() != spots.size()) panic("construction mode measured");

    std::map<world::Biome, ColourStats, world::BiomeLess> near_total;
    for (const LightStats& n : near)
        add_colours(near_total, n.biome_colours);
    Value::Object by_zone;
    for (std::size_t l = 0; l < 3; ++l) {
        std::map<world::Biome, ColourStats, world::BiomeLess> far_total;
        for (const auto& list : construction)
            add_colours(far_total, list[l].biome_colours);
        Value::Object level;
        for (const auto& [biome, c] : near_total) {
            const auto found = far_total.find(biome);
            if (found == far_total.end()) continue;
            level[std::string(world::biome_slug(biome))] = world::far_light_colour_report(c, found->second);
        }
        by_zone["level" + std::to_string(l)] = std::move(level);
    }
    const double elapsed = elapsed_seconds(started);
    const auto seconds = static_cast<float>(std::max(elapsed, 0.0));

    Value::Array per_spot;
    for (std::size_t i = 0; i < spots.size(); ++i)
        per_spot.push_back(
            world::far_light_face_stats(spots[i][0], spots[i][1], kSpotHalf, near[i], construction[i]));
    return Value::Object{{"colour_by_ecozone", std::move(by_zone)},
                         {"modes", std::move(modes)},
                         {"per_spot_construction", std::move(per_spot)},
                         {"seconds", finite_or_null(static_cast<double>(seconds))},
                         {"spot_half_chunks", Value(kSpotHalf)},
                         {"spots", Value(spots.size())}};
}

}  // namespace mf::probe
