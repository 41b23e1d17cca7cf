#include "probe/weather/rain_shots.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/num.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/pixels.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kRainShotClock = 220.0f;
constexpr std::array<float, 4> kRainShotWeather{0.85f, 0.85f, 0.35f, 0.0f};
constexpr float kChangedLuma = 2.5f;

struct RainShot {
    const char* name;
    int camera;  // 0 yard, 1 inside, 2 pit
    bool keep_precipitation;
    float wetness, puddles;
};
constexpr RainShot kRainShots[] = {
    {"weather-yard-dry", 0, false, 0.0f, 0.0f},    {"weather-yard-wet", 0, false, 1.0f, 0.0f},
    {"weather-yard-rain", 0, true, 1.0f, 0.0f},    {"weather-inside-dry", 1, false, 0.0f, 0.0f},
    {"weather-inside-rain", 1, true, 1.0f, 0.75f}, {"weather-pit-dry", 2, false, 1.0f, 0.0f},
    {"weather-pit-puddle", 2, false, 1.0f, 0.9f},
};

void put_word(std::vector<std::byte>& bytes, size_t at, float v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

struct RainFrame {
    std::vector<uint8_t> colour;
    std::vector<float> depth;
};

// Renders the view four times (three to settle, the fourth read back), saves the shot and
// returns its colour image and depth plane.
Result<RainFrame> shoot_rain_view(ProbeContext& ctx, const char* name, const ProbeCamera& camera,
                                  std::span<const std::byte> weather, gpu::StreamingUpdate& first,
                                  double& clock) {
    gpu::set_renderer_block(*ctx.renderer, weather);
    for (int i = 0; i < 4; ++i) {
        gpu::StreamingUpdate update = std::exchange(first, {});
        clock += 2.0;
        auto stats = render_probe_frame(ctx, camera, kRainShotClock, update, {}, {}, false, clock);
        if (!stats) return fail(std::move(stats.error()));
    }
    if (auto saved = save_probe_shot(ctx, name); !saved) return fail(std::move(saved.error()));
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    const size_t n = size_t(ctx.width) * ctx.height;
    RainFrame shot;
    shot.colour.assign(bytes->begin(), bytes->begin() + std::ptrdiff_t(std::min(bytes->size(), 4 * n)));
    shot.depth.assign(n, 0.0f);
    if (bytes->size() >= 8 * n) std::memcpy(shot.depth.data(), bytes->data() + 4 * n, 4 * n);
    return shot;
}

struct ClassLuma {
    uint64_t count = 0;
    double a = 0.0, b = 0.0;  // luma sums in the two shots
};

ClassLuma class_luma(std::span<const ViewPoint> points, std::span<const uint8_t> a,
                     std::span<const uint8_t> b, const std::function<bool(const ViewPoint&)>& selected) {
    ClassLuma c;
    const size_t n = std::min({points.size(), a.size() / 4, b.size() / 4});
    for (size_t i = 0; i < n; ++i) {
        if (!selected(points[i])) continue;
        ++c.count;
        c.a += pixel_luma_f32(&a[4 * i]);
        c.b += pixel_luma_f32(&b[4 * i]);
    }
    return c;
}

double mean_of(double sum, uint64_t count) {
    return count == 0 ? std::numeric_limits<double>::quiet_NaN() : sum / double(count);
}

std::optional<double> number_in(const Value::Object& o, std::string_view key) {
    const auto it = o.find(key);
    return it == o.end() ? std::nullopt : it->second.as_number();
}

}  // namespace

std::vector<std::byte> rain_view_weather(std::span<const uint8_t> bytes, bool keep_precipitation,
                                         float wetness, float puddles) {
    std::vector<std::byte> out(std::max<size_t>(bytes.size(), 80));
    if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
    if (!keep_precipitation) {
        put_word(out, 0, 0.0f);
        put_word(out, 4, 0.0f);
    }
    put_word(out, 8, wetness);
    put_word(out, 12, puddles);
    std::memset(out.data() + 64, 0, 16);
    return out;
}

