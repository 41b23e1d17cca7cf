#include "probe/weather/landscape_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/report_numbers.h"
#include "probe/shared/pixels.h"
#include "probe/shared/shots.h"
#include "sky/weather.h"

namespace mf::probe {
namespace {

using base::json::rounded_or_null;
using base::json::Value;

bool white(const uint8_t* p) {
    const uint8_t lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo > 150 && hi - lo < 60;
}

}  // namespace

ViewSample sample_view(std::span<const uint8_t> readback, uint32_t w, uint32_t h) {
    ViewSample s;
    const size_t n = static_cast<size_t>(w) * h;
    const uint8_t* colour = readback.data();
    const auto depth_at = [&](size_t i) {
        float d;
        std::memcpy(&d, readback.data() + n * 4 + i * 4, sizeof d);
        return d;
    };
    // The frame clears its depth to 0 where nothing is drawn.
    const auto sky = [&](size_t i) { return depth_at(i) <= 0.0f; };
    s.rgba.assign(colour, colour + n * 4);
    double sum = 0.0;
    uint64_t upper = 0, lower = 0, sky_pixels = 0, top = 0;
    std::array<double, 3> top_sum{};
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            const size_t i = static_cast<size_t>(r) * w + c;
            const uint8_t* p = colour + i * 4;
            const double l = pixel_luma_of(p);
            sum += l;
            if (white(p)) ++(r < h / 2 ? upper : lower);
            if (sky(i)) {
                ++sky_pixels;
                s.sky_luma.push_back(l);
                if (r < h / 4) {
                    for (int k = 0; k < 3; ++k)
                        top_sum[k] += p[k];
                    ++top;
                }
            } else {
                s.ground_luma.push_back(l);
            }
        }
    }
    std::array<double, 3> horizon{};
    uint64_t taken = 0;
    for (uint32_t c = 0; c < w; ++c) {
        int took = 0;
        for (int64_t r = static_cast<int64_t>(h) - 1; r >= 0 && took < 6; --r) {
            const size_t i = static_cast<size_t>(r) * w + c;
            if (!sky(i)) {
                if (took > 0) break;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                horizon[k] += colour[i * 4 + k];
            ++took;
            ++taken;
        }
    }
    const double half = static_cast<double>(n) * 0.5;
    s.white_upper = static_cast<double>(upper) / half;
    s.white_lower = static_cast<double>(lower) / half;
    s.sky_share = static_cast<double>(sky_pixels) / static_cast<double>(n);
    for (int k = 0; k < 3; ++k) {
        s.horizon_rgb[k] = horizon[k] / static_cast<double>(std::max<uint64_t>(taken, 1));
        s.upper_sky_rgb[k] = top_sum[k] / static_cast<double>(std::max<uint64_t>(top, 1));
    }
    s.luminance = sum / static_cast<double>(n);
    return s;
}

Result<ViewSample> measure_view(ProbeContext& ctx, const ProbeCamera& camera, uint32_t frames) {
    for (uint32_t k = 0; k < std::max<uint32_t>(frames, 1); ++k) {
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, camera, 30.0f, none); !f) return fail(std::move(f.error()));
    }
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    return sample_view(*bytes, ctx.width, ctx.height);
}

Value luminance_stats(std::vector<double> v) {
    if (v.empty()) return nullptr;
    std::sort(v.begin(), v.end());
    const double n1 = static_cast<double>(v.size() - 1);
    double sum = 0.0;
    for (const double x : v)
        sum += x;
    const auto at = [&](double q) { return rounded_or_null(v[static_cast<size_t>(q * n1)], 10.0); };
    return Value::Object{{"mean", rounded_or_null(sum / static_cast<double>(v.size()), 10.0)},
                         {"p5", at(0.05)},
                         {"p50", at(0.5)},
                         {"p95", at(0.95)},
                         {"pixels", Value(v.size())}};
}

Value rounded_rgb(double r, double g, double b) {
    return Value::Array{rounded_or_null(r, 10.0), rounded_or_null(g, 10.0), rounded_or_null(b, 10.0)};
}

Value compare_images(std::span<const uint8_t> before, std::span<const uint8_t> after) {
    const size_t m = std::min(before.size(), after.size()) / 4;
    uint64_t changed = 0;
    double sum = 0.0, largest = 0.0;
    std::array<double, 3> channels{};
    for (size_t i = 0; i < m; ++i) {
        const double d = pixel_luma_of(&after[i * 4]) - pixel_luma_of(&before[i * 4]);
        if (!(std::fabs(d) > 4.0)) continue;
        ++changed;
        sum += d;
        largest = std::max(largest, std::fabs(d));
        for (int k = 0; k < 3; ++k)
            channels[k] += static_cast<double>(after[i * 4 + k]) - static_cast<double>(before[i * 4 + k]);
    }
    const double pixels = static_cast<double>(std::max<size_t>(before.size() / 4, 1));
    const double count = static_cast<double>(std::max<uint64_t>(changed, 1));
    return Value::Object{
        {"changed_share", rounded_or_null(static_cast<double>(changed) / pixels, 10000.0)},
        {"mean_luma_change", rounded_or_null(sum / count, 10.0)},
        {"max_luma_change", rounded_or_null(largest, 10.0)},
        {"mean_rgb_change", rounded_rgb(channels[0] / count, channels[1] / count, channels[2] / count)}};
}

std::vector<std::byte> sky_effects_block(float aurora, float rainbow) {
    std::vector<std::byte> block(sky::kWeatherBlockBytes);
    std::memcpy(block.data() + 96, &aurora, sizeof aurora);
    std::memcpy(block.data() + 100, &rainbow, sizeof rainbow);
    return block;
}

}  // namespace mf::probe
