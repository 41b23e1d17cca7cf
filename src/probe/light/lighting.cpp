#include "probe/light/lighting.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "gpu/frame/renderer.h"
#include "probe/runner/scenes.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/pixels.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "probe/shared/view.h"
#include "world/core/pos.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kHallTime = 2.0f;
constexpr float kSoilTime = 106.0f;
// The longest a fixture wait may go without a chunk or an upload moving.
constexpr int kFixtureWaitSeconds = 35;
constexpr int kWarmFrames = 4;

std::string f32_text(float v) {
    std::string out;
    base::json::Writer w(out, false);
    w.f32(v);
    return out;
}

Value eye_value(const std::array<float, 3>& e) {
    return Value(Value::Array{f32_value(e[0]), f32_value(e[1]), f32_value(e[2])});
}

// The seconds since the first fixture frame: the light field paces its bakes by this clock, so
// a fixture held at one sky time still bakes its own place.
double fixture_clock() {
    static const auto start = std::chrono::steady_clock::now();
    return elapsed_seconds(start);
}

ProbeCamera camera_of(const std::array<float, 3>& eye, const std::array<float, 3>& look, float fov) {
    return {eye, {eye[0] + look[0], eye[1] + look[1], eye[2] + look[2]}, fov};
}

// Sets the renderer's lighting control for one render and puts it back to 0 afterwards. Both
// renders of a pair pass one clock, so neither the exposure nor the light field's blend moves
// between them.
Result<gpu::RenderStats> render_with_control(ProbeContext& fx, const ProbeCamera& camera, float time,
                                             uint8_t control, double now) {
    fx.renderer->lighting_control = control;
    gpu::StreamingUpdate none;
    auto stats = render_probe_frame(fx, camera, time, none, {}, {}, false, now);
    fx.renderer->lighting_control = 0;
    return stats;
}

// Streams the fixture world around `focus` and renders `camera` until the world is loaded and
// idle and nothing waits for upload. The first frame drops the chunks of the world drawn before.
Result<void> wait_for_fixture(ProbeContext& fx, const ProbeCamera& camera, float time,
                              const std::array<float, 3>& focus, std::string_view timeout) {
    ProgressGuard progress{std::chrono::seconds(kFixtureWaitSeconds)};
    gpu::StreamingUpdate update = drop_all_chunks(*fx.renderer);
    for (;;) {
        gpu::merge_streaming_update(
            update, gpu::streaming_update_from(world::stream_world(*fx.world, focus[0], focus[1], focus[2])));
        auto stats = render_probe_frame(fx, camera, time, update, {}, {}, false, fixture_clock());
        if (!stats) return fail(std::move(stats.error()));
        update = {};
        const world::StreamCounts c = fx.world->stream_counts();
        if (c.loaded > 0 && world::streaming_at_rest(c) && stats->upload.queued == 0) return {};
        if (progress.stalled(streaming_mark(c, stats->upload.queued))) return fail(std::string(timeout));
    }
}

// The light field bakes on its own thread: frames until it covers the eye. Each view waits, so
// the first render of a pair does not see the field of the view before.
Result<void> wait_for_fixture_light(ProbeContext& fx, const ProbeCamera& camera, float time) {
    LightFieldSteps steps;
    steps.frame = [&]() -> Result<void> {
        gpu::StreamingUpdate none;
        auto stats = render_probe_frame(fx, camera, time, none, {}, {}, false, fixture_clock());
        if (!stats) return fail(std::move(stats.error()));
        return {};
    };
    steps.field_ready = [&] { return light_field_ready(fx, camera); };
    steps.pause = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    auto ready = wait_for_light_field(steps);
    if (!ready) return fail(std::move(ready.error()));
    if (!*ready) base::log("[probe] the light field did not cover the fixture view within 40 frames");
    return {};
}

uint64_t colour_bytes_of(const ProbeContext& ctx) {
    return uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
}

}  // namespace

