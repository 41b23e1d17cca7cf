#include "probe/water/waves.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>

#include "base/num.h"
#include "game/core/sight/water_probe.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/waters/waves.h"
#include "world/stream/wave_settings.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

void sort_waves_total(std::vector<float>& v) {
    std::sort(v.begin(), v.end(), [](float a, float b) { return std::strong_order(a, b) < 0; });
}

constexpr float kWavesFov = 1.1170107f;  // 64°
constexpr float kWavesSeaLevel = 3.0f;
constexpr float kFlatWaves = 2.0f;
constexpr float kCodedWaves = 1.0f;

ProbeCamera waves_camera(const std::array<float, 3>& p) {
    ProbeCamera c;
    c.eye = {p[0] - 5.5f, 11.5f, p[2]};
    c.target = {p[0], kWavesSeaLevel, p[2]};
    c.fov = kWavesFov;
    return c;
}

// A float for the report; null when not finite.
Value waves_number(float v) {
    return finite_or_null(double(v));
}

}  // namespace

float sea_state_strength(const std::array<float, 4>& w) {
    const auto level = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return 3.5f + 4.0f * level(w[0]) + 3.0f * level(w[1]) + 8.0f * level(w[3]);
}

float open_sea_wave_height(float strength) {
    const auto& rows = world::wave_spectrum().rows;
    const float v = std::clamp(strength / 2.5f, 0.0f, 7.9999f);
    const auto i = static_cast<size_t>(std::floor(v));
    const float t0 = rows[i].significant_height;
    const float t1 = rows[i + 1].significant_height;
    return t0 + (v - float(i)) * (t1 - t0);
}

float decode_wave_height(uint8_t red, uint8_t green) {
    const float r = float(red) / 255.0f;
    const float g = float(green) / 255.0f;
    // nearest(): halves away from zero, as std::round.
    return 4.0f * (std::round(32.0f * r - g) + g) / 32.0f - 2.0f;
}

std::optional<SeaPoint> pick_open_sea_point(const std::optional<SeaPoint>& best, const SeaPoint& candidate,
                                            bool water) {
    if (!water) return best;
    if (best && std::strong_order(best->score, candidate.score) > 0) return best;
    return candidate;
}

SeaPoint choose_sea_point(const std::array<float, 3>& spot,
                          const std::function<bool(float x, float z)>& water,
                          const std::function<float(float x, float z)>& score) {
    std::optional<SeaPoint> best;
    for (int i = 0; i < 16; ++i) {
        const float theta = float(i) * base::kTwoPi / 16.0f;
        for (const float r : {10.0f, 22.0f}) {
            SeaPoint c;
            c.at = {spot[0] + r * std::cos(theta), spot[1], spot[2] + r * std::sin(theta)};
            const bool wet = water(c.at[0], c.at[2]);
            if (wet) c.score = score(c.at[0], c.at[2]);
            best = pick_open_sea_point(best, c, wet);
        }
    }
    if (best) return *best;
    return {spot, score(spot[0], spot[2])};
}

float sea_point_openness(uint64_t seed, float x, float z) {
    const float gx = x / 8.0f, gz = z / 8.0f;
    const auto cx = base::floor_to<int32_t>(gx);
    const auto cz = base::floor_to<int32_t>(gz);
    const float fx = gx - float(cx), fz = gz - float(cz);
    const float o00 = world::wave_openness(seed, cx, cz);
    const float o10 = world::wave_openness(seed, cx + 1, cz);
    const float o01 = world::wave_openness(seed, cx, cz + 1);
    const float o11 = world::wave_openness(seed, cx + 1, cz + 1);
    const float top = o00 + (o10 - o00) * fx;
    const float bottom = o01 + (o11 - o01) * fx;
    return std::round((top + (bottom - top) * fz) * 512.0f) / 512.0f;
}

