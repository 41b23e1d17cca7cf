#include "probe/light/torch_light.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>

#include "base/log.h"
#include "base/num.h"
#include "gpu/frame/renderer.h"
#include "probe/runner/scenes.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "probe/shared/view.h"
#include "world/stream/streaming/streaming.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kTunnelTime = 2.0f;
constexpr float kTunnelFov = 0.8726646f;
// The longest a tunnel view may wait without a chunk or an upload moving.
constexpr int kStreamSeconds = 60;
constexpr float kDistances[] = {1.0f, 3.0f, 6.0f, 10.0f};
// The short form's lamps stand at the nearest and the farthest distance only.
constexpr float kShortDistances[] = {1.0f, 10.0f};

struct Lamp {
    const char* name;
    world::Block block;
    float flame_height;
};
constexpr Lamp kLamps[] = {{"torch", world::Block::Torch, 0.7f}, {"lantern", world::Block::Lantern, 0.325f}};

double rounded(double v, int places) {
    const double scale = std::pow(10.0, places);
    return std::round(v * scale) / scale;
}

// The eye at the near end, looking at the centre of the far wall 1.5 above the floor.
ProbeCamera tunnel_camera(const TunnelSite& s) {
    const float x = float(s.x) + 0.5f;
    const float f = float(s.floor);
    return {{x, f + 1.62f, float(s.z) - 0.6f}, {x, f + 1.5f, float(s.z) - 17.0f}, kTunnelFov};
}

struct TunnelShot {
    std::vector<double> luma;
    std::array<double, 3> mean_rgb{};
    gpu::RenderStats stats;
};

// The scene's own state between shots: its world, the camera, the chunks of the world drawn
// before (dropped on the first frame) and a clock that steps two seconds a render, so the
// exposure settles on each frame and the light field may bake again.
struct Tunnel {
    ProbeContext fx;
    ProbeCamera camera;
    gpu::StreamingUpdate pending;
    double clock = 0.0;
};

Result<gpu::RenderStats> tunnel_frame(Tunnel& t, gpu::StreamingUpdate& update) {
    t.clock += 2.0;
    return render_probe_frame(t.fx, t.camera, kTunnelTime, update, {}, {}, false, t.clock);
}

Result<TunnelShot> shoot_tunnel_view(Tunnel& t, const std::vector<world::BlockEdit>& edits,
                                     std::optional<std::string_view> name) {
    world::World& world = *t.fx.world;
    world.replace_edits(edits);
    ProgressGuard progress{std::chrono::seconds(kStreamSeconds)};
    const auto& eye = t.camera.eye;
    for (;;) {
        gpu::StreamingUpdate update = std::exchange(t.pending, {});
        gpu::merge_streaming_update(
            update, gpu::streaming_update_from(world::stream_world(world, eye[0], eye[1], eye[2])));
        auto stats = tunnel_frame(t, update);
        if (!stats) return fail(std::move(stats.error()));
        const world::StreamCounts c = world.stream_counts();
        if (c.loaded > 0 && world::streaming_at_rest(c) && stats->upload.queued == 0) break;
        if (progress.stalled(streaming_mark(c, stats->upload.queued)))
            return fail("Torch tunnel streaming timed out");
    }
    gpu::RenderStats last;
    for (int i = 0; i < 4; ++i) {
        gpu::StreamingUpdate none;
        auto stats = tunnel_frame(t, none);
        if (!stats) return fail(std::move(stats.error()));
        last = *stats;
    }
    if (name)
        if (auto s = save_probe_shot(t.fx, *name); !s) return fail(std::move(s.error()));
    auto colour = read_back(t.fx, false);
    if (!colour) return fail(std::move(colour.error()));
    TunnelShot shot;
    const size_t n = std::max<size_t>(1, colour->size() / 4);
    std::array<double, 3> sums{};
    for (size_t i = 0; i + 4 <= colour->size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            sums[c] += (*colour)[i + c];
    for (size_t c = 0; c < 3; ++c)
        shot.mean_rgb[c] = rounded(sums[c] / double(n), 1);
    shot.luma = luma_map(*colour).luma;
    shot.stats = last;
    return shot;
}

double frame_mean(std::span<const double> luma) {
    double s = 0.0;
    for (double v : luma)
        s += v;
    return luma.empty() ? std::nan("") : s / double(luma.size());
}

// The three brightness measures of a shot against the dark one.
Value::Object brightness(const TunnelShot& shot, std::span<const double> dark, uint32_t w, uint32_t h) {
    Value::Object o;
    o.emplace("wall_centre_luma", finite_or_null(rounded(centre_luma(h, w, shot.luma), 1)));
    o.emplace("frame_mean_luma", finite_or_null(rounded(frame_mean(shot.luma), 1)));
    o.emplace("frame_share_lit_over_5", finite_or_null(rounded(lit_share(shot.luma, dark), 3)));
    return o;
}

std::string distance_text(float d) {
    return fmt::format("{}", d);
}

}  // namespace

