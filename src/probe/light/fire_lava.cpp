#include "probe/light/fire_lava.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <set>

#include "base/log.h"
#include "base/num.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/pixels.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kPoolFov = 1.0471976f;
constexpr float kFlameFov = 0.6981317f;
constexpr float kFlameFocal = 2.7474775f;  // 1 / tan 20 degrees
constexpr auto kFireWait = std::chrono::seconds(90);
constexpr int32_t kFireDepth = 16;
constexpr int32_t kCellOffset = 30;

// The luma of pixel i of a three-byte RGB image.
double fire_luma(std::span<const uint8_t> rgb, size_t i) {
    return pixel_luma_of(&rgb[3 * i]);
}

uint32_t colour_key(std::span<const uint8_t> rgb, size_t i) {
    return uint32_t(rgb[3 * i] >> 4) | uint32_t(rgb[3 * i + 1] >> 4) << 8 |
           uint32_t(rgb[3 * i + 2] >> 4) << 16;
}

// The pixels of the rectangle that keep all eight neighbours inside the image.
struct InnerRange {
    uint64_t x0, x1, y0, y1;
};
InnerRange inner_range(size_t pixels, uint64_t width, const PixelRect& r) {
    const uint64_t height = width ? pixels / width : 0;
    return {std::max<uint64_t>(r.x0, 1), std::min<uint64_t>(width ? width - 1 : 0, r.x1),
            std::max<uint64_t>(r.y0, 1), std::min<uint64_t>(height ? height - 1 : 0, r.y1)};
}

Value fire_round(double v, int places) {
    const double scale = std::pow(10.0, places);
    const double r = std::round(v * scale) / scale;
    return std::isfinite(r) ? Value(r) : Value(nullptr);
}

Value fire_triple(const std::array<float, 3>& v) {
    return Value(Value::Array{finite_or_null(double(v[0])), finite_or_null(double(v[1])),
                              finite_or_null(double(v[2]))});
}

Value camera_value(const ProbeCamera& c) {
    return Value(Value::Object{{"eye", fire_triple(c.eye)}, {"target", fire_triple(c.target)}});
}

// The scene's frames: its world drawn with the run's GPU objects, and the chunks of the world drawn
// before, dropped on the first frame.
struct FireScene {
    ProbeContext fx;
    gpu::StreamingUpdate pending;
};

Result<void> wait_for_fixture(FireScene& s, const ProbeCamera& camera, bool need_loaded,
                              std::string_view timeout) {
    return render_until_streamed(s.fx, camera, 2.0f, std::exchange(s.pending, {}), kFireWait, timeout,
                                 need_loaded);
}

Result<FireCapture> capture_fire_view(FireScene& s, const ProbeCamera& camera, float t,
                                      std::optional<std::string_view> shot) {
    for (int i = 0; i < 11; ++i) {
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(s.fx, camera, t, none); !f) return fail(std::move(f.error()));
    }
    if (shot)
        if (auto saved = save_probe_shot(s.fx, *shot); !saved) return fail(std::move(saved.error()));
    auto bytes = read_back(s.fx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    return split_fire_readback(*bytes, size_t(s.fx.target->width) * s.fx.target->height);
}

}  // namespace

FireCapture split_fire_readback(std::span<const uint8_t> bytes, size_t n) {
    FireCapture c;
    c.rgb.reserve(n * 3);
    for (size_t i = 0; i < n && 4 * i + 3 < bytes.size(); ++i)
        c.rgb.insert(c.rgb.end(), bytes.begin() + std::ptrdiff_t(4 * i),
                     bytes.begin() + std::ptrdiff_t(4 * i + 3));
    c.depth.assign(n, 0.0f);
    if (bytes.size() >= n * 8) std::memcpy(c.depth.data(), bytes.data() + n * 4, n * 4);
    return c;
}

PixelRect central_rect(uint64_t w, uint64_t h) {
    return {w / 4, 3 * w / 4, h / 4, 3 * h / 4};
}

