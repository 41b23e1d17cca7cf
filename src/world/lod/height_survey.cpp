#include "world/lod/height_survey.h"

#include <array>
#include <chrono>
#include <cmath>

#include "base/num.h"
#include "base/panic.h"
#include "base/report_numbers.h"
#include "world/climate/islands.h"
#include "world/core/sections.h"
#include "world/far/far_build.h"
#include "world/far/far_map.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/surveys/extreme_relief_stats.h"
#include "world/mesh/chunk_build.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/relief/extreme_relief_weight.h"
#include "world/relief/relief_cells.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::rounded_or_null;
using base::json::Value;
using SurveyClock = std::chrono::steady_clock;

// v to a step of 1/scale, halves away from zero; null when not finite.
double height_pct(uint64_t count, uint64_t divisor) {
    return static_cast<double>(count) * 100.0 / static_cast<double>(std::max<uint64_t>(divisor, 1));
}

int32_t chunk_of(float v) {
    return base::floor_to<int32_t>(v / 24.0f);
}

double ms_since(SurveyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SurveyClock::now() - start).count();
}

Value far_check(uint64_t seed, int32_t x, int32_t z, int32_t column) {
    FarMap map;
    const FarBake bake = build_far_map(map, seed, x, z, 900.0f, 384.0f, 88.0f);
    const float far = far_map_height_at(bake, 0, static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f);
    const float error = std::fabs(far + 0.5f - static_cast<float>(column));
    return Value::Object{{"x", Value(x)},
                         {"z", Value(z)},
                         {"column", Value(column)},
                         {"far_map", rounded_or_null(far, 10.0)},
                         {"error_m", rounded_or_null(error, 10.0)}};
}

constexpr std::array<ExtremeKind, 3> kCostedKinds{ExtremeKind::TitanTablelands, ExtremeKind::TheAbyss,
                                                  ExtremeKind::NeedleForest};

}  // namespace

Value chunk_cost(uint64_t seed, int32_t cx, int32_t cz) {
    (void)generate_chunk(seed, ForestGenerator::Models, cx, cz);
    std::optional<Chunk> kept;
    const auto grow_start = SurveyClock::now();
    for (int i = 0; i < 3; ++i)
        kept.emplace(generate_chunk(seed, ForestGenerator::Models, cx, cz));
    const double grow_ms = ms_since(grow_start) / 3.0;
    if (!kept) mf::panic("grid");
    const auto mesh_start = SurveyClock::now();
    const BuiltChunk built = build_chunk(seed, cx, cz, *kept);
    const double mesh_ms = ms_since(mesh_start);
    const uint64_t sections = kept->blocks.present_sections();
    const uint64_t shape_sections = kept->aux.present_sections();
    const uint64_t grid_kib = (10816 * sections + 10816 * shape_sections + 2 * kept->heights.size()) / 1024;
    return Value::Object{{"chunk", Value(Value::Array{Value(cx), Value(cz)})},
                         {"max_y", Value(kept->top_y)},
                         {"grow_ms", rounded_or_null(grow_ms, 100.0)},
                         {"mesh_ms", rounded_or_null(mesh_ms, 100.0)},
                         {"grid_kib", Value(grid_kib)},
                         {"sections", Value(sections)},
                         {"shape_sections", Value(shape_sections)},
                         {"legacy_dense_kib", Value(81)},
                         {"opaque_vertices", Value(built.terrain.vertices.size())}};
}

