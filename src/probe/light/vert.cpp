#include "probe/light/vert.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "base/panic.h"
#include "base/report_numbers.h"
#include "base/switches.h"
#include "game/core/sight/water_probe.h"
#include "game/core/sight/world_probes.h"
#include "gpu/frame/timings.h"
#include "gpu/lights/light_field.h"
#include "gpu/lights/light_report.h"
#include "gpu/lights/lights.h"
#include "probe/runner/scenes.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/terrain/geography.h"
#include "rendu/contexte.h"
#include "world/core/view_range.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/water/column.h"

namespace mf::probe {
namespace {

using base::json::rounded_or_null;
using base::json::Value;

constexpr uint64_t kSealedSeed = 0xD102E2354529586Bull;
constexpr size_t kShortVertEyes = 12;

Value vert_triple(const std::array<double, 3>& v, double scale) {
    return Value(Value::Array{rounded_or_null(v[0], scale), rounded_or_null(v[1], scale),
                              rounded_or_null(v[2], scale)});
}

Value vert_f32(float v) {
    return std::isfinite(v) ? Value(double(v)) : Value(nullptr);
}

double vert_luma(double r, double g, double b) {
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

ProbeCamera vert_camera(const std::array<float, 3>& p, const std::array<float, 3>& look) {
    return {p, {p[0] + 4.0f * look[0], p[1] + 4.0f * look[1], p[2] + 4.0f * look[2]}, kProbeFov};
}

bool vert_in_water(const world::World& world, const std::array<float, 3>& p) {
    const auto level = game::water_surface_above(world, {p[0], p[1], p[2]});
    if (!level) return false;
    return *level + game::water_surface_at(world, p[0], p[2], base::floor_to<int32_t>(*level)) > p[1];
}

bool vert_status_flag(const ProbeContext& ctx, const std::array<float, 3>& eye, std::string_view key) {
    auto status = base::json::parse(gpu::renderer_light_report(*ctx.renderer, {eye[0], eye[1], eye[2]}));
    if (!status) return false;
    const Value* v = status->find(key);
    return v && v->as_bool() && *v->as_bool();
}

Result<VertFrame> read_vert_frame(const ProbeContext& ctx) {
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    const uint64_t n = uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
    if (bytes->size() < n) mf::panic("a vert frame read back shorter than its colour");
    VertFrame f;
    f.rgba.resize(n / 4);
    std::memcpy(f.rgba.data(), bytes->data(), f.rgba.size() * 4);
    for (uint64_t i = n; i + 4 <= bytes->size(); i += 4) {
        float d;
        std::memcpy(&d, bytes->data() + i, 4);
        f.geometry.push_back(d > 0.0f ? 1 : 0);
    }
    if (f.rgba.empty() || f.geometry.size() < f.rgba.size()) mf::panic("a vert frame without its depth");
    return f;
}

// Streaming and the light field brought to rest around the camera before a walk or the cave.
Result<void> settle_vert_view(ProbeContext& ctx, const ProbeCamera& camera, float clock,
                              std::optional<gpu::StreamingUpdate> earlier) {
    auto settled = settle_habitat_streaming(*ctx.world, camera.eye);
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate upload = earlier ? std::move(*earlier) : gpu::StreamingUpdate{};
    gpu::merge_streaming_update(upload, std::move(*settled));
    gpu::light_field_key(ctx.renderer->light_field.occluders,
                         world::crown_rows_within_radius(*ctx.world, camera.eye, 36.0f));
    const bool in_water = vert_in_water(*ctx.world, camera.eye);
    for (int frame = 0; frame < 600; ++frame) {
        auto stats = render_probe_frame(ctx, camera, clock, upload, {}, {}, in_water);
        if (!stats) return fail(std::move(stats.error()));
        upload = gpu::streaming_update_from(
            world::stream_world(*ctx.world, camera.eye[0], camera.eye[1], camera.eye[2]));
        const bool built_nothing = upload.meshes.empty() && upload.evicted.empty();
        if (stats->upload.queued == 0 && built_nothing &&
            world::streaming_at_rest(ctx.world->stream_counts()) &&
            vert_status_flag(ctx, camera.eye, "grid_at_eye"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int frame = 0; frame < 40; ++frame) {
        gpu::StreamingUpdate none;
        auto stats = render_probe_frame(ctx, camera, clock, none, {}, {}, in_water);
        if (!stats) return fail(std::move(stats.error()));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (vert_status_flag(ctx, camera.eye, "field_current") &&
            vert_status_flag(ctx, camera.eye, "grid_at_eye"))
            return {};
    }
    return {};
}

Value field_values(const std::optional<glm::vec4>& cell, double scale) {
    if (!cell) return Value(nullptr);
    if (scale == 0.0)
        return Value(
            Value::Array{vert_f32(cell->x), vert_f32(cell->y), vert_f32(cell->z), vert_f32(cell->w)});
    return Value(Value::Array{rounded_or_null(cell->x, scale), rounded_or_null(cell->y, scale),
                              rounded_or_null(cell->z, scale), rounded_or_null(cell->w, scale)});
}

// At most `count` eyes of a path, evenly spread from the first to the last (count ≥ 2).
std::vector<std::array<float, 3>> thin_vert_path(std::vector<std::array<float, 3>> path, size_t count) {
    if (path.size() <= count) return path;
    std::vector<std::array<float, 3>> kept;
    for (size_t i = 0; i < count; ++i)
        kept.push_back(path[i * (path.size() - 1) / (count - 1)]);
    return kept;
}

std::string vert_point_text(const std::array<float, 3>& p) {
    return fmt::format("[{}, {}, {}]", p[0], p[1], p[2]);
}

Result<Value> run_vert_walk(ProbeContext& ctx, const VertScenario& walk,
                            std::optional<gpu::StreamingUpdate> earlier) {
    if (!walk.edits.empty()) ctx.world->replace_edits(walk.edits);
    if (auto s = settle_vert_view(ctx, vert_camera(walk.path.front(), walk.look), 0.0f, std::move(earlier));
        !s)
        return fail(std::move(s.error()));
    float clock = 1.0f;
    VertWalkLog log;
    Value::Array frames;
    for (uint64_t k = 0; k < walk.path.size(); ++k) {
        const std::array<float, 3>& p = walk.path[k];
        clock += 0.05f;
        gpu::StreamingUpdate update =
            gpu::streaming_update_from(world::stream_world(*ctx.world, p[0], p[1], p[2]));
        gpu::light_field_key(ctx.renderer->light_field.occluders,
                             world::crown_rows_within_radius(*ctx.world, p, 36.0f));
        const bool in_water = vert_in_water(*ctx.world, p);
        auto stats = render_probe_frame(ctx, vert_camera(p, walk.look), clock, update, {}, {}, in_water);
        if (!stats) return fail(std::move(stats.error()));
        auto frame = read_vert_frame(ctx);
        if (!frame) return fail(std::move(frame.error()));
        const VertMeasure m = measure_vert_frame(*frame);
        auto meter = gpu::read_measured(*ctx.renderer, *ctx.gpu);
        if (!meter) return fail(gpu_error(meter.error()));
        double jump = 0.0;
        if (log_vert_frame(log, k, m, jump)) {
            if (auto s = save_probe_shot(ctx, "vert-" + walk.name + "-greenest"); !s)
                return fail(std::move(s.error()));
        }
        const gpu::LightField& field = ctx.renderer->light_field;
        const gpu::FieldAnswer* answer = field.current ? &*field.current : nullptr;
        Value::Object f;
        f.emplace("k", Value(k));
        f.emplace("eye", vert_triple({p[0], p[1], p[2]}, 1000.0));
        f.emplace("under_surface_m",
                  rounded_or_null(double(world::world_height_at(*ctx.world, base::floor_to<int32_t>(p[0]),
                                                                base::floor_to<int32_t>(p[2])) +
                                         1) -
                                      double(p[1]),
                                  1000.0));
        f.emplace("rgb", vert_triple(m.rgb, 10.0));
        f.emplace("rgb_geometry", m.rgb_geometry ? vert_triple(*m.rgb_geometry, 10.0) : Value(nullptr));
        f.emplace("depth_coverage", rounded_or_null(m.depth_coverage, 1000.0));
        f.emplace("g_over_r", rounded_or_null(m.g_over_r, 1000.0));
        f.emplace("green_share", rounded_or_null(m.green_share, 1000.0));
        f.emplace("luma", rounded_or_null(m.luma, 1000.0));
        f.emplace("luma_jump", rounded_or_null(jump, 1000.0));
        f.emplace("in_water", Value(in_water));
        f.emplace("shade_rgb", m.shade_rgb ? vert_triple(*m.shade_rgb, 10.0) : Value(nullptr));
        f.emplace("shade_share", rounded_or_null(m.shade_share, 1000.0));
        f.emplace("exposure", Value(Value::Object{{"gain", rounded_or_null((*meter)[0], 1000.0)},
                                                  {"scene", rounded_or_null((*meter)[1], 1000.0)},
                                                  {"goal_ev", rounded_or_null((*meter)[2], 1000.0)}}));
        f.emplace("field_at_eye", field_values(gpu::light_field_sample(field, {p[0], p[1], p[2]}), 1000.0));
        f.emplace("field_blend", rounded_or_null(field.blend, 1000.0));
        const glm::ivec3 origin = answer ? answer->base : glm::ivec3(0);
        f.emplace("field_origin", Value(Value::Array{Value(int64_t{origin.x}), Value(int64_t{origin.y}),
                                                     Value(int64_t{origin.z})}));
        f.emplace("field_mean_bounce", rounded_or_null(answer ? answer->stats.mean_bounce : 0.0f, 1000.0));
        f.emplace("field_mean_sky", rounded_or_null(answer ? answer->stats.mean_sky : 0.0f, 1000.0));
        f.emplace("field_open", Value(uint64_t{answer ? answer->stats.open_cells : 0}));
        frames.push_back(Value(std::move(f)));
        if (k % 20 == 0)
            base::log(
                "[probe] vert {} {}/{}: rgb [{:.1f}, {:.1f}, {:.1f}] g/r {:.3f} green {:.3f} expo {:.2f}",
                walk.name, k, walk.path.size(), std::round(m.rgb[0]), std::round(m.rgb[1]),
                std::round(m.rgb[2]), m.g_over_r, m.green_share, (*meter)[0]);
    }
    const std::array<float, 3>& s = walk.path.front();
    const auto best = [](const std::array<double, 2>& v) {
        return Value(
            Value::Object{{"value", rounded_or_null(v[0], 1000.0)}, {"frame", Value(uint64_t(v[1]))}});
    };
    return Value(Value::Object{
        {"start", Value(Value::Array{vert_f32(s[0]), vert_f32(s[1]), vert_f32(s[2])})},
        {"frames_count", Value(uint64_t{walk.path.size()})},
        {"g_over_r_at_top",
         log.g_over_r_at_top ? rounded_or_null(*log.g_over_r_at_top, 1000.0) : Value(nullptr)},
        {"max_green_share", best(log.max_green)},
        {"max_g_over_r", best(log.max_g_over_r)},
        {"max_luma_jump", best(log.max_jump)},
        {"png_frame", log.png_frame ? Value(*log.png_frame) : Value(nullptr)},
        {"frames", Value(std::move(frames))},
    });
}

Result<Value> sealed_cave_check(ProbeContext& ctx) {
    ctx.renderer->fallback_tints = 0;
    ctx.renderer->view = world::view_range_of(6);
    world::World world = world::World::create(kSealedSeed, world::ForestGenerator::Models,
                                              world::WorldKind::Biomes, 6, ctx.options.worker_count);
    const ChunksSetAside aside(*ctx.renderer);
    ProbeContext cave = fixture_context(ctx, world);
    cave.harvest = drop_all_chunks(*ctx.renderer);
    gpu::reset_render_scratch(*ctx.renderer);
    gpu::set_sky_override(*ctx.renderer, 99.72f, {0.25f, 0.0f, 0.0f, 0.0f});
    const ProbeCamera camera{{1448.3125f, -6.38f, 574.5f}, {1450.8763f, -7.8331723f, 571.79535f}, kProbeFov};
    if (auto s = settle_vert_view(cave, camera, 2.0f, std::nullopt); !s) return fail(std::move(s.error()));
    float clock = 2.0f;
    for (int i = 0; i < 30; ++i) {
        clock += 0.05f;
        gpu::StreamingUpdate none;
        if (auto r = render_probe_frame(cave, camera, clock, none); !r) return fail(std::move(r.error()));
    }
    auto frame = read_vert_frame(cave);
    if (!frame) return fail(std::move(frame.error()));
    Value out = sealed_cave_figures(frame->rgba);
    std::get<Value::Object>(out.data).emplace(
        "field_at_eye", field_values(gpu::light_field_sample(ctx.renderer->light_field,
                                                             {camera.eye[0], camera.eye[1], camera.eye[2]}),
                                     0.0));
    return out;
}

Result<void> write_vert_json(const ProbeContext& ctx, const Value::Object& result) {
    return write_probe_report(ctx.out_dir, "vert.json", Value(result));
}

}  // namespace

VertSwitches vert_switches(const std::optional<std::string>& clock, const std::optional<std::string>& field,
                           const std::optional<std::string>& only) {
    VertSwitches s;
    if (clock && !clock->empty()) {
        float v = 0.0f;
        const char* end = clock->data() + clock->size();
        const auto [ptr, ec] = std::from_chars(clock->data(), end, v);
        if (ec == std::errc() && ptr == end) s.clock = v;
    }
    s.field_off = field && *field == "off";
    s.only = only;
    return s;
}

bool vert_selected(const std::optional<std::string>& only, std::string_view name) {
    if (!only) return true;
    std::string_view rest = *only;
    for (;;) {
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

bool vert_green(const std::array<uint8_t, 4>& p) {
    const double r = p[0], g = p[1], b = p[2];
    return g >= 25.0 && g > 1.25 * r && g > 1.15 * b;
}

VertMeasure measure_vert_frame(const VertFrame& f) {
    VertMeasure m;
    const size_t n = f.rgba.size();
    std::array<double, 3> all{}, geo{}, shade{};
    uint64_t geo_n = 0, shade_n = 0, green = 0, flags = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& p = f.rgba[i];
        for (int c = 0; c < 3; ++c)
            all[c] += p[c];
        green += vert_green(p) ? 1 : 0;
        if (i < f.geometry.size() && f.geometry[i]) {
            ++geo_n;
            for (int c = 0; c < 3; ++c)
                geo[c] += p[c];
            if (vert_luma(p[0], p[1], p[2]) < 90.0) {
                ++shade_n;
                for (int c = 0; c < 3; ++c)
                    shade[c] += p[c];
            }
        }
    }
    for (const uint8_t g : f.geometry)
        flags += g ? 1 : 0;
    const double dn = double(std::max<size_t>(n, 1));
    for (int c = 0; c < 3; ++c)
        m.rgb[c] = all[c] / dn;
    if (geo_n)
        m.rgb_geometry = std::array{geo[0] / double(geo_n), geo[1] / double(geo_n), geo[2] / double(geo_n)};
    if (shade_n)
        m.shade_rgb =
            std::array{shade[0] / double(shade_n), shade[1] / double(shade_n), shade[2] / double(shade_n)};
    m.depth_coverage = double(flags) / double(std::max<size_t>(f.geometry.size(), 1));
    m.g_over_r = m.rgb[1] / std::max(m.rgb[0], 1.0);
    m.green_share = double(green) / dn;
    m.luma = vert_luma(m.rgb[0], m.rgb[1], m.rgb[2]);
    m.shade_share = double(shade_n) / dn;
    return m;
}

bool log_vert_frame(VertWalkLog& log, uint64_t k, const VertMeasure& m, double& luma_jump) {
    luma_jump = log.last_luma ? std::fabs(m.luma - *log.last_luma) : 0.0;
    log.last_luma = m.luma;
    if (k < 10) log.g_over_r_at_top = m.g_over_r;
    bool greenest = false;
    if (m.green_share > log.max_green[0]) {
        log.max_green = {m.green_share, double(k)};
        log.png_frame = k;
        greenest = true;
    }
    if (m.g_over_r > log.max_g_over_r[0]) log.max_g_over_r = {m.g_over_r, double(k)};
    if (luma_jump > log.max_jump[0]) log.max_jump = {luma_jump, double(k)};
    return greenest;
}

Value sealed_cave_figures(std::span<const std::array<uint8_t, 4>> rgba) {
    double sum = 0.0, max = 0.0;
    uint64_t over = 0;
    for (const auto& p : rgba) {
        const double l = vert_luma(p[0], p[1], p[2]);
        sum += l;
        max = std::max(max, l);
        over += l > 8.0 ? 1 : 0;
    }
    const double n = double(rgba.size());
    return Value(Value::Object{
        {"mean_luma", rgba.empty() ? Value(nullptr) : rounded_or_null(sum / n, 1000.0)},
        {"share_above_8", rgba.empty() ? Value(nullptr) : rounded_or_null(double(over) / n, 1000.0)},
        {"max_luma", rounded_or_null(max, 1000.0)},
    });
}

Result<Value> run_vert_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The vert scene needs the GPU context and the probe world");
    world::World& world = *ctx.world;
    ctx.renderer->view = world::view_range_of(6);
    if (world.view_radius() != 6) world.set_view_radius(6);
    const auto text = [](base::Switch s) -> std::optional<std::string> {
        auto v = base::switch_now(s);
        if (v && !base::json::valid_utf8(*v)) return std::nullopt;
        return v;
    };
    const VertSwitches sw = vert_switches(text(base::Switch::VertClock), text(base::Switch::VertField),
                                          text(base::Switch::VertOnly));
    gpu::set_sky_override(*ctx.renderer, sw.clock, {0.25f, 0.05f, 0.0f, 0.0f});
    ctx.renderer->lighting_control = 0;
    if (sw.field_off)
        base::log("[probe] vert: VERT_FIELD=off asks for the empty light field, which the renderer has not");

    auto spots = find_geography_spots(ctx.out_dir, world);
    if (!spots) return fail(std::move(spots.error()));
    const int32_t wx = spots->wood[0], wz = spots->wood[2];
    const std::array<float, 3> stream_point{
        float(wx) + 0.5f, float(world::world_height_at(world, wx, wz)) + 2.6f, float(wz) + 0.5f};
    auto woodland = settle_habitat_streaming(world, stream_point);
    if (!woodland) return fail(std::move(woodland.error()));
    std::optional<gpu::StreamingUpdate> earlier = std::move(*woodland);

    const uint64_t seed = world.seed();
    VertGround ground;
    ground.height = [&world](int32_t x, int32_t z) { return world::world_height_at(world, x, z); };
    ground.block = [&world](int32_t x, int32_t y, int32_t z) { return world::block_at(world, {x, y, z}); };
    ground.grass = [seed](int32_t x, int32_t z) {
        return world::sample_column_cached(seed, x, z).surface == world::Block::Grass;
    };
    ground.trees = [&world](std::array<float, 3> p, float r) {
        return world::trees_within_radius(world, p, r);
    };
    const std::array<float, 3> spawn = world.spawn_point();
    VertPlaces places;
    places.spawn = {base::floor_to<int32_t>(spawn[0]), base::floor_to<int32_t>(spawn[2])};
    places.woodland = {wx, wz};
    places.river = {spots->river[0], spots->river[2]};
    places.beach = {spots->coast[0], spots->coast[2]};
    places.ocean = {spots->reef[0], spots->reef[2]};
    places.highest = {spots->peak[0], spots->peak[2]};
    places.woodland_stream = stream_point;
    places.sun = vert_sun_direction(sw.clock);
    std::vector<VertScenario> walks = build_vert_walks(ground, places);
    // The short form walks the same paths in long strides: twelve eyes each, first and last kept.
    if (probe_short_form())
        for (VertScenario& walk : walks)
            walk.path = thin_vert_path(std::move(walk.path), kShortVertEyes);

    Value::Object result;
    for (const VertScenario& walk : walks) {
        if (!vert_selected(sw.only, walk.name)) continue;
        base::log("[probe] vert scenario {} from {} ({} frames)", walk.name,
                  vert_point_text(walk.path.front()), walk.path.size());
        auto v = run_vert_walk(ctx, walk, std::exchange(earlier, std::nullopt));
        if (!v) return fail(std::move(v.error()));
        result.insert_or_assign(walk.name, std::move(*v));
        if (auto w = write_vert_json(ctx, result); !w) return fail(std::move(w.error()));
    }
    if (vert_selected(sw.only, "sealed")) {
        auto cave = sealed_cave_check(ctx);
        if (!cave) return fail(std::move(cave.error()));
        result.insert_or_assign("sealed_cave", std::move(*cave));
        if (auto w = write_vert_json(ctx, result); !w) return fail(std::move(w.error()));
    }
    return Value(std::move(result));
}

}  // namespace mf::probe
