#include "probe/water/seascape.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "base/num.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "probe/water/waves.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kSeascapeFov = 1.1170107f;         // 64°
constexpr float kSeascapeHalfFovTan = 0.6248693f;  // tan(32°)
constexpr float kSeascapePlane = 3.0f;
constexpr float kSeascapeEye = 10.0f;

struct SeascapeView {
    const char* name;
    float sky_time;
    std::array<float, 4> weather;
};
constexpr SeascapeView kSeascapeViews[] = {
    {"open-sea-day", 106.0f, {0.19f, 0.0f, 0.0f, 0.0f}},
    {"open-sea-sunset", 407.0f, {0.13f, 0.0f, 0.0f, 0.0f}},
    {"open-sea-storm", 220.0f, {0.96f, 0.79f, 0.53f, 0.8f}},
};

Value sea_number(float v) {
    return finite_or_null(double(v));
}

}  // namespace

int32_t count_open_sea(const SeaColumnFn& column, float x, float z, int heading) {
    float hx = 1.0f, hz = 0.0f, px = 0.0f, pz = 1.0f;
    if (heading != 0) {
        const float theta = (float(heading) * 6.2831855f) * 0.03125f;
        hx = std::cos(theta);
        hz = std::sin(theta);
        px = -hz;
        pz = hx;
    }
    int32_t count = 0;
    for (int n = 0; n < 50; ++n) {
        const float d = 15.0f + 9.0f * float(n);
        for (const float f : {-0.55f, -0.25f, 0.0f, 0.25f, 0.55f}) {
            const auto sx = base::floor_to<int32_t>(x + d * (hx + f * px));
            const auto sz = base::floor_to<int32_t>(z + d * (hz + f * pz));
            const SeaColumnSample c = column(sx, sz);
            if (c.height <= 0 && c.ocean) ++count;
        }
    }
    return count;
}

SeaHeading pick_sea_heading(const SeaColumnFn& column, float x, float z) {
    int best = 0;
    int32_t best_count = count_open_sea(column, x, z, 0);
    for (int i = 1; i < 32; ++i) {
        const int32_t c = count_open_sea(column, x, z, i);
        if (c >= best_count) {
            best = i;
            best_count = c;
        }
    }
    SeaHeading out;
    out.count = best_count;
    if (best != 0) {
        const float theta = (float(best) * 6.2831855f) * 0.03125f;
        out.vector = {std::cos(theta), 0.0f, std::sin(theta)};
    }
    return out;
}

std::optional<size_t> sea_band_of(float distance) {
    for (size_t i = 0; i < std::size(kSeaBands); ++i)
        if (distance >= kSeaBands[i].near && distance < kSeaBands[i].far) return i;
    return std::nullopt;
}

Value sea_band_stats(std::span<const Rgb> pixels) {
    const size_t n = pixels.size();
    std::vector<float> lumas;
    lumas.reserve(n);
    uint64_t pale = 0;
    std::array<uint64_t, 3> sums{};
    for (const Rgb& p : pixels) {
        const float luma = 0.2126f * float(p[0]) + 0.7152f * float(p[1]) + 0.0722f * float(p[2]);
        const auto [lo, hi] = std::minmax({p[0], p[1], p[2]});
        if (luma > 175.0f && hi - lo < 33) ++pale;
        for (size_t c = 0; c < 3; ++c)
            sums[c] += p[c];
        lumas.push_back(luma);
    }
    std::sort(lumas.begin(), lumas.end(), [](float a, float b) { return std::strong_order(a, b) < 0; });
    const float count = float(n);
    Value::Object o;
    o.emplace("pixels", Value(uint64_t{n}));
    if (n == 0) return Value(std::move(o));
    o.emplace("pale_fraction", sea_number(float(pale) / count));
    o.emplace("median", sea_number(lumas[n / 2]));
    o.emplace("p95", sea_number(lumas[95 * n / 100]));
    o.emplace("p5", sea_number(lumas[n / 20]));
    o.emplace("mean_rgb",
              Value(Value::Array{sea_number(float(sums[0]) / count), sea_number(float(sums[1]) / count),
                                 sea_number(float(sums[2]) / count)}));
    return Value(std::move(o));
}

std::array<std::vector<Rgb>, 4> sea_band_pixels(std::span<const uint8_t> colour, std::span<const float> depth,
                                                uint32_t width, uint32_t height, const ProbeCamera& camera) {
    std::array<std::vector<Rgb>, 4> bands;
    const glm::vec3 eye(camera.eye[0], camera.eye[1], camera.eye[2]);
    const glm::vec3 f = glm::normalize(glm::vec3(camera.target[0], camera.target[1], camera.target[2]) - eye);
    const glm::vec3 s = glm::normalize(glm::vec3(-f.z, 0.0f, f.x));
    const glm::vec3 u_axis = glm::cross(s, f);
    const uint32_t first = width / 8;
    const uint32_t last = 7 * width / 8;
    const uint32_t columns = last > first ? (last - first + 1) / 2 : 0;
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t k = 0; k < columns; ++k) {
            const uint32_t c = first + 2 * k;
            const size_t i = size_t(r) * width + c;
            if (4 * i + 3 >= colour.size() || i >= depth.size()) continue;
            const float v = 1.0f - (float(r) + 0.5f) * 2.0f / float(height);
            const float u = ((float(c) + 0.5f) * 2.0f / float(width) - 1.0f) * float(width) / float(height);
            const glm::vec3 d = glm::normalize(f + kSeascapeHalfFovTan * (u * s + v * u_axis));
            if (!(d.y < -0.0001f)) continue;
            const float t = (eye.y - kSeascapePlane) / -d.y;
            const auto band = sea_band_of(t);
            if (!band) continue;
            const float q = depth[i];
            float g = q > 0.0f ? 0.043f / q : 1e9f;
            g = g / glm::dot(d, f);
            if (0.94f * t - 1.0f > g) continue;
            bands[*band].push_back({colour[4 * i], colour[4 * i + 1], colour[4 * i + 2]});
        }
    }
    return bands;
}

