#include "probe/water/waterfalls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/num.h"
#include "base/report_numbers.h"
#include "diag/repro.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::rounded_to_scale;
using base::json::Value;

constexpr uint64_t kFallsWorldSeed = 4583596556851026784ull;
constexpr uint64_t kReproWorldSeed = 2473244027201930573ull;
constexpr std::string_view kReproCode = "MF1-0401TA009N2KNH2PQ992402VZZZZZNQYZZZNZMG001RACQ7318K0258";
constexpr float kFallsSkyTime = 106.0f;
constexpr float kFallsFrameTime = 37.25f;
constexpr float kReproFov = 1.1868238f;
constexpr float kFallFov = 1.0821041f;

Value falls_triple(const std::array<float, 3>& p) {
    return Value(Value::Array{finite_or_null(p[0]), finite_or_null(p[1]), finite_or_null(p[2])});
}

std::array<float, 3> falls_brink_of(const world::FallSighting& f) {
    return {f.brink_x, f.brink_level, f.brink_z};
}

// Floored, saturated cell of a point (NaN to 0).
std::array<int32_t, 3> falls_cell_of(const std::array<float, 3>& p) {
    const auto c = [](float v) { return std::isnan(v) ? 0 : base::saturating_cast<int32_t>(std::floor(v)); };
    return {c(p[0]), c(p[1]), c(p[2])};
}

// The first block that is not Air going down from `top`, 60 levels at most.
std::optional<std::pair<int32_t, world::Block>> falls_first_below(const BlockLookup& blocks, int32_t x,
                                                                  int32_t top, int32_t z) {
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t y = static_cast<int32_t>(static_cast<int64_t>(top) - i);
        const world::Block b = blocks(x, y, z);
        if (b != world::Block::Air) return std::pair{y, b};
    }
    return std::nullopt;
}

Value falls_fall_summary(const world::FallSighting& f) {
    Value::Object o;
    o.emplace("brink", falls_triple(falls_brink_of(f)));
    o.emplace("drop_m", finite_or_null(f.drop));
    o.emplace("width_m", finite_or_null(f.width));
    return Value(std::move(o));
}

BlockLookup falls_world_blocks(const world::World& world) {
    return [&world](int32_t x, int32_t y, int32_t z) { return world::block_at(world, {x, y, z}); };
}

Result<Value> falls_repro_view(ProbeContext& ctx) {
    world::World& world = *ctx.world;
    const Result<diag::ReproState> code = diag::decode_repro_code(kReproCode);
    if (!code) return fail(code.error());
    const std::array<float, 3> feet{static_cast<float>(code->x) / 16.0f, static_cast<float>(code->y) / 16.0f,
                                    static_cast<float>(code->z) / 16.0f};
    const ProbeCamera camera = repro_camera(feet, code->yaw, code->pitch);
    gpu::StreamingUpdate record;
    if (auto s = settle_view_streaming(world, camera.eye, record); !s) return fail(std::move(s.error()));
    const std::vector<world::FallSighting> falls =
        world::waterfalls_near(world.seed(), feet[0], feet[2], 120.0f);
    const std::array<float, 3> forward{camera.target[0] - camera.eye[0], camera.target[1] - camera.eye[1],
                                       camera.target[2] - camera.eye[2]};
    Value::Array near;
    for (std::size_t i = 0; i < falls.size() && i < 12; ++i) {
        const world::FallSighting& f = falls[i];
        Value::Object o;
        o.emplace("brink", falls_triple(falls_brink_of(f)));
        o.emplace("drop_m", finite_or_null(f.drop));
        o.emplace("width_m", finite_or_null(f.width));
        o.emplace("crevasse", Value(f.source == 1));
        o.emplace("into", Value(static_cast<uint64_t>(f.fall.into)));
        o.emplace("pool_radius", finite_or_null(f.fall.pool_radius));
        o.emplace("off_ray_m",
                  finite_or_null(rounded_to_scale(off_ray_distance(f, camera.eye, forward), 10.0)));
        near.push_back(Value(std::move(o)));
    }
    auto shot = shoot_waterfall_view(ctx, "waterfall-repro", camera, record);
    if (!shot) return fail(std::move(shot.error()));
    Value view = std::move(*shot);
    auto& o = std::get<Value::Object>(view.data);
    o.emplace("feet", falls_triple(feet));
    o.emplace("falls_near", Value(std::move(near)));
    if (const auto seen = seen_fall(falls, camera.eye, forward)) {
        const world::FallSighting& f = falls[*seen];
        o.emplace("seen_fall", falls_fall_summary(f));
        o.emplace("geometry",
                  fall_geometry(falls_world_blocks(world), f, world::waterfall_sheet_samples(f.fall)));
    }
    return view;
}

