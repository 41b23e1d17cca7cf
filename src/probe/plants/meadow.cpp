#include "probe/plants/meadow.h"

#include "probe/shared/pixels.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kMeadowTime = 4.0f;
// The blades of a patch nearest the camera, as the renderer draws them.
constexpr uint64_t kNearBlades = 176;

}  // namespace

Result<void> check_meadow_density(uint64_t dense_blades, uint64_t control_blades, uint64_t depth_pixels,
                                  uint64_t colour_bytes) {
    if (dense_blades > control_blades && depth_pixels > colour_bytes / 1200) return {};
    return fail("Dense grass must cover additional pixels in the same camera");
}

Result<void> check_meadow_passage(uint64_t patches, uint64_t changed_pixels, uint32_t width) {
    if (patches > 0 && changed_pixels > width / 4) return {};
    return fail("No visible grass response at the player's feet");
}

Result<Value> run_meadow_probe(ProbeContext& ctx) {
    if (!ctx.meadow_view) return fail("No open meadow for the vegetation probe");
    const MeadowView& spot = *ctx.meadow_view;
    const uint64_t n = uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
    gpu::StreamingUpdate none;

    ctx.renderer->reduced_grass = true;
    auto thin = render_probe_frame(ctx, spot.camera, kMeadowTime, none);
    if (!thin) {
        ctx.renderer->reduced_grass = false;
        return fail(std::move(thin.error()));
    }
    auto control = read_back(ctx, true);
    auto thin_shot = save_probe_shot(ctx, "meadow-thin-control");
    ctx.renderer->reduced_grass = false;
    if (!control) return fail(std::move(control.error()));
    if (!thin_shot) return fail(std::move(thin_shot.error()));

    auto dense = render_probe_frame(ctx, spot.camera, kMeadowTime, none);
    if (!dense) return fail(std::move(dense.error()));
    if (auto s = save_probe_shot(ctx, "meadow"); !s) return fail(std::move(s.error()));
    auto full = read_back(ctx, true);
    if (!full) return fail(std::move(full.error()));
    const auto depth = [n](const std::vector<uint8_t>& v) {
        return std::span(v).subspan(std::min<size_t>(n, v.size()));
    };
    const uint64_t depth_pixels = count_changed_depth(depth(*control), depth(*full));
    if (auto c = check_meadow_density(dense->meadow_blades, thin->meadow_blades, depth_pixels, n); !c)
        return fail(std::move(c.error()));

    auto passage = render_probe_frame(ctx, spot.camera, kMeadowTime, none, {}, {}, false, {}, spot.position);
    if (!passage) return fail(std::move(passage.error()));
    if (auto s = save_probe_shot(ctx, "meadow-passage"); !s) return fail(std::move(s.error()));
    auto pushed = read_back(ctx, false);
    if (!pushed) return fail(std::move(pushed.error()));
    const uint64_t changes =
        count_changed_pixels(std::span(*full).first(std::min<size_t>(n, full->size())), *pushed, 5);
    if (auto c = check_meadow_passage(dense->meadow_patches, changes, ctx.target->width); !c)
        return fail(std::move(c.error()));

    if (ctx.long_grass_view) {
        if (auto f = render_probe_frame(ctx, ctx.long_grass_view->camera, kMeadowTime, none); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, "long-grass"); !s) return fail(std::move(s.error()));
    }

    Value::Object o;
    o.emplace("generated_blocks", Value(uint64_t(ctx.grass_heights.size())));
    o.emplace("tall_grass_blocks", Value(ctx.tall_grass_count));
    o.emplace("density_depth_pixels", Value(depth_pixels));
    o.emplace("control_blades", Value(thin->meadow_blades));
    o.emplace("tallest_stand_m",
              ctx.grass_heights.empty() ? Value(0.0) : finite_or_null(double(ctx.grass_heights.back())));
    o.emplace("near_blades_per_block", Value(kNearBlades));
    o.emplace("root", Value(Value::Array{finite_or_null(spot.position[0]), finite_or_null(spot.position[1]),
                                         finite_or_null(spot.position[2])}));
    o.emplace("instance_count", Value(dense->meadow_patches));
    o.emplace("blades", Value(dense->meadow_blades));
    o.emplace("visible_pixel_changes", Value(changes));
    o.emplace("far_triangles", Value(dense->horizon_triangles));
    return Value(std::move(o));
}

}  // namespace mf::probe
