#include "probe/water/underwater.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/quaternion_float.hpp>
#include <string>
#include <vector>

#include "base/num.h"
#include "base/report_numbers.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/gen/column/column_cache.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::rounded_to_scale;
using base::json::Value;

// 64°, looking toward −z.
constexpr float kUnderwaterFov = 1.1170107f;
constexpr float kUnderwaterClock = 106.0f;

// To the nearest multiple of 1 / `per_unit`, halves away from zero.
double part_of(const Value* rgb, size_t i) {
    const auto* a = rgb ? rgb->as_array() : nullptr;
    if (!a || i >= a->size()) return 0.0;
    const double* d = std::get_if<double>(&(*a)[i].data);
    if (d) return std::isfinite(*d) ? *d : 0.0;
    const uint64_t* u = std::get_if<uint64_t>(&(*a)[i].data);
    return u ? double(*u) : 0.0;
}

}  // namespace

DeepSpot deepest_sea_floor(const std::array<float, 3>& p,
                           const std::function<SeaColumn(int32_t x, int32_t z)>& column) {
    DeepSpot best{{p[0], p[2]}, 3};
    for (int32_t dz = -160; dz <= 160; dz += 8)
        for (int32_t dx = -160; dx <= 160; dx += 8) {
            const float x = p[0] + float(dx), z = p[2] + float(dz);
            const SeaColumn c = column(base::floor_to<int32_t>(x), base::floor_to<int32_t>(z));
            if (c.ocean && c.height < best.floor) best = {{x, z}, c.height};
        }
    return best;
}

float deep_eye_height(int32_t floor) {
    return std::min(float(floor) + 3.0f, 1.4f);
}

double view_luma(const Value& views, std::string_view name) {
    const Value* v = views.find(name);
    const Value* rgb = v ? v->find("mean_rgb") : nullptr;
    return 0.2126 * part_of(rgb, 0) + 0.7152 * part_of(rgb, 1) + 0.0722 * part_of(rgb, 2);
}

Value underwater_summary(Value views, int32_t floor) {
    const double deep = view_luma(views, "underwater-deep");
    const double gain = view_luma(views, "underwater-deep-lantern") / std::max(deep, 0.1);
    Value::Object o;
    o.emplace("deep_is_darker", Value(deep < view_luma(views, "underwater-shallow")));
    o.emplace("lantern_luma_gain", finite_or_null(rounded_to_scale(gain, 100.0)));
    o.emplace("lantern_lights_the_deep", Value(gain > 1.15));
    o.emplace("deep_floor_y", Value(int64_t{floor}));
    o.emplace("views", std::move(views));
    return Value(std::move(o));
}

Result<Value> run_underwater_probe(ProbeContext& ctx, const std::array<float, 3>& point) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The underwater scene needs the GPU context and the probe world");
    const uint64_t seed = ctx.world->seed();
    const DeepSpot deep = deepest_sea_floor(point, [seed](int32_t x, int32_t z) {
        const world::Column c = world::sample_column_cached(seed, x, z);
        return SeaColumn{c.height, c.terrain_class == 0};
    });
    const std::array<float, 3> shallow_eye{point[0], 1.4f, point[2]};
    const std::array<float, 3> deep_eye{deep.at[0], deep_eye_height(deep.floor), deep.at[1]};
    std::vector<world::ShapeInstance> lantern;
    world::push_held_lantern({deep.at[0] + 0.25f, deep_eye[1] - 0.35f, deep.at[1] - 0.55f},
                             glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f, lantern);
    struct View {
        const char* name;
        std::array<float, 3> eye;
        float dy;
        bool lit;
    };
    const View views[] = {
        {"underwater-shallow", shallow_eye, -0.15f, false},
        {"underwater-deep", deep_eye, -0.15f, false},
        {"underwater-deep-lantern", deep_eye, -0.15f, true},
        {"underwater-snell-window", shallow_eye, 1.2f, false},
    };
    const uint64_t bytes = uint64_t(ctx.width) * ctx.height * 4;
    Value::Object shots;
    for (const View& v : views) {
        auto settled = settle_habitat_streaming(*ctx.world, v.eye);
        if (!settled) return fail(std::move(settled.error()));
        gpu::set_sky_override(*ctx.renderer, kUnderwaterClock, {0.19f, 0.0f, 0.0f, 0.0f});
        ProbeCamera camera;
        camera.eye = v.eye;
        camera.target = {v.eye[0], v.eye[1] + v.dy, v.eye[2] - 1.0f};
        camera.fov = kUnderwaterFov;
        const std::span<const world::ShapeInstance> lit =
            v.lit ? std::span<const world::ShapeInstance>(lantern) : std::span<const world::ShapeInstance>();
        gpu::StreamingUpdate update = std::move(*settled);
        auto stats = render_until_uploaded(ctx, camera, kUnderwaterClock, update, lit, true);
        if (!stats) return fail(std::move(stats.error()));
        if (auto s = save_probe_shot(ctx, v.name); !s) return fail(std::move(s.error()));
        auto colour = read_back(ctx, false);
        if (!colour) return fail(std::move(colour.error()));
        const uint64_t n = std::min<uint64_t>(colour->size(), bytes) / 4;
        std::array<double, 3> sums{};
        for (uint64_t i = 0; i < n; ++i)
            for (size_t c = 0; c < 3; ++c)
                sums[c] += (*colour)[4 * i + c];
        Value::Array rgb;
        for (double s : sums)
            rgb.push_back(finite_or_null(n ? rounded_to_scale(s / double(n), 10.0) : 0.0));
        Value::Object o;
        o.emplace("eye_depth_m", finite_or_null(3.0f - v.eye[1]));
        o.emplace("mean_rgb", Value(std::move(rgb)));
        o.emplace("active_lights", Value(uint64_t{stats->active_lanterns}));
        shots.emplace(v.name, Value(std::move(o)));
    }
    gpu::clear_sky_override(*ctx.renderer);
    return underwater_summary(Value(std::move(shots)), deep.floor);
}

}  // namespace mf::probe
