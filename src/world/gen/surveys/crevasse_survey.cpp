#include "world/gen/surveys/crevasse_survey.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/gen/column/column_cache.h"
#include "world/water/crevasse.h"
#include "world/water/island_column.h"

namespace mf::world {
namespace {

using base::json::Value;

Value whole_or_null(float v) {
    const double r = std::round(static_cast<double>(v));
    return std::isfinite(r) ? Value(r) : Value(nullptr);
}

struct Measured {
    float cut = 0.0f;
    bool icy = false;
};

// The deepest cut of nine points over the middle half of the main crevasse's axis: the uncut
// island land against the generated column (its channel floor where it has one).
Measured measure_cut(uint64_t seed, const Crevasse& m) {
    Measured out;
    for (int i = 0; i <= 8; ++i) {
        const float t = (static_cast<float>(i) / 8.0f - 0.5f) * 0.5f * m.length;
        const auto [px, pz] = crevasse_axis_point(m, t);
        const int32_t x = base::floor_to<int32_t>(px), z = base::floor_to<int32_t>(pz);
        const Column c = sample_column_cached(seed, x, z);
        const std::optional<CrevasseSample> s = crevasse_at(seed, x, z, c.biome);
        if (!s || s->crevasse.crack != 0) continue;
        if (s->icy_ground) out.icy = true;
        const int32_t base = island_column(seed, x, z).height;
        const int32_t ground = c.gap.present ? c.gap.gap_bottom : c.height;
        out.cut = std::max(out.cut, static_cast<float>(base - ground));
    }
    return out;
}

}  // namespace

Value distribution_summary(std::vector<float> values) {
    if (values.empty()) return nullptr;
    std::sort(values.begin(), values.end());
    const double last = static_cast<double>(values.size() - 1);
    const auto at = [&](double q) {
        return whole_or_null(values[static_cast<size_t>(std::round(q * last))]);
    };
    return Value::Object{
        {"min", at(0.0)}, {"p25", at(0.25)}, {"median", at(0.5)}, {"p75", at(0.75)}, {"max", at(1.0)}};
}

Value crevasse_shapes_survey(uint64_t seed, int32_t x, int32_t z, int32_t side) {
    const int32_t h = side / 2;
    const auto tile = [](int32_t v) { return base::floor_div(v, int32_t{448}); };
    uint32_t crevasses = 0, candidates = 0, great = 0, great_wet = 0, bouldered = 0, cracks = 0, streams = 0;
    std::vector<float> length, width, depth, cut, great_length, great_width, great_cut;
    for (int32_t tz = tile(z - h); tz <= tile(z + h); ++tz) {
        for (int32_t tx = tile(x - h); tx <= tile(x + h); ++tx) {
            if (crevasse_candidate(seed, tx, tz)) ++candidates;
            const std::optional<CrevasseTile> t = crevasse_tile(seed, tx, tz);
            if (!t) continue;
            const Crevasse& m = t->main;
            const Measured measured = measure_cut(seed, m);
            if (measured.cut < 3.0f) continue;
            ++crevasses;
            if (m.great) {
                ++great;
                if (!measured.icy && m.stream_depth > 0.0f) {
                    const int32_t floor = crevasse_floor(m, seed, m).first;
                    if (std::min(floor + base::floor_to<int32_t>(m.stream_depth) + 1, 3) > floor) ++great_wet;
                }
                if (!measured.icy && m.boulder_spacing > 0.0f) ++bouldered;
            }
            if (!measured.icy && m.small_stream) ++streams;
            for (const auto& crack : t->cracks)
                if (crack) ++cracks;
            length.push_back(m.length);
            width.push_back(2.0f * m.half_width);
            depth.push_back(m.depth);
            cut.push_back(measured.cut);
            if (m.great) {
                great_length.push_back(m.length);
                great_width.push_back(2.0f * m.half_width);
                great_cut.push_back(measured.cut);
            }
        }
    }
    const double pct = crevasses == 0 ? 0.0 : std::round(1000.0 * great / crevasses) / 10.0;
    return Value::Object{{"crevasses", Value(crevasses)},
                         {"candidates_before_thinning", Value(candidates)},
                         {"great", Value(great)},
                         {"great_pct", Value(pct)},
                         {"great_wet", Value(great_wet)},
                         {"great_with_boulder_bridges", Value(bouldered)},
                         {"side_cracks", Value(cracks)},
                         {"small_with_stream", Value(streams)},
                         {"length_m", distribution_summary(std::move(length))},
                         {"width_m", distribution_summary(std::move(width))},
                         {"depth_param_m", distribution_summary(std::move(depth))},
                         {"cut_depth_m", distribution_summary(std::move(cut))},
                         {"great_length_m", distribution_summary(std::move(great_length))},
                         {"great_width_m", distribution_summary(std::move(great_width))},
                         {"great_cut_depth_m", distribution_summary(std::move(great_cut))}};
}

}  // namespace mf::world
