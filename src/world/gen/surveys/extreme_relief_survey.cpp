#include "world/gen/surveys/extreme_relief_survey.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/num.h"
#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/surveys/extreme_relief_stats.h"
#include "world/gen/surveys/report_numbers.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

std::string_view feature_biome_slug(uint8_t biome, uint8_t variant) {
    if (biome == static_cast<uint8_t>(BiomeKind::Ext)) return extended_biome(variant % kExtBiomeCount).slug;
    return biome_slug({static_cast<BiomeKind>(biome), 0});
}

}  // namespace

double chunk_build_ms(uint64_t seed, float x, float z) {
    const int32_t cx = base::floor_to<int32_t>(x / 24.0f), cz = base::floor_to<int32_t>(z / 24.0f);
    (void)generate_chunk(seed, ForestGenerator::Models, cx, cz);
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [dx, dz] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
        (void)generate_chunk(seed, ForestGenerator::Models, cx + dx, cz + dz);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return s * 1000.0 * 0.25;
}

Value survey_extreme_relief(uint64_t seed) {
    if (!extreme_relief_allowed(seed)) return Value::Object{{"seed", Value(seed)}, {"active", Value(false)}};
    const ExtremeReliefLayout& layout = extreme_relief_layout(seed);
    std::array<uint32_t, 8> per_kind{};
    double slowest = 0.0;
    Value::Array landmarks;
    constexpr std::array<std::string_view, 3> kSizes{"small", "medium", "big"};
    for (const ExtremeFeature& f : layout.features) {
        ++per_kind[static_cast<size_t>(f.kind)];
        Value check = extreme_relief_heights(seed, f);
        const double centre = chunk_build_ms(seed, f.centre_x, f.centre_z);
        const double ring = chunk_build_ms(seed, f.centre_x - 0.6f * f.radius * f.dir_z,
                                           f.centre_z + 0.6f * f.radius * f.dir_x);
        const float out = f.radius + 120.0f;
        const double outside = chunk_build_ms(seed, f.centre_x + out * f.dir_x, f.centre_z + out * f.dir_z);
        const int32_t height = sample_column_cached(seed, base::saturating_cast<int32_t>(f.centre_x),
                                                    base::saturating_cast<int32_t>(f.centre_z))
                                   .height;
        const double m = std::isnan(ring) ? centre : std::max(centre, ring);
        if (!std::isnan(m)) slowest = std::max(slowest, m);
        landmarks.push_back(Value::Object{
            {"kind", Value(extreme_kind_info(f.kind).slug)},
            {"x", finite_or_null(f.centre_x)},
            {"z", finite_or_null(f.centre_z)},
            {"radius_m", finite_or_null(std::round(static_cast<double>(f.radius)))},
            {"island", Value(fmt::format("{:016x}", f.island_id))},
            {"island_size", Value(kSizes[std::min<size_t>(f.island_size, 2)])},
            {"region_biome", Value(feature_biome_slug(f.biome, f.biome_variant))},
            {"forced", Value(f.forced)},
            {"centre_height", Value(height)},
            {"falls", Value(f.falls.size())},
            {"floating_islands", Value(f.floating_islands.size())},
            {"pillars", Value(f.pillars.size())},
            {"arches", Value(f.arches.size())},
            {"check", std::move(check)},
            {"chunk_voxels_ms", Value::Object{{"centre", hundredths(centre)},
                                              {"ring", hundredths(ring)},
                                              {"outside_reference", hundredths(outside)}}},
        });
    }
    Value::Object kinds;
    Value::Array missing;
    for (size_t k = 0; k < per_kind.size(); ++k) {
        const std::string_view slug = extreme_kind_info(static_cast<ExtremeKind>(k)).slug;
        kinds.emplace(std::string(slug), Value(per_kind[k]));
    }
    for (const auto& [slug, n] : kinds)
        if (n == Value(0)) missing.emplace_back(slug);
    return Value::Object{{"seed", Value(seed)},
                         {"landmarks", Value(std::move(landmarks))},
                         {"per_kind", Value(std::move(kinds))},
                         {"missing", Value(std::move(missing))},
                         {"slowest_chunk_voxels_ms", hundredths(slowest)}};
}

}  // namespace mf::world
