#include "probe/terrain/far_edge.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "gpu/frame/renderer.h"
#include "probe/runner/scenes.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "world/core/view_range.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kEdgeEyeX = kFarEdgeEyeX, kEdgeEyeZ = 0.5f;
constexpr int32_t kEdgeViewChunks = kFarEdgeViewChunks;
constexpr float kEdgeBrink = 2600.0f;
constexpr float kEdgePlanetRadius = 6'371'000.0f;
constexpr auto kEdgeBakeLimit = std::chrono::seconds(120);

}  // namespace

BandMeasure measure_band(std::span<const uint8_t> px, uint32_t width, uint32_t height, float low,
                         float high) {
    BandMeasure m;
    const uint32_t c0 = width / 4, c1 = 3 * width / 4;
    if (c0 >= c1) return m;
    const size_t n = static_cast<size_t>(width) * height;
    double far_sum = 0.0, geo_sum = 0.0;
    for (uint32_t r = 0; r < height; ++r) {
        const float e = std::atan((0.5f - (static_cast<float>(r) + 0.5f) / static_cast<float>(height)) *
                                  2.0f * 0.57735026f) -
                        0.035f;
        if (!(low <= e && e < high)) continue;
        for (uint32_t c = c0; c < c1; ++c) {
            const size_t i = static_cast<size_t>(r) * width + c;
            float d;
            std::memcpy(&d, px.data() + n * 4 + i * 4, 4);
            const uint8_t* p = px.data() + i * 4;
            const double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            // The renderer's depth is reversed and cleared to 0 where nothing is drawn.
            if (d <= 0.0f) {
                far_sum += l;
                ++m.far_pixels;
            } else {
                geo_sum += l;
                ++m.geometry_pixels;
            }
        }
    }
    m.far_luma = m.far_pixels ? static_cast<float>(far_sum / static_cast<double>(m.far_pixels)) : 0.0f;
    m.geometry_luma =
        m.geometry_pixels ? static_cast<float>(geo_sum / static_cast<double>(m.geometry_pixels)) : 0.0f;
    return m;
}

Result<void> check_far_edge(const Value& result, const BandMeasure& sky, const BandMeasure& band) {
    const float ratio = sky.far_luma > 0.0f ? band.far_luma / sky.far_luma : 0.0f;
    if (band.far_pixels > 0 && !(ratio > 0.6f))
        return fail("The abyss under the far horizon reads black: " + base::json::to_compact(result));
    if (band.geometry_pixels > 0 && !(band.geometry_luma > 0.45f * sky.far_luma))
        return fail("Dark geometry over the abyss under the horizon: " + base::json::to_compact(result));
    return {};
}

Result<Value> run_far_edge_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The far edge scene needs the GPU context and the probe world");
    world::World& w = *ctx.world;
    const world::WorldKind kind = world::world_kind_of_seed(w.seed());
    if ((kind != world::WorldKind::Islands && kind != world::WorldKind::Biomes) ||
        !world::map_limit_enabled(w.seed()))
        return skipped("endless island world");

    ctx.renderer->view = world::view_range_of(kEdgeViewChunks);
    if (w.view_radius() != kEdgeViewChunks) w.set_view_radius(kEdgeViewChunks);
    const float y0 = static_cast<float>(std::max(world::world_height_at(w, 4936, 0), 3)) + 160.0f;
    const ProbeCamera camera{{kEdgeEyeX, y0, kEdgeEyeZ}, {5035.939f, y0 - 3.4992855f, kEdgeEyeZ}, 1.0471976f};

    auto settled = settle_habitat_streaming(w, {kEdgeEyeX, y0, kEdgeEyeZ});
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate acc = std::move(*settled);
    const auto idle = [&] { return world::streaming_at_rest(w.stream_counts()); };
    // The far map of the new cell is a whole bake, seconds of work on a loaded machine: the wait
    // is bounded by time, as a guard against a bake that never comes, not by a count of pumps.
    const auto bake_start = std::chrono::steady_clock::now();
    for (;;) {
        gpu::merge_streaming_update(
            acc, gpu::streaming_update_from(world::stream_world(w, kEdgeEyeX, y0, kEdgeEyeZ)));
        if (acc.far_bake && idle()) break;
        if (std::chrono::steady_clock::now() - bake_start > kEdgeBakeLimit) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!acc.far_bake) return fail("No far map baked at the world's edge");
    base::log("[probe] far edge: far map baked in {:.1f} s", elapsed_seconds(bake_start));

    auto frame = render_probe_frame(ctx, camera, 3.0f, acc);
    if (!frame) return fail(std::move(frame.error()));
    gpu::RenderStats last = *frame;
    for (int extra = 0; extra < 400 && last.upload.queued > 0; ++extra) {
        gpu::StreamingUpdate none;
        auto f = render_probe_frame(ctx, camera, 3.0f, none);
        if (!f) return fail(std::move(f.error()));
        last = *f;
    }
    for (int k = 0; k < 2; ++k) {
        gpu::StreamingUpdate none;
        auto f = render_probe_frame(ctx, camera, 3.0f, none);
        if (!f) return fail(std::move(f.error()));
    }
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    if (auto shot = save_probe_shot(ctx, "far-edge"); !shot) return fail(std::move(shot.error()));

    const float brink = -(y0 - 3.0f) / kEdgeBrink;
    const float dip = std::sqrt(2.0f * (y0 - 3.0f) / kEdgePlanetRadius);
    const BandMeasure sky = measure_band(*bytes, ctx.width, ctx.height, 0.004f, 0.03f);
    const BandMeasure band = measure_band(*bytes, ctx.width, ctx.height, brink + 0.004f, -0.001f - dip);
    const float ratio = sky.far_luma > 0.0f ? band.far_luma / sky.far_luma : 0.0f;
    Value result =
        Value::Object{{"eye", Value::Array{f32_value(kEdgeEyeX), f32_value(y0), f32_value(kEdgeEyeZ)}},
                      {"view_chunks", Value(kEdgeViewChunks)},
                      {"horizon_reach_m", f32_value(ctx.renderer->view.far_distance)},
                      {"brink_m", Value(2600)},
                      {"brink_elevation_rad", f32_value(brink)},
                      {"sea_dip_rad", f32_value(dip)},
                      {"sky_above_horizon_luma", f32_value(sky.far_luma)},
                      {"sky_rows_pixels", Value(sky.far_pixels)},
                      {"void_band_luma", f32_value(band.far_luma)},
                      {"void_band_pixels", Value(band.far_pixels)},
                      {"void_band_geometry_pixels", Value(band.geometry_pixels)},
                      {"void_band_geometry_luma", f32_value(band.geometry_luma)},
                      {"void_over_sky", f32_value(ratio)},
                      {"horizon_triangles", Value(last.horizon_triangles)}};
    if (auto c = check_far_edge(result, sky, band); !c) return fail(std::move(c.error()));
    return result;
}

}  // namespace mf::probe
