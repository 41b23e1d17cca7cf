#include "probe/performance/flight.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

#include "audio/ambience.h"
#include "audio/place_ambience.h"
#include "base/log.h"
#include "base/num.h"
#include "base/switches.h"
#include "diag/timing.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/shell.h"
#include "game/surroundings/surroundings_view.h"
#include "game/tick.h"
#include "game/vehicles/vehicles_view.h"
#include "gpu/models/world_parts.h"
#include "gpu/terrain/geometry.h"
#include "probe/shared/report_conversions.h"
#include "probe/terrain/geography.h"
#include "save/map.h"
#include "sky/sky_record.h"
#include "sky/weather.h"
#include "sky/weather_drips.h"
#include "world/core/view_range.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/settlements.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/water/rivers.h"

namespace mf::probe {
namespace {

using base::json::Value;

using base::total_order_key;

bool total_less(float a, float b) {
    return total_order_key(a) < total_order_key(b);
}

float round3(float x) {
    return round_places(x, 3);
}

// Seconds from `from` to `to` in single precision; 0 when `to` is not after `from`.
float elapsed_seconds(FlightClock::time_point from, FlightClock::time_point to) {
    if (to <= from) return 0.0f;
    const auto d = to - from;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

double elapsed_seconds_f64(FlightClock::time_point from, FlightClock::time_point to) {
    if (to <= from) return 0.0;
    return std::chrono::duration<double>(to - from).count();
}

Value round2_value(float v) {
    return f32_value(round_places(v, 2));
}

// The run's ten phases, in the order a frame marks them.
constexpr std::array<std::string_view, 10> kFramePhases{
    "sim",          "stream",      "map",     "sound", "sound_biome",
    "sound_vessel", "sound_extra", "weather", "parts", "upload_pack"};
// The phase series made before the flight; "other" is never marked.
constexpr std::array<std::string_view, 8> kRunPhases{"sim",     "stream", "map",         "sound",
                                                     "weather", "parts",  "upload_pack", "other"};

constexpr float kTick = 1.0f / 60.0f;
constexpr std::array<float, 3> kPaceSpeed{0.0f, 12.8f, 40.0f};

}  // namespace

std::optional<std::string> scene_setting(base::Switch s) {
    std::optional<std::string> v = base::switch_now(s);
    if (v && !base::json::valid_utf8(*v)) return std::nullopt;
    return v;
}

void sort_total_order(std::vector<float>& samples) {
    std::sort(samples.begin(), samples.end(), total_less);
}

Value frame_time_stats(std::vector<float> samples) {
    if (samples.empty()) return Value(nullptr);
    sort_total_order(samples);
    const size_t n = samples.size();
    float sum = -0.0f;
    for (float s : samples)
        sum += s;
    const float mean = sum / static_cast<float>(n);
    auto at = [&](double p) {
        const size_t i = static_cast<size_t>(std::round(p * static_cast<double>(n - 1)));
        return samples[std::min(i, n - 1)];
    };
    Value::Object o;
    o.emplace("max", f32_value(round3(samples[n - 1])));
    o.emplace("mean", f32_value(round3(mean)));
    o.emplace("p50", f32_value(round3(at(0.5))));
    o.emplace("p95", f32_value(round3(at(0.95))));
    o.emplace("p99", f32_value(round3(at(0.99))));
    return Value(std::move(o));
}

float elapsed_ms(FlightClock::time_point from, FlightClock::time_point to) {
    if (to <= from) return 0.0f;
    const auto d = to - from;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - whole);
    return (static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f) * 1000.0f;
}

ThreadWork thread_work() {
    return {world::thread_columns(), world::river_wait_ms()};
}

void PhaseTimer::start_frame(FlightClock::time_point frame_start, ThreadWork counters) {
    times.clear();
    work.clear();
    last_counters = counters;
    last_instant = frame_start;
}

void PhaseTimer::mark(std::string_view name, FlightClock::time_point now, ThreadWork counters) {
    times[name] += elapsed_ms(last_instant, now);
    last_instant = now;
    PhaseWork& w = work[name];
    w.columns += counters.columns - last_counters.columns;
    w.region_wait_ms += counters.region_wait_ms - last_counters.region_wait_ms;
    last_counters = counters;
}

void mark_phase(PhaseTimer& timer, std::string_view name) {
    const auto now = FlightClock::now();
    timer.mark(name, now, thread_work());
}

uint64_t queued_upload_size(const gpu::QueuedChunkMesh& mesh) {
    return gpu::chunk_image_size(mesh);
}

UploadFrame upload_and_pack(UploadModel& model, gpu::StreamingUpdate& update) {
    UploadFrame f;
    if (update.horizon) {
        model.horizon_pack.clear();
        gpu::Box3 box;
        gpu::pack_vertex_range(update.horizon->vertices, update.horizon->indices, 0, model.horizon_pack, box);
        model.horizon_recentres += 1;
        model.horizon_pack_max = std::max<uint64_t>(model.horizon_pack_max, model.horizon_pack.size());
        f.horizon_recentred = true;
    }
    for (const world::ChunkKey& key : update.evicted) {
        std::erase_if(model.queue, [&](const gpu::QueuedChunkMesh& m) { return m.key == key; });
        model.resident.erase(key);
    }
    for (gpu::QueuedChunkMesh& mesh : update.meshes) {
        auto same = std::find_if(model.queue.begin(), model.queue.end(),
                                 [&](const gpu::QueuedChunkMesh& m) { return m.key == mesh.key; });
        if (same != model.queue.end())
            *same = std::move(mesh);
        else
            model.queue.push_back(std::move(mesh));
    }
    f.arrived = static_cast<uint32_t>(update.meshes.size());
    model.staging.clear();
    const size_t limit = std::clamp<size_t>(model.queue.size(), 4, 12);
    while (!model.queue.empty()) {
        const uint64_t s = queued_upload_size(model.queue.front());
        if (f.uploads == limit) break;
        if (s <= kUploadFrameBytes && s + model.staging.size() > kUploadFrameBytes) break;
        gpu::QueuedChunkMesh front = std::move(model.queue.front());
        model.queue.pop_front();
        (void)gpu::pack_chunk_mesh(front, model.staging);
        model.resident.insert(front.key);
        f.uploads += 1;
    }
    f.kib = static_cast<float>(model.staging.size()) / 1024.0f;
    f.queue = static_cast<uint32_t>(model.queue.size());
    return f;
}

uint32_t view_cells_missing(const absl::flat_hash_set<world::ChunkKey>& resident, float x, float z,
                            int32_t view, float ux, float uz) {
    const int32_t cx = base::saturating_cast<int32_t>(std::floor(x / 24.0f));
    const int32_t cz = base::saturating_cast<int32_t>(std::floor(z / 24.0f));
    const float reach = (static_cast<float>(view) - 0.17f) * 24.0f;
    uint32_t missing = 0;
    for (int32_t j = -view; j <= view; ++j) {
        for (int32_t i = -view; i <= view; ++i) {
            const float ox = (static_cast<float>(cx + i) + 0.5f) * 24.0f - x;
            const float oz = (static_cast<float>(cz + j) + 0.5f) * 24.0f - z;
            const float l = std::sqrt(ox * ox + oz * oz);
            if (l > reach) continue;
            if (l > 34.0f && 0.64f * l > ox * ux + oz * uz) continue;
            if (!resident.contains(world::ChunkKey{cx + i, cz + j})) ++missing;
        }
    }
    return missing;
}

FlightRun::FlightRun() {
    for (std::string_view p : kRunPhases)
        phases[p];
}

std::vector<std::pair<std::string, float>> top_tick_stages(
    const std::map<std::string, float, std::less<>>& timings) {
    std::vector<std::pair<std::string, float>> list;
    for (const auto& [name, value] : timings)
        if (!(name.size() >= 2 && name.starts_with("n_"))) list.emplace_back(name, value);
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return total_less(b.second, a.second); });
    if (list.size() > 6) list.resize(6);
    return list;
}

