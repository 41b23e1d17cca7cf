#include "probe/performance/perf.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

#include "base/num.h"
#include "base/switches.h"
#include "diag/stats_records.h"
#include "diag/timing.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/game_states.h"
#include "game/surroundings/surroundings_view.h"
#include "game/tick.h"
#include "gpu/frame/timings.h"
#include "gpu/lights/light_report.h"
#include "gpu/lights/lights.h"
#include "gpu/models/world_parts.h"
#include "models/shapes.h"
#include "probe/performance/flight.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/terrain/geography.h"
#include "rendu/contexte.h"
#include "sky/sky_record.h"
#include "sky/weather.h"
#include "sky/weather_drips.h"
#include "world/core/view_range.h"
#include "world/gen/structures/settlements.h"
#include "world/lod/far_cache.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr uint32_t kWarmFrames = 3;
constexpr uint32_t kFrames = 13;

float ground(const std::function<int32_t(int32_t, int32_t)>& height, int32_t x, int32_t z) {
    return std::max(static_cast<float>(height(x, z)), 3.0f);
}

std::array<float, 3> plus(const std::array<float, 3>& a, float dx, float dy, float dz) {
    return {a[0] + dx, a[1] + dy, a[2] + dz};
}

Value vec3_value(const std::array<float, 3>& v) {
    return Value(Value::Array{f32_value(v[0]), f32_value(v[1]), f32_value(v[2])});
}

float median3(std::vector<float> series) {
    return round_places(series_median(std::move(series)), 3);
}

// An unsigned member of a light report; 0 when missing or of another kind.
uint64_t report_count(const Value& report, std::string_view key) {
    const Value* v = report.find(key);
    if (!v) return 0;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return *u;
    return 0;
}

// Appends a streaming pass to the spot's pending update: sections and keys always, the horizon
// and far map only when the pass carries a far map.
void take_pass(gpu::StreamingUpdate& into, gpu::StreamingUpdate&& pass) {
    into.evicted.insert(into.evicted.end(), pass.evicted.begin(), pass.evicted.end());
    for (gpu::QueuedChunkMesh& m : pass.meshes)
        into.meshes.push_back(std::move(m));
    if (pass.far_bake) {
        into.horizon = std::move(pass.horizon);
        into.far_bake = into.far_bake ? world::fold_far_bakes(*into.far_bake, std::move(pass.far_bake))
                                      : std::move(pass.far_bake);
    }
}

gpu::StreamingUpdate pump(world::World& world, const std::array<float, 3>& at) {
    return gpu::streaming_update_from(world::stream_world(world, at[0], at[1], at[2]));
}

std::vector<uint64_t> atlas_index_counts() {
    std::vector<uint64_t> counts;
    for (const models::OrganicShape& s : models::shape_atlas().shapes)
        counts.push_back(s.index_count());
    return counts;
}

// The stopwatch of a frame's CPU parts: each lap closes a part, recorded in timed frames only.
struct Laps {
    std::map<std::string, std::vector<float>, std::less<>>& parts;
    uint32_t frame = 0;
    FlightClock::time_point start;

    void lap(std::string_view name) {
        const auto now = FlightClock::now();
        if (frame >= kWarmFrames) {
            auto it = parts.find(name);
            if (it == parts.end()) it = parts.emplace(std::string(name), std::vector<float>{}).first;
            it->second.push_back(elapsed_ms(start, now));
        }
        start = now;
    }
};

}  // namespace

static gpu::SceneInput perf_scene(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                  std::vector<models::PosedPart> parts) {
    gpu::SceneInput scene;
    scene.eye = {camera.eye[0], camera.eye[1], camera.eye[2]};
    scene.target = {camera.target[0], camera.target[1], camera.target[2]};
    scene.fov_y = camera.fov;
    scene.day_clock = time;
    scene.now = time;
    const world::SceneView view = world::scene_view_of(*ctx.world);
    scene.world = gpu::scene_world_of(view, scene.eye);
    scene.parts = std::move(parts);
    return scene;
}

