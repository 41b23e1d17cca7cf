#include "probe/plants/tree_texels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/report_numbers.h"
#include "gpu/models/world_parts.h"
#include "probe/shared/pixels.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "world/core/switches.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/scene_view.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::rounded_to_scale;
using base::json::Value;

constexpr float kLens = 0.23038346f;  // 13.2°
constexpr float kLookLift = 2.5f;
constexpr float kEyeAboveGround = 1.7f;
constexpr float kTime = 2.5f;
constexpr float kTreeDepthMargin = 0.000001f;
constexpr float kSkyDepth = 0.000002f;
constexpr uint64_t kFewestTreePixels = 201;

std::vector<float> depth_of(std::span<const uint8_t> readback, size_t pixels) {
    std::vector<float> depth(pixels, 0.0f);
    const size_t at = pixels * 4;
    if (readback.size() >= at + pixels * 4) std::memcpy(depth.data(), readback.data() + at, pixels * 4);
    return depth;
}

// The tree nearest `centre` among the world's standing trees; none when there are none.
std::optional<glm::vec3> nearest_tree(const world::World& world, const glm::vec3& centre) {
    const world::SceneView view = world::scene_view_of(world);
    std::optional<glm::vec3> best;
    float best_d = 0.0f;
    for (const world::PlacedTree& t : view.trees) {
        const glm::vec3 p{t.x, t.y, t.z};
        const glm::vec3 d = p - centre;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (!best || d2 < best_d) {
            best = p;
            best_d = d2;
        }
    }
    return best;
}

}  // namespace

TexelMasks texel_masks(std::span<const float> with_trees, std::span<const float> without_trees) {
    const size_t n = std::min(with_trees.size(), without_trees.size());
    TexelMasks m{std::vector<uint8_t>(n, 0), std::vector<uint8_t>(n, 0)};
    for (size_t i = 0; i < n; ++i) {
        const bool tree = with_trees[i] > without_trees[i] + kTreeDepthMargin;
        const bool sky = !(with_trees[i] > kSkyDepth);
        m.tree[i] = tree ? 1 : 0;
        m.terrain[i] = !tree && !sky ? 1 : 0;
    }
    return m;
}

Value measure_texels(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                     std::span<const uint8_t> mask) {
    const size_t w = width, h = height;
    auto in = [&](size_t x, size_t y) { return mask[y * w + x] != 0; };
    std::vector<uint8_t> interior(w * h, 0);
    if (w >= 3 && h >= 3 && mask.size() >= w * h && rgba.size() >= w * h * 4) {
        for (size_t y = 1; y + 1 < h; ++y)
            for (size_t x = 1; x + 1 < w; ++x) {
                bool all = true;
                for (size_t dy = 0; dy < 3 && all; ++dy)
                    for (size_t dx = 0; dx < 3 && all; ++dx)
                        all = in(x + dx - 1, y + dy - 1);
                interior[y * w + x] = all ? 1 : 0;
            }
    }
    uint64_t count = 0;
    double luma_sum = 0.0, step_sum = 0.0;
    for (size_t i = 0; i < interior.size(); ++i) {
        if (!interior[i]) continue;
        const float l = pixel_luma_f32(&rgba[4 * i]);
        luma_sum += l;
        step_sum += (std::abs(pixel_luma_f32(&rgba[4 * (i + w)]) - l) +
                     std::abs(pixel_luma_f32(&rgba[4 * (i + 1)]) - l)) *
                    0.5f;
        ++count;
    }
    const double n = double(std::max<uint64_t>(count, 1));
    const double mean = luma_sum / n;

    uint64_t run_total = 0, runs = 0;
    auto end_run = [&](uint64_t& run) {
        if (run == 0) return;
        run_total += run;
        ++runs;
        run = 0;
    };
    for (size_t y = 1; y + 1 < h; ++y) {
        uint64_t run = 0;
        for (size_t x = 1; x + 1 < w; ++x) {
            const size_t i = y * w + x;
            if (!interior[i]) {
                end_run(run);
                continue;
            }
            const bool flat = run > 0 && std::abs(int(rgba[4 * i]) - int(rgba[4 * i - 4])) <= 2 &&
                              std::abs(int(rgba[4 * i + 1]) - int(rgba[4 * i - 3])) <= 2 &&
                              std::abs(int(rgba[4 * i + 2]) - int(rgba[4 * i - 2])) <= 2;
            if (flat) {
                ++run;
            } else {
                end_run(run);
                run = 1;
            }
        }
        end_run(run);
    }
    Value::Object o;
    o.emplace("pixels", Value(count));
    o.emplace("mean_luma", Value(rounded_to_scale(mean, 10.0)));
    o.emplace("contrast", Value(rounded_to_scale(step_sum / n / std::max(mean, 1.0), 1000.0)));
    o.emplace("flat_run_px",
              Value(rounded_to_scale(double(run_total) / double(std::max<uint64_t>(runs, 1)), 100.0)));
    return Value(std::move(o));
}

