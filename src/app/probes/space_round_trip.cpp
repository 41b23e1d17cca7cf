#include "app/probes/space_round_trip.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/probes/space_probes.h"
#include "base/log.h"
#include "base/switches.h"
#include "base/thread.h"
#include "diag/repro.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/creatures/creatures_view.h"
#include "game/game_states.h"
#include "game/shell.h"
#include "game/tick.h"
#include "gpu/frame/timings.h"
#include "gpu/terrain/geometry.h"
#include "models/creatures/legion.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/gpu_objects.h"
#include "probe/shared/shots.h"
#include "probe/showcase/showcase.h"
#include "probe/space/space_helpers.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "sky/planets.h"
#include "sky/sky_bodies.h"
#include "world/planets/body_relief.h"
#include "world/seeds/world_kind.h"
#include "world/stream/cache/pregen.h"
#include "world/stream/streaming/altitude_stream.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

constexpr glm::vec3 kMoonCentre{2600.0f, 6000.0f, -3400.0f};

float seconds_since(Clock::time_point from) {
    const auto d = Clock::now() - from;
    return d.count() < 0 ? 0.0f : std::chrono::duration<float>(d).count();
}

Value f32(float v) {
    return std::isfinite(v) ? base::json::to_value(v) : Value(nullptr);
}

Value vec3(glm::vec3 v) {
    return Value(Value::Array{f32(v.x), f32(v.y), f32(v.z)});
}