Result<gpu::RenderStats> render_parts_frame(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                            gpu::StreamingUpdate& update,
                                            std::vector<models::PosedPart> parts) {
    if (ctx.last_view && starts_new_view(*ctx.last_view, camera)) gpu::reset_render_scratch(*ctx.renderer);
    const gpu::SceneInput scene = perf_scene(ctx, camera, time, std::move(parts));
    auto stats = gpu::render_offscreen(*ctx.renderer, *ctx.gpu, *ctx.target, ctx.readback, update, scene);
    if (!stats) return fail(gpu_error(stats.error()));
    return *stats;
}

std::vector<PerfSpot> perf_spots(const PerfPlaces& p,
                                 const std::function<int32_t(int32_t, int32_t)>& height) {
    std::vector<PerfSpot> spots;
    const auto town = [&] {
        const int32_t x = p.town[0] - 26, z = p.town[1] - 26;
        const std::array<float, 3> eye{static_cast<float>(x) + 0.5f, ground(height, x, z) + 9.0f,
                                       static_cast<float>(z) + 0.5f};
        return std::pair{eye, plus(eye, 42.426407f, -6.0f, 42.426407f)};
    };
    const auto forest = [&] {
        const std::array<float, 3> eye{static_cast<float>(p.wood[0]) + 0.5f,
                                       ground(height, p.wood[0], p.wood[1]) + 1.7f,
                                       static_cast<float>(p.wood[1]) + 0.5f};
        return std::pair{eye, plus(eye, 38.313049f, -0.5f, 11.493916f)};
    };
    const auto mountain = [&] {
        const std::array<float, 3> eye{static_cast<float>(p.peak[0]) + 0.5f,
                                       ground(height, p.peak[0], p.peak[1]) + 3.0f,
                                       static_cast<float>(p.peak[1]) + 0.5f};
        return std::pair{eye, plus(eye, 371.39069f, -12.0f, -148.55627f)};
    };
    {
        const auto [eye, target] = town();
        spots.push_back({"town", eye, target, 6, 220.0f, false});
    }
    {
        const auto [eye, target] = forest();
        spots.push_back({"forest", eye, target, 6, 220.0f, false});
    }
    {
        const std::array<float, 3> eye{static_cast<float>(p.beach[0]) + 0.5f,
                                       ground(height, p.beach[0], p.beach[1]) + 6.0f,
                                       static_cast<float>(p.beach[1]) + 0.5f};
        const float vx = static_cast<float>(p.beach[0]) - p.focus[0];
        const float vz = static_cast<float>(p.beach[1]) - p.focus[2];
        const float r = 1.0f / std::sqrt(vx * vx + vz * vz);
        float ux = 0.0f, uz = 0.0f;
        if (std::isfinite(r) && r > 0.0f) {
            ux = vx * r;
            uz = vz * r;
        }
        spots.push_back({"coast_water", eye, plus(eye, 120.0f * ux, -6.0f, 120.0f * uz), 6, 220.0f, false});
    }
    {
        const auto [eye, target] = mountain();
        spots.push_back({"mountain_far", eye, target, 6, 220.0f, false});
    }
    {
        const auto [eye, target] = mountain();
        spots.push_back({"mountain_far_ultra", eye, target, 12, 220.0f, false});
    }
    {
        const auto [eye, target] = town();
        spots.push_back({"town_rain", eye, target, 6, 220.0f, true});
    }
    {
        const auto [eye, target] = forest();
        spots.push_back({"forest_night", eye, target, 6, 704.0f, false});
    }
    return spots;
}

