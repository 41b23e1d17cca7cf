#include "probe/performance/soak.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <thread>

#include "base/log.h"
#include "base/switches.h"
#include "diag/alloc.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/shell.h"
#include "gpu/models/world_parts.h"
#include "gpu/terrain/geometry.h"
#include "platform/memory.h"
#include "probe/gameplay/vehicles_probe.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "world/seeds/world_kind.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {

using base::json::Value;

namespace {

constexpr float kSceneClock = 2.0f;

Value figures_value(const DeviceMemoryFigures& f) {
    return Value(Value::Object{{"allocations", Value(f.allocations)}, {"mib", Value(f.bytes >> 20)}});
}

// The rendering library's statistics as a value (null when its text does not parse).
Value device_stats_value() {
    auto parsed = base::json::parse(rendu::memory_stats_json().dump());
    return parsed ? std::move(*parsed) : Value();
}

// Work the world still has: chunks queued or being built, and built chunks not taken in.
uint64_t pending_work(const world::StreamCounts& c) {
    return c.queued + c.in_flight + (c.built_waiting ? 1 : 0);
}

}  // namespace

uint64_t live_device_bytes(const Value& stats) {
    const Value* v = stats.find("octets_vivants");
    if (!v) return 0;
    if (const auto* n = std::get_if<uint64_t>(&v->data)) return *n;
    return 0;
}

DeviceMemoryFigures device_memory_figures() {
    DeviceMemoryFigures f;
    f.allocations = rendu::memory_counters().live;
    f.bytes = live_device_bytes(device_stats_value());
    return f;
}

std::array<std::pair<uint32_t, uint32_t>, 6> resize_cycle(uint32_t own_width, uint32_t own_height) {
    return {{{1280, 720}, {2560, 1440}, {3840, 2160}, {1, 1}, {1920, 1080}, {own_width, own_height}}};
}

Result<Value> run_resize_cycles(const ResizeSteps& steps, uint32_t own_width, uint32_t own_height) {
    const auto sizes = resize_cycle(own_width, own_height);
    const DeviceMemoryFigures baseline = steps.figures();
    DeviceMemoryFigures peak = baseline;
    Value::Array trace;
    const uint32_t resizes = kResizeCycles * uint32_t(sizes.size());
    for (uint32_t i = 0; i < resizes; ++i) {
        if (auto idle = steps.wait_idle(); !idle) return fail(std::move(idle.error()));
        const auto [w, h] = sizes[i % sizes.size()];
        if (auto rebuilt = steps.rebuild(w, h); !rebuilt) return fail(std::move(rebuilt.error()));
        const DeviceMemoryFigures now = steps.figures();
        peak.allocations = std::max(peak.allocations, now.allocations);
        peak.bytes = std::max(peak.bytes, now.bytes);
        if (i % sizes.size() != sizes.size() - 1) continue;
        if (auto frame = steps.check_frame(); !frame) return fail(std::move(frame.error()));
        trace.push_back(Value(Value::Object{{"allocations", Value(now.allocations)},
                                            {"cycle", Value(i / uint32_t(sizes.size()))},
                                            {"mib", Value(now.bytes >> 20)}}));
    }
    const DeviceMemoryFigures end = steps.figures();
    Value report(Value::Object{{"baseline", figures_value(baseline)},
                               {"end", figures_value(end)},
                               {"peak", figures_value(peak)},
                               {"resizes", Value(resizes)},
                               {"trace", Value(std::move(trace))}});
    if (end.allocations > baseline.allocations + kResizeAllocationSlack ||
        end.bytes > baseline.bytes + kResizeByteSlack)
        return fail("GPU memory grows with resizes: " + base::json::to_compact(report));
    return report;
}

Result<Value> run_resize_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The resize scene needs the GPU and the probe world");
    const std::array<float, 3> focus = ctx.world->spawn_point();
    ProbeCamera camera{
        {focus[0], focus[1] + 2.0f, focus[2]}, {focus[0], focus[1] + 2.0f, focus[2] - 5.0f}, kProbeFov};
    const VkFormat format = ctx.target->format;
    ResizeSteps steps;
    steps.wait_idle = [&]() -> Result<void> {
        if (const VkResult e = vkDeviceWaitIdle(ctx.gpu->device); e != VK_SUCCESS)
            return fail(gpu_error(rendu::Error::vulkan("waiting for the device before a resize", e)));
        return {};
    };
    steps.rebuild = [&](uint32_t w, uint32_t h) -> Result<void> {
        if (auto ok = gpu::rebuild_world_gpu(*ctx.renderer, *ctx.gpu, w, h, format); !ok)
            return fail(gpu_error(ok.error()));
        return {};
    };
    steps.figures = device_memory_figures;
    steps.check_frame = [&]() -> Result<void> {
        gpu::StreamingUpdate update = gpu::streaming_update_from(
            world::stream_world(*ctx.world, camera.eye[0], camera.eye[1], camera.eye[2]));
        auto stats = render_probe_frame(ctx, camera, kSceneClock, update);
        if (!stats) return fail(std::move(stats.error()));
        return {};
    };
    // The view settled and drawn whole first: the baseline then holds the world's chunk meshes,
    // its far map and horizon and the renderer's first-frame images, which are no growth of the
    // resizes.
    if (auto warm = settle_and_draw(ctx, camera, kSceneClock, false, "resize"); !warm)
        return fail(std::move(warm.error()));
    return run_resize_cycles(steps, ctx.target->width, ctx.target->height);
}