std::vector<world::BlockEdit> fire_fixture_edits(int32_t x, int32_t y, int32_t z) {
    std::vector<world::BlockEdit> edits;
    edits.reserve(2025 + 378);
    for (int32_t dz = -7; dz <= 7; ++dz)
        for (int32_t dy = -2; dy <= 6; ++dy)
            for (int32_t dx = -7; dx <= 7; ++dx) {
                world::Block b = world::Block::Stone;
                if (dx == 5 && dy == 0 && dz == 5)
                    b = world::Block::Torch;
                else if (dy == -1 && dx >= -4 && dx <= 4 && dz >= -4 && dz <= 3)
                    b = world::Block::Lava;
                else if (std::abs(dx) <= 6 && std::abs(dz) <= 6 && dy >= 0 && dy <= 5)
                    b = world::Block::Air;
                edits.push_back({{x + dx, y + dy, z + dz}, b});
            }
    const int32_t xc = x + kCellOffset;
    for (int32_t dz = -4; dz <= 4; ++dz)
        for (int32_t dy = -1; dy <= 4; ++dy)
            for (int32_t dx = -3; dx <= 3; ++dx) {
                world::Block b = world::Block::Stone;
                if (dx == 0 && dy == 0 && dz == 1)
                    b = world::Block::Torch;
                else if (std::abs(dx) <= 2 && std::abs(dz) <= 3 && dy >= 0 && dy <= 3)
                    b = world::Block::Air;
                edits.push_back({{xc + dx, y + dy, z + dz}, b});
            }
    return edits;
}

TextureStats texture_stats(std::span<const uint8_t> rgb, uint64_t w, const PixelRect& rect) {
    const InnerRange r = inner_range(rgb.size() / 3, w, rect);
    std::set<uint32_t> keys;
    double lap = 0.0, high = 0.0, sum = 0.0, sum2 = 0.0;
    uint64_t n = 0;
    for (uint64_t y = r.y0; y < r.y1; ++y)
        for (uint64_t x = r.x0; x < r.x1; ++x) {
            const size_t i = y * w + x;
            const double c = fire_luma(rgb, i);
            double block = 0.0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    block += fire_luma(rgb, size_t(int64_t(i) + dy * int64_t(w) + dx));
            const double m = block / 9.0;
            keys.insert(colour_key(rgb, i));
            lap += std::abs(4.0 * c - fire_luma(rgb, i - 1) - fire_luma(rgb, i + 1) - fire_luma(rgb, i - w) -
                            fire_luma(rgb, i + w));
            high += (c - m) * (c - m);
            sum += c;
            sum2 += c * c;
            ++n;
        }
    const double nn = double(std::max<uint64_t>(n, 1));
    const double mean = sum / nn;
    const double variance = std::max(sum2 / nn - mean * mean, 0.0);
    return {lap / nn, high / std::max(double(n) * variance, 1e-9), mean, std::sqrt(variance), keys.size()};
}

double axis_edge_share(std::span<const uint8_t> rgb, uint64_t w, const PixelRect& rect) {
    const InnerRange r = inner_range(rgb.size() / 3, w, rect);
    uint64_t strong = 0, axis = 0;
    for (uint64_t y = r.y0; y < r.y1; ++y)
        for (uint64_t x = r.x0; x < r.x1; ++x) {
            auto at = [&](int dx, int dy) { return fire_luma(rgb, (y + dy) * w + (x + dx)); };
            const double gx =
                (at(1, -1) + 2.0 * at(1, 0) + at(1, 1)) - (at(-1, -1) + 2.0 * at(-1, 0) + at(-1, 1));
            const double gy =
                (at(-1, 1) + 2.0 * at(0, 1) + at(1, 1)) - (at(-1, -1) + 2.0 * at(0, -1) + at(1, -1));
            if (!(std::sqrt(gx * gx + gy * gy) > 96.0)) continue;
            ++strong;
            double a = std::fmod(std::atan2(gy, gx) * 57.29577951308232, 90.0);
            if (a < 0.0) a += 90.0;
            if (a < 8.0 || a > 82.0) ++axis;
        }
    return double(axis) / double(std::max<uint64_t>(strong, 1));
}

ChangedPixels changed_pixel_share(std::span<const uint8_t> a, std::span<const uint8_t> b, uint64_t w,
                                  const PixelRect& r) {
    const size_t n = std::min(a.size(), b.size()) / 3;
    uint64_t total = 0, changed = 0;
    for (uint64_t y = r.y0; y < r.y1; ++y)
        for (uint64_t x = r.x0; x < r.x1; ++x) {
            const size_t i = y * w + x;
            if (i >= n) continue;
            ++total;
            if (std::abs(fire_luma(a, i) - fire_luma(b, i)) > 12.0) ++changed;
        }
    return {double(changed) / double(std::max<uint64_t>(total, 1)), changed};
}

