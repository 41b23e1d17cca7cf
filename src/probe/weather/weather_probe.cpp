#include "probe/weather/weather_probe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "probe/runner/scenes.h"
#include "probe/shared/pixels.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/stream/world.h"
#include "world/water/spawn_heading.h"

namespace mf::probe {
namespace {

using base::json::Value;

// 57°, the vertical field of view of every view.
constexpr float kWeatherFov = 0.99483764f;

Value weather_numbers(std::span<const double> values) {
    Value::Array a;
    for (double v : values)
        a.push_back(finite_or_null(v));
    return Value(std::move(a));
}

bool distant(float d) {
    if (!(d > 0.0f)) return false;
    const float metres = 0.043f / d;
    return metres >= 200.0f && metres < 700.0f;
}

}  // namespace

std::vector<WeatherView> weather_views(const std::array<float, 3>& spawn, std::pair<float, float> heading) {
    const auto [hx, hz] = heading;
    const float sx = spawn[0], sy = spawn[1], sz = spawn[2];
    const std::array<float, 3> valley{sx, sy + 1.8f, sz};
    const std::array<float, 3> valley_dir{hx, 0.09f, hz};
    const std::array<float, 3> coast{sx - 28.0f * hx - 16.0f * hz, sy + 32.0f, sz - 28.0f * hz + 16.0f * hx};
    const std::array<float, 3> coast_target{sx + 41.0f * hx, sy + 9.0f, sz + 41.0f * hz};
    const std::array<float, 3> coast_dir{coast_target[0] - coast[0], coast_target[1] - coast[1],
                                         coast_target[2] - coast[2]};
    const std::array<float, 3> sky{coast[0], 100.0f, coast[2]};
    const std::array<float, 3> ridge{coast[0], sy + 32.0f + 11.0f, coast[2]};
    using W = std::array<float, 4>;
    constexpr W fair{0.25f, 0.0f, 0.0f, 0.0f}, clear{0.02f, 0.0f, 0.0f, 0.0f};
    constexpr W rain{0.9f, 0.85f, 0.35f, 0.0f}, fog{0.45f, 0.0f, 0.95f, 0.0f};
    return {
        {"morning-valley", valley, valley_dir, 16.0f, fair},
        {"evening-valley", valley, valley_dir, 417.0f, fair},
        {"blue-hour", valley, {-0.42f, 0.22f, -1.0f}, 422.0f, {0.14f, 0.0f, 0.0f, 0.0f}},
        {"night-valley", valley, valley_dir, 751.0f, fair},
        {"moon-and-stars", sky, {0.5f, 0.78f, -0.32f}, 751.0f, clear},
        {"stars-subpixel", sky, {0.50045f, 0.78f, -0.31955f}, 751.0f, clear},
        {"rain-valley", valley, valley_dir, 16.0f, rain},
        {"fog-valley", valley, valley_dir, 16.0f, fog},
        {"coast-morning", coast, coast_dir, 16.0f, clear},
        {"coast-overcast", coast, coast_dir, 16.0f, {0.85f, 0.0f, 0.12f, 0.0f}},
        {"coast-rain", coast, coast_dir, 16.0f, rain},
        {"coast-storm", coast, coast_dir, 16.0f, {1.0f, 1.0f, 0.65f, 1.0f}},
        {"coast-fog", coast, coast_dir, 16.0f, fog},
        {"coast-sunset", coast, coast_dir, 405.0f, {0.12f, 0.0f, 0.0f, 0.0f}},
        {"coast-night", coast, coast_dir, 543.0f, clear},
        {"moon-over-ridges", ridge, {-0.32945415f, 0.4573836f, -0.82599044f}, 919.0f, clear},
    };
}

bool meter_valid(const std::array<float, 4>& m) {
    return std::isfinite(m[0]) && m[1] > 0.0f && m[3] >= 768.0f;
}

Value weather_view_measures(std::span<const uint8_t> readback, uint32_t width, uint32_t height,
                            const std::array<float, 4>& meter, double coverage) {
    const uint64_t n = uint64_t(width) * height;
    const uint64_t colour = std::min<uint64_t>(n * 4, readback.size() / 4 * 4);
    const uint64_t pixels = colour / 4;
    std::array<uint64_t, 256> bins{};
    float luma_sum = 0.0f;
    double r = 0.0, g = 0.0, b = 0.0, chroma = 0.0;
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint8_t* p = readback.data() + 4 * i;
        const float l = pixel_luma_f32(p);
        bins[std::clamp<int>(int(std::round(l)), 0, 255)] += 1;
        luma_sum += l;
        r += p[0];
        g += p[1];
        b += p[2];
        chroma += double(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}));
    }
    const float count = float(n);
    uint64_t median = 0, seen = 0;
    for (; median < 255; ++median) {
        seen += bins[median];
        if (seen >= n / 2) break;
    }
    Value::Object o;
    o.emplace("exposure", weather_numbers(std::array<double, 4>{meter[0], meter[1], meter[2], meter[3]}));
    o.emplace("mean", finite_or_null(n ? luma_sum / count : 0.0f));
    o.emplace("median", Value(median));
    o.emplace("coverage", finite_or_null(coverage));
    const double dn = n ? double(n) : 1.0;
    o.emplace("mean_rgb", weather_numbers(std::array<double, 3>{r / dn, g / dn, b / dn}));
    o.emplace("mean_chroma", finite_or_null(chroma / dn));

    // The distant band: pixels whose cross of five depths lies between 200 and 700 m.
    const bool has_depth = readback.size() >= n * 8;
    if (width >= 3 && height >= 3 && has_depth && pixels == n) {
        auto depth = [&](uint32_t x, uint32_t y) {
            float d;
            std::memcpy(&d, readback.data() + n * 4 + (uint64_t(y) * width + x) * 4, 4);
            return d;
        };
        auto luma = [&](uint32_t x, uint32_t y) {
            return pixel_luma_f32(readback.data() + (uint64_t(y) * width + x) * 4);
        };
        uint64_t counted = 0;
        double contrast_sum = 0.0, luma_total = 0.0;
        for (uint32_t y = 1; y + 1 < height; ++y)
            for (uint32_t x = 1; x + 1 < width; ++x) {
                if (!distant(depth(x, y)) || !distant(depth(x - 1, y)) || !distant(depth(x + 1, y)) ||
                    !distant(depth(x, y - 1)) || !distant(depth(x, y + 1)))
                    continue;
                const float l = luma(x, y);
                const float around = luma(x - 1, y) + luma(x + 1, y) + luma(x, y - 1) + luma(x, y + 1);
                contrast_sum += std::abs(l - 0.25f * around);
                luma_total += l;
                ++counted;
            }
        if (counted > 0) {
            Value::Object band;
            band.emplace("pixels", Value(counted));
            band.emplace("mean_luma", finite_or_null(luma_total / double(counted)));
            band.emplace("local_contrast", finite_or_null(contrast_sum / double(counted)));
            o.emplace("distant_terrain", Value(std::move(band)));
        }
    }
    return Value(std::move(o));
}