float tenths_since(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) {
    if (now < start) return 0.0f;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
    const float seconds = float(ns / 1'000'000'000) + float(ns % 1'000'000'000) / 1'000'000'000.0f;
    return std::round(seconds * 10.0f) / 10.0f;
}

Value memory_sample_of(std::string_view at, const MemoryReadings& r, uint64_t chunks, uint64_t pending,
                       const gpu::RenderStats& stats) {
    auto finite = [](double v) { return std::isfinite(v) ? Value(v) : Value(nullptr); };
    const Value* live = r.device_stats.find("vivantes");
    const Value* origins = r.device_stats.find("origines");
    Value top;
    if (origins && origins->as_array()) {
        const Value::Array& all = *origins->as_array();
        top = Value(Value::Array(all.begin(), all.begin() + std::ptrdiff_t(std::min<size_t>(all.size(), 6))));
    }
    return Value(Value::Object{
        {"at", Value(at)},
        {"chunks", Value(chunks)},
        {"far_map_mib", Value(stats.far_map.gpu_bytes >> 20)},
        {"heap_mib", finite(double(r.heap_bytes) * 0x1p-20)},
        {"mesh_mib", Value(stats.upload.chunk_bytes >> 20)},
        {"meshes", Value(stats.upload.resident)},
        {"pending", Value(pending)},
        {"rss_mib", Value(r.working_set.value_or(0) >> 20)},
        {"s", finite(double(r.seconds))},
        {"vk_allocations", live ? *live : Value(nullptr)},
        {"vk_mib", Value(live_device_bytes(r.device_stats) >> 20)},
        {"vk_top", std::move(top)},
    });
}

Value soak_memory_sample(std::string_view at, const world::World& world, const gpu::RenderStats& stats,
                         std::chrono::steady_clock::time_point start) {
    MemoryReadings r;
    if (const auto process = platform::process_memory()) r.working_set = process->working_set_bytes;
    r.device_stats = device_stats_value();
    r.heap_bytes = diag::live_bytes();
    r.seconds = tenths_since(start, std::chrono::steady_clock::now());
    const world::StreamCounts counts = world.stream_counts();
    return memory_sample_of(at, r, counts.loaded, pending_work(counts), stats);
}

// ---- The soak scene ----

uint64_t soak_cycles_from(const std::optional<std::string>& text) {
    constexpr uint64_t kDefault = 4;
    if (!text) return kDefault;
    std::string_view digits = *text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return kDefault;
    for (const char c : digits)
        if (c < '0' || c > '9') return kDefault;
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return kDefault;
    return n;
}

float soak_flight_from(const std::optional<std::string>& text) {
    constexpr float kDefault = 12000.0f;
    // Past 2^30 m one more step of 40 m leaves the flown distance where it was.
    constexpr float kLongest = 1073741824.0f;
    if (!text || text->empty()) return kDefault;
    const std::string& t = *text;
    // The plain float forms only: no spaces, no hexadecimal, no "nan(...)".
    for (const char c : t)
        if (std::isspace(static_cast<unsigned char>(c)) || c == 'x' || c == 'X' || c == '(') return kDefault;
    char* end = nullptr;
    const float v = std::strtof(t.c_str(), &end);
    if (end != t.c_str() + t.size()) return kDefault;
    if (!std::isnan(v) && v > kLongest) return kDefault;
    return v;
}

std::string flight_length_text(float metres) {
    if (std::isnan(metres)) return "NaN";
    if (std::isinf(metres)) return metres > 0 ? "inf" : "-inf";
    return fmt::format("{}", metres);
}

Result<gpu::RenderStats> settle_soak_view_steps(const SoakViewSteps& steps, float budget) {
    for (;;) {
        auto stats = steps.frame();
        if (!stats) return fail(std::move(stats.error()));
        const auto [loaded, pending] = steps.loaded_and_pending();
        if (loaded > 0 && pending == 0 && stats->upload.queued == 0) return *stats;
        if (steps.elapsed_seconds() > budget) return *stats;
    }
}

