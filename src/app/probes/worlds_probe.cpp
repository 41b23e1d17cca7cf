#include "app/probes/worlds_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "app/play/open_world.h"
#include "app/window/i18n.h"
#include "app/worlds/thumbnail.h"
#include "app/worlds/world_loader.h"
#include "base/num.h"
#include "base/scope.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/snapshot.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/context.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/view.h"
#include "rendu/ressources.h"
#include "save/session.h"
#include "save/world_save.h"
#include "save/worlds.h"
#include "world/core/view_range.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    if (to < from) return 0.0;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return double(ns) / 1e6;
}

// Whole seconds of a time in milliseconds, for the "at least N whole seconds" limits.
bool whole_seconds_reached(double ms, double seconds) {
    return std::floor(ms / 1000.0) >= seconds;
}

Value single(float v) {
    return std::isfinite(v) ? Value(double(v)) : Value(nullptr);
}

Value singles(const std::array<float, 3>& v) {
    return Value(Value::Array{single(v[0]), single(v[1]), single(v[2])});
}

constexpr std::string_view kDot = " \xC2\xB7 ";

}  // namespace

world::GeneratorOptions probe_generator_options() {
    world::GeneratorOptions o;
    o.world_type = world::WorldType::Flat;
    o.single_biome.reset();
    o.map_limit = 512;
    o.hell = false;
    o.space = false;
    o.structures = false;
    o.caves = true;
    o.hostile_creatures = true;
    o.day_cycle = true;
    o.weather = true;
    o.starter_kit = false;
    o.cities = false;
    o.difficulty = world::Difficulty::Normal;
    o.ores = world::OreAbundance::Normal;
    o.start_time = world::StartTime::Default;
    return o;
}

std::string world_option_summary(const world::GeneratorOptions& o) {
    std::vector<std::string> items;
    switch (o.world_type) {
        case world::WorldType::Default:
            items.emplace_back("Default");
            break;
        case world::WorldType::Flat:
            items.emplace_back("Flat");
            break;
        case world::WorldType::Islands:
            items.emplace_back("Classic islands");
            break;
    }
    if (o.single_biome) {
        std::string biome = *o.single_biome;
        std::replace(biome.begin(), biome.end(), '-', ' ');
        items.push_back("only " + biome);
    }
    if (!o.hell) items.emplace_back("no Ember Depths");
    if (!o.space) items.emplace_back("no space");
    if (!o.structures) items.emplace_back("no structures");
    if (!o.caves && o.world_type != world::WorldType::Flat) items.emplace_back("no caves");
    if (!o.hostile_creatures) items.emplace_back("peaceful");
    if (!o.day_cycle) items.emplace_back("endless day");
    if (!o.weather) items.emplace_back("clear skies");
    if (o.map_limit) items.push_back(fmt::format("{} m radius", *o.map_limit));
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += kDot;
        out += items[i];
    }
    return out;
}

std::string last_played_date_text(uint64_t seconds) {
    if (seconds == 0) return "never";
    // Days since 1970-01-01 to a proleptic Gregorian date (civil from days), in UTC.
    const uint64_t days = seconds / 86400;
    const uint64_t of_day = seconds % 86400;
    const uint64_t z = days + 719468;
    const uint64_t era = z / 146097;
    const uint64_t doe = z - era * 146097;
    const uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    uint64_t year = yoe + era * 400;
    const uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const uint64_t mp = (5 * doy + 2) / 153;
    const uint64_t day = doy - (153 * mp + 2) / 5 + 1;
    const uint64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", year, month, day, of_day / 3600,
                       (of_day % 3600) / 60);
}

uint64_t probe_worker_count(std::optional<uint64_t> option, unsigned logical_processors) {
    if (option) return *option == 0 ? 1 : std::min<uint64_t>(*option, 12);
    if (logical_processors == 0 || logical_processors < 6) return 2;
    return std::min<uint64_t>(logical_processors - 4, 10);
}

