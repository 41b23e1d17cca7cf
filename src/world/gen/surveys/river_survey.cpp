#include "world/gen/surveys/river_survey.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/files.h"
#include "base/num.h"
#include "base/panic.h"
#include "base/thread.h"
#include "world/climate/biome.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/surveys/report_numbers.h"
#include "world/gen/waters/waves.h"

namespace mf::world {

std::vector<uint32_t> bin_counts(std::span<const float> edges, std::span<const float> values) {
    std::vector<uint32_t> counts(edges.size() < 2 ? 0 : edges.size() - 1, 0);
    for (std::size_t b = 0; b < counts.size(); ++b)
        counts[b] = static_cast<uint32_t>(std::count_if(
            values.begin(), values.end(), [&](float v) { return edges[b] <= v && v < edges[b + 1]; }));
    return counts;
}
namespace {

using base::json::Value;

int64_t whole(double v) {
    return static_cast<int64_t>(std::round(v));
}

// The value at round((n − 1)·q), rounded to a whole number; 0 when empty.
int64_t percentile(const std::vector<float>& sorted, double q) {
    if (sorted.empty()) return 0;
    const auto i = static_cast<std::size_t>(std::round(static_cast<double>(sorted.size() - 1) * q));
    return whole(sorted[i]);
}

Value length_bins(const std::vector<float>& values) {
    static constexpr std::array<float, 7> kEdges{0.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 1.0e9f};
    static constexpr std::array<const char*, 6> kNames{"0-250",     "250-500",   "500-1000",
                                                       "1000-2000", "2000-4000", "4000+"};
    const std::vector<uint32_t> counts = bin_counts(kEdges, values);
    Value::Object o;
    for (std::size_t b = 0; b < kNames.size(); ++b)
        o[kNames[b]] = Value(static_cast<int64_t>(counts[b]));
    return Value(std::move(o));
}

void paint_rows(uint64_t seed, int32_t scale, int32_t r, int32_t side, int32_t row0, int32_t row1,
                uint8_t* rgb) {
    for (int32_t py = row0; py < row1; ++py) {
        for (int32_t px = 0; px < side; ++px) {
            const Column c = sample_column_cached(seed, px * scale - r, r - py * scale);
            std::array<int32_t, 3> colour{};
            if (c.water_level < 4 && c.height < 3) {
                colour = {30, 70, 120};
            } else if (c.height < c.water_level) {
                colour =
                    c.biome.kind == BiomeKind::River ? std::array{40, 150, 230} : std::array{30, 120, 200};
            } else {
                const float t = std::clamp(static_cast<float>(c.height - 3) / 80.0f, 0.0f, 1.0f);
                colour = {static_cast<int32_t>(120.0f + 110.0f * t), static_cast<int32_t>(150.0f + 70.0f * t),
                          static_cast<int32_t>(90.0f + 140.0f * t)};
            }
            uint8_t* p = rgb + (static_cast<std::size_t>(py) * side + px) * 3;
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<uint8_t>(std::clamp(colour[i], 0, 255));
        }
    }
}

void put_pixel(RiverPlanImage& img, int32_t px, int32_t py, std::array<uint8_t, 3> c) {
    if (px < 0 || py < 0 || px >= img.side || py >= img.side) return;
    uint8_t* p = img.rgb.data() + (static_cast<std::size_t>(py) * img.side + px) * 3;
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
}

int32_t map_pixel(float v, int32_t r, bool flip) {
    const int32_t i = static_cast<int32_t>(v);
    return flip ? (r - i) / 8 : (i + r) / 8;
}

Result<std::string> encode_png(const RiverPlanImage& img) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return fail("libpng could not start a writer");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail("libpng could not start a writer");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return fail("libpng failed while encoding");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        [](png_structp) {});
    const auto side = static_cast<png_uint_32>(img.side);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t row = 0; row < img.side; ++row)
        png_write_row(png,
                      const_cast<png_bytep>(img.rgb.data() + static_cast<std::size_t>(row) * img.side * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

std::vector<RiverRegion> river_regions_near_origin(uint64_t seed, int32_t r) {
    std::vector<RiverRegion> out;
    for (int32_t z = -r; z <= r; z += 64) {
        for (int32_t x = -r; x <= r; x += 64) {
            const IslandHit hit = island_at(seed, static_cast<float>(x), static_cast<float>(z));
            if (!(hit.land > -0.14f)) continue;
            const auto region = river_region_of_hit(hit);
            if (!region) continue;
            if (std::none_of(out.begin(), out.end(),
                             [&](const RiverRegion& g) { return g.key == region->key; }))
                out.push_back(*region);
        }
    }
    return out;
}

std::vector<float> reach_course_lengths(const RiverNetwork& net) {
    std::vector<float> out;
    out.reserve(net.reaches.size());
    for (std::size_t j = 0; j < net.reaches.size(); ++j) {
        std::vector<uint8_t> seen(net.reaches.size(), 0);
        float sum = 0.0f, offset = 0.0f;
        std::size_t current = j;
        for (int step = 0; step < 64; ++step) {
            if (seen[current]) break;
            seen[current] = 1;
            const Reach& reach = net.reaches[current];
            sum += std::max(reach.length - offset, 0.0f);
            if (reach.end == ReachEnd::Confluence) {
                current = static_cast<std::size_t>(reach.joined_reach);
                offset = reach.junction_distance;
            } else if (reach.end_lake == 0) {
                break;
            } else {
                const auto next = std::find_if(net.reaches.begin(), net.reaches.end(), [&](const Reach& q) {
                    return q.start_lake == reach.end_lake;
                });
                if (next == net.reaches.end()) break;
                current = static_cast<std::size_t>(next - net.reaches.begin());
                offset = 0.0f;
            }
        }
        out.push_back(sum);
    }
    return out;
}

bool mouth_has_water(uint64_t seed, int32_t mx, int32_t mz, int32_t k) {
    for (int32_t x = mx - 6; x <= mx + 6; x += 2) {
        const Column c = sample_column_cached(seed, x, mz + 2 * k);
        if (c.height < 3 || c.height < c.water_level) return true;
    }
    return false;
}

Value survey_rivers(uint64_t seed) {
    std::vector<RiverRegion> regions = river_regions_near_origin(seed, 2400);
    std::sort(regions.begin(), regions.end(),
              [](const RiverRegion& a, const RiverRegion& b) { return a.key < b.key; });
    std::vector<float> lengths, courses, lake_areas;
    std::vector<int32_t> drops;
    Value::Array dry;
    double build_ms = 0.0, land_m2 = 0.0, wet = 0.0;
    int64_t ends[3] = {0, 0, 0}, into[3] = {0, 0, 0}, trunks = 0, lakes = 0, falls = 0, reaches = 0;
    float depth_max = 0.0f;
    int32_t drop_max = 0;
    const Lake* largest = nullptr;
    std::vector<SharedRiverNetwork> keep;
    for (const RiverRegion& region : regions) {
        const SharedRiverNetwork net = river_network(seed, region);
        keep.push_back(net);
        const std::vector<float> c = reach_course_lengths(*net);
        courses.insert(courses.end(), c.begin(), c.end());
        build_ms += net->build_ms;
        land_m2 += static_cast<double>(net->land_cells) * 256.0;
        for (const Reach& reach : net->reaches) {
            lengths.push_back(reach.length);
            ends[static_cast<int>(reach.end)] += 1;
            if (reach.end != ReachEnd::Confluence) trunks += 1;
            const auto mx = static_cast<int32_t>(std::round(reach.mouth_x));
            const auto mz = static_cast<int32_t>(std::round(reach.mouth_z));
            bool found = false;
            for (int32_t k = -3; k <= 3 && !found; ++k)
                found = mouth_has_water(seed, mx, mz, k);
            if (found)
                wet += 1.0;
            else
                dry.push_back(Value(Value::Array{Value(int64_t{mx}), Value(int64_t{mz})}));
            drop_max = std::max(drop_max, reach.drop);
        }
        reaches += static_cast<int64_t>(net->reaches.size());
        for (const Lake& lake : net->lakes) {
            depth_max = std::max(depth_max, lake.max_depth);
            if (largest == nullptr || largest->deep_cells < lake.deep_cells) largest = &lake;
            lake_areas.push_back(static_cast<float>(lake.deep_cells) * 256.0f);
        }
        for (const Waterfall& f : net->waterfalls) {
            drops.push_back(f.top_level - f.bottom_level);
            into[static_cast<int>(f.into)] += 1;
        }
        lakes += static_cast<int64_t>(net->lakes.size());
        falls += static_cast<int64_t>(net->waterfalls.size());
    }
    std::sort(lengths.begin(), lengths.end());
    std::sort(courses.begin(), courses.end());
    std::sort(lake_areas.begin(), lake_areas.end());
    std::sort(drops.begin(), drops.end());

    Value::Object o;
    const auto n_regions = static_cast<int64_t>(regions.size());
    o["regions"] = Value(n_regions);
    o["region_build_ms_mean"] = Value(whole(build_ms / static_cast<double>(std::max<int64_t>(n_regions, 1))));
    o["reaches"] = Value(reaches);
    o["trunks_to_sea_or_lake"] = Value(trunks);
    o["reach_end"] = Value(
        Value::Object{{"sea", Value(ends[0])}, {"lake", Value(ends[1])}, {"confluence", Value(ends[2])}});
    o["reach_end_in_water_percent"] =
        Value(std::round(wet * 1000.0 / static_cast<double>(std::max<int64_t>(reaches, 1))) / 10.0);
    o["reach_end_dry"] = Value(std::move(dry));
    o["reach_length_m"] = Value(Value::Object{{"p10", Value(percentile(lengths, 0.1))},
                                              {"median", Value(percentile(lengths, 0.5))},
                                              {"p90", Value(percentile(lengths, 0.9))},
                                              {"max", Value(percentile(lengths, 1.0))}});
    o["reach_length_hist_m"] = length_bins(lengths);
    const auto at_least = [&](float v) {
        return static_cast<int64_t>(
            std::count_if(courses.begin(), courses.end(), [v](float c) { return c >= v; }));
    };
    o["river_source_to_mouth_m"] = Value(Value::Object{{"median", Value(percentile(courses, 0.5))},
                                                       {"p90", Value(percentile(courses, 0.9))},
                                                       {"max", Value(percentile(courses, 1.0))},
                                                       {"over_1km", Value(at_least(1000.0f))},
                                                       {"over_2km", Value(at_least(2000.0f))}});
    o["river_hist_m"] = length_bins(courses);
    o["lakes"] = Value(lakes);
    o["lake_area_m2"] = Value(Value::Object{{"median", Value(percentile(lake_areas, 0.5))},
                                            {"p90", Value(percentile(lake_areas, 0.9))},
                                            {"max", Value(percentile(lake_areas, 1.0))}});
    o["lake_depth_max_m"] = Value(whole(depth_max));
    o["largest_lake_at"] =
        largest == nullptr
            ? Value(nullptr)
            : Value(Value::Array{Value(whole(largest->centre_x)), Value(whole(largest->centre_z))});
    o["reach_drop_max_m"] = Value(int64_t{std::max(drop_max, 0)});
    o["waterfalls"] = Value(falls);
    o["waterfall_drop_m"] =
        Value(Value::Object{{"median", Value(int64_t{drops.empty() ? 0 : drops[drops.size() / 2]})},
                            {"max", Value(int64_t{drops.empty() ? 0 : drops.back()})}});
    o["waterfalls_into"] =
        Value(Value::Object{{"river", Value(into[0])}, {"lake", Value(into[1])}, {"sea", Value(into[2])}});
    o["land_km2"] = Value(std::round(land_m2 / 10000.0) / 100.0);
    o["waterfalls_per_km2"] =
        Value(std::round(static_cast<double>(falls) / std::max(land_m2 / 1000000.0, 0.001) * 100.0) / 100.0);
    return Value(std::move(o));
}

void render_river_preview(uint64_t seed, int32_t w, int32_t scale, int32_t half_extent,
                          std::span<uint8_t> pixels) {
    if (w <= 0 || pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(w) * 3) return;
    std::vector<JoinHandle<void>> painters;
    for (const auto& [row0, rows] : row_runs(static_cast<std::size_t>(w), 8)) {
        auto t = spawn_named("river-map", [seed, scale, half_extent, w, row0, rows, rgb = pixels.data()] {
            paint_rows(seed, scale, half_extent, w, static_cast<int32_t>(row0),
                       static_cast<int32_t>(row0 + rows), rgb);
        });
        if (!t) panic("failed to spawn thread");
        painters.push_back(std::move(*t));
    }
    for (auto& t : painters)
        if (!t.join()) panic("river map painter failed");
}

RiverPlanImage draw_river_map(uint64_t seed, int32_t r) {
    RiverPlanImage img;
    img.side = std::max(0, (2 * r) / 8);
    img.rgb.assign(static_cast<std::size_t>(img.side) * img.side * 3, 0);
    render_river_preview(seed, img.side, 8, r, img.rgb);

    for (const RiverRegion& region : river_regions_near_origin(seed, r)) {
        const SharedRiverNetwork net = river_network(seed, region);
        for (const RiverSegment& s : net->segments) {
            const float l = std::hypot(s.b_x - s.a_x, s.b_z - s.a_z);
            const auto steps = static_cast<int32_t>(std::ceil(l / 4.0f));
            for (int32_t v = 0; v <= steps; ++v) {
                const float w = std::min(static_cast<float>(v) * 4.0f / std::max(l, 0.001f), 1.0f);
                const float x = s.a_x + (s.b_x - s.a_x) * w;
                const float z = s.a_z + (s.b_z - s.a_z) * w;
                put_pixel(img, map_pixel(x, r, false), map_pixel(z, r, true), {120, 230, 255});
            }
        }
        for (const Waterfall& f : net->waterfalls) {
            const int32_t px = map_pixel(f.top_x, r, false);
            const int32_t py = map_pixel(f.top_z, r, true);
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    put_pixel(img, px + dx, py + dy, {230, 30, 30});
        }
    }
    return img;
}

Result<void> write_river_map(uint64_t seed, int32_t r, const std::filesystem::path& path) {
    const RiverPlanImage img = draw_river_map(seed, r);
    auto bytes = encode_png(img);
    if (!bytes) return fail(bytes.error().context("encoding the hydrology plan"));
    return base::write_file_atomic(path, [&](base::json::Sink& sink) { return sink.write(*bytes); });
}

namespace {

float openness_key(uint64_t seed, std::array<float, 3> p) {
    const float gx = p[0] / 8.0f, gz = p[2] / 8.0f;
    const int32_t ix = base::floor_to<int32_t>(gx), iz = base::floor_to<int32_t>(gz);
    const float fx = gx - static_cast<float>(ix), fz = gz - static_cast<float>(iz);
    const auto o = [&](int32_t dx, int32_t dz) { return wave_openness(seed, ix + dx, iz + dz); };
    const float top = o(0, 0) + fx * (o(1, 0) - o(0, 0));
    const float bottom = o(0, 1) + fx * (o(1, 1) - o(0, 1));
    const float v = top + fz * (bottom - top);
    return std::round(v * 512.0f) / 512.0f;
}

}  // namespace

void water_style_rows(const std::vector<std::pair<uint8_t, WaterStyleAccumulator>>& styles,
                      Value::Object& out) {
    for (const auto& [style, a] : styles) {
        const auto n = static_cast<double>(a.columns);
        Value::Object row;
        row["columns"] = Value(static_cast<int64_t>(a.columns));
        row["body_rgb"] =
            Value(Value::Array{hundredths(a.red / n), hundredths(a.green / n), hundredths(a.blue / n)});
        row["turbidity"] = hundredths(a.turbidity / n);
        row["ice_share"] = hundredths(static_cast<double>(a.iced) / n);
        out[std::string(water_kind_debug(style & 15))] = Value(std::move(row));
    }
}

void woodland_density_rows(const std::map<std::string, WoodlandAccumulator>& areas, Value::Object& out) {
    for (const auto& [name, a] : areas) {
        const auto m = static_cast<float>(a.main_trees);
        const auto e = static_cast<float>(a.extra_trees);
        Value::Object row;
        row["hectares"] = finite_or_null(a.hectares);
        row["trees_per_ha"] = finite_or_null((m + e) / a.hectares);
        row["main_per_ha"] = finite_or_null(m / a.hectares);
        row["extra_per_ha"] = finite_or_null(e / a.hectares);
        out[name] = Value(std::move(row));
    }
}

void zone_density_rows(const std::map<std::string, ZonePropTally>& tallies,
                       const std::map<std::string, float>& areas,
                       std::vector<std::pair<std::string, Value>>& rows) {
    for (const auto& [zone, tally] : tallies) {
        const auto area = areas.find(zone);
        if (area == areas.end()) panic("woodland zone " + zone + " was counted but has no area");
        const float ha = std::fmax(area->second, 0.001f);
        Value::Object row;
        row["hectares"] = ha == std::numeric_limits<float>::infinity() ? Value(nullptr) : Value(double(ha));
        row["props_per_ha"] = finite_or_null(static_cast<float>(tally.props) / ha);
        row["surf_props_per_ha"] = finite_or_null(static_cast<float>(tally.surface) / ha);
        rows.emplace_back(zone, Value(std::move(row)));
    }
}

std::strong_ordering compare_wave_openness(uint64_t seed, std::array<float, 3> a, std::array<float, 3> b) {
    return std::strong_order(openness_key(seed, a), openness_key(seed, b));
}

}  // namespace mf::world