void fold_flight_frame(FlightRun& run, const PhaseTimer& timer, const FlightFrame& frame) {
    for (const auto& [phase, ms] : timer.times)
        run.phases[phase].push_back(ms);
    if (frame.time_ms > 33.3f) run.over_33 += 1;
    if (frame.time_ms > 16.7f) run.over_16 += 1;
    Value::Object record;
    for (const auto& [phase, ms] : timer.times)
        record[std::string(phase)] = round2_value(ms);
    for (size_t i = 0; i < kStreamSections.size(); ++i)
        record["stream." + std::string(kStreamSections[i])] = round2_value(frame.sections[i]);
    for (const auto& [phase, w] : timer.work) {
        if (w.columns != 0) record["columns." + std::string(phase)] = Value(w.columns);
        if (w.region_wait_ms > 0.0)
            record["region_wait_ms." + std::string(phase)] = Value(round_places(w.region_wait_ms, 2));
        run.columns[phase] += w.columns;
        run.region_wait[phase] += w.region_wait_ms;
    }
    record["t"] = f32_value(frame.t);
    record["steps"] = Value(int64_t(frame.steps));
    Value::Object top;
    for (const auto& [name, value] : frame.step_top)
        top[name] = round2_value(value);
    record["step_top"] = Value(std::move(top));
    record["arrived"] = Value(frame.upload.arrived);
    record["uploaded"] = Value(frame.upload.uploads);
    record["horizon_recentre"] = Value(frame.upload.horizon_recentred);
    run.records.emplace_back(frame.time_ms, Value(std::move(record)));
}