TunnelSite tunnel_site(std::array<float, 3> spawn, int32_t ground) {
    const int64_t floor = std::max<int64_t>(int64_t{ground} - 14, std::numeric_limits<int32_t>::min());
    return {base::floor_to<int32_t>(spawn[0]), int32_t(floor), base::floor_to<int32_t>(spawn[2])};
}

std::vector<world::BlockEdit> tunnel_edits(const TunnelSite& s, std::optional<world::Block> lamp, int32_t k) {
    std::vector<world::BlockEdit> edits;
    edits.reserve(600);
    for (int32_t dz = -18; dz <= 1; ++dz)
        for (int32_t dy = -1; dy <= 4; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx) {
                const bool hollow = dx >= -1 && dx <= 1 && dy >= 0 && dy <= 3 && dz >= -17 && dz <= 0;
                world::Block b = hollow ? world::Block::Air : world::Block::Stone;
                if (lamp && dx == 0 && dy == 0 && dz == k) b = *lamp;
                edits.push_back({{s.x + dx, s.floor + dy, s.z + dz}, b});
            }
    return edits;
}

LampColumn lamp_column(const TunnelSite& s, float h, float d) {
    const float wall_z = float(s.z) - 17.0f;
    const float rise = (float(s.floor) + 1.5f) - (float(s.floor) + h);
    LampColumn best;
    float best_error = std::numeric_limits<float>::infinity();
    for (int32_t z = s.z - 16; z <= s.z - 1; ++z) {
        const float along = wall_z - (float(z) + 0.5f);
        const float dist = std::sqrt(along * along + rise * rise);
        const float error = std::abs(dist - d);
        if (error < best_error) {
            best_error = error;
            best = {z - s.z, dist};
        }
    }
    return best;
}

LumaMap luma_map(std::span<const uint8_t> rgba) {
    LumaMap m;
    m.luma.reserve(rgba.size() / 4);
    double sum = 0.0;
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        const double y = 0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2];
        m.luma.push_back(y);
        sum += y;
    }
    m.mean = m.luma.empty() ? 0.0 : sum / double(m.luma.size());
    return m;
}

double centre_luma(uint32_t h, uint32_t w, std::span<const double> luma) {
    double sum = 0.0;
    for (int64_t r = int64_t(h / 2) - 4; r <= int64_t(h / 2) + 3; ++r)
        for (int64_t c = int64_t(w / 2) - 5; c <= int64_t(w / 2) + 4; ++c) {
            const int64_t i = r * int64_t(w) + c;
            if (r >= 0 && c >= 0 && i < int64_t(luma.size())) sum += luma[size_t(i)];
        }
    return sum / 80.0;
}

double lit_share(std::span<const double> lit, std::span<const double> dark) {
    if (lit.empty()) return std::nan("");
    const size_t n = std::min(lit.size(), dark.size());
    uint64_t count = 0;
    for (size_t i = 0; i < n; ++i)
        if (lit[i] > dark[i] + 5.0) ++count;
    return double(count) / double(lit.size());
}

Result<void> judge_tunnel_colour(int32_t floor, double coolest) {
    if (floor >= 3) return {};
    if (std::isnan(coolest) || coolest <= 1.35)
        return fail(fmt::format("lamp light turned green in a dry tunnel below sea level: red/green {:.2f}",
                                coolest));
    return {};
}