WaveSamples sample_wave_pixels(std::span<const uint8_t> colour, uint32_t width, uint32_t height,
                               const glm::mat4& view_projection, const std::array<float, 3>& eye,
                               const std::function<std::optional<float>(float x, float z)>& surface_above,
                               const std::function<float(float x, float z)>& model) {
    WaveSamples out;
    const glm::vec3 e(eye[0], eye[1], eye[2]);
    // In double: the two points lie 4.3 cm apart on the near plane, and 4000 blocks out a float's
    // step is a quarter of a millimetre, enough to turn the ray by a hundredth.
    const glm::dmat4 inverse = glm::inverse(glm::dmat4(view_projection));
    const auto unproject = [&](float nx, float ny, float depth) {
        const glm::dvec4 p = inverse * glm::dvec4(nx, ny, depth, 1.0);
        return glm::dvec3(p) / p.w;
    };
    for (uint32_t j = 0; j < height; j += 2) {
        for (uint32_t k = 0; k < width; k += 2) {
            const size_t i = 4 * (size_t(j) * width + k);
            if (i + 3 >= colour.size()) continue;
            if (colour[i + 3] != 0 || colour[i + 2] != 255) continue;
            const float h = decode_wave_height(colour[i], colour[i + 1]);
            const float nx = 2.0f * (float(k) + 0.5f) / float(width) - 1.0f;
            const float ny = 2.0f * (float(j) + 0.5f) / float(height) - 1.0f;
            const glm::vec3 d(glm::normalize(unproject(nx, ny, 0.5f) - unproject(nx, ny, 1.0f)));
            if (!(d.y <= -0.05f)) continue;
            const float t = (e.y - (kWavesSeaLevel + h)) / -d.y;
            const glm::vec3 q = e + t * d;
            if (!(glm::length(q - e) <= 45.0f)) continue;
            const auto surface = surface_above(q.x, q.z);
            if (!surface || *surface != kWavesSeaLevel) continue;
            out.errors.push_back(std::fabs(h - model(q.x, q.z)));
            out.heights.push_back(h);
        }
    }
    return out;
}