double difference_from_clear(std::span<const uint8_t> image, std::span<const uint8_t> reference,
                             uint64_t pixels) {
    const uint64_t both = std::min<uint64_t>({reference.size() / 4, image.size() / 4, pixels});
    uint64_t sum = 0;
    for (uint64_t i = 0; i < both; ++i)
        for (int c = 0; c < 3; ++c)
            sum += uint64_t(std::abs(int(image[4 * i + c]) - int(reference[4 * i + c])));
    return double(sum) / (3.0 * double(pixels));
}

bool weather_front_changed(double difference) {
    return difference > 3.0;
}

bool compared_with_clear(std::string_view name) {
    return name == "coast-overcast" || name == "coast-rain" || name == "coast-storm" || name == "coast-fog";
}

Result<Value> run_weather_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The weather scene needs the GPU context and the probe world");
    const std::array<float, 3> spawn = ctx.world->spawn_point();
    const auto heading = world::spawn_heading(ctx.seed, spawn[0], spawn[2]);
    const uint64_t n = uint64_t(ctx.width) * ctx.height;
    std::vector<uint8_t> clear;
    Value::Object result;
    for (const WeatherView& v : weather_views(spawn, heading)) {
        std::array<float, 4> weather{};
        for (size_t i = 0; i < 4; ++i)
            weather[i] = std::clamp(v.weather[i], 0.0f, 1.0f);
        gpu::set_sky_override(*ctx.renderer, v.time, weather);
        ProbeCamera camera;
        camera.eye = v.eye;
        camera.target = {v.eye[0] + v.direction[0], v.eye[1] + v.direction[1], v.eye[2] + v.direction[2]};
        camera.fov = kWeatherFov;
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, camera, v.time, none); !f) return fail(std::move(f.error()));
        auto coverage = save_probe_shot(ctx, v.name);
        if (!coverage) return fail(std::move(coverage.error()));
        auto readback = read_back(ctx, true);
        if (!readback) return fail(std::move(readback.error()));
        auto meter = gpu::read_measured(*ctx.renderer, *ctx.gpu);
        if (!meter) return fail(gpu_error(meter.error()));
        if (!meter_valid(*meter)) return fail("HDR meter returned invalid statistics at " + v.name);
        Value view = weather_view_measures(*readback, ctx.width, ctx.height, *meter, *coverage);
        const std::span<const uint8_t> image(readback->data(), std::min<uint64_t>(readback->size(), n * 4));
        if (v.name == "coast-morning") {
            clear.assign(image.begin(), image.end());
        } else if (compared_with_clear(v.name)) {
            const double d = difference_from_clear(image, clear, n);
            if (!weather_front_changed(d))
                return fail("Weather front failed to change the rendered coast at " + v.name);
            view.as_object()->emplace("mean_difference_from_clear", finite_or_null(d));
        }
        result.emplace(v.name, std::move(view));
    }
    gpu::clear_sky_override(*ctx.renderer);
    return Value(std::move(result));
}

}  // namespace mf::probe