std::vector<ViewPoint> unproject_depth(uint32_t width, uint32_t height, const glm::mat4& inverse,
                                       std::span<const float> depth) {
    const size_t n = std::min(depth.size(), size_t(width) * height);
    std::vector<ViewPoint> out(n);
    for (size_t i = 0; i < n; ++i) {
        const float d = depth[i];
        if (!(d > 0.0f)) continue;
        const float c = float(i % width), r = float(i / width);
        const glm::vec4 ndc{2.0f * (c + 0.5f) / float(width) - 1.0f, 2.0f * (r + 0.5f) / float(height) - 1.0f,
                            d, 1.0f};
        const glm::vec4 p = inverse * ndc;
        out[i] = {true, p.x / p.w, p.y / p.w, p.z / p.w};
    }
    return out;
}

double share_of_changed_points(std::span<const uint8_t> a, std::span<const uint8_t> b,
                               std::span<const ViewPoint> points,
                               const std::function<bool(const ViewPoint&)>& selected) {
    uint64_t counted = 0, changed = 0;
    const size_t n = std::min({points.size(), a.size() / 4, b.size() / 4});
    for (size_t i = 0; i < n; ++i) {
        if (!selected(points[i])) continue;
        ++counted;
        if (std::fabs(pixel_luma_f32(&a[4 * i]) - pixel_luma_f32(&b[4 * i])) > kChangedLuma) ++changed;
    }
    return counted == 0 ? std::numeric_limits<double>::quiet_NaN() : double(changed) / double(counted);
}

bool is_yard_ground(const RainFixture& f, const ViewPoint& p) {
    const float ff = float(f.floor);
    return p.hit && std::fabs(p.y - ff) < 0.06f &&
           (std::fabs(p.x - f.cx) > 4.6f || std::fabs(p.z - f.cz) > 4.6f);
}

bool is_inside_floor(const RainFixture& f, const ViewPoint& p) {
    const float ff = float(f.floor);
    return p.hit && std::fabs(p.y - ff) < 0.06f && std::fabs(p.x - f.cx) < 2.4f &&
           std::fabs(p.z - f.cz) < 2.4f;
}

bool is_pit_floor(const RainFixture& f, const ViewPoint& p) {
    const float pit = float(f.floor - 1);
    return p.hit && std::fabs(p.y - pit) < 0.06f && f.cx + 4.6f < p.x && p.x < f.cx + 6.4f &&
           f.cz + 3.6f < p.z && p.z < f.cz + 5.4f;
}

RainCameras rain_cameras(const RainFixture& f) {
    const float ff = float(f.floor), cx = f.cx, cz = f.cz;
    return {ProbeCamera{{cx + 6.5f, ff + 1.7f, cz - 4.5f}, {cx + 1.0f, ff + 0.6f, cz + 1.0f}, 1.0821041f},
            ProbeCamera{{cx - 1.5f, ff + 1.6f, cz - 1.5f}, {cx + 1.0f, ff + 0.2f, cz + 1.0f}, kProbeFov},
            ProbeCamera{{cx + 5.5f, ff + 1.9f, cz + 1.6f}, {cx + 5.5f, ff - 0.6f, cz + 4.5f}, 0.9599311f}};
}