Value wave_agreement(WaveSamples s) {
    sort_waves_total(s.errors);
    const size_t n = s.errors.size();
    const float count = float(std::max<size_t>(n, 1));
    float error_sum = 0.0f, height_sum = 0.0f;
    float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
    for (float e : s.errors)
        error_sum += e;
    for (float h : s.heights) {
        height_sum += h;
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    const float mean_h = height_sum / count;
    float spread = 0.0f;
    for (float h : s.heights)
        spread += (h - mean_h) * (h - mean_h);
    Value::Object o;
    o.emplace("pixels", Value(uint64_t{n}));
    o.emplace("mean_error_m", waves_number(error_sum / count));
    o.emplace("p99_error_m", waves_number(n ? s.errors[99 * n / 100] : 9.0f));
    o.emplace("max_error_m", waves_number(n ? s.errors.back() : 9.0f));
    o.emplace("drawn_height_sd_m", waves_number(std::sqrt(spread / count)));
    o.emplace("drawn_height_range_m", Value(Value::Array{waves_number(lo), waves_number(hi)}));
    return Value(std::move(o));
}

std::optional<std::string> wave_disagreement(float worst_p99, const Value& views) {
    if (worst_p99 < 0.03f) return std::nullopt;
    return fmt::format("GPU and CPU wave heights disagree (p99 {} m): {}", worst_p99,
                       base::json::to_compact(views));
}

Result<std::optional<float>> median_gpu_ms(ProbeContext& ctx, const ProbeCamera& camera, float frame_time,
                                           float mode) {
    ctx.renderer->wave_mode = mode;
    std::vector<float> times;
    for (int i = 0; i < 5; ++i) {
        gpu::StreamingUpdate none;
        auto stats = render_probe_frame(ctx, camera, frame_time, none);
        if (!stats) return fail(std::move(stats.error()));
        if (stats->gpu_ms) times.push_back(*stats->gpu_ms);
    }
    if (times.empty()) return std::optional<float>{};
    sort_waves_total(times);
    return std::optional<float>{times[times.size() / 2]};
}

Result<Value> run_waves_probe(ProbeContext& ctx, const std::array<float, 3>& spot) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The waves scene needs the GPU context and the probe world");
    world::World& world = *ctx.world;
    const uint64_t seed = world.seed();
    const SeaPoint point = choose_sea_point(
        spot,
        [seed](float x, float z) {
            return world::sample_column_cached(seed, base::saturating_cast<int32_t>(std::trunc(x)),
                                               base::saturating_cast<int32_t>(std::trunc(z)))
                       .height < 0;
        },
        [seed](float x, float z) { return sea_point_openness(seed, x, z); });
    const ProbeCamera camera = waves_camera(point.at);
    auto settled = settle_habitat_streaming(world, camera.eye);
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate first = std::move(*settled);
    const float saved_mode = ctx.renderer->wave_mode;
    const glm::mat4 view_projection =
        gpu::camera_matrices(gpu::camera_projection(camera.fov, ctx.width, ctx.height),
                             gpu::camera_view({camera.eye[0], camera.eye[1], camera.eye[2]},
                                              {camera.target[0], camera.target[1], camera.target[2]}),
                             glm::mat4(1.0f))
            .view_projection;
    const uint64_t colour_bytes = uint64_t(ctx.width) * ctx.height * 4;

    float worst = 0.0f;
    Value::Object views;
    for (const SeaState& state : kSeaStates) {
        std::array<float, 4> levels = state.weather;
        for (float& l : levels)
            l = std::clamp(l, 0.0f, 1.0f);
        const float strength = sea_state_strength(state.weather);
        gpu::set_sky_override(*ctx.renderer, state.sky_time, levels);
        world::set_world_waves(world, state.frame_time, strength);
        ctx.renderer->wave_mode = kCodedWaves;
        if (auto f = render_settled_frame(ctx, camera, state.frame_time, first); !f)
            return fail(std::move(f.error()));
        auto pixels = read_back(ctx, true);
        if (!pixels) return fail(std::move(pixels.error()));
        const std::span<const uint8_t> colour(pixels->data(), std::min<size_t>(pixels->size(), colour_bytes));
        WaveSamples samples = sample_wave_pixels(
            colour, ctx.width, ctx.height, view_projection, camera.eye,
            [&world](float x, float z) {
                return game::water_surface_above(world, {x, 2.5f, z});
            },
            [&world](float x, float z) { return world::water_surface_at(world, kWavesSeaLevel, x, z); });
        Value agreement = wave_agreement(std::move(samples));
        const auto p99 = agreement.find("p99_error_m")->as_number();
        worst = std::max(worst, p99 ? float(*p99) : 9.0f);

        ctx.renderer->wave_mode = saved_mode;
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, camera, state.frame_time, none); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, std::string("waves-") + state.name); !s)
            return fail(std::move(s.error()));
        auto waved = median_gpu_ms(ctx, camera, state.frame_time, saved_mode);
        if (!waved) return fail(std::move(waved.error()));
        auto flat = median_gpu_ms(ctx, camera, state.frame_time, kFlatWaves);
        if (!flat) return fail(std::move(flat.error()));
        ctx.renderer->wave_mode = saved_mode;

        Value::Object o;
        o.emplace("agreement", std::move(agreement));
        o.emplace("gpu_ms_waves", *waved ? waves_number(**waved) : Value());
        o.emplace("gpu_ms_flat", *flat ? waves_number(**flat) : Value());
        o.emplace("open_sea_hs_m", waves_number(open_sea_wave_height(strength)));
        o.emplace("openness", waves_number(point.score));
        views.emplace(state.name, Value(std::move(o)));
    }
    world::set_world_waves(world, 0.0f, 0.0f);
    gpu::clear_sky_override(*ctx.renderer);
    Value all(std::move(views));
    if (auto message = wave_disagreement(worst, all)) return fail(*message);
    Value::Object out;
    out.emplace("spot", Value(Value::Array{waves_number(point.at[0]), waves_number(point.at[1]),
                                           waves_number(point.at[2])}));
    out.emplace("views", std::move(all));
    return Value(std::move(out));
}

}  // namespace mf::probe