std::vector<world::BlockEdit> lighting_hall_edits() {
    using world::Block;
    std::vector<world::BlockEdit> edits;
    for (int32_t x = -6; x <= 8; ++x)
        for (int32_t y = 81; y <= 89; ++y)
            for (int32_t z = -18; z <= 7; ++z) {
                Block b = Block::Air;
                if (y == 81)
                    b = Block::Planks;
                else if (y == 89)
                    b = Block::Brick;
                else if (x == -6 && z >= -5 && z <= 2 && y >= 83 && y <= 87)
                    b = Block::Air;
                else if (x == -6 || x == 8 || z == -18 || z == 7)
                    b = Block::Brick;
                edits.push_back({{x, y, z}, b});
            }
    for (const auto& [x, z] : {std::pair{-3, -14}, {6, -12}, {4, -5}, {-4, 4}, {5, 4}})
        edits.push_back({{x, 84, z}, Block::Lantern});
    return edits;
}

std::vector<world::BlockEdit> soil_fixture_edits() {
    using world::Block;
    std::vector<world::BlockEdit> edits;
    for (int32_t x = -8; x <= 8; ++x)
        for (int32_t y = 78; y <= 95; ++y)
            for (int32_t z = -6; z <= 3; ++z)
                edits.push_back({{x, y, z}, Block::Air});
    for (int32_t x = -5; x <= 5; ++x)
        for (int32_t y = 84; y <= 88; ++y)
            edits.push_back({{x, y, -6}, y == 88 ? Block::Grass : Block::Dirt});
    constexpr Block kStrip[] = {Block::Grass, Block::Sand, Block::Stone, Block::Dirt};
    for (int32_t x = -6; x <= 5; ++x)
        for (int32_t z = -5; z <= -2; ++z)
            edits.push_back({{x, 79, z}, kStrip[(x + 6) / 3]});
    return edits;
}

std::vector<LightingView> lighting_first_views() {
    const auto& s = kHallSun;
    auto along_sun = [&](std::array<float, 3> p, float t) {
        return std::array<float, 3>{p[0] + t * s[0], p[1] + t * s[1], p[2] + t * s[2]};
    };
    std::vector<LightingView> views;
    std::vector<std::array<float, 3>> candidates{{47.0f, 52.0f, -70.0f}};
    for (int i = 0; i < 15; ++i) {
        const float a = base::kTwoPi * float(i) / 15.0f;
        candidates.push_back({47.0f + 60.0f * std::cos(a), 52.0f, -70.0f + 60.0f * std::sin(a)});
    }
    for (const auto& p : candidates)
        views.push_back({"sun-photosphere", along_sun(p, (105.0f - p[1]) / s[1]), s, 32.0f, 1});
    views.push_back({"sun-cloud", along_sun({-7.0f, 52.0f, 68.0f}, 53.0f / s[1]), s, 32.0f, 1});
    views.push_back({"sun-roof", {-1.0f, 83.8f, 1.0f}, s, 32.0f, 1});
    views.push_back({"placed-lantern-detail", {-3.13f, 85.62f, -12.25f}, {0.63f, -0.26f, -1.25f}, 48.0f, 2});
    views.push_back({"hall-lanterns", {-1.0f, 83.8f, 1.0f}, {0.0f, 0.2f, -15.0f}, 64.0f, 2});
    return views;
}