glm::vec3 feet_of(const SpaceProbeState& s) {
    return game::player_of(*s.game).position;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One leg of the flight. Each tick the avatar is placed at `place(position)` with the stage's
// pitch, set flying at `velocity(position)` (capped), and one frame step runs. Fly stages end when
// `done` holds (tested before the first tick too); hold stages test it at the top of every tick
// and sleep 5 ms per tick, giving the background workers time.
struct Stage {
    std::string_view name;
    uint64_t limit = 7200;
    bool hold = false;
    float pitch = 0.0f;
    uint32_t render_every = 30;  // 0: only when streaming brought something
    std::function<bool()> done;
    std::function<glm::vec3(glm::vec3)> place;
    std::function<glm::vec3(glm::vec3)> velocity;
};

Result<uint64_t> run_stage(SpaceProbeState& s, const Stage& stage) {
    const auto start = Clock::now();
    uint64_t n = 0;
    const bool skip = !stage.hold && stage.done();
    while (!skip) {
        if (stage.hold && (stage.done() || n > stage.limit - 1)) break;
        const glm::vec3 at = feet_of(s);
        (void)game::place_player_at(game::player_of(*s.game), game::avatar_of(*s.game),
                                    game::events_of(*s.game), *s.world, stage.place(at), 0.0f, stage.pitch);
        game::hand_notices(*s.game, *s.world);
        game::Player& p = game::player_of(*s.game);
        p.flying = 1;
        p.velocity = probe::capped_velocity(stage.velocity(at));
        if (stage.hold) sleep_ms(5);
        const bool force = stage.render_every != 0 && n % stage.render_every == 0;
        (void)space_frame_step(s, game::FrameInput{}, force, stage.name);
        ++n;
        if (n % 600 == 0)
            base::log("{}", probe::stage_progress_line(stage.name, n, seconds_since(start), feet_of(s),
                                                       open_place(*s.world)));
        if (!stage.hold && (stage.done() || n >= stage.limit)) break;
    }
    base::log("{}",
              probe::stage_done_line(stage.name, n, n >= stage.limit, seconds_since(start), feet_of(s)));
    return n;
}

bool more_than_2s(Clock::time_point since) {
    return Clock::now() - since > std::chrono::seconds(2);
}

Stage climb_stage(SpaceProbeState& s, float speed) {
    return Stage{"climb",
                 7200,
                 false,
                 0.0f,
                 30,
                 [&s] { return feet_of(s).y > 1600.0f; },
                 [](glm::vec3 p) { return p + glm::vec3(0.0f, 25.0f, 0.0f); },
                 [speed](glm::vec3) { return glm::vec3(0.0f, speed, 0.0f); }};
}

Stage cruise_stage(SpaceProbeState& s, glm::vec3 a, glm::vec3 d, glm::vec3 b) {
    return Stage{"cruise",
                 7200,
                 false,
                 0.0f,
                 30,
                 [&s, b] { return glm::distance(feet_of(s), b) < 10.0f; },
                 [a](glm::vec3 p) { return probe::toward_point(p, a, 60.0f); },
                 [d](glm::vec3) { return d * 300.0f; }};
}

// Our trips open their world when they happen (no standby world is made ahead), so a hold is
// ready once the bake it needs is there and more than 2 s have passed since it began.
Stage hover_stage(std::string_view name, glm::vec3 a, glm::vec3 d, std::function<bool()> ready,
                  Clock::time_point since) {
    return Stage{name,
                 36000,
                 true,
                 -1.2f,
                 0,
                 [ready = std::move(ready), since] { return ready() && more_than_2s(since); },
                 [a](glm::vec3) { return a; },
                 [d](glm::vec3) { return d * 150.0f; }};
}

Stage dive_stage(SpaceProbeState& s, std::string_view name, glm::vec3 d, float speed, uint8_t place) {
    return Stage{name,
                 3600,
                 false,
                 -1.2f,
                 4,
                 [&s, place] { return open_place(*s.world) == place; },
                 [d, speed](glm::vec3 p) { return p + d * speed / 60.0f; },
                 [d, speed](glm::vec3) { return d * speed; }};
}

Stage leave_stage(SpaceProbeState& s, std::string_view name) {
    return Stage{name,
                 7200,
                 false,
                 0.0f,
                 30,
                 [&s] { return open_place(*s.world) == sky::kOverworld; },
                 [](glm::vec3 p) { return p + glm::vec3(0.0f, 4.0f, 0.0f); },
                 [](glm::vec3) { return glm::vec3(0.0f, 200.0f, 0.0f); }};
}

Stage reland_stage(SpaceProbeState& s) {
    const auto u = [](glm::vec3 p) { return probe::unit_toward(p, kMoonCentre).value_or(glm::vec3(0.0f)); };
    return Stage{"reland_moon",
                 3600,
                 false,
                 -1.2f,
                 4,
                 [&s] { return open_place(*s.world) == sky::kMoon; },
                 [u](glm::vec3 p) { return p + u(p) * 2.5f; },
                 [u](glm::vec3 p) { return u(p) * 150.0f; }};
}

Stage fly_to_stage(SpaceProbeState& s, std::string_view name, glm::vec3 a, glm::vec3 b) {
    return Stage{name,
                 18000,
                 false,
                 0.0f,
                 30,
                 [&s, b] { return glm::distance(feet_of(s), b) < 25.0f; },
                 [a](glm::vec3 p) { return probe::toward_point(p, a, 120.0f); },
                 [a](glm::vec3 p) { return probe::unit_toward(p, a).value_or(glm::vec3(0.0f)) * 600.0f; }};
}

size_t pregen_queued() {
    world::start_pregen_workers();
    return world::pregen_pool().queue_len();
}

// `count` frames rendered every one, their costs summarised.
Result<Value> measure_window(SpaceProbeState& s, const std::string& label, uint32_t count) {
    const auto cpu_before = probe::thread_cpu_seconds();
    const auto start = Clock::now();
    const uint64_t queued_before = pregen_queued();
    std::vector<float> total, gpu, main, render, standby, step, stream;
    uint64_t bytes = 0, meshes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SpaceFrame f = space_frame_step(s, game::FrameInput{}, true, label);
        total.push_back(f.total_ms);
        gpu.push_back(f.stats && f.stats->gpu_ms ? *f.stats->gpu_ms : 0.0f);
        main.push_back(f.total_ms - f.render_ms);
        render.push_back(f.render_ms);
        standby.push_back(f.standby_ms);
        step.push_back(f.tick_ms);
        stream.push_back(f.stream_ms);
        if (f.stats) {
            bytes += f.stats->upload.bytes;
            meshes += f.stats->upload.meshes;
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto cpu_after = probe::thread_cpu_seconds();
    base::log("[espace3] window {}: {} frames in {:.1f} s", label, count, wall);
    Value::Object o;
    o["busy_cores_by_thread"] = probe::busy_cores_by_thread(cpu_before, cpu_after, wall);
    o["dimension"] = Value(probe::place_text(open_place(*s.world)));
    o["frame_ms"] = probe::sample_summary(std::move(total));
    o["frames"] = Value(uint64_t{count});
    o["gpu_ms"] = probe::sample_summary(std::move(gpu));
    o["label"] = Value(label);
    o["main_thread_ms_without_render"] = probe::sample_summary(std::move(main));
    o["pregen_queued"] =
        Value(Value::Array{Value(uint64_t{queued_before}), Value(uint64_t{pregen_queued()})});
    o["render_ms"] = probe::sample_summary(std::move(render));
    o["standby"] = sky::standby_summary(sky::StandbyView{});
    o["standby_ms"] = probe::sample_summary(std::move(standby));
    o["step_ms"] = probe::sample_summary(std::move(step));
    o["stream_ms"] = probe::sample_summary(std::move(stream));
    o["uploaded_bytes"] = Value(bytes);
    o["uploaded_meshes"] = Value(meshes);
    o["wall_s"] = std::isfinite(wall) ? Value(wall) : Value(nullptr);
    o["world"] = worker_value(*s.world);
    return Value(std::move(o));
}

// The living creatures as "species 12 m", their distance from the avatar's feet.
Value beast_species(const SpaceProbeState& s) {
    const glm::vec3 feet = feet_of(s);
    Value::Array out;
    for (const game::Creature& c : game::creatures_of(*s.game).creatures) {
        if (c.health == 0) continue;
        out.emplace_back(
            fmt::format("{} {:.0f} m", game::species_name(c.kind), glm::distance(c.position, feet)));
    }
    return Value(std::move(out));
}

Value panics_value(const SpaceProbeState& s) {
    Value::Array out;
    for (const std::string& p : s.panics)
        out.emplace_back(p);
    return Value(std::move(out));
}

// Frame records of `count` forced frames after a landing.
Value arrival_frames(SpaceProbeState& s, std::string_view label, uint32_t count, bool moon) {
    Value::Array frames;
    for (uint32_t k = 0; k < count; ++k) {
        const SpaceFrame f = space_frame_step(s, game::FrameInput{}, true, label);
        Value::Object r;
        r["k"] = Value(uint64_t{k});
        r["frame_ms"] = f32(f.total_ms);
        r["meshes"] = Value(uint64_t{f.stats ? f.stats->upload.meshes : 0u});
        if (moon) {
            r["render_ms"] = f32(f.render_ms);
            r["bytes"] = Value(f.stats ? f.stats->upload.bytes : uint64_t{0});
        }
        frames.emplace_back(std::move(r));
    }
    return Value(std::move(frames));
}

// The creature archive loads in the background, once per process, while the home world settles.
void start_legion_archive_load() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (auto loader = spawn_named("legion-archive", [] { (void)models::load_legion_archive(); }))
            loader->detach();
    });
}

