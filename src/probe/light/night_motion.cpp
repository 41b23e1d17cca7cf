#include "probe/light/night_motion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "probe/shared/pixels.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "probe/weather/weather_probe.h"
#include "world/stream/world.h"
#include "world/water/spawn_heading.h"

namespace mf::probe {
namespace {

using base::json::Value;

// 63°, the vertical field of view of the walks.
constexpr float kWalkFov = 1.0995574f;

template <typename T>
void keep_largest(T& running, T v) {
    if (v > running) running = v;
}

}  // namespace

std::pair<float, float> walk_direction(std::pair<float, float> heading) {
    const auto [hx, hz] = heading;
    const float inverse = 1.0f / std::sqrt(hx * hx + hz * hz);
    if (!(std::isfinite(inverse) && inverse > 0.0f)) return {1.0f, 0.0f};
    return {hx * inverse, hz * inverse};
}

std::vector<WalkView> walk_views(const std::array<float, 3>& spawn, std::pair<float, float> heading) {
    const auto [hx, hz] = heading;
    const auto [fx, fz] = walk_direction(heading);
    const float sx = spawn[0], sy = spawn[1], sz = spawn[2];
    const float ex = (sx - 28.0f * hx) - 16.0f * hz;
    const float ez = 16.0f * hx + (sz - 28.0f * hz);
    const std::array<float, 3> valley{sx, sy + 1.8f, sz};
    const std::array<float, 3> sky_dir{0.5f, 0.55f, -0.32f};
    return {
        {"night-walk-valley", valley, {fx, 0.12f, fz}, 751.0f},
        {"night-walk-sky", {ex, 100.0f, ez}, sky_dir, 751.0f},
        {"night-walk-sky-far", {ex + 2500.0f, 100.0f, ez - 1800.0f}, sky_dir, 751.0f},
        {"day-walk-valley", valley, {fx, 0.12f, fz}, 16.0f},
    };
}

ProbeCamera walk_camera(const WalkView& view, std::pair<float, float> walk, int m) {
    const auto [fx, fz] = walk;
    const float t = float(m) / 60.0f;
    const float d = 4.3f * t;
    const float b = 0.03f * std::sin(11.0f * t);
    const float v = 0.02f * std::sin(22.0f * t);
    ProbeCamera c;
    c.eye = {view.eye[0] + d * fx + b * -fz, view.eye[1] + v, view.eye[2] + d * fz + b * fx};
    c.target = {c.eye[0] + view.direction[0], c.eye[1] + view.direction[1], c.eye[2] + view.direction[2]};
    c.fov = kWalkFov;
    return c;
}

WalkFrame walk_frame(std::span<const uint8_t> readback, uint64_t pixels, const std::array<float, 4>& meter) {
    WalkFrame f;
    const uint64_t colour = std::min<uint64_t>(pixels * 4, readback.size());
    f.colour.assign(readback.begin(), readback.begin() + colour);
    const uint64_t depths = readback.size() > colour ? (readback.size() - colour) / 4 : 0;
    f.sky.resize(std::min(depths, pixels));
    for (uint64_t i = 0; i < f.sky.size(); ++i) {
        float d;
        std::memcpy(&d, readback.data() + colour + 4 * i, 4);
        // The renderer's far value is 0: nothing was drawn there.
        f.sky[i] = std::abs(d) <= 0.00001f ? 1 : 0;
    }
    f.meter = meter;
    return f;
}

PairChange frame_pair_change(const WalkFrame& a, const WalkFrame& b) {
    const uint64_t pixels = std::min(a.colour.size() / 4, b.colour.size() / 4);
    double sum = 0.0;
    uint64_t over = 0;
    PairChange out;
    for (uint64_t i = 0; i < pixels; ++i) {
        if (i >= a.sky.size() || i >= b.sky.size() || !a.sky[i] || !b.sky[i]) continue;
        const float h = std::abs(pixel_luma_f32(&a.colour[4 * i]) - pixel_luma_f32(&b.colour[4 * i]));
        sum += h;
        over += h > 6.0f;
        out.largest = std::max(out.largest, h);
        ++out.compared;
    }
    const double n = double(std::max<uint64_t>(out.compared, 1));
    out.mean = sum / n;
    out.share = double(over) / n;
    return out;
}

double image_pair_change(const WalkFrame& a, const WalkFrame& b) {
    const uint64_t pixels = std::min(a.colour.size() / 4, b.colour.size() / 4);
    double sum = 0.0;
    for (uint64_t i = 0; i < pixels; ++i)
        sum += std::abs(pixel_luma_f32(&a.colour[4 * i]) - pixel_luma_f32(&b.colour[4 * i]));
    return sum / double(std::max<uint64_t>(pixels, 1));
}

Result<Value> walk_view_measures(const WalkView& view, std::span<const WalkFrame> frames) {
    double mean = 0.0, share = 0.0, image = 0.0;
    float largest = 0.0f;
    uint64_t compared = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        const PairChange c = frame_pair_change(frames[i - 1], frames[i]);
        keep_largest(mean, c.mean);
        keep_largest(share, c.share);
        keep_largest(largest, c.largest);
        keep_largest(image, image_pair_change(frames[i - 1], frames[i]));
        compared = c.compared;
    }
    if (view.name.starts_with("night-walk-sky") && !(mean < 1.0 && share < 0.01))
        return fail(fmt::format("Night sky moves with the camera at {}: mean {:.2f}, share {:.4f}", view.name,
                                mean, share));
    float low = std::numeric_limits<float>::infinity(), high = 0.0f;
    Value::Array exposure;
    for (const WalkFrame& f : frames) {
        exposure.push_back(finite_or_null(f.meter[0]));
        if (std::isnan(f.meter[0])) continue;
        low = std::min(low, f.meter[0]);
        high = std::max(high, f.meter[0]);
    }
    low = std::max(low, 0.000001f);
    Value::Object o;
    o.emplace("exposure", Value(std::move(exposure)));
    o.emplace("exposure_swing_ev", finite_or_null(std::log2(high / low)));
    o.emplace("image_frame_change_mean", finite_or_null(image));
    o.emplace("sky_frame_change_max", finite_or_null(largest));
    o.emplace("sky_frame_change_mean", finite_or_null(mean));
    o.emplace("sky_pixels", Value(compared));
    o.emplace("sky_pixels_changed_over_6", finite_or_null(share));
    return Value(std::move(o));
}

