#include "probe/light/cave_light.h"

#include <fmt/format.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <compare>
#include <glm/gtc/matrix_transform.hpp>

#include "base/log.h"
#include "base/num.h"
#include "diag/stats_records.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr uint32_t kClearanceProbe = 11;
constexpr uint32_t kLeastClearance = 4;
constexpr int32_t kRingStep = 3;
constexpr int32_t kRingLimit = 110;
constexpr int32_t kLowestFloor = -20;
constexpr float kCaveEye = 1.6f;
constexpr float kCaveClock = 2.0f;
constexpr auto kCaveWait = std::chrono::seconds(60);
constexpr uint32_t kLanternMaterial = 84;
constexpr uint16_t kLanternShape = 28;
constexpr double kLanternGain = 3.0;
constexpr double kGlowGain = 1.0;
constexpr float kPropMargin = 1.6f;
constexpr std::array<std::array<int32_t, 3>, 4> kCaveDirections{
    {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}};

Value luma_tenth(double v) {
    const double r = std::round(v * 10.0) / 10.0;
    return std::isfinite(r) ? Value(r) : Value(nullptr);
}

// One drawn instance of a shape at `at`, white, in the material given.
world::ShapeInstance placed(const glm::vec3& at, uint32_t material, uint16_t shape) {
    return {glm::translate(glm::mat4(1.0f), at), glm::vec4(1.0f), material, shape};
}

// One render of the camera with the parts, read back: its statistics and mean luma.
struct CaveFrame {
    gpu::RenderStats stats;
    double luma = 0.0;
};
Result<CaveFrame> cave_frame(ProbeContext& ctx, const ProbeCamera& camera,
                             std::span<const models::PosedPart> parts,
                             std::span<const world::ShapeInstance> instances,
                             std::optional<std::string_view> shot, gpu::StreamingUpdate update = {}) {
    auto stats = render_probe_frame(ctx, camera, kCaveClock, update, parts, instances);
    if (!stats) return fail(std::move(stats.error()));
    if (shot)
        if (auto saved = save_probe_shot(ctx, *shot); !saved) return fail(std::move(saved.error()));
    auto colour = read_back(ctx, false);
    if (!colour) return fail(std::move(colour.error()));
    return CaveFrame{*stats, mean_frame_luma(*colour)};
}

}  // namespace

uint32_t air_run_length(const BlockFn& block, const std::array<int32_t, 3>& c,
                        const std::array<int32_t, 3>& d) {
    uint32_t run = 0;
    for (int32_t k = 1; k <= int32_t(kClearanceProbe); ++k) {
        if (block(c[0] + k * d[0], c[1] + 1, c[2] + k * d[2]) != world::Block::Air) break;
        ++run;
    }
    return run;
}

std::optional<RoomyCell> roomy_cell_at(const BlockFn& block, const std::array<int32_t, 3>& c) {
    const auto [x, f, z] = c;
    for (int32_t dy = 0; dy < 3; ++dy)
        if (block(x, f + dy, z) != world::Block::Air) return std::nullopt;
    if (!world::is_solid(block(x, f - 1, z))) return std::nullopt;
    uint32_t best = 0;
    std::array<int32_t, 3> direction{};
    for (const auto& d : kCaveDirections)
        if (const uint32_t run = air_run_length(block, c, d); run >= best) {
            best = run;
            direction = d;
        }
    if (best < kLeastClearance) return std::nullopt;
    return RoomyCell{c, direction};
}

std::optional<RoomyCell> find_roomy_cave_cell(const BlockFn& block, const HeightFn& height, int32_t sx,
                                              int32_t sz) {
    for (int32_t r = 0; r < kRingLimit; r += kRingStep) {
        const std::array<std::array<int32_t, 2>, 8> offsets{
            {{r, 0}, {-r, 0}, {0, r}, {0, -r}, {r, r}, {-r, -r}, {r, -r}, {-r, r}}};
        for (size_t i = 0; i < (r == 0 ? 1 : offsets.size()); ++i) {
            const int32_t x = sx + offsets[i][0], z = sz + offsets[i][1];
            for (int32_t f = height(x, z) - 10; f >= kLowestFloor; --f)
                if (auto cell = roomy_cell_at(block, {x, f, z})) return cell;
        }
    }
    return std::nullopt;
}

double mean_frame_luma(std::span<const uint8_t> rgba) {
    const size_t n = rgba.size() / 4;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += 0.2126 * rgba[4 * i] + 0.7152 * rgba[4 * i + 1] + 0.0722 * rgba[4 * i + 2];
    return sum / double(n);
}

std::optional<world::CavePropEntry> tallest_glowing_floor_prop(
    std::span<const world::CavePropEntry> catalogue) {
    const world::CavePropEntry* best = nullptr;
    for (const world::CavePropEntry& e : catalogue) {
        if (!e.glow || e.ceiling) continue;
        // The total order of floats, so a NaN height sorts above every number.
        if (!best || !(std::strong_order(e.height, best->height) < 0)) best = &e;
    }
    if (!best) return std::nullopt;
    return *best;
}

Result<void> check_lantern_light(bool handheld, double dark, double lit) {
    if (!handheld) return fail("The held lantern must light the cave");
    if (!(lit > dark + kLanternGain))
        return fail(fmt::format("The lantern must brighten the cave ({} -> {})", dark, lit));
    return {};
}