Result<Value> run_torch_light_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The torch tunnel needs the GPU context");
    const auto scene_start = std::chrono::steady_clock::now();
    world::World world = fixture_world(ctx);
    const std::array<float, 3> spawn = world.spawn_point();
    const int32_t x = base::floor_to<int32_t>(spawn[0]);
    const int32_t z = base::floor_to<int32_t>(spawn[2]);
    const TunnelSite site = tunnel_site(spawn, world::world_height_at(world, x, z));
    base::log("[probe] torch tunnel floor ({}, {}, {}) under ground {}", site.x, site.floor, site.z,
              world::world_height_at(world, x, z));
    Tunnel t{fixture_context(ctx, world), tunnel_camera(site), drop_all_chunks(*ctx.renderer)};
    const uint32_t w = ctx.target->width, h = ctx.target->height;
    gpu::clear_sky_override(*ctx.renderer);
    ctx.renderer->lamp_light_mode = 0;

    const std::vector<world::BlockEdit> plain = tunnel_edits(site);
    auto dark = shoot_tunnel_view(t, plain, "torch-tunnel-dark");
    if (!dark) return fail(std::move(dark.error()));
    const std::vector<double>& d = dark->luma;

    double coolest = std::numeric_limits<double>::infinity();
    Value::Object lamps;
    for (const Lamp& lamp : kLamps) {
        Value::Array views;
        const std::span<const float> distances =
            probe_short_form() ? std::span<const float>(kShortDistances) : std::span<const float>(kDistances);
        for (const float distance : distances) {
            const LampColumn column = lamp_column(site, lamp.flame_height, distance);
            const std::vector<world::BlockEdit> lit_edits = tunnel_edits(site, lamp.block, column.k);
            const std::string name =
                std::string("torch-tunnel-") + lamp.name + "-" + distance_text(distance) + "m";
            const auto t0 = std::chrono::steady_clock::now();
            auto lit = shoot_tunnel_view(t, lit_edits, name);
            if (!lit) return fail(std::move(lit.error()));
            const double shot_seconds = elapsed_seconds(t0);
            const double ratio = lit->mean_rgb[0] / std::max(lit->mean_rgb[1], 1.0);
            if (!std::isnan(ratio)) coolest = std::min(coolest, ratio);
            // The unlit frame the held exposure is kept from.
            if (auto unlit = shoot_tunnel_view(t, plain, std::nullopt); !unlit)
                return fail(std::move(unlit.error()));
            ctx.renderer->lamp_light_mode = 1;
            auto held = shoot_tunnel_view(t, lit_edits, std::nullopt);
            ctx.renderer->lamp_light_mode = 0;
            if (!held) return fail(std::move(held.error()));

            Value::Object v = brightness(*lit, d, w, h);
            v.emplace("target_m", f32_value(distance));
            v.emplace("flame_to_wall_m", f32_value(std::round(column.flame_to_wall * 100.0f) / 100.0f));
            v.emplace("frame_mean_rgb",
                      Value(Value::Array{finite_or_null(lit->mean_rgb[0]), finite_or_null(lit->mean_rgb[1]),
                                         finite_or_null(lit->mean_rgb[2])}));
            v.emplace("red_over_green", finite_or_null(rounded(ratio, 2)));
            v.emplace("held_exposure", Value(brightness(*held, d, w, h)));
            v.emplace("active_lights", Value(uint64_t{lit->stats.active_lanterns}));
            v.emplace("block_light_cells", Value(uint64_t{lit->stats.block_light_cells}));
            v.emplace("block_light_ms", f32_value(lit->stats.block_light_ms));
            v.emplace("gpu_ms", lit->stats.gpu_ms ? f32_value(*lit->stats.gpu_ms) : Value(nullptr));
            v.emplace("shot_seconds", finite_or_null(rounded(shot_seconds, 2)));
            views.push_back(Value(std::move(v)));
        }
        lamps.emplace(lamp.name, Value(std::move(views)));
    }
    if (auto colour = judge_tunnel_colour(site.floor, coolest); !colour)
        return fail(colour.error().message());

    Value::Object tunnel;
    tunnel.emplace("floor", Value(Value::Array{Value(int64_t{site.x}), Value(int64_t{site.floor}),
                                               Value(int64_t{site.z})}));
    tunnel.emplace("length_m", Value(uint64_t{18}));
    tunnel.emplace("below_surface_m", Value(uint64_t{14}));
    tunnel.emplace("below_sea_level", Value(site.floor < 3));
    Value::Object result;
    result.emplace("tunnel", Value(std::move(tunnel)));
    result.emplace("coolest_red_over_green", finite_or_null(rounded(coolest, 2)));
    result.emplace("dark_wall_centre_luma", finite_or_null(rounded(centre_luma(h, w, d), 1)));
    result.emplace("dark_frame_mean_luma", finite_or_null(rounded(frame_mean(d), 1)));
    result.emplace("lamps", Value(std::move(lamps)));
    base::log("[probe] torch tunnel in {:.0f} ms", elapsed_ms(scene_start));
    return Value(std::move(result));
}

}  // namespace mf::probe