Value survey_heights(uint64_t seed) {
    register_world_kind(seed, WorldKind::Biomes);
    const auto [hx, hz] = home_point(seed);

    const auto sample_start = SurveyClock::now();
    uint64_t land = 0, range = 0;
    std::array<uint64_t, 6> over{};
    std::vector<HighPoint> high;
    for (int32_t z = -7000; z <= 7000; z += 63) {
        for (int32_t x = -7000; x <= 7000; x += 63) {
            const int32_t h = sample_column_cached(seed, x, z).height;
            if (h < 4) continue;
            ++land;
            const float d = island_at(seed, static_cast<float>(x), static_cast<float>(z)).land;
            const float w = extreme_relief_weight(seed, static_cast<float>(x), static_cast<float>(z), d,
                                                  static_cast<float>(hx), static_cast<float>(hz));
            if (w > 0.3f) ++range;
            for (size_t k = 0; k < over.size(); ++k)
                if (h >= 100 * static_cast<int32_t>(k + 1)) ++over[k];
            if (h >= 150) high.push_back({h, x, z});
        }
    }
    const double sampled_s = ms_since(sample_start) / 1000.0;

    const std::vector<Summit> summits = pick_summits(
        std::move(high), [seed](int32_t x, int32_t z) { return sample_column_cached(seed, x, z).height; });

    Value::Array landmarks;
    const std::vector<ExtremeFeature>* features =
        extreme_relief_allowed(seed) ? &extreme_relief_layout(seed).features : nullptr;
    if (features) {
        for (const ExtremeFeature& f : *features) {
            Value::Object mark{{"kind", Value(extreme_kind_info(f.kind).slug)},
                               {"x", std::isfinite(f.centre_x) ? Value(f.centre_x) : Value(nullptr)},
                               {"z", std::isfinite(f.centre_z) ? Value(f.centre_z) : Value(nullptr)},
                               {"radius_m", rounded_or_null(f.radius, 1.0)}};
            const Value check = extreme_relief_heights(seed, f);
            for (const char* key : {"max_height", "min_height", "steepest_step"})
                if (const Value* v = check.find(key)) mark.emplace(key, *v);
            landmarks.push_back(std::move(mark));
        }
    }

    // One generation and build of the home chunk first, so one-time costs stay out of the figures.
    {
        const int32_t cx = chunk_of(static_cast<float>(hx)), cz = chunk_of(static_cast<float>(hz));
        const Chunk warm = generate_chunk(seed, ForestGenerator::Models, cx, cz);
        (void)build_chunk(seed, cx, cz, warm);
    }
    Value::Object chunks;
    chunks.emplace("spawn_lowland",
                   chunk_cost(seed, chunk_of(static_cast<float>(hx)), chunk_of(static_cast<float>(hz))));
    if (!summits.empty())
        chunks.emplace("highest_summit", chunk_cost(seed, chunk_of(static_cast<float>(summits[0].x)),
                                                    chunk_of(static_cast<float>(summits[0].z))));
    if (features) {
        for (const ExtremeKind kind : kCostedKinds) {
            for (const ExtremeFeature& f : *features) {
                if (f.kind != kind) continue;
                float px = f.centre_x, pz = f.centre_z;
                if (!f.pillars.empty()) px = f.pillars.front().x, pz = f.pillars.front().z;
                chunks.emplace(std::string(extreme_kind_info(kind).slug),
                               chunk_cost(seed, chunk_of(px), chunk_of(pz)));
                break;
            }
        }
    }

    Value::Array far;
    for (size_t i = 0; i < summits.size() && i < 3; ++i)
        far.push_back(far_check(seed, summits[i].x, summits[i].z, summits[i].height));
    far.push_back(far_check(seed, hx, hz, sample_column_cached(seed, hx, hz).height));

    Value::Array peaks;
    for (const Summit& s : summits)
        peaks.push_back(Value::Object{{"height", Value(s.height)}, {"x", Value(s.x)}, {"z", Value(s.z)}});
    Value::Object over_pct;
    for (size_t k = 0; k < over.size(); ++k)
        over_pct.emplace(std::to_string(100 * (k + 1)), rounded_or_null(height_pct(over[k], land), 10.0));
    return Value::Object{
        {"seed", Value(seed)},
        {"far_map_heights", Value(std::move(far))},
        {"column", Value::Object{{"floor", Value(-60)},
                                 {"build_top", Value(1023)},
                                 {"natural_ceiling", Value(760)},
                                 {"sea", Value(3)},
                                 {"thin_air", Value(700.0)},
                                 {"space_start", Value(1000.0)},
                                 {"moon_altitude", Value(6000.0)},
                                 {"abyss_trigger", Value(-502.0)}}},
        {"land_samples", Value(land)},
        {"sampled_s", rounded_or_null(sampled_s, 10.0)},
        {"range_land_pct", rounded_or_null(height_pct(range, land), 10.0)},
        {"land_over_m_pct", Value(std::move(over_pct))},
        {"summits", Value(std::move(peaks))},
        {"landmarks", Value(std::move(landmarks))},
        {"chunk", Value(std::move(chunks))},
    };
}

}  // namespace mf::world