Result<Value::Object> take_rain_shots(ProbeContext& ctx, const RainFixture& f,
                                      std::span<const uint8_t> weather_bytes, Value::Object& shots) {
    if (!ctx.has_gpu()) return fail("The rain shots need the GPU context");
    gpu::set_sky_override(*ctx.renderer, kRainShotClock, kRainShotWeather);
    const RainCameras cams = rain_cameras(f);
    const ProbeCamera* by_index[] = {&cams.yard, &cams.inside, &cams.pit};
    std::vector<RainFrame> taken;
    gpu::StreamingUpdate first = ctx.take_harvest();
    double clock = 0.0;
    for (const RainShot& s : kRainShots) {
        const auto bytes = rain_view_weather(weather_bytes, s.keep_precipitation, s.wetness, s.puddles);
        auto shot = shoot_rain_view(ctx, s.name, *by_index[s.camera], bytes, first, clock);
        if (!shot) return fail(std::move(shot.error()));
        taken.push_back(std::move(*shot));
        shots.insert_or_assign(s.name, Value(true));
    }
    gpu::set_renderer_block(*ctx.renderer, {});

    auto points_of = [&](const ProbeCamera& c, const RainFrame& shot) {
        const glm::mat4 inverse =
            gpu::camera_matrices(
                gpu::camera_projection(c.fov, ctx.width, ctx.height),
                gpu::camera_view({c.eye[0], c.eye[1], c.eye[2]}, {c.target[0], c.target[1], c.target[2]}),
                glm::mat4(1.0f))
                .inverse_view_projection;
        return unproject_depth(ctx.width, ctx.height, inverse, shot.depth);
    };
    const std::vector<ViewPoint> yard = points_of(cams.yard, taken[0]);
    const std::vector<ViewPoint> inside = points_of(cams.inside, taken[3]);
    const std::vector<ViewPoint> pit = points_of(cams.pit, taken[5]);
    const auto yard_test = [&](const ViewPoint& p) { return is_yard_ground(f, p); };
    const auto floor_test = [&](const ViewPoint& p) { return is_inside_floor(f, p); };
    const auto pit_test = [&](const ViewPoint& p) { return is_pit_floor(f, p); };
    const ClassLuma y = class_luma(yard, taken[0].colour, taken[1].colour, yard_test);
    const ClassLuma fl = class_luma(inside, taken[3].colour, taken[4].colour, floor_test);
    const ClassLuma pt = class_luma(pit, taken[5].colour, taken[6].colour, pit_test);
    const std::vector<ViewPoint> everywhere(yard.size(), ViewPoint{true});

    Value::Object out;
    out.emplace("yard_pixels", Value(y.count));
    out.emplace("yard_luma_dry", finite_or_null(mean_of(y.a, y.count)));
    out.emplace("yard_luma_wet", finite_or_null(mean_of(y.b, y.count)));
    out.emplace("floor_pixels", Value(fl.count));
    out.emplace("floor_luma_dry", finite_or_null(mean_of(fl.a, fl.count)));
    out.emplace("floor_luma_rain", finite_or_null(mean_of(fl.b, fl.count)));
    out.emplace("pit_pixels", Value(pt.count));
    out.emplace("pit_luma_wet", finite_or_null(mean_of(pt.a, pt.count)));
    out.emplace("pit_luma_puddle", finite_or_null(mean_of(pt.b, pt.count)));
    out.emplace("wet_darkening", finite_or_null(mean_of(y.b, y.count) / mean_of(y.a, y.count)));
    out.emplace("floor_change", finite_or_null(mean_of(fl.b, fl.count) / mean_of(fl.a, fl.count)));
    out.emplace("rain_streak_pixels_yard_view",
                finite_or_null(share_of_changed_points(taken[1].colour, taken[2].colour, everywhere,
                                                       [](const ViewPoint&) { return true; })));
    out.emplace("rain_pixels_on_inside_floor", finite_or_null(share_of_changed_points(
                                                   taken[3].colour, taken[4].colour, inside, floor_test)));
    out.emplace("pit_pixels_changed_by_puddle",
                finite_or_null(share_of_changed_points(taken[5].colour, taken[6].colour, pit, pit_test)));
    return out;
}

std::optional<std::string> rain_render_failure(const Value::Object& summary) {
    const Value::Object none;
    const auto it = summary.find("render");
    const Value::Object* render = it == summary.end() ? nullptr : it->second.as_object();
    if (!render) render = &none;
    auto message = [&](std::string_view text) {
        return std::string(text) + base::json::to_compact(Value(summary));
    };
    auto at = [&](std::string_view key) { return number_in(*render, key).value_or(std::nan("")); };
    if (!(at("floor_pixels") >= 51.0 && at("yard_pixels") >= 51.0 && at("pit_pixels") >= 21.0))
        return message("the probe views miss their targets: ");
    if (!(at("yard_luma_wet") < 0.95 * at("yard_luma_dry"))) return message("wet ground is not darker: ");
    if (!(std::fabs(at("floor_change") - 1.0) < 0.03))
        return message("the floor inside changes in the rain: ");
    if (!(at("rain_streak_pixels_yard_view") > 0.002)) return message("no rain streaks seen from the yard: ");
    if (!(at("rain_pixels_on_inside_floor") < 0.01)) return message("rain streaks inside the house: ");
    if (!(at("pit_pixels_changed_by_puddle") > 0.3)) return message("the puddle does not change the pit: ");
    return std::nullopt;
}

}  // namespace mf::probe