namespace {

using Clock = std::chrono::steady_clock;

float seconds_since(Clock::time_point t0) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
    if (ns < 0) return 0.0f;
    return float(ns / 1'000'000'000) + float(ns % 1'000'000'000) / 1'000'000'000.0f;
}

// The frame's model parts at `viewer`: the game's objects (through the shell's hook), the ground
// props, the trees seen along the camera, and the world's own parts (gulls, crops).
void gather_soak_parts(const ProbeContext& ctx, const world::World& world, const game::Game& game,
                       const ProbeCamera& camera, float t, std::vector<models::PosedPart>& parts,
                       std::vector<world::ShapeInstance>& instances) {
    parts.clear();
    instances.clear();
    if (ctx.options.player_actors) {
        PlayerActors actors = ctx.options.player_actors(game, world);
        parts = std::move(actors.parts);
        instances = std::move(actors.instances);
    }
    world::SceneView view = world::scene_view_of(world);
    const glm::vec3 eye{camera.eye[0], camera.eye[1], camera.eye[2]};
    const glm::vec3 target{camera.target[0], camera.target[1], camera.target[2]};
    if (view.ground_decor) view.ground_decor(eye, parts);
    gpu::gather_tree_parts(view, eye, target, camera.fov, ctx.width, ctx.height, t, parts);
    view.ground_decor = nullptr;
    gpu::gather_world_parts(view, eye, t, parts);
}

std::pair<uint64_t, uint64_t> loaded_and_pending(const world::World& world) {
    const world::StreamCounts c = world.stream_counts();
    return {c.loaded, pending_work(c)};
}

void place_player(game::Game& game, std::array<float, 3> at) {
    game::Player& p = game::player_of(game);
    p.position = p.prev_position = glm::vec3(at[0], at[1], at[2]);
    p.velocity = p.prev_velocity = glm::vec3(0.0f);
}

}  // namespace

Result<gpu::RenderStats> settle_soak_view(ProbeContext& ctx, world::World& world, const game::Game& game,
                                          std::array<float, 3> position, float budget) {
    const auto t0 = Clock::now();
    ProbeContext view = fixture_context(ctx, world);
    const ProbeCamera camera{{position[0], position[1] + 1.7f, position[2]},
                             {position[0], position[1] + 1.2f, position[2] - 8.0f},
                             kProbeFov};
    std::vector<models::PosedPart> parts;
    std::vector<world::ShapeInstance> instances;
    SoakViewSteps steps;
    steps.frame = [&]() -> Result<gpu::RenderStats> {
        gpu::StreamingUpdate update =
            gpu::streaming_update_from(world::stream_world(world, position[0], position[1], position[2]));
        gather_soak_parts(ctx, world, game, camera, seconds_since(t0), parts, instances);
        return render_probe_frame(view, camera, kSceneClock, update, parts, instances);
    };
    steps.loaded_and_pending = [&] { return loaded_and_pending(world); };
    steps.elapsed_seconds = [&] { return seconds_since(t0); };
    return settle_soak_view_steps(steps, budget);
}

Value soak_growth(const Value& reference, const Value& last) {
    auto number = [](const Value& sample, std::string_view key) -> double {
        const Value* v = sample.find(key);
        return v ? v->as_number().value_or(0.0) : 0.0;
    };
    Value::Object growth;
    for (const std::string_view key :
         {"chunks", "heap_mib", "meshes", "rss_mib", "vk_allocations", "vk_mib"}) {
        const double d = number(last, key) - number(reference, key);
        growth.emplace(std::string(key), std::isfinite(d) ? Value(d) : Value(nullptr));
    }
    return Value(std::move(growth));
}

game::GameHandle soak_home_game(const world::World& world) {
    game::GameHandle game = game::make_game(world, true);
    // Bar set 1: the Dreamer pack.
    game::set_game_mode(*game, game::GameMode::Dreamer);
    return game;
}