namespace {

struct ControlPairView {
    const char* name;
    std::array<float, 3> eye;
    std::array<float, 3> look;
    uint8_t first;
    uint8_t second;
};
constexpr ControlPairView kControlPairs[] = {
    {"daylight-at-opening", {-2.6f, 83.9f, 0.4f}, {-1.0f, -0.13f, -1.0f}, 2, 3},
    {"daylight-in-hall", {0.5f, 83.8f, -3.5f}, {0.32f, -0.63f, -1.0f}, 2, 3},
    {"paving-relief", {0.5f, 83.8f, -3.5f}, {0.32f, -0.63f, -1.0f}, 0, 4},
};

// Each view under control 0 and under its mode; the first sun candidate whose disc
// shows is kept.
Result<void> run_first_views(ProbeContext& fx, Value::Object& result) {
    int remaining = 16;
    for (const LightingView& v : lighting_first_views()) {
        const bool photosphere = std::string_view(v.name) == "sun-photosphere";
        if (photosphere && result.contains("sun-photosphere")) continue;
        if (photosphere) --remaining;
        const ProbeCamera camera = camera_of(v.eye, v.look, v.fov_degrees * base::kRadiansPerDegree);
        // The sun views look at open sky high above the hall, which the light field never covers.
        const bool sky_view = photosphere || std::string_view(v.name) == "sun-cloud";
        if (!sky_view)
            if (auto w = wait_for_fixture_light(fx, camera, kHallTime); !w) return fail(std::move(w.error()));
        const double now = fixture_clock();
        // Frames at the pair's clock first: the light field's share rises by a quarter a frame
        // after a new bake, and the exposure settles on this view.
        for (int warm = 0; warm < kWarmFrames; ++warm)
            if (auto f = render_with_control(fx, camera, kHallTime, 0, now); !f)
                return fail(std::move(f.error()));
        auto a_stats = render_with_control(fx, camera, kHallTime, 0, now);
        if (!a_stats) return fail(std::move(a_stats.error()));
        if (auto s = save_probe_shot(fx, v.name); !s) return fail(std::move(s.error()));
        auto a = read_back(fx, false);
        if (!a) return fail(std::move(a.error()));
        auto b_stats = render_with_control(fx, camera, kHallTime, v.mode, now);
        if (!b_stats) return fail(std::move(b_stats.error()));
        auto b = read_back(fx, false);
        if (!b) return fail(std::move(b.error()));
        const LightingPair m = measure_lighting_pair(*a, *b, fx.target->width, fx.target->height, camera.fov);
        auto verdict =
            judge_lighting_view(v.name, m, a_stats->active_lanterns, a_stats->detailed_lanterns, remaining);
        if (!verdict) return fail(std::move(verdict.error()));
        if (*verdict == ViewVerdict::Drop) continue;
        Value::Object o;
        o.emplace("centre_difference", f32_value(m.centre_difference));
        o.emplace("eye", eye_value(v.eye));
        o.emplace("mean_difference", f32_value(m.mean_difference));
        o.emplace("pixels_brightened_over_5", Value(m.brightened));
        o.emplace("radius_pixels", f32_value(m.radius_pixels));
        o.emplace("active_lanterns", Value(uint64_t{a_stats->active_lanterns}));
        o.emplace("fixture_triangles", Value(a_stats->fixture_triangles));
        o.emplace("full_detail_lanterns", Value(uint64_t{a_stats->detailed_lanterns}));
        result[v.name] = Value(std::move(o));
    }
    return {};
}

// The control pairs, whose depth planes must agree.
Result<void> run_control_pairs(ProbeContext& fx, Value::Object& result) {
    const uint64_t n = colour_bytes_of(fx);
    for (const ControlPairView& v : kControlPairs) {
        const ProbeCamera camera = camera_of(v.eye, v.look, 0.9424778f);
        if (auto w = wait_for_fixture_light(fx, camera, kHallTime); !w) return fail(std::move(w.error()));
        const double now = fixture_clock();
        for (int warm = 0; warm < kWarmFrames; ++warm)
            if (auto f = render_with_control(fx, camera, kHallTime, v.first, now); !f)
                return fail(std::move(f.error()));
        if (auto f = render_with_control(fx, camera, kHallTime, v.first, now); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(fx, v.name); !s) return fail(std::move(s.error()));
        auto a = read_back(fx, true);
        if (!a) return fail(std::move(a.error()));
        if (auto f = render_with_control(fx, camera, kHallTime, v.second, now); !f)
            return fail(std::move(f.error()));
        auto b = read_back(fx, true);
        if (!b) return fail(std::move(b.error()));
        auto m = measure_control_pair(v.name, *a, *b, n);
        if (!m) return fail(std::move(m.error()));
        if (auto c = judge_control_pair(v.name, *m, n); !c) return fail(std::move(c.error()));
        Value::Object o;
        o.emplace("identical_depth", Value(true));
        o.emplace("mean_difference", f32_value(m->mean_difference));
        o.emplace("pixels_changed_over_5", Value(m->changed));
        result[v.name] = Value(std::move(o));
    }
    return {};
}

// Two readbacks of one length with the same bytes after the colour image.
bool same_depth(std::span<const uint8_t> a, std::span<const uint8_t> b, uint64_t colour_bytes) {
    return a.size() == b.size() && a.size() >= colour_bytes &&
           std::equal(a.begin() + colour_bytes, a.end(), b.begin() + colour_bytes);
}

int axis_index(Axis a) {
    return a == Axis::X ? 0 : a == Axis::Y ? 1 : 2;
}

float coordinate(const SurfacePoint& p, Axis a) {
    return a == Axis::X ? p.x : a == Axis::Y ? p.y : p.z;
}

double mean_of(std::span<const double> v) {
    double s = 0.0;
    for (double x : v)
        s += x;
    return s / double(v.size());
}

}  // namespace