Result<Value> run_tree_texels_probe(ProbeContext& ctx, const ProbeWorldReport& spots) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The tree texel scene needs the GPU context and the probe world");
    const glm::vec3 centre{float(spots.wood[0]), float(spots.wood[1] + 1), float(spots.wood[2])};
    // The run's streaming focus is elsewhere by now: the woodland is brought in first.
    ProbeCamera settle{{centre.x, centre.y, centre.z}, {centre.x + 1.0f, centre.y, centre.z}, kLens};
    if (auto drawn = settle_and_draw(ctx, settle, kTime, false, "tree texels"); !drawn)
        return fail(std::move(drawn.error()));

    const std::optional<glm::vec3> tree = nearest_tree(*ctx.world, centre);
    const glm::vec3 t = tree.value_or(centre);
    const float base = std::max(t.y, centre.y);
    glm::vec2 dir{centre.x - t.x, centre.z - t.z};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    dir = len > 0.0f ? dir / len : glm::vec2(1.0f, 0.0f);
    const glm::vec3 look{t.x, base + kLookLift, t.z};

    const size_t pixels = size_t(ctx.width) * ctx.height;
    Value::Object views;
    for (const float d : {5.0f, 20.0f}) {
        glm::vec3 eye{t.x + dir.x * d, 0.0f, t.z + dir.y * d};
        const int32_t ground = world::world_height_at(*ctx.world, base::floor_to<int32_t>(eye.x),
                                                      base::floor_to<int32_t>(eye.z));
        eye.y = std::max(look.y, float(ground) + kEyeAboveGround);
        const ProbeCamera camera{{eye.x, eye.y, eye.z}, {look.x, look.y, look.z}, kLens};
        std::vector<models::PosedPart> parts;
        gpu::gather_tree_parts(world::scene_view_of(*ctx.world), eye, look, kLens, ctx.width, ctx.height,
                               kTime, parts);
        std::array<std::vector<uint8_t>, 2> images;
        for (size_t pass = 0; pass < 2; ++pass) {
            gpu::StreamingUpdate none;
            const std::span<const models::PosedPart> drawn =
                pass == 0 ? std::span<const models::PosedPart>(parts) : std::span<const models::PosedPart>();
            if (auto f = render_probe_frame(ctx, camera, kTime, none, drawn); !f)
                return fail(std::move(f.error()));
            auto back = read_back(ctx, true);
            if (!back) return fail(std::move(back.error()));
            images[pass] = std::move(*back);
        }
        const TexelMasks masks = texel_masks(depth_of(images[0], pixels), depth_of(images[1], pixels));
        const std::span<const uint8_t> colour(images[0].data(), std::min(images[0].size(), pixels * 4));
        Value tree_metrics = measure_texels(colour, ctx.width, ctx.height, masks.tree);
        const std::string key = std::to_string(int(d));
        const Value* counted = tree_metrics.find("pixels");
        const auto* n = counted ? std::get_if<uint64_t>(&counted->data) : nullptr;
        if (!n || *n < kFewestTreePixels)
            return fail("The tree close-up at " + key +
                        " m sees too few tree pixels: " + base::json::to_compact(tree_metrics));
        Value::Object view;
        view.emplace("tree", std::move(tree_metrics));
        view.emplace("terrain", measure_texels(colour, ctx.width, ctx.height, masks.terrain));
        views.emplace(key + "m", Value(std::move(view)));
    }
    Value::Object o;
    o.emplace("detail", Value(world::tree_detail_enabled()));
    o.emplace("lens_deg", Value(13.2));
    o.emplace("views", Value(std::move(views)));
    return Value(std::move(o));
}

}  // namespace mf::probe
