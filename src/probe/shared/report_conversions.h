#pragma once
// Conversions the probe reports share: medians of sample series, rounded values, per-run means,
// frame statistics, the decoding of a scene's sound set and the flora-prop entries, and the
// per-material rows of the performance report. Pure functions of their inputs.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/bank.h"
#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

using Series = std::vector<float>;
using NamedSeries = std::map<std::string, Series, std::less<>>;

// The element at index n / 2 of the series sorted ascending (the upper middle one for an even
// count); 0 for an empty series. NaN samples sort last (IEEE total order).
float series_median(Series series);
// The nearest integer to value / step, halves away from zero, times step (single precision).
float quantize_to(float value, float step);
// x · 10^places rounded, halves away from zero, then divided back, all in single precision.
float round_places(float x, int places);
// The same in double precision.
double round_places(double x, int places);

// A float as a report number: its exact double widening, null when not finite.
base::json::Value f32_value(float v);

// Entries (name, quantize_to(median, 0.001)) of named series, paired by position (the shorter
// list ends the pairing) or from a map.
std::vector<std::pair<std::string, base::json::Value>> median_record(std::span<const std::string> names,
                                                                     std::vector<Series> series);
std::vector<std::pair<std::string, base::json::Value>> median_record(NamedSeries series);
// The first pair, in input order, whose rounded median is above 0.
std::optional<std::pair<std::string, float>> first_positive_median(std::span<const std::string> names,
                                                                   std::vector<Series> series);
// The first entry, in key order, whose rounded median is above 0.05.
std::optional<std::pair<std::string, float>> first_median_above(NamedSeries series);
// Entries (name, quantize_to(total / max(runs, 1), 0.001)).
std::vector<std::pair<std::string, base::json::Value>> per_run_means(
    const std::map<std::string, float, std::less<>>& totals, uint64_t runs);
// Entries (name, quantize_to(value, 0.01)) and (name, value), paired by position.
std::vector<std::pair<std::string, base::json::Value>> rounded_values(std::span<const std::string> names,
                                                                      std::span<const float> values);
std::vector<std::pair<std::string, base::json::Value>> plain_values(std::span<const std::string> names,
                                                                    std::span<const float> values);
// Entries (name, frame_time_stats of the series).
std::vector<std::pair<std::string, base::json::Value>> frame_statistics(NamedSeries series);
// [[index, value], ...].
base::json::Value index_pairs(std::span<const std::pair<uint8_t, double>> pairs);
// The sounds decoded in input order; the first file that is not a WAV stops the set with
// "Morrowfen sound <name>" around the reader's text.
Result<std::vector<audio::BankRow>> sound_set(
    std::span<const std::pair<std::string, std::vector<std::byte>>> files);

// One biome's flora-prop census: cells surveyed, props and the species mask.
struct FloraCensus {
    uint32_t cells = 0;
    uint32_t props = 0;
    uint64_t species = 0;
};
// {"cells", "props", "species", "props_per_ha"} per slug; a cell covers 0.0144 ha (12 m × 12 m),
// and with no cells "props_per_ha" is null.
std::vector<std::pair<std::string, base::json::Value>> flora_props_entries(
    const std::map<std::string, FloraCensus, std::less<>>& census);

// The statistics of the parts of one material in a drawn scene: distances are metres from the
// camera, one a part.
struct MaterialStats {
    uint32_t material = 0;
    uint64_t parts = 0;
    uint64_t triangles = 0;
    std::vector<float> distances;
};
// {"material", "median_m", "nearest_m", "parts", "triangles"} per entry, in the entries' order:
// the nearest distance (NaN passed over) and the median, each rounded to whole metres, null when
// not finite.
std::vector<base::json::Value> material_rows(std::span<const MaterialStats> entries);

}  // namespace mf::probe