LightingPair measure_lighting_pair(std::span<const uint8_t> a, std::span<const uint8_t> b, uint32_t width,
                                   uint32_t height, float fov) {
    LightingPair m;
    const float w = float(width);
    const float h = float(height);
    m.radius_pixels = std::max(h * 0.012220608f / (2.0f * std::tan(fov / 2.0f)), 1.0f);
    const float disc = std::max(0.75f * m.radius_pixels, 1.0f);
    const size_t pixels = std::min(a.size(), b.size()) / 4;
    double sum = 0.0;
    double centre_sum = 0.0;
    uint64_t centre_count = 0;
    for (size_t i = 0; i < pixels && width > 0; ++i) {
        const uint8_t* pa = &a[4 * i];
        const uint8_t* pb = &b[4 * i];
        const float d = float((int(pa[0]) - pb[0]) + (int(pa[1]) - pb[1]) + (int(pa[2]) - pb[2])) / 3.0f;
        sum += d;
        if (d > 5.0f) ++m.brightened;
        const float dx = float(i % width) + 0.5f - w / 2.0f;
        const float dy = float(i / width) + 0.5f - h / 2.0f;
        if (dx * dx + dy * dy < disc * disc) {
            centre_sum += d;
            ++centre_count;
        }
    }
    m.centre_difference = float(centre_sum / double(centre_count < 2 ? 1 : centre_count));
    m.mean_difference = a.size() >= 4 ? float(sum / double(a.size() / 4)) : 0.0f;
    return m;
}

Result<ViewVerdict> judge_lighting_view(std::string_view name, const LightingPair& m,
                                        uint32_t active_lanterns, uint32_t detailed_lanterns, int remaining) {
    if (name == "sun-photosphere") {
        if (m.centre_difference > 17.0f) return ViewVerdict::Record;
        if (remaining > 0) return ViewVerdict::Drop;
        return fail("The sun disc must appear on a clear line of sight (" + f32_text(m.centre_difference) +
                    ")");
    }
    if (name == "sun-cloud" || name == "sun-roof") {
        if (m.centre_difference < 7.0f) return ViewVerdict::Record;
        return fail("The intervening cloud or roof must extinguish the solar disc (" + std::string(name) +
                    ": " + f32_text(m.centre_difference) + ")");
    }
    if (name == "placed-lantern-detail") {
        if (detailed_lanterns != 0 && m.mean_difference > 3.0f) return ViewVerdict::Record;
        return fail("Close inspection must reveal the full lantern and its lit surroundings");
    }
    if (m.mean_difference > 5.0f && active_lanterns != 0) return ViewVerdict::Record;
    return fail("The placed lamps must light the hall floor and walls (" + f32_text(m.mean_difference) + ")");
}

Result<ControlPair> measure_control_pair(std::string_view name, std::span<const uint8_t> a,
                                         std::span<const uint8_t> b, uint64_t colour_bytes) {
    if (!same_depth(a, b, colour_bytes))
        return fail("The material/lighting control changed geometric depth for " + std::string(name));
    ControlPair m;
    m.changed = count_changed_pixels(a.first(colour_bytes), b.first(colour_bytes), 5);
    const uint64_t pixels = colour_bytes / 4;
    double sum = 0.0;
    for (uint64_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c)
            sum += (int(a[4 * i + c]) - int(b[4 * i + c])) / 3.0;
    m.mean_difference = pixels ? float(sum / double(pixels)) : 0.0f;
    return m;
}

Result<void> judge_control_pair(std::string_view name, const ControlPair& m, uint64_t colour_bytes) {
    if (name == "daylight-at-opening" && !(m.mean_difference > 1.5f))
        return fail("No daylight entered the masonry interior (" + f32_text(m.mean_difference) + ")");
    if (name == "paving-relief" && !(m.changed > colour_bytes / 400))
        return fail("No visible close relief on the pavement");
    return {};
}