Result<void> write_report(const std::filesystem::path& out_dir, std::string_view name, const Value& doc) {
    return probe::write_probe_report(out_dir, name, doc);
}

}  // namespace

Result<void> espace3_verdict(const Value& report) {
    const Value* panics = report.find("panics");
    if (panics && panics->as_array() && panics->as_array()->empty()) return {};
    return fail("panics: " + (panics ? base::json::to_compact(*panics) : std::string("null")));
}

Result<void> run_espace3_probe(const std::filesystem::path& out_dir, const probe::ProbeOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (ec) return fail(Error::from_errno(ec.value(), "creating the probe folder " + out_dir.string()));
    auto code = diag::decode_repro_code(kEspace3Repro);
    if (!code) return fail(std::move(code.error()));
    const uint64_t moon = code->seed;
    const uint64_t home = probe::unsigned_setting(base::switch_value(base::Switch::Espace3Seed),
                                                  probe::home_seed_of_moon(moon));
    const int32_t radius = probe::signed_setting(base::switch_value(base::Switch::Espace3Radius), 12);
    uint32_t window = probe::count_setting(base::switch_value(base::Switch::Espace3Window), 240);
    const std::vector<uint8_t> bodies =
        probe::body_list_setting(base::switch_value(base::Switch::Espace3Bodies));
    const glm::vec3 feet_code(static_cast<float>(code->x) / 16.0f, static_cast<float>(code->y) / 16.0f,
                              static_cast<float>(code->z) / 16.0f);
    base::log("[espace3] repro seed {} (moon), home {}, feet [{}, {}, {}], radius {}", moon, home,
              base::json::to_compact(f32(feet_code.x)), base::json::to_compact(f32(feet_code.y)),
              base::json::to_compact(f32(feet_code.z)), radius);
    if (world::moon_seed(home) != moon) return fail("home seed inversion failed");

    probe::GpuObjects g;
    if (auto opened = probe::open_gpu_objects(g, options.software, options.width, options.height); !opened)
        return fail(std::move(opened.error()));
    // The world clamps the view radius it streams; the option itself is reported as given.
    g.renderer->view = world::view_range_of(radius);

    const uint64_t workers = probe::round_trip_workers(options.workers, std::thread::hardware_concurrency());
    start_legion_archive_load();

    const auto total_start = Clock::now();
    auto home_world = std::make_unique<world::World>(
        world::World::create(home, world::ForestGenerator::Models, world::WorldKind::Biomes, radius, workers,
                             &gpu::pack_built_chunk));
    SpaceProbeState s(home);
    s.home_seed = home;
    s.workers = workers;
    s.view_radius = radius;
    s.swap_fit = SwapFitKind::RoundTrip;
    s.clock = static_cast<float>(code->day_time) / 50.0f;
    s.session.dimension.current = save::Overworld{};
    s.session.dimension.moon_unlocked = true;
    s.session.dimension.hell_unlocked = false;
    s.world = std::move(home_world);
    s.game = game::make_game(*s.world, true);
    game::set_game_mode(*s.game, game::GameMode::Dreamer);
    const auto spawn_at = s.world->spawn_point();
    world::reset_altitude_streaming();
    s.bind_context(g, out_dir, options, home);

    // Settle the home world around its spawn.
    const auto settle_start = Clock::now();
    while (seconds_since(settle_start) < 300.0f) {
        const auto [ready, wanted] =
            world::chunks_ready_around(*s.world, spawn_at[0], spawn_at[1], spawn_at[2], radius);
        if (ready >= wanted) break;
        (void)space_frame_step(s, game::FrameInput{}, false, "tovaland_settle");
        sleep_ms(5);
    }
    const float settle_s = seconds_since(settle_start);

    Value::Array windows;
    auto ground = measure_window(s, "tovaland_ground", window);
    if (!ground) return fail(std::move(ground.error()));
    windows.push_back(std::move(*ground));

    // The Moon's relief bake, waited for up to 120 s.
    const auto bake_start = Clock::now();
    while (!world::body_relief_cached(world::kMoonBodyKind, moon) && seconds_since(bake_start) < 120.0f)
        sleep_ms(50);

    game::FrameInput takeoff{};
    takeoff.fly_key = 1;
    (void)space_frame_step(s, takeoff, false, "takeoff");

    const glm::vec3 t = probe::moon_globe_point({feet_code.x, 600.0f, feet_code.z});
    const glm::vec3 d = probe::unit_toward(t, kMoonCentre).value_or(glm::vec3(0.0f, -1.0f, 0.0f));
    const auto stage = [&s](const Stage& st) { return run_stage(s, st); };
    if (auto r = stage(climb_stage(s, 150.0f)); !r) return fail(std::move(r.error()));
    if (auto r = stage(cruise_stage(s, t, d, t)); !r) return fail(std::move(r.error()));
    Value::Object moon_record;
    {
        const auto since = Clock::now();
        if (auto r = stage(hover_stage(
                "hover", t, d, [] { return true; }, since));
            !r)
            return fail(std::move(r.error()));
        moon_record["hover_s_until_ready"] = f32(seconds_since(since));
    }
    if (auto r = stage(dive_stage(s, "dive_moon", d, 150.0f, sky::kMoon)); !r)
        return fail(std::move(r.error()));
    moon_record["arrival_frames"] = arrival_frames(s, "moon_arrival", 30, true);
    auto landed = measure_window(s, "moon_after_landing", window);
    if (!landed) return fail(std::move(landed.error()));
    windows.push_back(std::move(*landed));
    {
        const Value counts = entity_counts_value(*s.game);
        moon_record["overlay"] = overlay_report(*s.world, *s.game, std::nullopt);
        moon_record["creatures"] = *counts.find("creatures");
        moon_record["beasts"] = *counts.find("beasts");
        moon_record["beast_species"] = beast_species(s);
        moon_record["feet"] = vec3(feet_of(s));
        moon_record["speed"] = f32(glm::length(game::player_of(*s.game).velocity));
    }
    if (auto r = stage(leave_stage(s, "leave_moon")); !r) return fail(std::move(r.error()));
    if (auto r = stage(reland_stage(s)); !r) return fail(std::move(r.error()));
    window /= 2;
    auto relanding = measure_window(s, "moon_relanding", window);
    if (!relanding) return fail(std::move(relanding.error()));
    windows.push_back(std::move(*relanding));
    if (auto r = stage(leave_stage(s, "leave_moon_again")); !r) return fail(std::move(r.error()));
    auto after_moon = measure_window(s, "space_after_moon", window);
    if (!after_moon) return fail(std::move(after_moon.error()));
    windows.push_back(std::move(*after_moon));
    const Value moon_value(moon_record);
    if (auto w = write_report(out_dir, "espace3-moon.json",
                              Value(Value::Object{{"windows", Value(windows)},
                                                  {"moon", moon_value},
                                                  {"trips", Value(s.trips)},
                                                  {"panics", panics_value(s)}}));
        !w)
        return fail(std::move(w.error()));

    Value::Array planets;
    for (const uint8_t k : bodies) {
        const sky::SolarBody& body = sky::PLANETS[k];
        const std::string id(body.id);
        const glm::vec3 c(body.center[0], body.center[1], body.center[2]);
        const probe::PlanetApproach way = probe::planet_approach(c, body.radius, feet_of(s));
        Value::Object record;
        record["body"] = Value(id);
        if (auto r = stage(fly_to_stage(s, "climb_planet", way.w0, way.w0)); !r)
            return fail(std::move(r.error()));
        if (auto r = stage(fly_to_stage(s, "over_planet", way.w1, way.w1)); !r)
            return fail(std::move(r.error()));
        auto cruise = stage(fly_to_stage(s, "cruise_planet", way.a, way.a));
        if (!cruise) return fail(std::move(cruise.error()));
        record["cruise_ticks"] = Value(*cruise);
        {
            const auto since = Clock::now();
            const uint64_t planet_seed = world::planet_seed(home, k);
            const auto baked = [k, planet_seed] {
                return world::body_relief_cached(k, planet_seed) != nullptr;
            };
            if (auto r = stage(hover_stage("hover_planet", way.a, way.d, baked, since)); !r)
                return fail(std::move(r.error()));
            record["hover_s_until_ready"] = f32(seconds_since(since));
        }
        const size_t trips_before = s.trips.size();
        if (auto r = stage(dive_stage(s, "dive_planet", way.d, 150.0f, k)); !r)
            return fail(std::move(r.error()));
        record["trip"] = s.trips.size() > trips_before ? s.trips[trips_before] : Value(nullptr);
        record["arrival_frames"] = arrival_frames(s, "planet_arrival", 20, false);
        auto landing = measure_window(s, id + "_after_landing", window);
        if (!landing) return fail(std::move(landing.error()));
        record["window"] = std::move(*landing);
        const Value counts = entity_counts_value(*s.game);
        record["beasts"] = *counts.find("beasts");
        record["beast_species"] = beast_species(s);
        record["overlay"] = overlay_report(*s.world, *s.game, std::nullopt);
        record["feet"] = vec3(feet_of(s));
        planets.emplace_back(std::move(record));
        if (auto w = write_report(
                out_dir, "espace3-planets.json",
                Value(Value::Object{
                    {"planets", Value(planets)}, {"trips", Value(s.trips)}, {"panics", panics_value(s)}}));
            !w)
            return fail(std::move(w.error()));
        if (auto r = stage(leave_stage(s, "leave_planet")); !r) return fail(std::move(r.error()));
        auto leaving = measure_window(s, id + "_after_leaving", window);
        if (!leaving) return fail(std::move(leaving.error()));
        (*planets.back().as_object())["after_leaving"] = std::move(*leaving);
    }

    Value::Object report;
    report["repro"] = Value(std::string(kEspace3Repro));
    report["home_seed"] = Value(home);
    report["moon_seed"] = Value(moon);
    report["radius"] = Value(int64_t{radius});
    report["workers"] = Value(workers);
    report["tovaland_settle_s"] = f32(settle_s);
    report["total_s"] = f32(seconds_since(total_start));
    report["windows"] = Value(std::move(windows));
    report["moon"] = moon_value;
    report["planets"] = Value(std::move(planets));
    report["trips"] = Value(s.trips);
    report["panics"] = panics_value(s);
    const Value doc(std::move(report));
    if (auto w = write_report(out_dir, "espace3.json", doc); !w) return fail(std::move(w.error()));
    return espace3_verdict(doc);
}

}  // namespace mf::app