std::string map_zone_text(const world::MapLimitFalloff& falloff) {
    switch (falloff.zone) {
        case world::MapLimitZone::Inside:
            return "Sea";
        case world::MapLimitZone::Beyond:
            return "Abyss";
        case world::MapLimitZone::Rim:
            break;
    }
    // The shortest decimal that reads back as the same single; exponent form below 1e-4.
    const float t = falloff.fraction;
    char buf[64];
    std::string text;
    if (t != 0.0f && std::fabs(t) < 1e-4f) {
        const auto r = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::scientific);
        const std::string s(buf, r.ptr);
        const size_t e = s.find('e');
        std::string exponent = s.substr(e + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        text = s.substr(0, e) + "e" + (negative ? "-" : "") + exponent;
    } else {
        const auto r = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed);
        text.assign(buf, r.ptr);
        if (text.find('.') == std::string::npos) text += ".0";
    }
    return "Rim { t: " + text + " }";
}

ThumbnailFigures measure_thumbnail(std::span<const uint8_t> rgba) {
    ThumbnailFigures f;
    std::array<uint64_t, 3> sums{};
    const size_t pixels = rgba.size() / 4;
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c)
            sums[c] += rgba[4 * i + c];
    const uint64_t n = std::max<uint64_t>(pixels, 1);
    for (size_t c = 0; c < 3; ++c)
        f.mean_rgb[c] = sums[c] / n;
    const size_t top = (rgba.size() / 4) / 4;
    for (size_t i = 0; i < top; ++i)
        if (rgba[4 * i] < rgba[4 * i + 2]) ++f.top_quarter_blueish;
    return f;
}

Result<Value> time_loading(const LoadingSteps& s) {
    Value::Array stages{Value(Value::Array{Value(uint64_t{0}), Value(0.0)})};
    uint8_t last_stage = 0;
    double previous = s.now_ms();
    double longest_gap = 0.0;
    while (!s.loader_finished()) {
        s.sleep(16);
        const double now = s.now_ms();
        const double gap = now - previous;
        previous = now;
        if (const uint8_t stage = s.stage(); stage != last_stage) {
            stages.push_back(Value(Value::Array{Value(uint64_t{stage}), probe::finite_or_null(now)}));
            last_stage = stage;
        }
        longest_gap = std::max(longest_gap, gap);
        if (whole_seconds_reached(now, 120)) return fail("World loading timed out");
    }
    auto taken = s.take();
    if (!taken) return fail(std::move(taken.error()));
    const double world_made = s.now_ms();

    Value::Array timeline;
    std::optional<uint64_t> last_ready;
    double slowest = 0.0;
    std::pair<uint64_t, uint64_t> near{0, 0};
    for (;;) {
        const double before = s.now_ms();
        s.stream();
        const double took = s.now_ms() - before;
        near = s.near_ready();
        const double now = s.now_ms();
        if (near.first != last_ready) {
            const double ms = std::round(now);
            timeline.push_back(Value(Value::Array{Value(near.first), Value(near.second),
                                                  std::isfinite(ms) ? Value(int64_t(ms)) : Value(nullptr)}));
            last_ready = near.first;
        }
        slowest = std::max(slowest, took);
        if (near.first >= near.second) break;
        if (whole_seconds_reached(now, 120)) return fail("Near chunks never built");
        s.sleep(16);
    }
    const double near_built = s.now_ms();

    Value horizon(nullptr);
    for (;;) {
        if (whole_seconds_reached(s.now_ms(), 60)) break;
        s.stream();
        if (s.horizon_ready()) {
            horizon = probe::finite_or_null(s.now_ms());
            break;
        }
        s.sleep(16);
    }

    Value::Object report;
    report["horizon_ready_ms"] = std::move(horizon);
    report["near_built_ms"] = probe::finite_or_null(near_built);
    report["near_chunks"] = Value(Value::Array{Value(near.first), Value(near.second)});
    report["near_timeline"] = Value(std::move(timeline));
    report["spawn"] = singles(taken->first);
    report["stages_seen_ms"] = Value(std::move(stages));
    report["terrain"] = Value(taken->second);
    report["ui_thread_longest_gap_ms"] = probe::finite_or_null(longest_gap);
    report["ui_thread_slowest_stream_ms"] = probe::finite_or_null(slowest);
    report["world_made_ms"] = probe::finite_or_null(world_made);
    return Value(std::move(report));
}