uint64_t ground_pixels_brightened(std::span<const uint8_t> a, std::span<const uint8_t> b, uint32_t width,
                                  uint32_t height) {
    const uint32_t columns = 6 * width / 10;
    const uint32_t half = height / 2;
    uint64_t count = 0;
    for (uint32_t row = half + 1; row < height; ++row)
        for (uint32_t col = 0; col < columns; ++col) {
            const size_t i = (size_t(row) * width + col) * 4;
            if (i >= a.size() || i >= b.size()) continue;
            if (int(a[i]) > std::min(int(b[i]) + 5, 255)) ++count;
        }
    return count;
}

std::vector<SurfacePoint> project_pixels_to_plane(uint32_t width, uint32_t height, const ProbeCamera& camera,
                                                  std::span<const uint8_t> colour, Axis axis, float value) {
    const auto& e = camera.eye;
    std::array<float, 3> f{camera.target[0] - e[0], camera.target[1] - e[1], camera.target[2] - e[2]};
    auto normalise = [](std::array<float, 3> v) {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return l > 0.0f ? std::array<float, 3>{v[0] / l, v[1] / l, v[2] / l} : v;
    };
    auto cross = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                    a[0] * b[1] - a[1] * b[0]};
    };
    f = normalise(f);
    const std::array<float, 3> right = normalise(cross(f, {0.0f, 1.0f, 0.0f}));
    const std::array<float, 3> up = cross(right, f);
    const float t = std::tan(camera.fov / 2.0f);
    const int k = axis_index(axis);
    std::vector<SurfacePoint> points;
    if (width == 0 || height == 0) return points;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) {
            const size_t i = (size_t(r) * width + c) * 4;
            if (i + 3 > colour.size()) return points;
            const float u = ((float(c) + 0.5f) * 2.0f / float(width) - 1.0f) * float(width) / float(height);
            const float v = 1.0f - (float(r) + 0.5f) * 2.0f / float(height);
            std::array<float, 3> ray;
            for (int j = 0; j < 3; ++j)
                ray[j] = f[j] + t * (u * right[j] + v * up[j]);
            ray = normalise(ray);
            const float s = (value - e[k]) / ray[k];
            if (!(s > 0.0f)) continue;
            points.push_back({e[0] + s * ray[0], e[1] + s * ray[1], e[2] + s * ray[2], float(colour[i]),
                              float(colour[i + 1]), float(colour[i + 2])});
        }
    return points;
}

double colour_step_across(std::span<const SurfacePoint> points, Axis across, float c, Axis along, float d,
                          float e, std::span<const Window> windows) {
    const int third = 3 - axis_index(across) - axis_index(along);
    const Axis third_axis = third == 0 ? Axis::X : third == 1 ? Axis::Y : Axis::Z;
    double sum = 0.0;
    int counted = 0;
    for (const Window& w : windows) {
        std::array<double, 3> one{}, two{};
        uint64_t n1 = 0, n2 = 0;
        for (const SurfacePoint& p : points) {
            const float a = coordinate(p, along);
            const float q = coordinate(p, third_axis);
            if (a < w.low + 0.1f || a > w.high - 0.1f || q < d || q > e) continue;
            const float delta = coordinate(p, across) - c;
            std::array<double, 3>* side = nullptr;
            if (delta >= 0.03f && delta < 0.13f) {
                side = &one;
                ++n1;
            } else if (delta >= -0.13f && delta < -0.03f) {
                side = &two;
                ++n2;
            }
            if (!side) continue;
            (*side)[0] += p.r;
            (*side)[1] += p.g;
            (*side)[2] += p.b;
        }
        if (n1 <= 4 || n2 <= 4) continue;
        double step = 0.0;
        for (int j = 0; j < 3; ++j)
            step += std::abs(one[j] / double(n1) - two[j] / double(n2));
        sum += step / 3.0;
        ++counted;
    }
    return counted ? sum / counted : std::nan("");
}

