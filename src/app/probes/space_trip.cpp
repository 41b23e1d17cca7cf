#include "app/probes/space_trip.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <fstream>
#include <glm/geometric.hpp>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "base/num.h"
#include "base/switches.h"
#include "game/actions/actions_view.h"
#include "game/game_states.h"
#include "gpu/frame/timings.h"
#include "gpu/sky/curvature.h"
#include "gpu/sky/planet_images.h"
#include "models/shared/hull_water_masks.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/space/space_helpers.h"
#include "rendu/contexte.h"
#include "world/core/view_range.h"
#include "world/gen/maps/planet_bake.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::app {

using base::json::Value;
using Clock = std::chrono::steady_clock;

namespace {

constexpr glm::vec3 kBeltPoint{9200.0f, 12000.0f, 0.0f};
constexpr float kBeltReach = 1500.0f;
constexpr std::array<float, 4> kTripWeather{0.25f, 0.0f, 0.0f, 0.0f};
constexpr uint32_t kLegSteps = 18;
constexpr uint32_t kTimedFrames = 8;
constexpr uint32_t kWarmFrames = 2;
// The short form's trip: the same stations, reached in fewer steps and timed over fewer frames.
constexpr uint32_t kShortLegSteps = 4;
constexpr uint32_t kShortTimedFrames = 4;
// The view the report names when MORROWFEN_TRIP_VIEW keeps the probe world's: the radius the probe
// entry makes that world with (an earlier scene may have changed it since).
constexpr int32_t kDefaultView = 5;

float ms_between(Clock::time_point a, Clock::time_point b) {
    const auto d = b - a;
    return d.count() < 0 ? 0.0f : std::chrono::duration<float, std::milli>(d).count();
}

Value vec_value(glm::vec3 v) {
    return Value(Value::Array{Value(double(v.x)), Value(double(v.y)), Value(double(v.z))});
}

Value round3(float v) {
    const float r = probe::round_places(v, 3);
    return std::isfinite(r) ? Value(double(r)) : Value(nullptr);
}

double mib1(uint64_t bytes) {
    return probe::round_places(double(bytes) / 1048576.0, 1);
}

// One frame of the trip: the camera at `eye` looking along `look`, no read-back. The camera moves
// every step, so the renderer keeps its history from frame to frame as the game's frame does.
Result<gpu::RenderStats> trip_frame(probe::ProbeContext& ctx, glm::vec3 eye, glm::vec3 look, float time,
                                    std::vector<models::PosedPart> parts, gpu::StreamingUpdate& update) {
    gpu::SceneInput scene;
    scene.eye = eye;
    scene.target = eye + glm::normalize(look);
    scene.fov_y = probe::kProbeFov;
    scene.day_clock = time;
    scene.now = time;
    const world::SceneView view = world::scene_view_of(*ctx.world);
    scene.world = gpu::scene_world_of(view, scene.eye);
    gpu::ease_curvature(scene.world.curvature, 0.0f, scene.eye);
    scene.parts = std::move(parts);
    scene.hulls = models::read_hull_masks();
    auto stats = gpu::render_offscreen(*ctx.renderer, *ctx.gpu, *ctx.target, nullptr, update, scene);
    if (!stats) return fail(probe::gpu_error(stats.error()));
    return *stats;
}

gpu::StreamingUpdate stream_at(world::World& world, glm::vec3 p, float vy) {
    return gpu::streaming_update_from(world::altitude_stream(world, p.x, p.y, p.z, vy));
}

bool world_idle(const world::World& world) {
    return world::streaming_at_rest(world.stream_counts());
}

uint64_t pending_chunks(const world::World& world) {
    const world::StreamCounts c = world.stream_counts();
    return c.queued + c.in_flight + (c.built_waiting ? 1 : 0);
}

// A variable's text as the setting parsers take it.
template <typename F>
auto with_env(base::Switch s, F parse) {
    const std::optional<std::string> v = base::switch_now(s);
    return parse(v ? std::optional<std::string_view>(*v) : std::nullopt);
}

std::optional<std::string> read_statm() {
    std::ifstream f("/proc/self/statm");
    if (!f) return std::nullopt;
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
}

// Step 1: a wider world in place of the probe world, streamed until it holds chunks and is idle.
Result<void> widen_view(probe::ProbeContext& ctx, int32_t radius, gpu::StreamingUpdate& held) {
    world::World wider = world::World::create(ctx.world->seed(), world::ForestGenerator::Models,
                                              world::WorldKind::Biomes, radius, 6, &gpu::pack_built_chunk);
    // The runner holds the world by address (and the game reads it there): replace it in place.
    std::destroy_at(ctx.world);
    std::construct_at(ctx.world, std::move(wider));
    world::World& world = *ctx.world;
    const std::array<float, 3> s = world.spawn_point();
    const auto start = Clock::now();
    for (;;) {
        if (world.stream_counts().loaded > 0 && world_idle(world)) return {};
        world::StreamResult r = world::stream_world(world, s[0], s[1], s[2]);
        gpu::StreamingUpdate u = gpu::streaming_update_from(std::move(r));
        for (auto& m : u.meshes)
            held.meshes.push_back(std::move(m));
        if (u.far_bake)
            held.far_bake = held.far_bake ? world::fold_far_bakes(*held.far_bake, std::move(u.far_bake))
                                          : std::move(u.far_bake);
        if (u.horizon) held.horizon = std::move(u.horizon);
        if (Clock::now() - start >= std::chrono::seconds(600))
            return fail("streaming the wider view timed out");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

std::optional<int32_t> trip_view_radius(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    std::string_view t = *text;
    bool negative = false;
    if (t.front() == '+' || t.front() == '-') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t v = 0;
    for (char c : t) {
        v = v * 10 + (c - '0');
        if (v > int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
    return std::clamp(int32_t(v), 3, world::kMaxViewRadius);
}

bool trip_drops_preload(std::optional<std::string_view> text) {
    return text && *text == "1";
}

float trip_ground_y(int32_t h) {
    return float(std::max(h, 3)) + 1.7f;
}

std::optional<sky::OrbitRock> largest_belt_rock(std::span<const sky::OrbitRock> rocks) {
    std::optional<sky::OrbitRock> best;
    for (const sky::OrbitRock& r : rocks)
        if (!best || std::strong_order(r.radius, best->radius) >= 0) best = r;
    return best;
}

glm::vec3 belt_rock_eye(glm::vec3 center, float radius) {
    const glm::vec3 d = kBeltPoint - center;
    const float inv = 1.0f / std::sqrt(glm::dot(d, d));
    const glm::vec3 u = std::isfinite(inv) && inv > 0.0f ? d * inv : glm::vec3(1.0f, 0.0f, 0.0f);
    return center + u * (radius + 25.0f) + glm::vec3(0.0f, 8.0f, 0.0f);
}

std::vector<TripStation> trip_stations(const std::array<float, 3>& spawn, float ground_y,
                                       glm::vec3 rock_center, float rock_radius) {
    const glm::vec3 g{spawn[0], ground_y, spawn[2]};
    const glm::vec3 o{spawn[0] + 1500.0f, 8000.0f, spawn[2] + 600.0f};
    const glm::vec3 e = belt_rock_eye(rock_center, rock_radius);
    const auto above = [&](float y) { return glm::vec3(spawn[0], y, spawn[2]); };
    return {
        {"ground", g, {1.0f, -0.05f, 0.3f}, 220.0f},
        {"climb_600m_mantle", above(605.0f), {0.8f, -0.3f, 0.3f}, 220.0f},
        {"climb_1500m", above(1500.0f), {0.8f, -0.5f, 0.3f}, 220.0f},
        {"space_3500m", above(3500.0f), {0.6f, -0.7f, 0.3f}, 220.0f},
        {"orbit_8km", o, {0.2f, -0.8f, -0.5f}, 220.0f},
        {"orbit_8km_night_stars", o, {0.3f, 0.6f, -0.7f}, 704.0f},
        {"asteroid_field", e, rock_center - e, 220.0f},
        {"moon_approach", {2600.0f, 7340.8f, -3400.0f}, {0.1f, -1.0f, 0.2f}, 220.0f},
        {"return_3000m", above(3000.0f), {0.6f, -0.7f, 0.3f}, 220.0f},
        {"return_1200m", above(1200.0f), {0.8f, -0.4f, 0.3f}, 220.0f},
        {"back_on_ground", g, {1.0f, -0.05f, 0.3f}, 220.0f},
    };
}

glm::vec3 leg_point(glm::vec3 from, glm::vec3 to, uint32_t k, uint32_t steps) {
    // From the start by the way still to go, so a leg that stays put stays exactly put; the last
    // step is the station itself.
    if (k >= steps) return to;
    const float f = float(k) / float(steps);
    return from + (to - from) * f;
}

double rss_mb_from_statm(std::optional<std::string_view> text) {
    if (!text) return 0.0;
    std::istringstream in{std::string(*text)};
    std::string size, resident;
    if (!(in >> size >> resident)) return 0.0;
    char* end = nullptr;
    const double pages = std::strtod(resident.c_str(), &end);
    if (end == resident.c_str() || *end != '\0' || !std::isfinite(pages)) return 0.0;
    return std::round(pages * 4096.0 / 1048576.0);
}

std::string residency_text(const world::Residency& r) {
    switch (r.kind) {
        case world::Residency::Kind::Ground:
            return "Ground";
        case world::Residency::Kind::Returning:
            return "Returning";
        case world::Residency::Kind::Parked:
            break;
    }
    const std::string far = r.far ? fmt::format("Some(({}, {}))", r.far->first, r.far->second) : "None";
    return fmt::format("Parked {{ far: {}, collecting: {} }}", far, r.collecting);
}

void add_timed_frame(StationSamples& samples, float streaming_ms, const PartTimings& laps,
                     const diag::RenderStats& stats, float frame_ms) {
    samples.sections["streaming"].push_back(streaming_ms);
    for (const auto& [name, ms] : laps)
        samples.sections[std::string(name)].push_back(ms);
    float sum = 0.0f;
    for (const auto& [name, ms] : diag::render_cpu_parts(stats)) {
        samples.sections[std::string(name)].push_back(ms);
        sum += ms;
    }
    samples.sections["submit_and_wait"].push_back(frame_ms - sum);
    if (stats.gpu_passes)
        for (size_t i = 0; i < 14; ++i)
            samples.passes[i].push_back((*stats.gpu_passes)[i]);
    if (stats.gpu_ms) samples.gpu_totals.push_back(*stats.gpu_ms);
}

Value station_report(const TripStation& station, StationSamples samples) {
    Value::Object o;
    o["eye"] = vec_value(station.eye);
    o["residency"] = Value(samples.residency);
    float top = 0.0f;
    for (float t : samples.leg_ms)
        if (t > top) top = t;  // NaN never wins
    o["leg_frame_ms_max"] = round3(top);
    o["leg_frame_ms_median"] = round3(probe::series_median(std::move(samples.leg_ms)));
    Value cpu = probe::timing_medians(std::move(samples.sections));
    double game_and_record = 0.0;
    for (const auto& [name, v] : *cpu.as_object())
        if (name != "submit_and_wait")
            if (const auto n = v.as_number()) game_and_record += *n;
    const double rounded = probe::round_places(game_and_record, 3);
    o["cpu_game_and_record_ms"] = std::isfinite(rounded) ? Value(rounded) : Value(nullptr);
    o["cpu_ms"] = std::move(cpu);
    std::vector<std::string> pass_names;
    for (std::string_view n : gpu::pass_names())
        pass_names.emplace_back(n);
    o["gpu_ms"] = probe::pass_medians(pass_names, std::move(samples.passes));
    o["gpu_total_ms"] = round3(probe::series_median(std::move(samples.gpu_totals)));
    const diag::RenderStats& s = samples.last;
    o["memory"] = Value(Value::Object{
        {"world_loaded_chunks", Value(samples.loaded_chunks)},
        {"world_pending_chunks", Value(samples.pending_chunks)},
        {"gpu_resident_chunks", Value(s.upload.resident)},
        {"gpu_chunk_mb", Value(mib1(s.upload.chunk_bytes))},
        {"gpu_horizon_mb", Value(mib1(s.upload.horizon_bytes))},
        {"gpu_far_map_mb", Value(mib1(s.far_map.gpu_bytes))},
        {"process_rss_mb", Value(samples.rss_mb)},
    });
    o["work"] = Value(Value::Object{
        {"parts", Value(samples.parts)},
        {"draw_calls", Value(s.draw_calls)},
        {"triangles", Value(s.triangles)},
        {"visible_chunks", Value(s.visible_chunks)},
        {"horizon_triangles", Value(s.horizon_triangles)},
        {"actor_instances", Value(s.actor_instances)},
    });
    return Value(std::move(o));
}

Result<Value> run_space_trip_probe(probe::ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world || !ctx.game)
        return fail("The space trip needs the GPU, the probe world and its game");
    gpu::StreamingUpdate held = ctx.take_harvest();

    // Preparation.
    const std::optional<int32_t> wider = with_env(base::Switch::TripView, trip_view_radius);
    if (wider)
        if (auto widened = widen_view(ctx, *wider, held); !widened) return fail(std::move(widened.error()));
    world::World& world = *ctx.world;
    const game::Game& game = *ctx.game;
    world.apply_kind_settings();
    world::reset_altitude_streaming();
    // Every Belt rock whole: the Belt's wear is the process's (the game's own list is its saved
    // form), so both are emptied.
    sky::replace_orbit_wear({});
    game::install_mined_rocks(game::hands_of(*ctx.game).mined_rocks, {});
    gpu::offer_planet_bake(ctx.renderer->planet_images, std::make_shared<const world::PlanetBake>(
                                                            world::bake_planet_texture(world.seed())));

    const std::array<float, 3> spawn = world.spawn_point();
    const int32_t h =
        world::world_height_at(world, base::floor_to<int32_t>(spawn[0]), base::floor_to<int32_t>(spawn[2]));
    const glm::vec3 g{spawn[0], trip_ground_y(h), spawn[2]};
    std::vector<sky::OrbitRock> rocks;
    sky::near_orbit_band(kBeltPoint, kBeltReach, rocks);
    const std::optional<sky::OrbitRock> rock = largest_belt_rock(rocks);
    if (!rock) return fail("no rock in the Belt");
    const std::vector<TripStation> stations = trip_stations(spawn, g.y, rock->center, rock->radius);

    auto settled = probe::settle_habitat_streaming(world, {g.x, g.y, g.z});
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate u = std::move(*settled);
    if (!with_env(base::Switch::TripNoPreload, trip_drops_preload)) {
        for (auto& m : held.meshes)
            u.meshes.push_back(std::move(m));
        if (held.far_bake)
            u.far_bake = u.far_bake ? world::fold_far_bakes(*held.far_bake, std::move(u.far_bake))
                                    : std::move(held.far_bake);
        if (!u.horizon) u.horizon = std::move(held.horizon);
    }
    held = {};

    // Pre-trip streaming: until a horizon is in hand and the world is idle.
    for (int cycle = 0; cycle < 400 && !(u.horizon && world_idle(world)); ++cycle) {
        gpu::StreamingUpdate r = gpu::streaming_update_from(world::stream_world(world, g.x, g.y, g.z));
        for (auto& m : r.meshes)
            u.meshes.push_back(std::move(m));
        u.evicted.insert(u.evicted.end(), r.evicted.begin(), r.evicted.end());
        if (r.horizon) {
            u.horizon = std::move(r.horizon);
            if (r.far_bake)
                u.far_bake = u.far_bake ? world::fold_far_bakes(*u.far_bake, std::move(r.far_bake))
                                        : std::move(r.far_bake);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }

    // First frame, then until the uploads are drained.
    gpu::set_sky_override(*ctx.renderer, 220.0f, kTripWeather);
    auto first = trip_frame(ctx, g, {1.0f, 0.0f, 0.0f}, 220.0f, {}, u);
    if (!first) return fail(std::move(first.error()));
    for (int i = 0; i < 600 && first->upload.queued != 0; ++i) {
        gpu::StreamingUpdate none;
        first = trip_frame(ctx, g, {1.0f, 0.0f, 0.0f}, 220.0f, {}, none);
        if (!first) return fail(std::move(first.error()));
    }

    const bool short_trip = probe::probe_short_form();
    const uint32_t leg_steps = short_trip ? kShortLegSteps : kLegSteps;
    const uint32_t timed_frames = short_trip ? kShortTimedFrames : kTimedFrames;
    const auto trip_start = Clock::now();
    float t = 220.0f;
    glm::vec3 previous = g;
    std::vector<models::PosedPart> parts;
    Value::Object station_values;
    for (const TripStation& s : stations) {
        StationSamples samples;
        const float vy = (s.eye.y - previous.y) * 0.5f;
        for (uint32_t k = 1; k <= leg_steps; ++k) {
            const auto step = Clock::now();
            const glm::vec3 p = leg_point(previous, s.eye, k, leg_steps);
            gpu::StreamingUpdate r = stream_at(world, p, vy);
            PartTimings scratch;
            time_frame_parts(world, game, p, s.look, t, parts, scratch);
            gpu::set_sky_override(*ctx.renderer, s.sky_time, kTripWeather);
            auto drawn = trip_frame(ctx, p, s.look, t, parts, r);
            if (!drawn) return fail(std::move(drawn.error()));
            samples.leg_ms.push_back(ms_between(step, Clock::now()));
            t += 1.0f / 9.0f;
        }
        if (s.name == "ground" || s.name == "back_on_ground") {
            for (int cycle = 0; cycle < 400 && !world_idle(world); ++cycle) {
                gpu::StreamingUpdate r = stream_at(world, s.eye, 0.0f);
                gpu::set_sky_override(*ctx.renderer, s.sky_time, kTripWeather);
                auto drawn = trip_frame(ctx, s.eye, s.look, t, {}, r);
                if (!drawn) return fail(std::move(drawn.error()));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        for (uint32_t n = 0; n < timed_frames; ++n) {
            gpu::set_sky_override(*ctx.renderer, s.sky_time, kTripWeather);
            const auto begin = Clock::now();
            gpu::StreamingUpdate r = stream_at(world, s.eye, 0.0f);
            const float streaming_ms = ms_between(begin, Clock::now());
            PartTimings laps;
            time_frame_parts(world, game, s.eye, s.look, t, parts, laps);
            const auto before_render = Clock::now();
            auto drawn = trip_frame(ctx, s.eye, s.look, t, parts, r);
            if (!drawn) return fail(std::move(drawn.error()));
            const float frame_ms = ms_between(before_render, Clock::now());
            if (n >= kWarmFrames) add_timed_frame(samples, streaming_ms, laps, *drawn, frame_ms);
            samples.last = *drawn;
        }
        samples.parts = parts.size();
        samples.loaded_chunks = world.stream_counts().loaded;
        samples.pending_chunks = pending_chunks(world);
        samples.rss_mb = rss_mb_from_statm(read_statm());
        samples.residency = residency_text(world::current_residency());
        station_values[std::string(s.name)] = station_report(s, std::move(samples));
        previous = s.eye;
    }

    Value::Object report;
    report["view_chunks"] = Value(wider.value_or(kDefaultView));
    report["space_park"] = Value(with_env(base::Switch::SpacePark, world::space_park_from));
    report["adapter_software"] = Value(ctx.gpu->logiciel);
    report["resolution"] = Value(Value::Array{Value(ctx.width), Value(ctx.height)});
    report["frames"] = Value(timed_frames - kWarmFrames);
    report["leg_frames"] = Value(leg_steps);
    report["trip_seconds"] =
        Value(std::round(std::chrono::duration<double>(Clock::now() - trip_start).count()));
    report["belt_rock"] =
        Value(Value::Object{{"center", vec_value(rock->center)}, {"radius", Value(double(rock->radius))}});
    report["stations"] = Value(std::move(station_values));
    Value doc(std::move(report));

    if (auto written = probe::write_probe_report(ctx.out_dir, "space_trip.json", doc); !written)
        return fail(std::move(written.error()));
    return doc;
}

}  // namespace mf::app