Result<Value> falls_fall_view(ProbeContext& ctx, std::string_view name,
                              const std::optional<world::FallSighting>& fall) {
    if (!fall) return Value("none found");
    world::World& world = *ctx.world;
    const world::FallSighting& f = *fall;
    const std::array<float, 3> foot = fall_foot(f);
    const std::array<float, 3> mid{(f.brink_x + foot[0]) / 2.0f, (f.brink_level + foot[1]) / 2.0f,
                                   (f.brink_z + foot[2]) / 2.0f};
    gpu::StreamingUpdate record;
    if (auto s = settle_view_streaming(world, {mid[0] + 10.0f * f.dir_x, mid[1], mid[2] + 10.0f * f.dir_z},
                                       record);
        !s)
        return fail(std::move(s.error()));
    const BlockLookup blocks = falls_world_blocks(world);
    const std::optional<ProbeCamera> camera = fall_camera(blocks, f);
    Value view = falls_fall_summary(f);
    auto& o = std::get<Value::Object>(view.data);
    if (!camera) {
        o.emplace("view", Value("no clear sightline"));
        return view;
    }
    auto shot = shoot_waterfall_view(ctx, name, *camera, record);
    if (!shot) return fail(std::move(shot.error()));
    Value out = std::move(*shot);
    auto& s = std::get<Value::Object>(out.data);
    for (auto& [k, v] : o)
        s.insert_or_assign(k, std::move(v));
    s.emplace("crevasse", Value(f.source == 1));
    s.emplace("geometry", fall_geometry(blocks, f, world::waterfall_sheet_samples(f.fall)));
    return out;
}

}  // namespace

std::vector<uint8_t> classify_water_pixels(std::span<const uint8_t> rgba) {
    std::vector<uint8_t> out(rgba.size() / 4, 0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const uint8_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2], a = rgba[4 * i + 3];
        const bool marked = r == 255 || a == 0;
        if (b == 128) {
            if (g == 64)
                out[i] = marked ? 5 : 0;
            else if (g == 128)
                out[i] = marked ? 3 : 0;
            else if (a == 0)
                out[i] = g < 160 ? 3 : (r < 204 ? 1 : 2);
        } else if (b == 255 && a == 0) {
            out[i] = 4;
        }
    }
    return out;
}

uint64_t count_white_pixels(std::span<const uint8_t> rgba) {
    uint64_t n = 0;
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4)
        if (rgba[i] >= 200 && rgba[i + 1] >= 200 && rgba[i + 2] >= 200) ++n;
    return n;
}

std::array<WaterClassSums, 6> water_class_sums(std::span<const uint8_t> classes,
                                               std::span<const uint8_t> rgba) {
    std::array<WaterClassSums, 6> sums{};
    const std::size_t n = std::min(classes.size(), rgba.size() / 4);
    for (std::size_t i = 0; i < n; ++i) {
        WaterClassSums& s = sums[std::min<std::size_t>(classes[i], 5)];
        const uint8_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
        ++s.count;
        if (r >= 200 && g >= 200 && b >= 200) ++s.white;
        s.rgb[0] += r;
        s.rgb[1] += g;
        s.rgb[2] += b;
    }
    return sums;
}