Result<Value> time_world_loading(const std::filesystem::path& saves, std::optional<uint64_t> workers) {
    const std::string key = save::decimal_text(saves, kLoadingProbeSeed);
    const uint64_t now = save::unix_now();
    world::GeneratorOptions options;
    options.world_type = world::WorldType::Default;
    options.cities = true;
    const save::WorldMeta meta{
        .name = "Probe loading", .created = now, .last_played = now, .mode = "normal", .options = options};
    if (auto written = save::write_world_meta(saves, key, meta); !written)
        return fail(std::move(written.error()));

    save::SaveStore store(saves, std::nullopt);
    store.set_shared_bytes(key);
    LoadRequest request;
    request.store = store;
    request.language = std::string(current_language());
    request.view_radius = 6;
    request.flag = 1;
    request.seed = kLoadingProbeSeed;
    request.workers = probe_worker_count(workers, std::thread::hardware_concurrency());

    const Clock::time_point t0 = Clock::now();
    WorldLoader loader(std::move(request));
    std::optional<OpenedSession> session;
    std::array<float, 3> at{};
    LoadingSteps steps;
    steps.now_ms = [&] { return ms_between(t0, Clock::now()); };
    steps.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    steps.loader_finished = [&] { return loader.finished(); };
    steps.stage = [&] { return loader.stage(); };
    steps.take = [&]() -> Result<std::pair<std::array<float, 3>, std::string>> {
        auto taken = loader.take();
        if (!taken) return fail(std::move(taken.error()));
        session.emplace(std::move(*taken));
        const glm::vec3 p = focus_point(*session->open);
        at = {p.x, p.y, p.z};
        return std::pair{at, world::world_kind_text(session->open->world.kind())};
    };
    steps.stream = [&] { (void)world::stream_world(session->open->world, at[0], at[1], at[2]); };
    steps.near_ready = [&] {
        return world::chunks_ready_around(session->open->world, at[0], at[1], at[2], 3);
    };
    steps.horizon_ready = [&] {
        const world::World& w = session->open->world;
        return w.kind() == world::WorldKind::Hell || world::horizon_ready(w);
    };
    return time_loading(steps);
}

namespace {

// The thumbnail stage up to the measures; the path text and the file size come with the report.
struct ThumbnailStage {
    std::filesystem::path path;
    Value::Object object;
};

Result<ThumbnailStage> check_world_thumbnail(probe::ProbeContext& ctx, const world::World& world,
                                             const glm::vec3& focus, float clock,
                                             gpu::StreamingUpdate& merged, const std::filesystem::path& saves,
                                             const std::string& key) {
    const ThumbnailCamera camera = thumbnail_camera(world, focus);
    const probe::ProbeCamera view_camera{{camera.eye.x, camera.eye.y, camera.eye.z},
                                         {camera.target.x, camera.target.y, camera.target.z},
                                         camera.fov_y};
    // The chunks built during generation go up before the picture; the renderer's upload budget
    // spreads them over frames.
    if (auto warm = probe::drain_uploads(ctx, view_camera, clock, merged); !warm)
        return fail(std::move(warm.error()));
    ThumbnailView view;
    view.camera = camera;
    view.day_clock = clock;
    view.parts = gather_thumbnail_scene(world, camera, clock);
    const world::ViewRange before = ctx.renderer->view;
    ctx.renderer->view = world::view_range_of(5);
    const Clock::time_point t0 = Clock::now();
    auto pixels = render_thumbnail(*ctx.gpu, *ctx.renderer, 0, ctx.target->width, ctx.target->height,
                                   ctx.target->format, view);
    const double capture_ms = ms_between(t0, Clock::now());
    ctx.renderer->view = before;
    if (!pixels) return fail(std::move(pixels.error()));
    const std::filesystem::path path = save::thumbnail_path(saves, key);
    if (auto written = write_thumbnail_png(path, *pixels); !written) return fail(std::move(written.error()));
    const auto image = read_thumbnail_rgba(path);
    if (!image) return fail("Thumbnail unreadable");
    const ThumbnailFigures figures = measure_thumbnail(image->rgba);
    ThumbnailStage out;
    out.path = path;
    out.object["camera_eye"] = singles({camera.eye.x, camera.eye.y, camera.eye.z});
    out.object["camera_target"] = singles({camera.target.x, camera.target.y, camera.target.z});
    out.object["capture_ms"] = probe::finite_or_null(capture_ms);
    out.object["height"] = Value(uint64_t{image->height});
    out.object["mean_rgb"] = Value(
        Value::Array{Value(figures.mean_rgb[0]), Value(figures.mean_rgb[1]), Value(figures.mean_rgb[2])});
    out.object["top_quarter_blueish_px"] = Value(figures.top_quarter_blueish);
    out.object["width"] = Value(uint64_t{image->width});
    return out;
}

}  // namespace

