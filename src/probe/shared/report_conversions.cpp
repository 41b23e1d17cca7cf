#include "probe/shared/report_conversions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "probe/performance/flight.h"

namespace mf::probe {

using base::json::Value;

float series_median(Series series) {
    if (series.empty()) return 0.0f;
    sort_total_order(series);
    return series[series.size() / 2];
}

float quantize_to(float value, float step) {
    return std::round(value / step) * step;
}

float round_places(float x, int places) {
    const float scale = places == 2 ? 100.0f : places == 3 ? 1000.0f : std::pow(10.0f, float(places));
    return std::round(x * scale) / scale;
}

double round_places(double x, int places) {
    const double scale = std::pow(10.0, places);
    return std::round(x * scale) / scale;
}

Value f32_value(float v) {
    return std::isfinite(v) ? Value(double(v)) : Value(nullptr);
}

std::vector<std::pair<std::string, Value>> median_record(std::span<const std::string> names,
                                                         std::vector<Series> series) {
    std::vector<std::pair<std::string, Value>> out;
    for (size_t i = 0; i < std::min(names.size(), series.size()); ++i)
        out.emplace_back(names[i], f32_value(quantize_to(series_median(std::move(series[i])), 0.001f)));
    return out;
}

std::vector<std::pair<std::string, Value>> median_record(NamedSeries series) {
    std::vector<std::pair<std::string, Value>> out;
    for (auto& [name, s] : series)
        out.emplace_back(name, f32_value(quantize_to(series_median(std::move(s)), 0.001f)));
    return out;
}

std::optional<std::pair<std::string, float>> first_positive_median(std::span<const std::string> names,
                                                                   std::vector<Series> series) {
    for (size_t i = 0; i < std::min(names.size(), series.size()); ++i) {
        const float m = quantize_to(series_median(std::move(series[i])), 0.001f);
        if (m > 0.0f) return std::pair{names[i], m};
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, float>> first_median_above(NamedSeries series) {
    for (auto& [name, s] : series) {
        const float m = quantize_to(series_median(std::move(s)), 0.001f);
        if (m > 0.05f) return std::pair{name, m};
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, Value>> per_run_means(
    const std::map<std::string, float, std::less<>>& totals, uint64_t runs) {
    const float n = static_cast<float>(std::max<uint64_t>(runs, 1));
    std::vector<std::pair<std::string, Value>> out;
    for (const auto& [name, total] : totals)
        out.emplace_back(name, f32_value(quantize_to(total / n, 0.001f)));
    return out;
}

std::vector<std::pair<std::string, Value>> rounded_values(std::span<const std::string> names,
                                                          std::span<const float> values) {
    std::vector<std::pair<std::string, Value>> out;
    for (size_t i = 0; i < std::min(names.size(), values.size()); ++i)
        out.emplace_back(names[i], f32_value(quantize_to(values[i], 0.01f)));
    return out;
}

std::vector<std::pair<std::string, Value>> plain_values(std::span<const std::string> names,
                                                        std::span<const float> values) {
    std::vector<std::pair<std::string, Value>> out;
    for (size_t i = 0; i < std::min(names.size(), values.size()); ++i)
        out.emplace_back(names[i], f32_value(values[i]));
    return out;
}

std::vector<std::pair<std::string, Value>> frame_statistics(NamedSeries series) {
    std::vector<std::pair<std::string, Value>> out;
    for (auto& [name, s] : series)
        out.emplace_back(name, frame_time_stats(std::move(s)));
    return out;
}

Value index_pairs(std::span<const std::pair<uint8_t, double>> pairs) {
    Value::Array a;
    for (const auto& [index, value] : pairs)
        a.push_back(Value(Value::Array{Value(index), std::isfinite(value) ? Value(value) : Value(nullptr)}));
    return Value(std::move(a));
}

Result<std::vector<audio::BankRow>> sound_set(
    std::span<const std::pair<std::string, std::vector<std::byte>>> files) {
    std::vector<audio::BankRow> out;
    for (const auto& [name, bytes] : files) {
        auto row = audio::read_wav(name, bytes);
        if (!row) return fail(Error(row.error()).context("Morrowfen sound " + name));
        out.push_back(std::move(*row));
    }
    return out;
}

std::vector<std::pair<std::string, Value>> flora_props_entries(
    const std::map<std::string, FloraCensus, std::less<>>& census) {
    std::vector<std::pair<std::string, Value>> out;
    for (const auto& [slug, c] : census) {
        Value::Object o;
        o.emplace("cells", Value(c.cells));
        o.emplace("props", Value(c.props));
        o.emplace("species", Value(c.species));
        const double per_ha = std::round(double(c.props) / (double(c.cells) * 0.0144));
        o.emplace("props_per_ha", std::isfinite(per_ha) ? Value(per_ha) : Value(nullptr));
        out.emplace_back(slug, Value(std::move(o)));
    }
    return out;
}

std::vector<Value> material_rows(std::span<const MaterialStats> entries) {
    std::vector<Value> rows;
    rows.reserve(entries.size());
    for (const MaterialStats& e : entries) {
        float nearest = std::numeric_limits<float>::max();
        for (float d : e.distances)
            if (!std::isnan(d)) nearest = std::min(nearest, d);
        if (e.distances.empty()) nearest = std::numeric_limits<float>::infinity();
        Value::Object o;
        o.emplace("material", Value(e.material));
        o.emplace("parts", Value(e.parts));
        o.emplace("triangles", Value(e.triangles));
        o.emplace("nearest_m", f32_value(std::round(nearest)));
        o.emplace("median_m", f32_value(std::round(series_median(e.distances))));
        rows.push_back(Value(std::move(o)));
    }
    return rows;
}

}  // namespace mf::probe