Result<void> check_prop_glow(std::string_view prop, double plain, double glow) {
    if (!(glow > plain + kGlowGain))
        return fail(fmt::format("Glowing cave prop {} does not emit ({} -> {})", prop, plain, glow));
    return {};
}

Result<Value::Object> run_cave_light_checks(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The cave light checks need the GPU context and the world");
    world::World& world = *ctx.world;
    const std::array<float, 3> spawn = world.spawn_point();
    const BlockFn block = [&world](int32_t x, int32_t y, int32_t z) {
        return world::block_at(world, {x, y, z});
    };
    const HeightFn height = [&world](int32_t x, int32_t z) { return world::world_height_at(world, x, z); };
    const auto found = find_roomy_cave_cell(block, height, base::floor_to<int32_t>(spawn[0]),
                                            base::floor_to<int32_t>(spawn[2]));
    Value::Object out;
    if (!found) {
        out.emplace("light", Value("no roomy cave cell within 110 m of the spawn"));
        return out;
    }
    const auto [x, f, z] = found->cell;
    const glm::vec3 d{float(found->direction[0]), float(found->direction[1]), float(found->direction[2])};
    const glm::vec3 eye{float(x) + 0.5f, float(f) + kCaveEye, float(z) + 0.5f};
    const glm::vec3 look = eye + 4.0f * d + glm::vec3(0.0f, -0.4f, 0.0f);
    const ProbeCamera camera{{eye.x, eye.y, eye.z}, {look.x, look.y, look.z}, kProbeFov};

    if (auto settled = render_until_streamed(ctx, camera, kCaveClock, ctx.take_harvest(), kCaveWait,
                                             "Cave chunks timed out");
        !settled)
        return fail(std::move(settled.error()));
    // A few more passes let the world finish its bookkeeping; what they build goes up with the
    // first measured frame rather than being lost to the renderer.
    gpu::StreamingUpdate later;
    for (int i = 0; i < 8; ++i)
        gpu::merge_streaming_update(
            later, gpu::streaming_update_from(world::stream_world(world, eye.x, eye.y, eye.z)));
    std::vector<models::PosedPart> props;
    world::update_ground_props(world, eye, props);
    uint64_t cave_props = 0;
    for (const models::PosedPart& p : props)
        cave_props += p.packed_material >= 200 && p.packed_material <= 239 ? 1 : 0;
    ctx.renderer->lamp_light_mode = 0;

    auto dark = cave_frame(ctx, camera, props, {}, "cave-dark", std::move(later));
    if (!dark) return fail(std::move(dark.error()));
    const world::ShapeInstance lantern[] = {
        placed(eye + 0.45f * d + glm::vec3(0.25f, -0.45f, 0.0f), kLanternMaterial, kLanternShape)};
    auto lit = cave_frame(ctx, camera, props, lantern, "cave-lantern");
    if (!lit) return fail(std::move(lit.error()));
    if (auto c = check_lantern_light(lit->stats.handheld_lantern, dark->luma, lit->luma); !c)
        return fail(std::move(c.error()));

    Value glow(nullptr);
    if (const auto prop = tallest_glowing_floor_prop(world::cave_prop_catalogue())) {
        const float s = std::fmax(prop->half_x, prop->half_z) + kPropMargin;
        const glm::vec3 at = eye + s * d - glm::vec3(0.0f, kCaveEye, 0.0f);
        // Cave props are drawn as model parts, as the ground props around the eye are.
        std::vector<models::PosedPart> parts = props;
        models::PosedPart shown;
        shown.model = glm::translate(glm::mat4(1.0f), at);
        shown.packed_material = prop->material - 1;
        shown.shape = prop->shape;
        parts.push_back(shown);
        auto plain = cave_frame(ctx, camera, parts, {}, std::nullopt);
        if (!plain) return fail(std::move(plain.error()));
        parts.back().packed_material = prop->material;
        auto shine = cave_frame(ctx, camera, parts, {}, "cave-glow");
        if (!shine) return fail(std::move(shine.error()));
        if (auto c = check_prop_glow(prop->id, plain->luma, shine->luma); !c)
            return fail(std::move(c.error()));
        Value::Object o;
        o.emplace("prop", Value(prop->id));
        o.emplace("mean_luma_plain_material", luma_tenth(plain->luma));
        o.emplace("mean_luma_glow_material", luma_tenth(shine->luma));
        glow = Value(std::move(o));
    }
    Value::Object light;
    light.emplace("cell", Value(Value::Array{Value(int64_t{x}), Value(int64_t{f}), Value(int64_t{z})}));
    light.emplace("below_surface_m", Value(int64_t{height(x, z)} - f));
    light.emplace("noon_mean_luma_dark", luma_tenth(dark->luma));
    light.emplace("noon_mean_luma_held_lantern", luma_tenth(lit->luma));
    light.emplace("active_lanterns", Value(uint64_t{lit->stats.active_lanterns}));
    light.emplace("cave_props_drawn", Value(cave_props));
    light.emplace("render_dark", diag::write_render_stats(dark->stats));
    light.emplace("render_lit", diag::write_render_stats(lit->stats));
    base::log("[probe] cave light at ({}, {}, {}): {} -> {}", x, f, z, dark->luma, lit->luma);
    out.emplace("light", Value(std::move(light)));
    out.emplace("glow", std::move(glow));
    return out;
}

}  // namespace mf::probe