std::array<float, 2> project_to_pixel(const std::array<float, 3>& eye, const std::array<float, 3>& target,
                                      uint32_t w, uint32_t h, const std::array<float, 3>& p) {
    // The right-handed look-to basis; only x, y and w of the clip point are needed.
    const glm::vec3 e{eye[0], eye[1], eye[2]};
    const glm::vec3 f = glm::normalize(glm::vec3{target[0], target[1], target[2]} - e);
    const glm::vec3 s = glm::normalize(glm::cross(f, glm::vec3{0.0f, 1.0f, 0.0f}));
    const glm::vec3 u = glm::cross(s, f);
    const glm::vec3 q = glm::vec3{p[0], p[1], p[2]} - e;
    const float vx = glm::dot(s, q), vy = glm::dot(u, q), vz = -glm::dot(f, q);
    const float aspect = float(w) / float(h);
    const float cx = kFlameFocal / aspect * vx, cy = -kFlameFocal * vy, cw = -vz;
    return {(cx / cw * 0.5f + 0.5f) * float(w), (cy / cw * 0.5f + 0.5f) * float(h)};
}

PixelRect flame_box(const std::array<float, 3>& eye, const std::array<float, 3>& target, uint32_t w,
                    uint32_t h, const std::array<float, 3>& flame) {
    const auto top = project_to_pixel(eye, target, w, h, {flame[0], flame[1] + 0.32f, flame[2]});
    const auto root = project_to_pixel(eye, target, w, h, {flame[0], flame[1] - 0.09f, flame[2]});
    const auto middle = project_to_pixel(eye, target, w, h, flame);
    const float yt = top[1], yr = root[1], xm = middle[0];
    const float half = 0.55f * std::abs(yr - yt);
    auto whole = [](float v) { return base::saturating_cast<uint64_t>(std::trunc(v)); };
    return {whole(std::max(xm - half, 0.0f)), std::min<uint64_t>(w, whole(xm + half)),
            whole(std::max(std::min(yt, yr), 0.0f)), std::min<uint64_t>(h, whole(std::max(yt, yr)))};
}

FlameScan scan_flame(std::span<const uint8_t> rgb, std::span<const float> depth, uint64_t w,
                     const PixelRect& box) {
    const size_t n = std::min(rgb.size() / 3, depth.size());
    auto flame = [&](uint64_t x, uint64_t y) {
        const size_t i = y * w + x;
        if (i >= n || !(depth[i] > 0.0f)) return false;
        const float distance = 0.043f / depth[i];
        return distance >= 0.5f && distance < 1.4f && fire_luma(rgb, i) > 90.0 &&
               int(rgb[3 * i]) - int(rgb[3 * i + 2]) > 40;
    };
    FlameScan out;
    std::set<uint32_t> keys;
    std::vector<double> green, blue;
    for (uint64_t y = box.y0; y < box.y1; ++y) {
        uint64_t pixels = 0, runs = 0;
        double r = 0.0, g = 0.0, b = 0.0;
        for (uint64_t x = box.x0; x < box.x1; ++x) {
            if (!flame(x, y)) continue;
            const size_t i = y * w + x;
            ++pixels;
            if (x == box.x0 || !flame(x - 1, y)) ++runs;
            r += rgb[3 * i];
            g += rgb[3 * i + 1];
            b += rgb[3 * i + 2];
            keys.insert(colour_key(rgb, i));
        }
        if (pixels == 0) continue;
        green.push_back(g / std::max(r, 1.0));
        blue.push_back(b / std::max(r, 1.0));
        out.runs += runs;
        out.pixels += pixels;
        ++out.rows;
    }
    const size_t rows = green.size();
    const size_t k = std::min(rows, std::max<size_t>(rows / 3, 1));
    auto sum = [](auto first, auto last) {
        double s = -0.0;
        for (; first != last; ++first)
            s += *first;
        return s;
    };
    const double kk = double(std::max<size_t>(k, 1));
    out.green_over_red_tip = sum(green.begin(), green.begin() + std::ptrdiff_t(k)) / kk;
    out.green_over_red_root = sum(green.end() - std::ptrdiff_t(k), green.end()) / kk;
    out.blue_over_red_mean = sum(blue.begin(), blue.end()) / double(std::max<size_t>(rows, 1));
    out.distinct_colours = keys.size();
    return out;
}