Value water_class_stats(const WaterClassSums& sums) {
    const double n = static_cast<double>(std::max<uint64_t>(sums.count, 1));
    Value::Object o;
    o.emplace("pixels", Value(sums.count));
    o.emplace("white_share", finite_or_null(rounded_to_scale(static_cast<double>(sums.white) / n, 1000.0)));
    o.emplace("mean_rgb", Value(Value::Array{finite_or_null(rounded_to_scale(sums.rgb[0] / n, 10.0)),
                                             finite_or_null(rounded_to_scale(sums.rgb[1] / n, 10.0)),
                                             finite_or_null(rounded_to_scale(sums.rgb[2] / n, 10.0))}));
    return Value(std::move(o));
}

std::array<float, 3> fall_foot(const world::FallSighting& fall) {
    const float s = world::fall_throw(fall.drop);
    return {fall.brink_x + s * fall.dir_x, fall.brink_level - fall.drop, fall.brink_z + s * fall.dir_z};
}

Value fall_geometry(const BlockLookup& blocks, const world::FallSighting& fall,
                    std::span<const world::SheetSample> samples) {
    double total = 0.0, on_water = 0.0, floating = 0.0, buried = 0.0, over_dry = 0.0, gap_sum = 0.0;
    float max_floating = 0.0f, max_buried = 0.0f;
    for (const world::SheetSample& p : samples) {
        if (!(p.weight > 0.0f)) continue;
        const double w = p.weight;
        total += w;
        const auto c = falls_cell_of({p.x, p.y, p.z});
        const auto top = static_cast<int32_t>(static_cast<int64_t>(c[1]) + 8);
        const auto hit = falls_first_below(blocks, c[0], top, c[2]);
        if (!hit) {
            floating += w;
            continue;
        }
        const float gap = p.y - static_cast<float>(hit->first + 1);
        gap_sum += std::fabs(gap) * w;
        const bool water = hit->second == world::Block::Water;
        if (!water) over_dry += w;
        if (gap > 0.2f) {
            floating += w;
            max_floating = std::max(max_floating, gap);
        } else if (gap < -0.2f) {
            buried += w;
            max_buried = std::max(max_buried, -gap);
        } else if (water) {
            on_water += w;
        }
    }
    const double d = std::max(total, 1e-9);
    const std::array<float, 3> foot = fall_foot(fall);
    const auto fc = falls_cell_of({foot[0], std::floor(foot[1] + 4.0f), foot[2]});
    const auto landing =
        falls_first_below(blocks, fc[0], static_cast<int32_t>(static_cast<int64_t>(fc[1]) + 8), fc[2]);
    Value::Object o;
    o.emplace("samples", Value(static_cast<uint64_t>(samples.size())));
    o.emplace("weight", finite_or_null(rounded_to_scale(total, 10.0)));
    o.emplace("on_water", finite_or_null(rounded_to_scale(on_water / d, 1000.0)));
    o.emplace("floating", finite_or_null(rounded_to_scale(floating / d, 1000.0)));
    o.emplace("buried", finite_or_null(rounded_to_scale(buried / d, 1000.0)));
    o.emplace("over_dry", finite_or_null(rounded_to_scale(over_dry / d, 1000.0)));
    o.emplace("mean_gap_m", finite_or_null(rounded_to_scale(gap_sum / d, 100.0)));
    o.emplace("max_floating_m", finite_or_null(rounded_to_scale(max_floating, 100.0)));
    o.emplace("max_buried_m", finite_or_null(rounded_to_scale(max_buried, 100.0)));
    o.emplace("fall_bottom", Value(static_cast<int64_t>(fall.fall.bottom_level)));
    o.emplace("landing_surface", landing ? Value(static_cast<int64_t>(landing->first) + 1) : Value(nullptr));
    o.emplace("landing_is_water", landing ? Value(landing->second == world::Block::Water) : Value(nullptr));
    return Value(std::move(o));
}