Result<Value> run_worlds_probe(probe::ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The worlds scene needs the GPU");
    // 1. A clean saves folder; a failed removal leaves the old worlds to the key and the count.
    const std::filesystem::path saves = ctx.out_dir / "saves";
    std::error_code ignored;
    std::filesystem::remove_all(saves, ignored);
    std::error_code made;
    std::filesystem::create_directories(saves, made);
    if (made) return fail(Error(made.message()).context("Creating " + saves.string()));

    // 2–5. The store, the key, the metadata, the current world.
    save::SaveStore store(saves, std::nullopt);
    const std::string key = save::decimal_text(saves, kWorldsProbeSeed);
    const uint64_t now = save::unix_now();
    const world::GeneratorOptions expected = probe_generator_options();
    const save::WorldMeta meta{
        .name = "Probe flatland", .created = now, .last_played = now, .mode = "normal", .options = expected};
    if (auto written = save::write_world_meta(saves, key, meta); !written)
        return fail(std::move(written.error()));
    store.set_shared_bytes(key);

    // 6–8. Open it.
    const Clock::time_point g0 = Clock::now();
    const uint64_t workers = probe_worker_count(ctx.options.workers, std::thread::hardware_concurrency());
    auto opened = open_world_session(store, 4, true, kWorldsProbeSeed, workers, {});
    if (!opened) return fail(std::move(opened.error()));
    world::World& world = opened->open->world;
    const glm::vec3 focus = focus_point(*opened->open);

    // 9–10. Generation: pumped until the world holds chunks and has nothing pending.
    gpu::StreamingUpdate merged;
    for (;;) {
        gpu::merge_streaming_update(
            merged, gpu::streaming_update_from(world::stream_world(world, focus.x, focus.y, focus.z)));
        const world::StreamCounts counts = world.stream_counts();
        if (counts.loaded != 0 && world::streaming_at_rest(counts)) break;
        if (whole_seconds_reached(ms_between(g0, Clock::now()), 60))
            return fail("Flat world generation timed out");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double generation_ms = ms_between(g0, Clock::now());

    // 11. The terrain on a 13 × 13 grid 37 blocks apart.
    const int32_t cx = base::saturating_cast<int32_t>(focus.x);
    const int32_t cz = base::saturating_cast<int32_t>(focus.z);
    uint64_t sampled = 0, flat = 0, water = 0, air = 0;
    for (int32_t dz = -6; dz <= 6; ++dz)
        for (int32_t dx = -6; dx <= 6; ++dx) {
            const int32_t x = cx + 37 * dx, z = cz + 37 * dz;
            ++sampled;
            if (world::world_height_at(world, x, z) == 8) ++flat;
            for (int32_t y = -27; y <= 7; ++y) {
                const world::Block b = world::block_at(world, {x, y, z});
                if (b == world::Block::Water) ++water;
                if (b == world::Block::Air) ++air;
            }
        }

    // 12. The map's edge.
    const std::optional<float> limit = world::map_limit_enabled(kWorldsProbeSeed);
    const float map_half = limit ? *limit : 7000.0f;
    const float edge_half = map_half + (limit ? 32.0f : 440.0f) + 96.0f;

    // 13. Save it.
    save::Saved saved;
    saved.format = 1;
    saved.seed = kWorldsProbeSeed;
    saved.time = opened->clock;
    saved.environment = opened->environment;
    saved.player = game::snapshot_player(*opened->open->game);
    for (const world::BlockEdit& e : world.collect_edits())
        saved.edits.push_back({{e.pos.x, e.pos.y, e.pos.z}, e.block});
    saved.forest = world::ForestGenerator::Models;
    saved.terrain = world.kind();
    saved.generator = *world::world_settings_of_seed(kWorldsProbeSeed);
    saved.floor = -60;
    if (auto written = save::save_current_world(store, saved); !written)
        return fail(std::move(written.error()));

    // 14. The worlds list.
    const std::vector<save::WorldEntry> list = save::list_saved_worlds(saves);
    const auto entry =
        std::find_if(list.begin(), list.end(), [&](const save::WorldEntry& e) { return e.key == key; });
    if (entry == list.end()) return fail("Saved world missing from the list");

    // 15. Read it back.
    auto back = save::load_world_save(store, kWorldsProbeSeed);
    if (!back) return fail(std::move(back.error()));
    if (!*back) return fail("Saved world unreadable");
    const world::GeneratorOptions read_options = (*back)->generator;

    // 16. The thumbnail, on a renderer that holds none of the run world's chunks meanwhile.
    gpu::StreamingUpdate kept_harvest = ctx.take_harvest();
    const base::OnExit give_back([&] { ctx.harvest = std::move(kept_harvest); });
    std::optional<ThumbnailStage> thumb;
    {
        const probe::ChunksSetAside aside(*ctx.renderer);
        probe::ProbeContext view = probe::fixture_context(ctx, world);
        auto checked = check_world_thumbnail(view, world, focus, opened->clock, merged, saves, key);
        if (!checked) return fail(std::move(checked.error()));
        thumb.emplace(std::move(*checked));
    }

    // 17. A second world on the loading thread.
    auto loading = time_world_loading(saves, ctx.options.workers);
    if (!loading) return fail(std::move(loading.error()));

    // 18. The report.
    std::error_code size_error;
    const uint64_t bytes = std::filesystem::file_size(thumb->path, size_error);
    if (size_error) return fail(Error(size_error.message()).context("Thumbnail " + thumb->path.string()));
    const std::u8string path_text = thumb->path.u8string();
    thumb->object["bytes"] = Value(bytes);
    thumb->object["path"] = Value(std::string(path_text.begin(), path_text.end()));

    Value::Object list_object;
    list_object["count"] = Value(uint64_t{list.size()});
    list_object["has_thumbnail_before_capture"] = Value(entry->thumbnail.has_value());
    list_object["last_played"] = Value(last_played_date_text(entry->meta.last_played));
    list_object["mode"] = Value(entry->meta.mode);
    list_object["name"] = Value(entry->meta.name);
    list_object["size_bytes"] = Value(entry->bytes);
    list_object["summary"] = Value(world_option_summary(entry->meta.options));

    const world::SharedOptions registered = world::world_settings_of_seed(kWorldsProbeSeed);
    Value::Object report;
    report["air_cells_below_surface"] = Value(air);
    report["edge_half_m"] = single(edge_half);
    report["flat_columns"] = Value(flat);
    report["flat_height"] = Value(uint64_t{8});
    report["generation_ms"] = probe::finite_or_null(generation_ms);
    report["has_save_before"] = Value(opened->had_save);
    report["hell_allowed"] = Value(registered->hell);
    report["hell_options_same_as_overworld"] =
        Value(*world::world_settings_of_seed(world::hell_seed(kWorldsProbeSeed)) == expected);
    report["key"] = Value(key);
    report["list"] = Value(std::move(list_object));
    report["loading"] = std::move(*loading);
    report["map_half_m"] = single(map_half);
    report["options_registered"] = Value(*registered == expected);
    report["sampled_columns"] = Value(sampled);
    report["save_round_trip_options"] = Value(read_options == expected);
    report["seed"] = Value(kWorldsProbeSeed);
    report["space_allowed"] = Value(registered->space);
    report["terrain"] = Value(world::world_kind_text(world.kind()));
    report["thumbnail"] = Value(std::move(thumb->object));
    report["water_cells_below_surface"] = Value(water);
    report["zone_at_spawn"] = Value(map_zone_text(world::map_limit_falloff(kWorldsProbeSeed, 0, 0)));
    report["zone_past_edge"] = Value(map_zone_text(
        world::map_limit_falloff(kWorldsProbeSeed, base::saturating_cast<int32_t>(edge_half + 40.0f), 0)));
    return Value(std::move(report));
}

}  // namespace mf::app