LavaBands lava_bands(std::span<const uint8_t> rgb, uint64_t w, const PixelRect& rect) {
    const size_t n = rgb.size() / 3;
    LavaBands out;
    out.bright_rgb = {0.0, 0.0, 0.0};
    uint64_t total = 0;
    for (uint64_t y = rect.y0; y < rect.y1; ++y)
        for (uint64_t x = rect.x0; x < rect.x1; ++x) {
            const size_t i = y * w + x;
            if (i >= n) continue;
            ++total;
            const double l = fire_luma(rgb, i);
            ++out.counts[l < 45.0 ? 0 : l < 120.0 ? 1 : l < 200.0 ? 2 : 3];
            if (l > 120.0)
                for (size_t c = 0; c < 3; ++c)
                    out.bright_rgb[c] += rgb[3 * i + c];
        }
    out.total = std::max<uint64_t>(total, 1);
    out.bright_rgb[0] = std::max(out.bright_rgb[0], 1.0);
    return out;
}

Result<Value> run_fire_lava_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The fire and lava scene needs the GPU context");
    world::World world = fixture_world(ctx);
    const std::array<float, 3> spawn = world.spawn_point();
    const int32_t x = base::floor_to<int32_t>(spawn[0]), z = base::floor_to<int32_t>(spawn[2]);
    const int32_t y = world::world_height_at(world, x, z) - kFireDepth;
    const int32_t xc = x + kCellOffset;
    world.replace_edits(fire_fixture_edits(x, y, z));
    gpu::reset_render_scratch(*ctx.renderer);
    FireScene s{fixture_context(ctx, world), drop_all_chunks(*ctx.renderer)};
    const uint32_t w = ctx.target->width, h = ctx.target->height;
    const float fx = float(x), fy = float(y), fz = float(z), fxc = float(xc);
    const ProbeCamera pool{{fx + 0.5f, fy + 2.6f, fz - 2.6f}, {fx + 0.5f, fy, fz + 1.0f}, kPoolFov};
    const ProbeCamera top{{fx + 0.5f, fy + 2.2f, fz - 0.5f}, {fx + 0.5f, fy, fz - 0.45f}, kPoolFov};
    const ProbeCamera torch{{fxc + 0.5f - 0.15f, fy + 0.7f + 0.08f, fz + 1.5f - 0.9f},
                            {fxc + 0.5f, fy + 0.7f + 0.04f, fz + 1.5f},
                            kFlameFov};

    if (auto wait = wait_for_fixture(s, pool, true, "Fire chamber streaming timed out"); !wait)
        return fail(std::move(wait.error()));
    auto a = capture_fire_view(s, pool, 2.0f, "fire-lava-pool");
    if (!a) return fail(std::move(a.error()));
    auto p = capture_fire_view(s, pool, 4.0f, std::nullopt);
    if (!p) return fail(std::move(p.error()));
    const PixelRect central = central_rect(w, h);
    const TextureStats a_stats = texture_stats(a->rgb, w, central);
    auto t = capture_fire_view(s, top, 2.0f, "fire-lava-top");
    if (!t) return fail(std::move(t.error()));
    const TextureStats t_stats = texture_stats(t->rgb, w, central);
    const double t_edges = axis_edge_share(t->rgb, w, central);
    const ChangedPixels pool_change = changed_pixel_share(a->rgb, p->rgb, w, central);
    const LavaBands bands = lava_bands(a->rgb, w, central);
    const double n = double(bands.total);
    Value::Object lava;
    lava.emplace("camera", camera_value(pool));
    lava.emplace("sharpness_mean_abs_laplacian", fire_round(a_stats.mean_abs_laplacian, 2));
    lava.emplace("blockiness_axis_aligned_edge_share", fire_round(axis_edge_share(a->rgb, w, central), 3));
    lava.emplace("high_frequency_share", fire_round(a_stats.high_frequency_share, 3));
    lava.emplace("top_down", Value(Value::Object{
                                 {"camera", camera_value(top)},
                                 {"blockiness_axis_aligned_edge_share", fire_round(t_edges, 3)},
                                 {"sharpness_mean_abs_laplacian", fire_round(t_stats.mean_abs_laplacian, 2)},
                                 {"luma_mean", fire_round(t_stats.mean_luma, 1)},
                             }));
    lava.emplace("luma_mean", fire_round(a_stats.mean_luma, 1));
    lava.emplace("luma_std", fire_round(a_stats.luma_std, 1));
    lava.emplace("distinct_colours_4bit", Value(a_stats.distinct_colours));
    lava.emplace("share_dark_crust_luma_lt45", fire_round(double(bands.counts[0]) / n, 3));
    lava.emplace("share_dim_45_120", fire_round(double(bands.counts[1]) / n, 3));
    lava.emplace("share_molten_120_200", fire_round(double(bands.counts[2]) / n, 3));
    lava.emplace("share_bright_gt200", fire_round(double(bands.counts[3]) / n, 3));
    lava.emplace("share_changed_2s", fire_round(pool_change.share, 3));
    lava.emplace("bright_luma_gt120_green_over_red",
                 fire_round(bands.bright_rgb[1] / bands.bright_rgb[0], 3));
    lava.emplace("bright_luma_gt120_blue_over_red", fire_round(bands.bright_rgb[2] / bands.bright_rgb[0], 3));

    if (auto wait = wait_for_fixture(s, torch, false, "Torch cell streaming timed out"); !wait)
        return fail(std::move(wait.error()));
    auto f = capture_fire_view(s, torch, 2.0f, "fire-torch-flame");
    if (!f) return fail(std::move(f.error()));
    auto q = capture_fire_view(s, torch, 2.25f, std::nullopt);
    if (!q) return fail(std::move(q.error()));
    const PixelRect box = flame_box(torch.eye, torch.target, w, h, {fxc + 0.5f, fy + 0.7f, fz + 1.5f});
    const FlameScan scan = scan_flame(f->rgb, f->depth, w, box);
    const TextureStats f_stats = texture_stats(f->rgb, w, box);
    const ChangedPixels flame_change = changed_pixel_share(f->rgb, q->rgb, w, box);
    Value torch_flame = torch_flame_report(torch, box, scan, f_stats, flame_change);
    gpu::reset_render_scratch(*ctx.renderer);

    Value::Object result;
    result.emplace("chamber_floor",
                   Value(Value::Array{Value(int64_t{x}), Value(int64_t{y}), Value(int64_t{z})}));
    result.emplace("lava", Value(std::move(lava)));
    result.emplace("torch_flame", std::move(torch_flame));
    base::log("[probe] fire and lava at ({}, {}, {})", x, y, z);
    return Value(std::move(result));
}

