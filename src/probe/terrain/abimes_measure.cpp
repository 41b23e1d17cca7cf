#include "probe/terrain/abimes_measure.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include "base/num.h"
#include "base/report_numbers.h"
#include "gpu/frame/frame.h"
#include "probe/shared/pixels.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/shots.h"

namespace mf::probe {
namespace {

using base::json::rounded_or_null;
using base::json::Value;

}  // namespace

std::vector<float> readback_depths(std::span<const uint8_t> readback, uint64_t colour_bytes) {
    std::vector<float> out;
    if (readback.size() <= colour_bytes) return out;
    const uint64_t n = (readback.size() - colour_bytes) / 4;
    out.resize(n);
    for (uint64_t i = 0; i < n; ++i)
        std::memcpy(&out[i], readback.data() + colour_bytes + 4 * i, 4);
    return out;
}

FramePixels frame_pixels(std::span<const uint8_t> readback, uint64_t colour_bytes) {
    FramePixels f;
    const uint64_t colour = std::min<uint64_t>(colour_bytes, readback.size()) / 4;
    f.luma.reserve(colour);
    f.rgba.reserve(colour);
    for (uint64_t i = 0; i < colour; ++i) {
        const uint8_t* p = readback.data() + 4 * i;
        f.rgba.push_back({p[0], p[1], p[2], p[3]});
        f.luma.push_back(pixel_luma_of(p));
    }
    for (const float d : readback_depths(readback, colour_bytes))
        f.geometry.push_back(d > 0.0f ? 1 : 0);
    return f;
}

Result<FramePixels> read_frame_pixels(const ProbeContext& ctx) {
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    const uint64_t n = uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
    return frame_pixels(*bytes, n);
}

Value luma_stats(std::vector<double> v) {
    Value::Object o;
    const size_t n = v.size();
    o.emplace("pixels", Value(uint64_t{n}));
    if (n == 0) return Value(std::move(o));
    std::sort(v.begin(), v.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    double sum = 0.0;
    for (const double x : v)
        sum += x;
    const auto at = [&](double q) { return v[size_t(std::floor(q * double(n - 1)))]; };
    const auto share = [&](double t) {
        return double(std::count_if(v.begin(), v.end(), [t](double x) { return x > t; })) / double(n);
    };
    o.emplace("mean", rounded_or_null(sum / double(n), 100.0));
    o.emplace("p50", rounded_or_null(at(0.5), 10.0));
    o.emplace("p95", rounded_or_null(at(0.95), 10.0));
    o.emplace("p99", rounded_or_null(at(0.99), 10.0));
    o.emplace("max", rounded_or_null(v[n - 1], 10.0));
    o.emplace("share_above_8", rounded_or_null(share(8.0), 1000.0));
    o.emplace("share_above_40", rounded_or_null(share(40.0), 1000.0));
    o.emplace("share_above_128", rounded_or_null(share(128.0), 1000.0));
    return Value(std::move(o));
}

Value frame_light_stats(std::span<const double> luma, std::span<const uint8_t> geometry,
                        std::span<const std::array<uint8_t, 4>> rgba) {
    const double d = double(std::max<size_t>(luma.size(), 1));
    uint64_t covered = 0, white = 0;
    for (const uint8_t g : geometry)
        covered += g;
    for (const auto& p : rgba)
        white += std::min({p[0], p[1], p[2]}) > 170 ? 1 : 0;
    std::vector<double> on_geometry;
    for (size_t i = 0; i < luma.size(); ++i)
        if (i < geometry.size() && geometry[i] == 1) on_geometry.push_back(luma[i]);
    Value::Object o;
    o.emplace("depth_coverage", rounded_or_null(double(covered) / d, 1000.0));
    o.emplace("near_white_share", rounded_or_null(double(white) / d, 1000.0));
    o.emplace("geometry", luma_stats(std::move(on_geometry)));
    o.emplace("all", luma_stats(std::vector<double>(luma.begin(), luma.end())));
    return Value(std::move(o));
}

Result<gpu::RenderStats> render_frames(ProbeContext& ctx, const ProbeCamera& camera, uint32_t count) {
    gpu::RenderStats last{};
    for (uint32_t i = 0; i < std::max<uint32_t>(count, 1); ++i) {
        gpu::StreamingUpdate none;
        auto stats = render_probe_frame(ctx, camera, 2.0f + float(i) / 30.0f, none);
        if (!stats) return fail(std::move(stats.error()));
        last = *stats;
    }
    return last;
}

std::vector<double> abs_luma_changes(std::span<const double> a, std::span<const double> b) {
    std::vector<double> out(std::min(a.size(), b.size()));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = std::fabs(a[i] - b[i]);
    return out;
}

std::optional<Value> lit_view_depths(std::span<const double> luma, std::span<const float> depth) {
    std::vector<float> v;
    const size_t n = std::min(luma.size(), depth.size());
    for (size_t i = 0; i < n; ++i)
        if (luma[i] > 8.0) v.push_back(gpu::near_plane / std::max(depth[i], 1e-9f));
    if (v.empty()) return std::nullopt;
    std::sort(v.begin(), v.end(), [](float a, float b) { return std::strong_order(a, b) < 0; });
    const size_t m = v.size();
    return Value(Value::Object{
        {"p10", f32_value(v[m / 10])}, {"p50", f32_value(v[m / 2])}, {"p90", f32_value(v[9 * m / 10])}});
}

BrightPixels scan_bright_pixels(const ProbeCamera& camera, uint32_t width, uint32_t height,
                                std::span<const double> luma, std::span<const std::array<uint8_t, 4>> rgba,
                                std::span<const float> depth,
                                const std::function<world::Block(int32_t, int32_t, int32_t)>& block_at) {
    const glm::vec3 eye{camera.eye[0], camera.eye[1], camera.eye[2]};
    const glm::mat4 vp = gpu::camera_projection(camera.fov, width, height) *
                         gpu::camera_view(eye, {camera.target[0], camera.target[1], camera.target[2]});
    const glm::mat4 inverse = glm::inverse(vp);
    Value::Object counts;
    Value::Array examples;
    const size_t n = std::min({size_t(width) * height, luma.size(), rgba.size(), depth.size()});
    for (size_t k = 0; k < n; k += 7) {
        if (!(luma[k] > 128.0) || !(depth[k] > 0.0f)) continue;
        const float column = float(k % width), row = float(k / width);
        const glm::vec4 ndc{(column + 0.5f) * 2.0f / float(width) - 1.0f,
                            (row + 0.5f) * 2.0f / float(height) - 1.0f, depth[k], 1.0f};
        const glm::vec4 p = inverse * ndc;
        const glm::vec3 q = glm::vec3(p) / p.w;
        const glm::vec3 ray = q - eye;
        const glm::vec3 c = q + 0.03f * ray / glm::length(ray);
        const std::string name(world::block_name(block_at(
            base::floor_to<int32_t>(c.x), base::floor_to<int32_t>(c.y), base::floor_to<int32_t>(c.z))));
        if (examples.size() < 6 && !counts.contains(name)) {
            const auto& px = rgba[k];
            examples.push_back(Value(Value::Object{
                {"pixel", Value(Value::Array{f32_value(column + 0.5f), f32_value(row + 0.5f)})},
                {"at", Value(Value::Array{f32_value(q.x), f32_value(q.y), f32_value(q.z)})},
                {"block", Value(name)},
                {"rgb",
                 Value(Value::Array{Value(uint64_t{px[0]}), Value(uint64_t{px[1]}), Value(uint64_t{px[2]})})},
            }));
        }
        auto [it, fresh] = counts.try_emplace(name, Value(uint64_t{0}));
        it->second = Value(std::get<uint64_t>(it->second.data) + 1);
    }
    return {Value(std::move(counts)), Value(std::move(examples))};
}

}  // namespace mf::probe