Result<Value> run_soak_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The soak scene needs the GPU");
    const uint64_t cycles = soak_cycles_from(base::switch_value(base::Switch::SoakCycles));
    const float flight_m = soak_flight_from(base::switch_value(base::Switch::SoakFlightM));
    const uint64_t seed = ctx.seed;
    const uint64_t workers = ctx.options.worker_count;
    const auto start = Clock::now();
    constexpr int32_t kSoakView = 6;
    auto make_world = [&](uint64_t s, world::WorldKind kind) {
        return std::make_unique<world::World>(world::World::create(
            s, world::ForestGenerator::Models, kind, kSoakView, workers, &gpu::pack_built_chunk));
    };
    // The renderer forgets the chunks of any world drawn before.
    auto clear_renderer = [&] {
        gpu::StreamingUpdate drop = drop_all_chunks(*ctx.renderer);
        ctx.renderer->meshes.queue.clear();
        gpu::apply_view_update(*ctx.renderer, ctx.renderer->frames[0], drop);
    };
    ctx.harvest = {};
    clear_renderer();

    std::unique_ptr<world::World> home = make_world(seed, world::WorldKind::Biomes);
    game::GameHandle game = soak_home_game(*home);
    const std::array<float, 3> home_point = home->spawn_point();
    const uint64_t moon = world::moon_seed(seed);
    Value::Array samples, homes;
    auto take = [&](std::string label, const world::World& w, const gpu::RenderStats& stats) {
        return soak_memory_sample(label, w, stats, start);
    };

    for (uint64_t c = 0; c < cycles; ++c) {
        // Home.
        place_player(*game, home_point);
        auto settled = settle_soak_view(ctx, *home, *game, home_point, 90.0f);
        if (!settled) return fail(std::move(settled.error()));
        Value sample = take(fmt::format("cycle {} home", c), *home, *settled);
        base::log("[soak] {}", base::json::to_compact(sample));
        homes.push_back(sample);
        samples.push_back(std::move(sample));

        // Flight: 40 m a frame along +x, 60 m over the home point, never waiting for streaming.
        gpu::RenderStats last{};
        {
            ProbeContext view = fixture_context(ctx, *home);
            std::vector<models::PosedPart> parts;
            std::vector<world::ShapeInstance> instances;
            std::array<float, 3> at{home_point[0], home_point[1] + 60.0f, home_point[2]};
            for (float flown = 0.0f; flight_m > flown;) {
                flown += 40.0f;
                at[0] += 40.0f;
                place_player(*game, at);
                gpu::StreamingUpdate update =
                    gpu::streaming_update_from(world::stream_world(*home, at[0], at[1], at[2]));
                const ProbeCamera camera{at, {at[0] + 1.0f, at[1] - 0.15f, at[2]}, kProbeFov};
                gather_soak_parts(ctx, *home, *game, camera, flown, parts, instances);
                auto stats = render_probe_frame(view, camera, kSceneClock, update, parts, instances);
                if (!stats) return fail(std::move(stats.error()));
                last = *stats;
            }
        }
        samples.push_back(
            take(fmt::format("cycle {} after {} m flight", c, flight_length_text(flight_m)), *home, last));

        // Teleports round the world origin.
        for (uint64_t i = 0; i < 5; ++i) {
            const float a = float(5 * c + i) * 2.399f;
            const std::array<float, 3> at{6000.0f * std::cos(a), 120.0f, 6000.0f * std::sin(a)};
            place_player(*game, at);
            auto stop = settle_soak_view(ctx, *home, *game, at, 8.0f);
            if (!stop) return fail(std::move(stop.error()));
            last = *stop;
        }
        samples.push_back(take(fmt::format("cycle {} after teleports", c), *home, last));

        // The Moon, in a world of its own while the home world is gone.
        home.reset();
        clear_renderer();
        {
            std::unique_ptr<world::World> moon_world = make_world(moon, world::WorldKind::Moon);
            game::GameHandle moon_game = game::make_game(*moon_world, true);
            auto on_moon = settle_soak_view(ctx, *moon_world, *moon_game, moon_world->spawn_point(), 30.0f);
            if (!on_moon) return fail(std::move(on_moon.error()));
            samples.push_back(take(fmt::format("cycle {} on the Moon", c), *moon_world, *on_moon));
        }
        clear_renderer();

        // The vehicles check builds and drops a game of its own; only its memory matters here.
        (void)run_vehicles_probe();

        // A new home world and game.
        home = make_world(seed, world::WorldKind::Biomes);
        game = soak_home_game(*home);
    }

    place_player(*game, home_point);
    auto settled = settle_soak_view(ctx, *home, *game, home_point, 90.0f);
    if (!settled) return fail(std::move(settled.error()));
    Value final_home = take("final home", *home, *settled);
    homes.push_back(final_home);
    samples.push_back(std::move(final_home));
    const Value& reference = homes.size() > 1 ? homes[1] : homes[0];
    Value growth = soak_growth(reference, homes.back());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    game.reset();
    home.reset();
    clear_renderer();
    return Value(Value::Object{
        {"cycles", Value(cycles)},
        {"flight_m", std::isfinite(flight_m) ? Value(double(flight_m)) : Value(nullptr)},
        {"growth_from_cycle_1_home", std::move(growth)},
        {"home", Value(std::move(homes))},
        {"samples", Value(std::move(samples))},
        {"seconds", Value(uint64_t(std::max<int64_t>(0, seconds)))},
    });
}

}  // namespace mf::probe