Value torch_flame_report(const ProbeCamera& torch, const PixelRect& box, const FlameScan& scan,
                         const TextureStats& stats, const ChangedPixels& change) {
    Value::Object flame;
    flame.emplace("camera", camera_value(torch));
    flame.emplace("box_px", Value(Value::Array{Value(box.x0), Value(box.x1), Value(box.y0), Value(box.y1)}));
    flame.emplace("flame_pixels", Value(scan.pixels));
    flame.emplace("flame_rows", Value(scan.rows));
    flame.emplace("tongue_runs_per_row",
                  fire_round(double(scan.runs) / double(std::max<uint64_t>(scan.rows, 1)), 2));
    flame.emplace("green_over_red_root", fire_round(scan.green_over_red_root, 3));
    flame.emplace("green_over_red_tip", fire_round(scan.green_over_red_tip, 3));
    flame.emplace("root_minus_tip", fire_round(scan.green_over_red_root - scan.green_over_red_tip, 3));
    flame.emplace("blue_over_red_mean", fire_round(scan.blue_over_red_mean, 3));
    flame.emplace("distinct_flame_colours_4bit", Value(scan.distinct_colours));
    flame.emplace("box_sharpness_mean_abs_laplacian", fire_round(stats.mean_abs_laplacian, 2));
    flame.emplace("box_high_frequency_share", fire_round(stats.high_frequency_share, 3));
    flame.emplace("share_changed_0_25s", fire_round(change.share, 3));
    return Value(std::move(flame));
}

}  // namespace mf::probe