Result<Value> run_night_motion_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The night motion scene needs the GPU context and the probe world");
    const std::array<float, 3> spawn = ctx.world->spawn_point();
    const auto heading = world::spawn_heading(ctx.seed, spawn[0], spawn[2]);
    const auto walk = walk_direction(heading);
    const uint64_t pixels = uint64_t(ctx.width) * ctx.height;
    Value::Object result;
    for (const WalkView& view : walk_views(spawn, heading)) {
        gpu::set_sky_override(*ctx.renderer, view.time, {0.02f, 0.0f, 0.0f, 0.0f});
        std::vector<WalkFrame> frames;
        for (int m = 0; m < 6; ++m) {
            const float at = 40.0f + float(m) / 60.0f;
            gpu::StreamingUpdate none;
            if (auto f =
                    render_probe_frame(ctx, walk_camera(view, walk, m), at, none, {}, {}, false, double(at));
                !f)
                return fail(std::move(f.error()));
            auto readback = read_back(ctx, true);
            if (!readback) return fail(std::move(readback.error()));
            auto meter = gpu::read_measured(*ctx.renderer, *ctx.gpu);
            if (!meter) return fail(gpu_error(meter.error()));
            frames.push_back(walk_frame(*readback, pixels, *meter));
        }
        auto measures = walk_view_measures(view, frames);
        if (!measures) return fail(std::move(measures.error()));
        result.emplace(view.name, std::move(*measures));
    }
    gpu::clear_sky_override(*ctx.renderer);
    return Value(std::move(result));
}

}  // namespace mf::probe