std::optional<ShoreCamera> find_shore_camera(const BlockFn& block, const std::array<int32_t, 3>& o,
                                             int32_t dx, int32_t dz) {
    const int32_t cx = o[0] + dx, cy = o[1], cz = o[2] + dz;
    if (block(cx, cy, cz) != world::Block::Water) return std::nullopt;
    static constexpr std::array<std::array<int32_t, 2>, 4> kSteps = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    for (const auto& [tx, tz] : kSteps) {
        if (!world::is_solid(block(cx - tx, cy, cz - tz))) continue;
        if (block(cx + 2 * tx, cy, cz + 2 * tz) != world::Block::Water) continue;
        ProbeCamera cam;
        cam.eye = {float(cx) + 0.5f + 2.6f * float(tx) - 1.3f * float(tz), float(cy) + 2.5f,
                   float(cz) + 0.5f + 2.6f * float(tz) + 1.3f * float(tx)};
        cam.target = {float(cx) + 0.5f - 0.5f * float(tx), float(cy) + 1.0f,
                      float(cz) + 0.5f - 0.5f * float(tz)};
        cam.fov = kSeascapeFov;
        if (world::is_solid(block(base::floor_to<int32_t>(cam.eye[0]), base::floor_to<int32_t>(cam.eye[1]),
                                  base::floor_to<int32_t>(cam.eye[2]))))
            continue;
        return ShoreCamera{dx * dx + dz * dz, cam};
    }
    return std::nullopt;
}

std::optional<ShoreCamera> nearest_shore_camera(const BlockFn& block, const std::array<int32_t, 3>& origin) {
    std::optional<ShoreCamera> best;
    for (int32_t dz = -32; dz <= 32; ++dz)
        for (int32_t dx = -32; dx <= 32; ++dx) {
            auto hit = find_shore_camera(block, origin, dx, dz);
            if (hit && (!best || hit->offset2 < best->offset2)) best = hit;
        }
    return best;
}

Result<Value> run_seascape_probe(ProbeContext& ctx, const std::array<float, 3>& position) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The seascape scene needs the GPU context and the probe world");
    world::World& world = *ctx.world;
    const uint64_t seed = world.seed();
    const float x = position[0], z = position[2];
    const SeaHeading heading = pick_sea_heading(
        [seed](int32_t cx, int32_t cz) {
            const world::Column c = world::sample_column_cached(seed, cx, cz);
            return SeaColumnSample{c.height, c.terrain_class == 0};
        },
        x, z);
    const auto& h = heading.vector;
    ProbeCamera camera;
    camera.eye = {x, kSeascapeEye, z};
    camera.target = {x + h[0], kSeascapeEye - 0.115f, z + h[2]};
    camera.fov = kSeascapeFov;
    auto settled = settle_habitat_streaming(world, camera.eye);
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate first = std::move(*settled);
    const size_t pixels = size_t(ctx.width) * ctx.height;

    Value::Object views;
    for (const SeascapeView& view : kSeascapeViews) {
        gpu::set_sky_override(*ctx.renderer, view.sky_time, view.weather);
        auto stats = render_until_uploaded(ctx, camera, view.sky_time, first);
        if (!stats) return fail(std::move(stats.error()));
        if (auto s = save_probe_shot(ctx, view.name); !s) return fail(std::move(s.error()));
        auto bytes = read_back(ctx, true);
        if (!bytes) return fail(std::move(bytes.error()));
        const std::span<const uint8_t> colour(bytes->data(), std::min(bytes->size(), 4 * pixels));
        std::vector<float> depth(pixels, 0.0f);
        if (bytes->size() >= 8 * pixels) std::memcpy(depth.data(), bytes->data() + 4 * pixels, 4 * pixels);
        const auto bands = sea_band_pixels(colour, depth, ctx.width, ctx.height, camera);
        Value::Object o;
        for (size_t b = 0; b < bands.size(); ++b)
            if (!bands[b].empty()) o.emplace(kSeaBands[b].name, sea_band_stats(bands[b]));
        views.emplace(view.name, Value(std::move(o)));
    }

    const std::array<int32_t, 3> origin{base::floor_to<int32_t>(x), 2, base::floor_to<int32_t>(z)};
    const auto shore = nearest_shore_camera(
        [&world](int32_t bx, int32_t by, int32_t bz) {
            return world::block_at(world, {bx, by, bz});
        },
        origin);
    if (shore) {
        gpu::set_sky_override(*ctx.renderer, 106.0f, {0.19f, 0.0f, 0.0f, 0.0f});
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, shore->camera, 106.0f, none); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, "shore-foam"); !s) return fail(std::move(s.error()));
    }
    gpu::clear_sky_override(*ctx.renderer);
    auto waves = run_waves_probe(ctx, position);
    if (!waves) return fail(std::move(waves.error()));

    Value::Object out;
    out.emplace("eye", Value(Value::Array{sea_number(x), sea_number(kSeascapeEye), sea_number(z)}));
    out.emplace("heading", Value(Value::Array{sea_number(h[0]), sea_number(0.0f), sea_number(h[2])}));
    out.emplace("views", Value(std::move(views)));
    out.emplace("waves", std::move(*waves));
    return Value(std::move(out));
}

}  // namespace mf::probe