void retain_listed_spots(std::vector<PerfSpot>& spots, std::string_view list) {
    std::vector<std::string_view> pieces;
    size_t from = 0;
    for (;;) {
        const size_t comma = list.find(',', from);
        pieces.push_back(
            list.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    std::erase_if(spots, [&](const PerfSpot& s) {
        return std::find(pieces.begin(), pieces.end(), s.name) == pieces.end();
    });
}

double perf_minutes_of_day(float clock) {
    double f = static_cast<double>(clock) / 1100.0;
    f -= std::floor(f);
    return f * 1440.0;
}

Value part_stats_by_material(std::span<const models::PosedPart> parts, std::array<float, 3> eye,
                             std::span<const uint64_t> index_counts) {
    std::map<uint32_t, MaterialStats> groups;
    for (const models::PosedPart& p : parts) {
        MaterialStats& g = groups[p.packed_material];
        g.material = p.packed_material;
        g.parts += 1;
        if (p.shape == 0)
            g.triangles += 12;
        else if (size_t(p.shape) - 1 < index_counts.size())
            g.triangles += index_counts[p.shape - 1] / 3;
        const float dx = p.model[3][0] - eye[0], dy = p.model[3][1] - eye[1], dz = p.model[3][2] - eye[2];
        g.distances.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    std::vector<MaterialStats> rows;
    for (auto& [material, g] : groups)
        rows.push_back(std::move(g));
    std::stable_sort(rows.begin(), rows.end(), [](const MaterialStats& a, const MaterialStats& b) {
        return a.triangles > b.triangles;
    });
    if (rows.size() > 14) rows.resize(14);
    Value::Array out;
    for (Value& v : material_rows(rows))
        out.push_back(std::move(v));
    return Value(std::move(out));
}

uint64_t distinct_part_shapes(std::span<const models::PosedPart> parts) {
    std::vector<uint16_t> shapes;
    for (const models::PosedPart& p : parts)
        shapes.push_back(p.shape);
    std::sort(shapes.begin(), shapes.end());
    return static_cast<uint64_t>(std::unique(shapes.begin(), shapes.end()) - shapes.begin());
}

Value light_field_activity(const Value& before, const Value& after) {
    const auto bump = [&](std::string_view key) {
        const uint64_t a = report_count(after, key), b = report_count(before, key);
        return a > b ? a - b : uint64_t{0};
    };
    Value::Object o;
    o.emplace("bakes_shown", Value(bump("field_bakes_shown")));
    const Value* last = after.find("field_bake_ms");
    o.emplace("last_bake_ms", last ? *last : Value(nullptr));
    o.emplace("revision_bumps", Value(bump("light_revision")));
    return Value(std::move(o));
}

uint64_t far_voxel_disk_bytes(const std::optional<std::filesystem::path>& dir) {
    if (!dir) return 0;
    std::error_code ec;
    std::filesystem::directory_iterator top(*dir, ec);
    if (ec) return 0;
    uint64_t total = 0;
    for (const auto& entry : top) {
        std::error_code e;
        if (!entry.is_directory(e) || e) continue;
        std::filesystem::directory_iterator inner(entry.path(), e);
        if (e) continue;
        for (const auto& file : inner) {
            std::error_code fe;
            const uint64_t size = file.is_regular_file(fe) ? file.file_size(fe) : 0;
            if (!fe) total += size;
        }
    }
    return total;
}

Value perf_spot_report(const PerfSpot& spot, PerfSamples samples, std::span<const uint64_t> index_counts,
                       Value far_voxel_world, uint64_t disk_bytes) {
    Value::Object o;
    o.emplace("light_field", light_field_activity(samples.light_before, samples.light_after));
    Value::Object cpu;
    for (auto& [name, series] : samples.parts)
        cpu.emplace(name, f32_value(median3(std::move(series))));
    float sum = -0.0f;
    for (const auto& [name, v] : cpu) {
        if (name == "submit_and_wait") continue;
        if (const auto* d = std::get_if<double>(&v.data)) sum += static_cast<float>(*d);
    }
    o.emplace("cpu_game_and_record_ms", f32_value(round_places(sum, 3)));
    o.emplace("cpu_ms", Value(std::move(cpu)));
    Value::Object stages;
    for (auto& [name, series] : samples.stages) {
        const float m = median3(std::move(series));
        if (m > 0.05f) stages.emplace(name, f32_value(m));
    }
    o.emplace("sim_step_ms", Value(std::move(stages)));
    Value::Object gpu_ms;
    for (size_t i = 0; i < gpu::pass_names().size(); ++i)
        gpu_ms.emplace(std::string(gpu::pass_names()[i]), f32_value(median3(std::move(samples.passes[i]))));
    o.emplace("gpu_ms", Value(std::move(gpu_ms)));
    o.emplace("gpu_total_ms", f32_value(median3(std::move(samples.gpu_totals))));
    const std::array<float, 3> eye = spot.eye;
    o.emplace("part_triangles_by_material", part_stats_by_material(samples.last_parts, eye, index_counts));
    o.emplace("eye", vec3_value(spot.eye));
    o.emplace("target", vec3_value(spot.target));
    o.emplace("view_chunks", Value(int64_t(spot.view_chunks)));
    o.emplace("clock", f32_value(spot.clock));
    o.emplace("rain", Value(spot.rain));
    const diag::RenderStats& s = samples.last;
    Value::Object w;
    w.emplace("actor_batches", Value(s.actor_batches));
    w.emplace("actor_instances", Value(s.actor_instances));
    w.emplace("actor_triangles", Value(s.actor_triangles));
    w.emplace("chunk_bytes", Value(s.upload.chunk_bytes));
    w.emplace("chunk_triangles_skipped", Value(s.chunk_triangles_skipped));
    w.emplace("culled_chunks", Value(s.culled_chunks));
    w.emplace("distinct_shapes", Value(distinct_part_shapes(samples.last_parts)));
    w.emplace("draw_calls", Value(s.draw_calls));
    w.emplace("far_map_gpu_bytes", Value(s.far_map.gpu_bytes));
    w.emplace("far_shadow_chunks", Value(s.far_shadow_chunks));
    w.emplace("far_voxel_disk_bytes", Value(disk_bytes));
    // No far-voxel tiles are held in memory beside the renderer's: the cache lives on disk.
    w.emplace("far_voxel_ram", Value(Value::Array{Value(uint64_t{0}), Value(uint64_t{0})}));
    w.emplace("far_voxel_wait_s", f32_value(samples.far_voxel_wait_s));
    w.emplace("far_voxel_world", std::move(far_voxel_world));
    w.emplace("far_voxels", diag::write_far_region_stats(s.far_voxels));
    w.emplace("fixture_instances", Value(s.visible_fixture_instances));
    w.emplace("fixture_triangles", Value(s.fixture_triangles));
    w.emplace("fullscreen_passes", Value(s.fullscreen_passes));
    w.emplace("horizon_bytes", Value(s.upload.horizon_bytes));
    w.emplace("horizon_triangles", Value(s.horizon_triangles));
    w.emplace("instance_bytes",
              Value(uint64_t{288} *
                    (uint64_t(s.actor_instances) + s.shadow_actor_instances + s.visible_fixture_instances)));
    w.emplace("meadow_blades", Value(s.meadow_blades));
    w.emplace("meadow_patches", Value(s.meadow_patches));
    w.emplace("parts", Value(uint64_t(samples.last_parts.size())));
    w.emplace("pipeline_binds", Value(s.pipeline_binds));
    w.emplace("resident_chunks", Value(s.upload.resident));
    w.emplace("shadow_actor_instances", Value(s.shadow_actor_instances));
    w.emplace("shadow_chunks", Value(s.shadow_chunks));
    w.emplace("shadow_updated", Value(s.shadow_updated));
    w.emplace("triangles", Value(s.triangles));
    w.emplace("visible_actor_instances", Value(s.visible_actor_instances));
    w.emplace("visible_chunks", Value(s.visible_chunks));
    o.emplace("work", Value(std::move(w)));
    return Value(std::move(o));
}

Result<Value> write_perf_report(const std::filesystem::path& out_dir, Value::Object spots, uint32_t width,
                                uint32_t height, bool software) {
    Value::Object top;
    top.emplace("adapter_software", Value(software));
    top.emplace("frames", Value(uint64_t{10}));
    top.emplace("resolution", Value(Value::Array{Value(width), Value(height)}));
    top.emplace("spots", Value(std::move(spots)));
    Value doc(std::move(top));
    if (auto written = write_probe_report(out_dir, "perf.json", doc); !written)
        return fail(std::move(written.error()));
    return doc;
}

Result<Value> run_perf_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world || !ctx.game)
        return fail("The performance scene needs the GPU context, the probe world and its game");
    world::World& world = *ctx.world;
    game::Game& game = *ctx.game;
    auto geo = find_geography_spots(ctx.out_dir, world);
    if (!geo) return fail(std::move(geo.error()));
    PerfPlaces places;
    places.beach = {geo->coast[0], geo->coast[2]};
    places.wood = {geo->wood[0], geo->wood[2]};
    places.peak = {geo->peak[0], geo->peak[2]};
    places.focus = world.spawn_point();
    places.town = {base::saturating_cast<int32_t>(places.focus[0]),
                   base::saturating_cast<int32_t>(places.focus[2])};
    if (auto town = world::settlement_info(world.seed()))
        places.town = {(*town)[0] + (*town)[2] / 2, (*town)[1] + (*town)[3] / 2};
    std::vector<PerfSpot> spots =
        perf_spots(places, [&](int32_t x, int32_t z) { return world::world_height_at(world, x, z); });
    if (auto list = scene_setting(base::Switch::PerfSpots)) retain_listed_spots(spots, *list);

    gpu::StreamingUpdate handed = ctx.take_harvest();
    const std::vector<uint64_t> index_counts = atlas_index_counts();
    Value::Object reports;
    for (const PerfSpot& spot : spots) {
        // The view, the player and streaming at rest around the eye.
        const int32_t radius = world::clamp_view_radius(spot.view_chunks);
        ctx.renderer->view = world::view_range_of(radius);
        if (world.view_radius() != radius) world.set_view_radius(radius);
        const std::array<float, 3> eye = spot.eye;
        game::place_player_at(game::player_of(game), game::avatar_of(game), game::events_of(game), world,
                              {eye[0],
                               std::max(float(world::world_height_at(world, int32_t(std::floor(eye[0])),
                                                                     int32_t(std::floor(eye[2])))),
                                        3.0f),
                               eye[2]},
                              0.0f, 0.0f);
        game::hand_notices(game, world);
        auto settled = settle_habitat_streaming(world, eye);
        if (!settled) return fail(std::move(settled.error()));
        gpu::StreamingUpdate pending = std::move(*settled);
        if (!handed.meshes.empty() || handed.far_bake) {
            gpu::StreamingUpdate first = std::exchange(handed, gpu::StreamingUpdate{});
            take_pass(first, std::move(pending));
            pending = std::move(first);
        }
        // The far map, then the far voxels.
        for (int round = 0; round < 200; ++round) {
            if (pending.far_bake && world::streaming_at_rest(world.stream_counts())) break;
            take_pass(pending, pump(world, eye));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const auto far_start = FlightClock::now();
        while (!world::far_voxels_ready(world)) {
            if (FlightClock::now() - far_start >= std::chrono::seconds(900)) break;
            take_pass(pending, pump(world, eye));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        PerfSamples samples;
        samples.far_voxel_wait_s = elapsed_ms(far_start, FlightClock::now()) / 1000.0f;

        const ProbeCamera camera{eye, spot.target, kProbeFov};
        sky::Stored sky;
        sky.cycle = 1440.0;
        sky::command_weather(sky, spot.rain ? sky::WeatherKind::Rain : sky::WeatherKind::Clear);
        sky.solar = perf_minutes_of_day(spot.clock);
        sky.paused = true;
        sky.blend = spot.rain ? std::array<float, 4>{0.85f, 0.85f, 0.35f, 0.0f}
                              : std::array<float, 4>{0.02f, 0.0f, 0.0f, 0.0f};
        sky::WeatherState weather;
        gpu::set_sky_override(*ctx.renderer, spot.clock, sky.blend);

        // The first frame takes the spot's uploads; frames follow until both queues are empty.
        auto drawn = render_parts_frame(ctx, camera, spot.clock, pending, {});
        if (!drawn) return fail(std::move(drawn.error()));
        for (int i = 0; i < 600 && (drawn->upload.queued != 0 || drawn->far_voxels.queued != 0); ++i) {
            gpu::StreamingUpdate none;
            drawn = render_parts_frame(ctx, camera, spot.clock, none, {});
            if (!drawn) return fail(std::move(drawn.error()));
        }

        // Thirteen frames, the first three to warm up.
        std::vector<models::PosedPart> parts;
        Laps laps{samples.parts, 0, FlightClock::now()};
        const glm::vec3 e(eye[0], eye[1], eye[2]);
        for (uint32_t n = 0; n < kFrames; ++n) {
            if (n == kWarmFrames)
                samples.light_before =
                    base::json::parse(gpu::renderer_light_report(*ctx.renderer, e)).value_or(Value(nullptr));
            const float t = spot.clock + 0.05f * static_cast<float>(n);
            laps.frame = n;
            laps.start = FlightClock::now();
            diag::stop_frame_timing();
            diag::start_frame_timing();
            game::FrameInput idle{};
            game::game_tick(game, world, idle);
            const diag::FrameTimings timings = diag::frame_timings().value_or(diag::FrameTimings{});
            diag::stop_frame_timing();
            if (n >= kWarmFrames)
                for (const auto& [name, value] : timings)
                    samples.stages[name].push_back(value);
            laps.lap("sim_step");
            gpu::StreamingUpdate update = pump(world, eye);
            laps.lap("streaming");
            sky::WeatherUpdateInput win;
            win.eye = e;
            win.listener = e;
            win.dt = 0.05f;
            win.applies_here = true;
            (void)sky::update_weather(weather, sky, world, win);
            if (spot.rain)
                gpu::set_renderer_block(*ctx.renderer, std::as_bytes(std::span(weather.gpu_bytes)));
            else
                gpu::set_renderer_block(*ctx.renderer, {});
            laps.lap("weather");
            parts.clear();
            if (ctx.options.player_actors) {
                PlayerActors actors = ctx.options.player_actors(game, world);
                parts.insert(parts.end(), actors.parts.begin(), actors.parts.end());
            }
            laps.lap("parts_figures_vehicles");
            const uint16_t minute = sky::clock_minutes(sky.solar);
            sky::weather_drip_instances(weather, minute, parts);
            laps.lap("parts_weather");
            const world::SceneView view = world::scene_view_of(world);
            world::SceneView ground_only = view;
            if (ground_only.ground_decor) ground_only.ground_decor(e, parts);
            laps.lap("parts_ground_props");
            gpu::gather_tree_parts(view, e, {spot.target[0], spot.target[1], spot.target[2]}, kProbeFov,
                                   ctx.width, ctx.height, t, parts);
            gpu::light_field_key(ctx.renderer->light_field.occluders,
                                 world::crown_rows_within_radius(world, eye, 36.0f));
            laps.lap("parts_tree_models");
            world::SceneView seaside = view;
            seaside.ground_decor = nullptr;
            gpu::gather_world_parts(seaside, e, t, parts);
            laps.lap("parts_seaside");
            const sky::WeatherSnapshot ws = sky::weather_snapshot();
            game::update_biome_motes(world, e, t, minute, {ws.rain, ws.snow, ws.storm, ws.cold}, parts);
            laps.lap("parts_biome_motes");
            const auto before_render = laps.start;
            auto stats = render_parts_frame(ctx, camera, t, update, parts);
            if (!stats) return fail(std::move(stats.error()));
            const auto after = FlightClock::now();
            if (n >= kWarmFrames) {
                float own = 0.0f;
                for (const auto& [name, ms] : diag::render_cpu_parts(*stats)) {
                    samples.parts[std::string(name)].push_back(ms);
                    own += ms;
                }
                samples.parts["submit_and_wait"].push_back(elapsed_ms(before_render, after) - own);
                if (stats->gpu_passes)
                    for (size_t i = 0; i < 14; ++i)
                        samples.passes[i].push_back((*stats->gpu_passes)[i]);
                if (stats->gpu_ms) samples.gpu_totals.push_back(*stats->gpu_ms);
            }
            samples.last = *stats;
        }
        samples.last_parts = parts;
        samples.light_after =
            base::json::parse(gpu::renderer_light_report(*ctx.renderer, e)).value_or(Value(nullptr));
        reports[std::string(spot.name)] =
            perf_spot_report(spot, std::move(samples), index_counts,
                             diag::write_section_build_stats(world::far_voxel_build_stats(*ctx.world)),
                             far_voxel_disk_bytes(world::far_cache_dir()));
    }
    return write_perf_report(ctx.out_dir, std::move(reports), ctx.width, ctx.height, ctx.gpu->logiciel);
}

}  // namespace mf::probe