float off_ray_distance(const world::FallSighting& fall, const std::array<float, 3>& eye,
                       const std::array<float, 3>& forward) {
    const std::array<float, 3> foot = fall_foot(fall);
    const std::array<float, 3> v{foot[0] - eye[0], foot[1] - eye[1], foot[2] - eye[2]};
    const float t = std::max(0.0f, v[0] * forward[0] + v[1] * forward[1] + v[2] * forward[2]);
    const float x = v[0] - t * forward[0], y = v[1] - t * forward[1], z = v[2] - t * forward[2];
    return std::sqrt(x * x + y * y + z * z);
}

std::optional<std::size_t> seen_fall(std::span<const world::FallSighting> falls,
                                     const std::array<float, 3>& eye, const std::array<float, 3>& forward) {
    std::optional<std::size_t> best;
    float best_d = 0.0f;
    for (std::size_t i = 0; i < falls.size(); ++i) {
        const float d = off_ray_distance(falls[i], eye, forward);
        if (!best || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

std::optional<ProbeCamera> fall_camera(const BlockLookup& blocks, const world::FallSighting& f) {
    const std::array<float, 3> foot = fall_foot(f);
    const std::array<float, 3> m{(f.brink_x + foot[0]) / 2.0f, (f.brink_level + foot[1]) / 2.0f,
                                 (f.brink_z + foot[2]) / 2.0f};
    const std::array<float, 3> target{m[0] + 0.6f * f.dir_x, m[1], m[2] + 0.6f * f.dir_z};
    const auto solid_at = [&](const std::array<float, 3>& p) {
        const auto c = falls_cell_of(p);
        return world::is_solid(blocks(c[0], c[1], c[2]));
    };
    for (const float a : {0.15f, 0.5f, 0.9f}) {
        for (const float k : {1.0f, 0.7f, 0.5f, 1.4f, 0.35f}) {
            for (const float phi : {0.0f, 0.5f, -0.5f, 0.9f, -0.9f, 1.4f, -1.4f}) {
                const float d = k * (8.0f + 0.8f * f.drop + 0.4f * f.width) + 6.0f;
                const float rx = f.dir_x * std::cos(phi) - f.dir_z * std::sin(phi);
                const float rz = f.dir_x * std::sin(phi) + f.dir_z * std::cos(phi);
                const std::array<float, 3> c{m[0] + d * rx, m[1] + 1.0f + a * f.drop, m[2] + d * rz};
                bool clear = true;
                for (int i = 0; i <= 48 && clear; ++i) {
                    const float u = static_cast<float>(i) / 48.0f;
                    const std::array<float, 3> p = i == 48
                                                       ? target
                                                       : std::array<float, 3>{c[0] + (target[0] - c[0]) * u,
                                                                              c[1] + (target[1] - c[1]) * u,
                                                                              c[2] + (target[2] - c[2]) * u};
                    clear = !solid_at(p);
                }
                if (!clear) continue;
                const auto cc = falls_cell_of(c);
                if (blocks(cc[0], cc[1], cc[2]) == world::Block::Water) continue;
                return ProbeCamera{c, m, kFallFov};
            }
        }
    }
    return std::nullopt;
}

ProbeCamera repro_camera(const std::array<float, 3>& feet, uint16_t yaw, int16_t pitch) {
    const float y = static_cast<float>(yaw) / 65536.0f * base::kTwoPi;
    const float p = static_cast<float>(pitch) / 10000.0f;
    const std::array<float, 3> eye{feet[0], feet[1] + 1.61f, feet[2]};
    const std::array<float, 3> f{std::cos(p) * std::sin(y), std::sin(p), -std::cos(p) * std::cos(y)};
    return ProbeCamera{eye, {eye[0] + f[0], eye[1] + f[1], eye[2] + f[2]}, kReproFov};
}

Result<void> settle_view_streaming(world::World& world, const std::array<float, 3>& at,
                                   gpu::StreamingUpdate& record) {
    for (int i = 0; i < 4; ++i) {
        auto settled = settle_habitat_streaming(world, at);
        if (!settled) return fail(std::move(settled.error()));
        gpu::merge_streaming_update(record, std::move(*settled));
    }
    return {};
}

Result<Value> shoot_waterfall_view(ProbeContext& ctx, std::string_view name, const ProbeCamera& camera,
                                   gpu::StreamingUpdate& record) {
    if (auto s = settle_view_streaming(*ctx.world, camera.eye, record); !s) return fail(std::move(s.error()));
    const float saved_mode = ctx.renderer->wave_mode;
    ctx.renderer->wave_mode = 1.0f;
    auto coded_frame = render_settled_frame(ctx, camera, kFallsFrameTime, record);
    if (!coded_frame) {
        ctx.renderer->wave_mode = saved_mode;
        return fail(std::move(coded_frame.error()));
    }
    auto coded = read_back(ctx, false);
    ctx.renderer->wave_mode = saved_mode;
    if (!coded) return fail(std::move(coded.error()));
    const std::size_t bytes = std::min<std::size_t>(coded->size(), std::size_t(ctx.width) * ctx.height * 4);
    const std::vector<uint8_t> classes = classify_water_pixels(std::span<const uint8_t>(*coded).first(bytes));
    gpu::StreamingUpdate none;
    if (auto f = render_settled_frame(ctx, camera, kFallsFrameTime, none); !f)
        return fail(std::move(f.error()));
    if (auto s = save_probe_shot(ctx, name); !s) return fail(std::move(s.error()));
    auto shown = read_back(ctx, false);
    if (!shown) return fail(std::move(shown.error()));
    const std::span<const uint8_t> normal =
        std::span<const uint8_t>(*shown).first(std::min(bytes, shown->size()));
    const uint64_t white = count_white_pixels(normal);
    const std::array<WaterClassSums, 6> sums = water_class_sums(classes, normal);
    Value::Object o;
    o.emplace("eye", falls_triple(camera.eye));
    o.emplace("falling_body", water_class_stats(sums[1]));
    o.emplace("foot", water_class_stats(sums[2]));
    o.emplace("mist", water_class_stats(sums[3]));
    o.emplace("other_water", water_class_stats(sums[4]));
    o.emplace("pool_foam", water_class_stats(sums[5]));
    const double pixels = static_cast<double>(normal.size() / 4);
    o.emplace("screen_white_share",
              finite_or_null(rounded_to_scale(static_cast<double>(white) / pixels, 1000.0)));
    return Value(std::move(o));
}

Result<Value> run_waterfalls_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The waterfalls scene needs the GPU context and the probe world");
    world::World& world = *ctx.world;
    const uint64_t seed = world.seed();
    gpu::set_sky_override(*ctx.renderer, kFallsSkyTime, {0.25f, 0.0f, 0.0f, 0.0f});
    struct SkyOff {
        gpu::Renderer* r;
        ~SkyOff() { gpu::clear_sky_override(*r); }
    } sky_off{ctx.renderer};
    const std::array<float, 2> centre = seed == kFallsWorldSeed ? std::array<float, 2>{2401.0f, 2121.0f}
                                                                : std::array{ctx.spawn[0], ctx.spawn[2]};
    const world::TestFalls falls = world::find_test_falls(seed, centre[0], centre[1], 2500);
    Value::Object views;
    if (seed == kReproWorldSeed) {
        auto v = falls_repro_view(ctx);
        if (!v) return fail(std::move(v.error()));
        views.emplace("waterfall-repro", std::move(*v));
    }
    auto river = falls_fall_view(ctx, "waterfall-river", falls.river);
    if (!river) return fail(std::move(river.error()));
    views.emplace("waterfall-river", std::move(*river));
    auto crevasse = falls_fall_view(ctx, "waterfall-crevasse", falls.crevasse);
    if (!crevasse) return fail(std::move(crevasse.error()));
    views.emplace("waterfall-crevasse", std::move(*crevasse));
    gpu::clear_sky_override(*ctx.renderer);
    Value::Object out;
    out.emplace("centre", Value(Value::Array{finite_or_null(centre[0]), finite_or_null(centre[1])}));
    out.emplace("views", Value(std::move(views)));
    return Value(std::move(out));
}

}  // namespace mf::probe