Value soil_measures(std::span<const SurfacePoint> wall, std::span<const SurfacePoint> floor) {
    Value::Object o;
    std::vector<Window> rows;
    for (int x = -4; x < 4; ++x)
        rows.push_back({float(x), float(x + 1)});
    const std::vector<Window> columns{{84.0f, 85.0f}, {85.0f, 86.0f}, {86.0f, 87.0f}, {87.0f, 88.0f}};
    auto across_y = [&](float c) {
        return colour_step_across(wall, Axis::Y, c, Axis::X, -5.5f, -4.5f, rows);
    };
    auto across_x = [&](float c) {
        return colour_step_across(wall, Axis::X, c, Axis::Y, -5.5f, -4.5f, columns);
    };
    o.emplace("sod_to_soil_step", finite_or_null(across_y(88.0f)));
    o.emplace("soil_to_soil_step", finite_or_null((across_y(87.0f) + across_y(86.0f)) / 2.0));
    o.emplace("soil_interior_step", finite_or_null((across_y(86.5f) + across_y(85.5f)) / 2.0));
    std::vector<double> edges, inner;
    for (int i = -3; i <= 3; ++i) {
        edges.push_back(across_x(float(i)));
        inner.push_back(across_x(float(i) + 0.5f));
    }
    o.emplace("vertical_edge_step", finite_or_null(mean_of(edges)));
    o.emplace("vertical_interior_step", finite_or_null(mean_of(inner)));

    // How far below the grass block's top green reaches, in 400 bins of 2 cm across the wall.
    std::array<float, 400> bins{};
    for (const SurfacePoint& p : wall) {
        if (!(p.y >= 88.0f && p.y < 89.0f && std::abs(p.x) < 4.0f && p.g > 1.06f * p.r && p.g > p.b))
            continue;
        const int bin = std::min(int(std::floor((p.x + 4.0f) * 50.0f)), 399);
        bins[size_t(bin)] = std::max(bins[size_t(bin)], 89.0f - p.y);
    }
    double m = 0.0;
    for (float b : bins)
        m += b;
    m /= 400.0;
    double v = 0.0;
    for (float b : bins)
        v += (b - m) * (b - m);
    double q = 0.0;
    for (size_t k = 0; k < 350; ++k)
        q += std::abs(double(bins[k]) - double(bins[k + 50]));
    o.emplace("fringe_depth_cm", finite_or_null(m * 100.0));
    o.emplace("fringe_spread_cm", finite_or_null(std::sqrt(v / 400.0) * 100.0));
    o.emplace("fringe_block_repeat_cm", finite_or_null(q / 350.0 * 100.0));

    const Window strip[] = {{-5.0f, -1.0f}};
    auto floor_step = [&](float c) {
        return colour_step_across(floor, Axis::X, c, Axis::Z, 79.5f, 80.5f, strip);
    };
    o.emplace("ground_junction_steps_grass_sand_stone_dirt",
              Value(Value::Array{finite_or_null(floor_step(-3.0f)), finite_or_null(floor_step(0.0f)),
                                 finite_or_null(floor_step(3.0f))}));
    o.emplace(
        "ground_same_material_edge_step",
        finite_or_null((floor_step(-5.0f) + floor_step(-2.0f) + floor_step(1.0f) + floor_step(4.0f)) / 4.0));
    o.emplace(
        "ground_interior_step",
        finite_or_null((floor_step(-4.5f) + floor_step(-1.5f) + floor_step(1.5f) + floor_step(4.5f)) / 4.0));
    return Value(std::move(o));
}