Value flight_run_report(FlightRun run, std::string_view route, uint8_t pace, int32_t view, float seconds) {
    const uint64_t frames = run.frame_times.size();
    std::stable_sort(run.records.begin(), run.records.end(),
                     [](const auto& a, const auto& b) { return total_less(b.first, a.first); });
    Value::Array worst;
    for (size_t i = 0; i < std::min<size_t>(10, run.records.size()); ++i) {
        Value::Object o;
        o.emplace("total_ms", f32_value(run.records[i].first));
        o.emplace("breakdown", std::move(run.records[i].second));
        worst.push_back(Value(std::move(o)));
    }
    float speed_max = 0.0f;
    for (float s : run.speed)
        if (!std::isnan(s)) speed_max = std::max(speed_max, s);
    float steps_total = 0.0f;
    for (float s : run.steps)
        steps_total += s;
    Value::Object per_step;
    for (const auto& [name, total] : run.stage_totals)
        per_step[name] = f32_value(round3(total / std::max(steps_total, 1.0f)));
    Value::Object sections;
    for (size_t i = 0; i < kStreamSections.size(); ++i)
        sections[std::string(kStreamSections[i])] = frame_time_stats(std::move(run.sections[i]));
    Value::Object by_system;
    for (auto& [phase, series] : run.phases)
        by_system[std::string(phase)] = frame_time_stats(std::move(series));
    Value::Object columns;
    for (const auto& [phase, total] : run.columns) {
        const double c = static_cast<double>(total) / static_cast<double>(std::max<uint64_t>(frames, 1));
        columns[std::string(phase)] = std::isfinite(c) ? Value(c) : Value(nullptr);
    }
    Value::Object region_wait;
    for (const auto& [phase, total] : run.region_wait)
        region_wait[std::string(phase)] = std::isfinite(total) ? Value(total) : Value(nullptr);

    Value::Object r;
    r["route"] = Value(route);
    r["pace"] = Value(pace < kPaceNames.size() ? kPaceNames[pace] : std::string_view("dreamer"));
    r["view"] = Value(int64_t(view));
    r["seconds"] = f32_value(seconds);
    r["frames"] = Value(frames);
    r["travelled_m"] = f32_value(run.travelled);
    r["speed_max_m_s"] = f32_value(speed_max);
    r["mean_speed_m_s"] = f32_value(run.travelled / seconds);
    r["frame_cpu_ms"] = frame_time_stats(std::move(run.frame_times));
    r["frames_over_16ms"] = Value(run.over_16);
    r["frames_over_33ms"] = Value(run.over_33);
    r["by_system_ms"] = Value(std::move(by_system));
    r["stream_sections_ms"] = Value(std::move(sections));
    r["step_ms_per_step"] = Value(std::move(per_step));
    r["steps_per_frame"] = frame_time_stats(std::move(run.steps));
    r["main_thread_columns_per_frame"] = Value(std::move(columns));
    r["main_thread_region_wait_ms_total"] = Value(std::move(region_wait));
    r["chunks_arrived_per_frame"] = frame_time_stats(std::move(run.arrived));
    r["uploads_per_frame"] = frame_time_stats(std::move(run.uploads));
    r["upload_kib_per_frame"] = frame_time_stats(std::move(run.upload_kib));
    r["upload_queue"] = frame_time_stats(std::move(run.upload_queue));
    r["view_chunks_missing"] = frame_time_stats(std::move(run.view_missing));
    r["horizon_recentres"] = Value(int64_t(run.horizon_recentres));
    r["horizon_pack_bytes_max"] = Value(run.horizon_pack_max);
    r["worst_frames"] = Value(std::move(worst));
    return Value(std::move(r));
}

DreamerControls dreamer_controls(float y, float highest_ground) {
    return {highest_ground + 25.0f > y, y > highest_ground + 70.0f};
}

uint16_t flight_minute_of_day(double solar) {
    double f = solar / 1440.0 + 0.10663381187156988 + 0.25;
    f -= std::floor(f);
    const double m = std::floor(f * 1440.0 + 1e-8);
    const uint16_t clamped = static_cast<uint16_t>(std::clamp(m, 0.0, 65535.0));
    return static_cast<uint16_t>(clamped % 1440);
}

Value run_flight_probe(world::World& world, game::Game& game, std::string_view route, int32_t x, int32_t z,
                       float dir_x, float dir_z, uint8_t pace, int32_t view, float seconds,
                       PlayerActorsFn actors) {
    // Set-up: the view, the heading and the start, then streaming settled around it.
    const int32_t radius = world::clamp_view_radius(view);
    if (world.view_radius() != radius) world.set_view_radius(radius);
    const float len = std::sqrt(dir_x * dir_x + dir_z * dir_z);
    const float inv = 1.0f / len;
    float dx = 0.0f, dz = 0.0f;
    if (std::isfinite(inv) && inv > 0.0f) {
        dx = dir_x * inv;
        dz = dir_z * inv;
    }
    const float yaw = std::atan2(dx, -dz);
    // Bar set 1, the Dreamer pack: the dreamer pace flies, and every pace carries the same pack.
    game::set_game_mode(game, game::GameMode::Dreamer);
    const float start_y =
        std::max(static_cast<float>(world::world_height_at(world, x, z)), 3.0f) + (pace == 0 ? 30.0f : 0.0f);
    game::place_player_at(game::player_of(game), game::avatar_of(game), game::events_of(game), world,
                          {static_cast<float>(x) + 0.5f, start_y, static_cast<float>(z) + 0.5f}, yaw, 0.0f);
    game::hand_notices(game, world);
    {
        const glm::vec3 p = game::player_of(game).position;
        const auto t0 = FlightClock::now();
        for (;;) {
            (void)world::stream_world(world, p.x, p.y, p.z);
            const world::StreamCounts c = world.stream_counts();
            if (c.loaded != 0 && world::streaming_at_rest(c)) break;
            if (FlightClock::now() - t0 >= std::chrono::seconds(90)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }
    if (pace == 0 && game::player_of(game).flying == 0) {
        game::FrameInput take_off{};
        take_off.fly_key = 1;
        game::game_tick(game, world, take_off);
    }

    // The run's own state.
    const glm::vec2 velocity = glm::vec2(dx, dz) * kPaceSpeed[std::min<size_t>(pace, 2)];
    const std::array<float, 4> look_ahead{0.0f, 40.0f, 120.0f, 250.0f};
    sky::Stored sky;
    sky.solar = 0.0;
    sky.cycle = 1440.0;
    sky.day = 0;
    sky.fade = 0.8f;
    sky.weather = sky::WeatherKind::Fair;
    sky.blend = {0.25f, 0.0f, 0.0f, 0.0f};
    sky.paused = false;
    sky::WeatherState weather;
    audio::AmbienceSurvey ambience;
    audio::PlaceAmbience place;
    save::MapState map(world.seed());
    std::vector<models::PosedPart> parts;
    UploadModel uploads;
    PhaseTimer timer;
    FlightRun run;
    double accumulator = 0.0;
    float sim_clock = 0.0f;

    const auto start = FlightClock::now();
    auto previous_start = FlightClock::now();
    auto deadline = FlightClock::now();
    const glm::vec3 p0 = game::player_of(game).position;
    glm::vec3 q = p0;

    while (seconds > elapsed_seconds(start, FlightClock::now())) {
        const auto fs = FlightClock::now();
        const double dt = elapsed_seconds_f64(previous_start, fs);
        const float t = elapsed_seconds(start, fs);
        timer.start_frame(fs, thread_work());
        float steering_ms = 0.0f;
        uint64_t steering_columns = 0;
        uint32_t ticks = 0;
        diag::stop_frame_timing();
        diag::start_frame_timing();
        accumulator += std::min(dt, 1.0 / 12.0);
        while (accumulator >= static_cast<double>(kTick)) {
            const auto s0 = FlightClock::now();
            const uint64_t c0 = world::thread_columns();
            game::FrameInput input{};
            if (pace == 0) {
                const glm::vec3 at = game::player_of(game).position;
                float highest = -std::numeric_limits<float>::infinity();
                for (float o : look_ahead)
                    highest = std::max(highest, ground_at(world, at.x + o * dx, at.z + o * dz));
                const DreamerControls c = dreamer_controls(at.y, highest);
                input.move = {0.0f, 1.0f};
                input.thrust_key = c.ascend ? 1 : 0;
                input.sprint_key = 1;
                input.chute_key = c.descend ? 1 : 0;
            }
            steering_ms += elapsed_ms(s0, FlightClock::now());
            steering_columns += world::thread_columns() - c0;
            game::game_tick(game, world, input);
            sky::advance_sky(sky, static_cast<double>(kTick));
            sim_clock += kTick;
            ticks += 1;
            accumulator -= static_cast<double>(kTick);
        }
        if (pace != 0) {
            const auto s0 = FlightClock::now();
            const uint64_t c0 = world::thread_columns();
            const float px = p0.x + velocity.x * t;
            const float pz = p0.z + velocity.y * t;
            game::place_player_at(game::player_of(game), game::avatar_of(game), game::events_of(game), world,
                                  {px, ground_at(world, px, pz), pz}, yaw, 0.0f);
            game::hand_notices(game, world);
            steering_ms += elapsed_ms(s0, FlightClock::now());
            steering_columns += world::thread_columns() - c0;
        }
        const std::map<std::string, float, std::less<>> timings =
            diag::frame_timings().value_or(diag::FrameTimings{});
        diag::stop_frame_timing();
        for (const auto& [name, value] : timings)
            run.stage_totals[name] += value;
        FlightFrame frame;
        frame.step_top = top_tick_stages(timings);
        mark_phase(timer, "sim");

        const glm::vec3 p = game::player_of(game).position;
        gpu::StreamingUpdate update = gpu::streaming_update_from(world::stream_world(world, p.x, p.y, p.z));
        mark_phase(timer, "stream");

        frame.sections = world::stream_section_ms(world);
        for (size_t i = 0; i < frame.sections.size(); ++i)
            if (!std::isnan(frame.sections[i])) run.sections[i].push_back(frame.sections[i]);
        const bool flying = game::player_of(game).flying != 0;
        float r = std::max(p.y - 3.0f, 0.0f) * 3.0f + 150.0f;
        if (flying) r = r * 1.35f + 60.0f;
        r = std::clamp(r, 120.0f, 640.0f);
        save::update_map_survey(map, p.x, p.y, p.z, r);
        (void)save::discover_landmarks(map, p.x, p.y, p.z, r, [](uint8_t kind) {
            return std::string(save::landmark_english_name(kind));
        });
        mark_phase(timer, "map");

        const game::PlayerView eye_view =
            game::player_view(game::player_of(game), game::avatar_of(game), world);
        const glm::vec3 e = eye_view.eye;
        const sky::WeatherSnapshot ws = sky::weather_snapshot();
        audio::AmbienceInput ain;
        ain.dt = static_cast<float>(dt);
        ain.rain = ws.rain;
        ain.snow = ws.snow;
        ain.cold = ws.cold;
        ain.minute = flight_minute_of_day(sky.solar);
        ain.flying = flying;
        const audio::AmbienceGains gains = audio::select_ambience(ambience, world, e, ain);
        mark_phase(timer, "sound");
        game::AmbienceMix mix;
        for (size_t i = 0; i < gains.size(); ++i)
            mix[i] = {std::string(gains[i].first), gains[i].second};
        game::apply_region_ambience(world, e, 1.0f, mix);
        mark_phase(timer, "sound_biome");
        std::vector<audio::LoopRequest> loops;
        for (auto& [name, level] : mix)
            loops.push_back({std::move(name), level, 0.0f});
        for (const game::VehicleLoop& l : game::update_vehicle_loop_sounds(game::vehicles_of(game), e))
            loops.push_back({std::string(l.name), l.volume, l.pitch});
        mark_phase(timer, "sound_vessel");
        (void)audio::update_place_ambience(place, world, e,
                                           {static_cast<float>(dt), false, false, true, 1.0f}, loops);
        mark_phase(timer, "sound_extra");
        sky::WeatherUpdateInput win;
        win.eye = e;
        win.listener = e;
        win.dt = static_cast<float>(dt);
        win.weather_option = true;
        win.applies_here = true;
        win.running = true;
        (void)sky::update_weather(weather, sky, world, win);
        mark_phase(timer, "weather");

        parts.clear();
        const uint16_t minute = flight_minute_of_day(sky.solar);
        if (actors) {
            PlayerActors figures = actors(game, world);
            parts.insert(parts.end(), figures.parts.begin(), figures.parts.end());
        }
        sky::weather_drip_instances(weather, minute, parts);
        const world::SceneView scene = world::scene_view_of(world);
        gpu::gather_world_parts(scene, e, sim_clock, parts);
        gpu::gather_tree_parts(scene, e, eye_view.target, gpu::SceneInput{}.fov_y, 1440, 720, sim_clock,
                               parts);
        const sky::WeatherSnapshot mw = sky::weather_snapshot();
        game::update_biome_motes(world, e, sim_clock, minute, {mw.rain, mw.snow, mw.storm, mw.cold}, parts);
        mark_phase(timer, "parts");

        frame.upload = upload_and_pack(uploads, update);
        mark_phase(timer, "upload_pack");

        auto sim = timer.times.find("sim");
        sim->second = std::max(sim->second - steering_ms, 0.0f);
        PhaseWork& sim_work = timer.work["sim"];
        sim_work.columns = sim_work.columns >= steering_columns ? sim_work.columns - steering_columns : 0;
        frame.time_ms = elapsed_ms(fs, FlightClock::now()) - steering_ms;
        frame.t = t;
        frame.steps = ticks;

        const float mx = p.x - q.x, mz = p.z - q.z;
        const float distance = std::sqrt(mx * mx + mz * mz);
        const float rd = 1.0f / distance;
        float ux = dx, uz = dz;
        if (std::isfinite(rd) && rd > 0.0f) {
            ux = mx * rd;
            uz = mz * rd;
        }
        const uint32_t missing = view_cells_missing(uploads.resident, p.x, p.z, view, ux, uz);
        const float speed = distance / static_cast<float>(std::max(dt, 0.001));
        run.travelled += distance;

        run.frame_times.push_back(frame.time_ms);
        run.steps.push_back(static_cast<float>(ticks));
        run.uploads.push_back(static_cast<float>(frame.upload.uploads));
        run.upload_kib.push_back(frame.upload.kib);
        run.arrived.push_back(static_cast<float>(frame.upload.arrived));
        run.upload_queue.push_back(static_cast<float>(frame.upload.queue));
        run.view_missing.push_back(static_cast<float>(missing));
        run.speed.push_back(speed);
        fold_flight_frame(run, timer, frame);

        // 60 frames a second at most; a late frame does not earn a quicker next one.
        deadline += std::chrono::nanoseconds(16'666'667);
        const auto now = FlightClock::now();
        if (deadline > now)
            std::this_thread::sleep_until(deadline);
        else
            deadline = now;
        previous_start = fs;
        q = p;
    }
    run.horizon_recentres = uploads.horizon_recentres;
    run.horizon_pack_max = uploads.horizon_pack_max;
    return flight_run_report(std::move(run), route, pace, view, seconds);
}

FlightSettings parse_flight_settings(std::optional<std::string_view> views,
                                     std::optional<std::string_view> seconds,
                                     std::optional<std::string_view> runs) {
    FlightSettings s;
    if (views) {
        s.views.clear();
        size_t from = 0;
        for (;;) {
            const size_t comma = views->find(',', from);
            std::string_view item =
                views->substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
            while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front())))
                item.remove_prefix(1);
            while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back())))
                item.remove_suffix(1);
            if (!item.empty() && item.front() == '+') item.remove_prefix(1);
            int32_t v = 0;
            const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
            if (ec == std::errc{} && end == item.data() + item.size() && !item.empty()) s.views.push_back(v);
            if (comma == std::string_view::npos) break;
            from = comma + 1;
        }
    }
    if (seconds && !seconds->empty()) {
        const std::string text(*seconds);
        // strtof takes leading blanks, which the setting does not: a value must start with its number.
        if (!std::isspace(static_cast<unsigned char>(text.front()))) {
            char* end = nullptr;
            const float v = std::strtof(text.c_str(), &end);
            if (end == text.c_str() + text.size()) s.seconds = v;
        }
    }
    if (runs) {
        std::vector<std::string> items;
        size_t from = 0;
        for (;;) {
            const size_t comma = runs->find(',', from);
            items.emplace_back(
                runs->substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
            if (comma == std::string_view::npos) break;
            from = comma + 1;
        }
        // A set but empty value is one empty item, which no label equals.
        s.runs = std::move(items);
    }
    return s;
}