Result<Value> run_soil_fixture(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The soil fixture needs the GPU context");
    world::World world =
        world::World::create(195, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 2);
    world.replace_edits(soil_fixture_edits());
    ProbeContext fx = fixture_context(ctx, world);
    const ProbeCamera seams{{0.02f, 86.9f, -0.2f}, {0.02f, 86.9f, -5.0f}, 0.9773844f};
    const ProbeCamera ground{{0.01f, 83.2f, 1.4f}, {0.01f, 80.0f, -3.4f}, 1.0471976f};
    gpu::set_sky_override(*fx.renderer, kSoilTime, {0.19f, 0.0f, 0.0f, 0.0f});
    auto measured = [&]() -> Result<Value> {
        if (auto w = wait_for_fixture(fx, seams, kSoilTime, seams.eye, "Soil fixture generation timed out");
            !w)
            return fail(std::move(w.error()));
        std::array<std::vector<SurfacePoint>, 2> points;
        const std::array<std::pair<const ProbeCamera*, const char*>, 2> views{
            {{&seams, "soil-seams"}, {&ground, "ground-junctions"}}};
        for (size_t i = 0; i < views.size(); ++i) {
            gpu::StreamingUpdate none;
            if (auto f =
                    render_probe_frame(fx, *views[i].first, kSoilTime, none, {}, {}, false, fixture_clock());
                !f)
                return fail(std::move(f.error()));
            if (auto s = save_probe_shot(fx, views[i].second); !s) return fail(std::move(s.error()));
            auto colour = read_back(fx, false);
            if (!colour) return fail(std::move(colour.error()));
            points[i] = i == 0 ? project_pixels_to_plane(fx.target->width, fx.target->height, seams, *colour,
                                                         Axis::Z, -5.0f)
                               : project_pixels_to_plane(fx.target->width, fx.target->height, ground, *colour,
                                                         Axis::Y, 80.0f);
        }
        return soil_measures(points[0], points[1]);
    }();
    gpu::clear_sky_override(*fx.renderer);
    return measured;
}

Result<Value> run_lighting_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The lighting fixtures need the GPU context");
    const auto start = std::chrono::steady_clock::now();
    Value::Object result;
    {
        world::World world =
            world::World::create(194, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 2);
        world.replace_edits(lighting_hall_edits());
        ProbeContext fx = fixture_context(ctx, world);
        // The hall's sky follows its own sky time.
        gpu::clear_sky_override(*fx.renderer);
        const ProbeCamera wait_camera{{-1.0f, 83.8f, 1.0f}, {-1.0f, 83.8f, 0.0f}, 0.9948377f};
        if (auto w = wait_for_fixture(fx, wait_camera, kHallTime, wait_camera.eye,
                                      "Lighting fixture generation timed out");
            !w)
            return fail(std::move(w.error()));
        if (auto w = wait_for_fixture_light(fx, wait_camera, kHallTime); !w)
            return fail(std::move(w.error()));
        if (auto v = run_first_views(fx, result); !v) return fail(std::move(v.error()));
        if (auto v = run_control_pairs(fx, result); !v) return fail(std::move(v.error()));
    }
    auto soil = run_soil_fixture(ctx);
    if (!soil) return fail(std::move(soil.error()));
    result["soil-seams"] = std::move(*soil);
    base::log("[probe] lighting fixtures in {:.0f} ms", elapsed_ms(start));
    return Value(std::move(result));
}

Result<Value> run_handheld_lamp_probe(ProbeContext& ctx, const ProbeCamera& camera,
                                      std::span<const models::PosedPart> parts,
                                      std::span<const world::ShapeInstance> instances) {
    constexpr float kNight = 690.0f;
    const uint64_t n = colour_bytes_of(ctx);
    gpu::StreamingUpdate none;
    auto lit = render_probe_frame(ctx, camera, kNight, none, parts, instances);
    if (!lit) return fail(std::move(lit.error()));
    if (!lit->handheld_lantern) return fail("The equipped lantern must emit from its hand socket");
    auto a = read_back(ctx, true);
    if (!a) return fail(std::move(a.error()));
    if (auto s = save_probe_shot(ctx, "handheld-lamp-at-night"); !s) return fail(std::move(s.error()));
    ctx.renderer->lighting_control = 5;
    auto dark = render_probe_frame(ctx, camera, kNight, none, parts, instances);
    ctx.renderer->lighting_control = 0;
    if (!dark) return fail(std::move(dark.error()));
    auto b = read_back(ctx, true);
    if (!b) return fail(std::move(b.error()));
    if (!same_depth(*a, *b, n))
        return fail("Removing illumination must preserve the lantern and world geometry");
    const uint64_t count = ground_pixels_brightened(*a, *b, ctx.target->width, ctx.target->height);
    if (!(count > n / 4000))
        return fail("The lamp in hand casts no light on the ground (" + std::to_string(count) + " pixels)");
    return Value(Value::Object{{"ground_pixels_brightened", Value(count)}, {"identical_depth", Value(true)}});
}

}  // namespace mf::probe