std::vector<FlightRunPlan> plan_flight_runs(const FlightSettings& settings,
                                            const std::array<FlightView, 4>& views) {
    std::vector<FlightRunPlan> plan;
    constexpr std::array<uint8_t, 3> kPaceOrder{0, 2, 1};
    for (int32_t v : settings.views) {
        for (size_t vi = 0; vi < views.size(); ++vi) {
            for (uint8_t pace : kPaceOrder) {
                if (pace != 0 && v != settings.views.front()) continue;
                std::string label = std::string(views[vi].route) + ":" + std::string(kPaceNames[pace]);
                if (settings.runs &&
                    std::find(settings.runs->begin(), settings.runs->end(), label) == settings.runs->end())
                    continue;
                float secs = settings.seconds;
                if (pace == 1) secs = std::isnan(secs) ? 20.0f : std::min(secs, 20.0f);
                plan.push_back({vi, pace, v, secs, std::move(label)});
            }
        }
    }
    return plan;
}

Result<Value> run_flight_views(const std::filesystem::path& out_dir, world::World& world, game::Game& game,
                               PlayerActorsFn actors) {
    auto spots = find_geography_spots(out_dir, world);
    if (!spots) return fail(std::move(spots.error()));
    const std::array<float, 3> focus = world.spawn_point();
    int32_t tx = base::saturating_cast<int32_t>(focus[0]);
    int32_t tz = base::saturating_cast<int32_t>(focus[2]);
    if (auto town = world::settlement_info(world.seed())) {
        tx = (*town)[0] + (*town)[2] / 2;
        tz = (*town)[1] + (*town)[3] / 2;
    }
    const float cx = static_cast<float>(spots->coast[0]), cz = static_cast<float>(spots->coast[2]);
    const std::array<FlightView, 4> views{{
        {"forest", spots->wood[0], spots->wood[2], 1.0f, 0.3f},
        {"town", tx, tz, 1.0f, 1.0f},
        {"mountains", spots->peak[0], spots->peak[2], 1.0f, -0.4f},
        {"coast", spots->coast[0], spots->coast[2], -(cz - focus[2]), cx - focus[0]},
    }};
    const std::optional<std::string> views_text = scene_setting(base::Switch::FlightViews);
    const std::optional<std::string> seconds_text = scene_setting(base::Switch::FlightSeconds);
    const std::optional<std::string> runs_text = scene_setting(base::Switch::FlightRuns);
    const FlightSettings settings = parse_flight_settings(views_text, seconds_text, runs_text);
    Value::Array runs;
    for (const FlightRunPlan& r : plan_flight_runs(settings, views)) {
        const FlightView& v = views[r.view];
        Value report = run_flight_probe(world, game, v.route, v.x, v.z, v.dx, v.dz, r.pace, r.distance,
                                        r.seconds, actors);
        const Value* stats = report.find("frame_cpu_ms");
        base::log("flight {} view {}: {}", r.label, r.distance,
                  base::json::to_compact(stats ? *stats : Value(nullptr)));
        runs.push_back(std::move(report));
    }
    Value::Object out;
    out.emplace("runs", Value(std::move(runs)));
    out.emplace("workers", Value(world.stream_counts().workers));
    return Value(std::move(out));
}

}  // namespace mf::probe
