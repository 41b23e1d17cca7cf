#include "probe/runner/default_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

#include "base/json.h"
#include "base/log.h"
#include "base/num.h"
#include "base/switches.h"
#include "base/thread.h"
#include "diag/stats_records.h"
#include "game/probes/mining_audit.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/pipeline.h"
#include "probe/figures/character_views.h"
#include "probe/figures/figure_views.h"
#include "probe/figures/wilds.h"
#include "probe/gameplay/audio_probe.h"
#include "probe/gameplay/ships_probe.h"
#include "probe/light/blocks.h"
#include "probe/light/lighting.h"
#include "probe/light/night_motion.h"
#include "probe/light/torch_light.h"
#include "probe/performance/distance.h"
#include "probe/plants/deep_forest.h"
#include "probe/plants/flowers.h"
#include "probe/plants/forest.h"
#include "probe/plants/meadow.h"
#include "probe/plants/tree_texels.h"
#include "probe/runner/scenes.h"
#include "probe/runner/survey_checks.h"
#include "probe/shared/context.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/pixels.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "probe/shared/view.h"
#include "probe/space/moon_world.h"
#include "probe/space/space_sky.h"
#include "probe/terrain/biome_survey.h"
#include "probe/terrain/caves.h"
#include "probe/terrain/geography.h"
#include "probe/terrain/hell.h"
#include "probe/terrain/island_survey.h"
#include "probe/water/seascape.h"
#include "probe/water/underwater.h"
#include "probe/water/water_kinds.h"
#include "probe/weather/weather_probe.h"
#include "rendu/contexte.h"
#include "world/gen/surveys/extreme_relief_survey.h"
#include "world/gen/surveys/river_survey.h"
#include "world/gen/surveys/sea_decor_survey.h"
#include "world/gen/surveys/seaside_survey.h"
#include "world/gen/surveys/waters_survey.h"
#include "world/relief/finite_map_census.h"
#include "world/seeds/world_kind.h"
#include "world/stream/surveys/fluid_probe.h"
#include "world/stream/world.h"
#include "world/water/spawn_heading.h"

namespace mf::probe {
namespace {

using base::json::Value;

Value mean_rgb_value(const std::array<float, 3>& m) {
    Value::Array a;
    for (float c : m)
        a.push_back(finite_or_null(c));
    return Value(std::move(a));
}

// Day and sunset over the overview eye; the sunset must be redder against blue than the day.
Result<Value> atmosphere(ProbeContext& ctx, const ProbeCamera& overview) {
    ProbeCamera camera;
    camera.eye = overview.eye;
    camera.target = {overview.eye[0] + 70.0f, overview.eye[1] + 10.5f, overview.eye[2] - 44.8f};
    camera.fov = 1.2042772f;
    std::array<std::array<float, 3>, 2> means{};
    const std::array<std::pair<const char*, float>, 2> frames{{{"daylight", 2.0f}, {"sunset", 423.0f}}};
    for (size_t i = 0; i < frames.size(); ++i) {
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, camera, frames[i].second, none); !f)
            return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, frames[i].first); !s) return fail(std::move(s.error()));
        auto colour = read_back(ctx, false);
        if (!colour) return fail(std::move(colour.error()));
        means[i] = mean_rgb(*colour);
    }
    if (!sunset_reddened(means[0], means[1])) return fail("Atmosphere did not redden at sunset");
    Value::Object o;
    o.emplace("day_mean_rgb", mean_rgb_value(means[0]));
    o.emplace("sunset_mean_rgb", mean_rgb_value(means[1]));
    return Value(std::move(o));
}

// The weather, the night motion and space over the spawn.
struct SkyScenes {
    Value weather, night_motion, space;
};
Result<SkyScenes> sky_scenes(ProbeContext& ctx) {
    const auto start = std::chrono::steady_clock::now();
    auto weather = run_weather_probe(ctx);
    if (!weather) return fail(std::move(weather.error()));
    auto night = run_night_motion_probe(ctx);
    if (!night) return fail(std::move(night.error()));
    auto space = run_space_probe(ctx);
    if (!space) return fail(std::move(space.error()));
    base::log("[probe] sky, weather, night motion and space in {:.0f} ms", elapsed_ms(start));
    return SkyScenes{std::move(*weather), std::move(*night), std::move(*space)};
}

// The Moon scene's result, kept inside the space scene's as "moon_dimension".
Result<void> add_moon_dimension(ProbeContext& ctx, Value& space) {
    auto moon = run_moon_probe(ctx);
    if (!moon) return fail(std::move(moon.error()));
    if (auto* o = space.as_object()) (*o)["moon_dimension"] = std::move(*moon);
    return {};
}

// Down a river from the nearest river column, along the spawn heading.
Result<Value> river_view(ProbeContext& ctx, const ProbeWorldReport& wilderness) {
    const float x = static_cast<float>(wilderness.river[0]);
    const float y = static_cast<float>(wilderness.river[1]);
    const float z = static_cast<float>(wilderness.river[2]);
    const auto [hx, hz] = world::spawn_heading(ctx.seed, ctx.spawn[0], ctx.spawn[2]);
    ProbeCamera camera;
    camera.eye = {x, y + 5.5f, z};
    camera.target = {x + 17.0f * hx, y + 0.8f, z + 17.0f * hz};
    camera.fov = 1.0646509f;
    gpu::StreamingUpdate none;
    auto frame = render_probe_frame(ctx, camera, 2.1f, none);
    if (!frame) return fail(std::move(frame.error()));
    auto coverage = save_probe_shot(ctx, "river");
    if (!coverage) return fail(std::move(coverage.error()));
    return coverage_pair(*coverage, *frame);
}

// The pipelines the renderer holds: its graphics table and the exposure pass.
uint64_t pipeline_count(const gpu::PipelineSet& set) {
    uint64_t n = set.exposure != VK_NULL_HANDLE ? 1 : 0;
    for (const gpu::GraphicsPipelineRow& row : gpu::graphics_pipeline_table())
        n += set.*row.slot != VK_NULL_HANDLE ? 1 : 0;
    return n;
}

// Twelve frames of the overview; the GPU times that came back, sorted.
Result<Value> timed_frames(ProbeContext& ctx, const ProbeCamera& overview) {
    std::vector<float> samples;
    for (int i = 0; i < 12; ++i) {
        gpu::StreamingUpdate none;
        auto f = render_probe_frame(ctx, overview, 0.0f, none);
        if (!f) return fail(std::move(f.error()));
        if (f->gpu_ms) samples.push_back(*f->gpu_ms);
    }
    return frame_time_summary(std::move(samples));
}

// A survey worked out on a thread of its own beside the run; `take` waits for it (or works it
// out here when the thread could not start). One still running when the run ends early is
// waited for too.
template <typename T>
class SideJob {
public:
    SideJob(const char* name, std::function<T()> job) : job_(std::move(job)) {
        if (auto h = spawn_named(name, job_)) handle_ = std::move(*h);
    }
    SideJob(const SideJob&) = delete;
    SideJob& operator=(const SideJob&) = delete;
    ~SideJob() {
        if (handle_) (void)handle_->join();
    }
    Result<T> take() {
        if (!handle_) return job_();
        auto out = handle_->join();
        handle_.reset();
        return out;
    }

private:
    std::function<T()> job_;
    std::optional<JoinHandle<T>> handle_;
};

}  // namespace

Result<void> run_default_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The default probe run needs the GPU context and the probe world");
    const ProbeCamera overview = overview_camera(*ctx.world);
    // The seaside survey reads only the generator: it runs beside the biome survey.
    const uint64_t seed = ctx.seed;
    const int32_t spawn_x = base::saturating_cast<int32_t>(ctx.spawn[0]);
    const int32_t spawn_z = base::saturating_cast<int32_t>(ctx.spawn[2]);
    SideJob<Value> seaside("probe-seaside", [=] { return world::seaside_report(seed, spawn_x, spawn_z); });
    // The early stops (ships, night, space) report none of the later surveys, so those surveys
    // start only for the whole run: beside the stops they would only take processor time.
    const bool early_stop = scene_selected("ships") || scene_selected("space") || scene_selected("night");

    // The biome survey of the world seed and two fixed seeds, written before its checks so that
    // the file survives a failed check.
    const uint64_t survey_seeds[] = {ctx.seed, 1, 42};
    std::optional<SideJob<Value>> finite_map, extreme_reliefs, waters;
    if (!early_stop) {
        // The finite-map census of the same seeds reads only the generator: it runs beside the rest.
        finite_map.emplace("probe-finite-map", [=] {
            const uint64_t census_seeds[] = {seed, 1, 42};
            return world::finite_map_census(census_seeds);
        });
        extreme_reliefs.emplace("probe-extremes", [=] { return world::survey_extreme_relief(seed); });
        // The water survey of the same seeds reads only the generator as well.
        waters.emplace("probe-waters", [=] {
            const uint64_t water_seeds[] = {seed, 1, 42};
            return world::survey_waters(water_seeds);
        });
    }
    const auto survey_start = std::chrono::steady_clock::now();
    const Value biomes = survey_biomes(survey_seeds);
    base::log("[probe] biome survey in {:.0f} ms", elapsed_ms(survey_start));
    if (auto w = write_probe_report(ctx.out_dir, "biome-survey.json", biomes); !w)
        return fail(std::move(w.error()));
    // The rivers' plan of the seed, −2400..2400 blocks at 8 blocks a pixel.
    if (auto plan = world::write_river_map(ctx.seed, 2400, ctx.out_dir / "hydrology-plan.png"); !plan)
        return fail(std::move(plan.error()));
    // The named places of the later scenes, and their plan "island-survey.png".
    auto wilderness = find_geography_spots(ctx.out_dir, *ctx.world);
    if (!wilderness) return fail(std::move(wilderness.error()));
    // The woodland's density and placement surveys read only the generator: they run beside the
    // scenes before the deep-forest one.
    const std::array<int32_t, 3> wood = wilderness->wood;
    std::optional<SideJob<WoodlandSurveys>> woodland;
    if (!early_stop)
        woodland.emplace("probe-woodland", [=] { return survey_woodland(seed, wood[0], wood[2]); });
    if (scene_selected("ships")) {
        auto ships = run_ships_probe(
            ctx, {float(wilderness->reef[0]), float(wilderness->reef[1]), float(wilderness->reef[2])});
        if (!ships) return fail(std::move(ships.error()));
        return write_probe_report(ctx.out_dir, "report.json",
                                  Value(Value::Object{{"ships", std::move(*ships)}}));
    }
    if (auto c = check_biome_survey(biomes); !c) return fail(std::move(c.error()));
    // The coast around the spawn: its cliffs, islets, arches and fields.
    auto coast = seaside.take();
    if (!coast) return fail(std::move(coast.error()));
    Value ambiance = std::move(*coast);
    if (auto c = check_seaside_report(ctx.world->kind() == world::WorldKind::Biomes, ambiance); !c)
        return fail(std::move(c.error()));

    // Warm-up: the generation's chunks go up, then frames until nothing is queued.
    const auto warm_start = std::chrono::steady_clock::now();
    gpu::StreamingUpdate harvest = ctx.take_harvest();
    auto warm = drain_uploads(ctx, overview, 0.0f, harvest);
    if (!warm) return fail(std::move(warm.error()));
    const double warm_ms = elapsed_ms(warm_start);

    if (scene_selected("space") || scene_selected("night")) {
        auto sky = sky_scenes(ctx);
        if (!sky) return fail(std::move(sky.error()));
        if (scene_selected("night"))
            return write_probe_report(ctx.out_dir, "report.json",
                                      Value(Value::Object{{"night_motion", std::move(sky->night_motion)},
                                                          {"sky_weather", std::move(sky->weather)}}));
        if (auto moon = add_moon_dimension(ctx, sky->space); !moon) return moon;
        return write_probe_report(ctx.out_dir, "report.json",
                                  Value(Value::Object{{"space", std::move(sky->space)}}));
    }

    auto characters = character_views(ctx, overview);
    if (!characters) return fail(std::move(characters.error()));
    std::optional<Value> equipped_lantern;
    auto tripo = held_item_views(ctx, equipped_lantern);
    if (!tripo) return fail(std::move(tripo.error()));
    auto figures = figure_views(ctx, *tripo);
    if (!figures) return fail(std::move(figures.error()));

    // The overview itself, as the picture the rest of the run is measured against.
    {
        gpu::StreamingUpdate none;
        if (auto f = render_probe_frame(ctx, overview, 0.0f, none); !f) return fail(std::move(f.error()));
        if (auto s = save_probe_shot(ctx, "overview"); !s) return fail(std::move(s.error()));
    }

    auto river = river_view(ctx, *wilderness);
    if (!river) return fail(std::move(river.error()));
    auto meadow = run_meadow_probe(ctx);
    if (!meadow) return fail(std::move(meadow.error()));
    auto flowers = run_flowers_probe(ctx);
    if (!flowers) return fail(std::move(flowers.error()));
    auto atmo = atmosphere(ctx, overview);
    if (!atmo) return fail(std::move(atmo.error()));
    auto warm_gpu = timed_frames(ctx, overview);
    if (!warm_gpu) return fail(std::move(warm_gpu.error()));
    // The sky over the spawn, before the scenes that move the focus away.
    auto sky = sky_scenes(ctx);
    if (!sky) return fail(std::move(sky.error()));
    // The coast, mountain and kelp-bed pictures (no report value, only their success). They move
    // the streaming focus away from the spawn, so they come after the views of it.
    if (auto survey = run_island_survey_probe(ctx, *wilderness); !survey)
        return fail(std::move(survey.error()));
    const auto sea_start = std::chrono::steady_clock::now();
    auto sea = run_seascape_probe(
        ctx, {float(wilderness->reef[0]), float(wilderness->reef[1]), float(wilderness->reef[2])});
    if (!sea) return fail(std::move(sea.error()));
    base::log("[probe] seascape and waves in {:.0f} ms", elapsed_ms(sea_start));
    auto ships = run_ships_probe(
        ctx, {float(wilderness->reef[0]), float(wilderness->reef[1]), float(wilderness->reef[2])});
    if (!ships) return fail(std::move(ships.error()));
    const auto underwater_start = std::chrono::steady_clock::now();
    auto underwater = run_underwater_probe(
        ctx, {float(wilderness->reef[0]), float(wilderness->reef[1]), float(wilderness->reef[2])});
    if (!underwater) return fail(std::move(underwater.error()));
    base::log("[probe] underwater in {:.0f} ms", elapsed_ms(underwater_start));
    const auto kinds_start = std::chrono::steady_clock::now();
    auto water_kinds = run_water_kinds_probe(ctx);
    if (!water_kinds) return fail(std::move(water_kinds.error()));
    base::log("[probe] water kinds in {:.0f} ms", elapsed_ms(kinds_start));
    auto texels = run_tree_texels_probe(ctx, *wilderness);
    if (!texels) return fail(std::move(texels.error()));
    const auto woods_start = std::chrono::steady_clock::now();
    auto surveys = woodland->take();
    if (!surveys) return fail(std::move(surveys.error()));
    auto deep_forest =
        deep_forest_at({ctx.gpu, ctx.renderer, ctx.target, nullptr}, *ctx.world, std::move(*surveys));
    if (!deep_forest) return fail(std::move(deep_forest.error()));
    base::log("[probe] deep forest in {:.0f} ms", elapsed_ms(woods_start));
    // The view-distance scene streams views of up to 24 chunks, minutes on a small machine (its
    // short form stops at 12): MORROWFEN_PROBE_DISTANCE=0 passes over it.
    Value distance = skipped("MORROWFEN_PROBE_DISTANCE is 0");
    if (base::switch_value(base::Switch::ProbeDistance) != std::optional<std::string>("0")) {
        auto measured = run_distance_probe(ctx, *wilderness);
        if (!measured) return fail(std::move(measured.error()));
        distance = std::move(*measured);
    }
    auto wilds = run_wilds_probe(ctx, *wilderness);
    if (!wilds) return fail(std::move(wilds.error()));
    auto forest = run_forest_probe(ctx, *wilderness);
    if (!forest) return fail(std::move(forest.error()));
    auto caves = caves_scene(ctx);
    if (!caves) return fail(std::move(caves.error()));
    // The lighting fixtures build worlds of their own; the run world's chunks wait aside on the
    // renderer meanwhile and come back after them.
    std::optional<Value> lighting;
    {
        const ChunksSetAside aside(*ctx.renderer);
        auto hall = run_lighting_probe(ctx);
        if (!hall) return fail(std::move(hall.error()));
        auto tunnel = run_torch_light_probe(ctx);
        if (!tunnel) return fail(std::move(tunnel.error()));
        lighting = std::move(*hall);
        if (auto* o = lighting->as_object()) {
            o->emplace("equipped-lantern", equipped_lantern ? std::move(*equipped_lantern) : Value(nullptr));
            o->emplace("torch-cave", std::move(*tunnel));
        }
    }
    // The glass fixture edits the world at the spawn, so it comes after every view of it.
    auto blocks = run_blocks_probe(ctx);
    if (!blocks) return fail(std::move(blocks.error()));
    auto sound = run_audio_probe(ctx.out_dir);
    if (!sound) return fail(std::move(sound.error()));
    auto mining = game::run_mining_audit();
    if (!mining) return fail(std::move(mining.error()));

    Value::Object report;
    report.emplace("ships", std::move(*ships));
    auto water_survey = waters->take();
    if (!water_survey) return fail(std::move(water_survey.error()));
    report.emplace("waters", std::move(*water_survey));
    for (auto& [key, value] : *characters)
        report[key] = std::move(value);
    for (auto& [key, value] : *figures)
        report[key] = std::move(value);
    report["biomes"] = biomes;
    auto census = finite_map->take();
    if (!census) return fail(std::move(census.error()));
    report["finite_map"] = std::move(*census);
    auto extremes = extreme_reliefs->take();
    if (!extremes) return fail(std::move(extremes.error()));
    report["extreme_reliefs"] = std::move(*extremes);
    report["ambiance"] = std::move(ambiance);
    report["tree_texels"] = std::move(*texels);
    report["deep_forest"] = std::move(*deep_forest);
    report["distance"] = std::move(distance);
    report["wildlife"] = std::move(*wilds);
    report["forest"] = std::move(*forest);
    report["wilderness"] = write_probe_world_report(*wilderness);
    report["river"] = std::move(*river);
    report["seed"] = Value(ctx.seed);
    report["image"] = Value(Value::Array{Value(ctx.width), Value(ctx.height)});
    auto device = base::json::parse(rendu::context_summary_json(*ctx.gpu));
    report["device"] = device ? std::move(*device) : Value(nullptr);
    const world::StreamCounts counts = ctx.world->stream_counts();
    report["world"] = diag::write_worker_stats({counts.loaded, counts.in_flight, counts.workers});
    report["generate_ms"] = finite_or_null(ctx.generate_ms);
    report["upload_warmup_and_draw_ms"] = finite_or_null(warm_ms);
    report["uploaded_chunks"] = Value(warm->uploaded_chunks);
    report["uploaded_bytes"] = Value(warm->uploaded_bytes);
    report["warm_gpu_ms"] = std::move(*warm_gpu);
    report["executions"] = Value("retired");
    report["meadow"] = std::move(*meadow);
    report["flowers"] = std::move(*flowers);
    report["atmosphere"] = std::move(*atmo);
    report["sky_weather"] = std::move(sky->weather);
    report["night_motion"] = std::move(sky->night_motion);
    report["underwater"] = std::move(*underwater);
    report["sea"] = std::move(*sea);
    report["water_kinds"] = std::move(*water_kinds);
    report["caves"] = std::move(*caves);
    report["lighting"] = std::move(*lighting);
    report["audio"] = std::move(*sound);
    report["mining"] = std::move(*mining);
    report["blocks"] = std::move(*blocks);
    // The fluid statistics pour and settle water on a world of the seed of their own.
    const auto fluids_start = std::chrono::steady_clock::now();
    auto fluids = base::json::parse(world::fluid_stats_report(ctx.seed));
    if (!fluids) return fail(std::move(fluids.error()).context("reading the fluid statistics"));
    report["fluids"] = std::move(*fluids);
    base::log("[probe] fluid statistics in {:.0f} ms", elapsed_ms(fluids_start));
    report["pipeline_count"] = Value(pipeline_count(ctx.renderer->pipelines));
    // Every pipeline is made with the renderer; none is built on first use.
    report["late_pipelines"] = Value(uint64_t{0});
    // The sea decoration survey reads the generator of a Biomes world.
    report["sea_decor"] = world::world_kind_of_seed(ctx.seed) == world::WorldKind::Biomes
                              ? world::survey_sea_decor(ctx.seed)
                              : skipped("the sea decoration survey needs a Biomes world");
    report["tripo"] = Value(std::move(*tripo));
    report["space"] = std::move(sky->space);
    // The Moon and Hell scenes open worlds of their own, last.
    if (auto moon = add_moon_dimension(ctx, report["space"]); !moon) return moon;
    auto hell = run_hell_probe(ctx);
    if (!hell) return fail(std::move(hell.error()));
    report["hell"] = std::move(*hell);
    const Value doc(std::move(report));
    if (auto w = write_probe_report(ctx.out_dir, "report.json", doc); !w) return w;
    const std::string compact = base::json::to_compact(doc) + "\n";
    std::fwrite(compact.data(), 1, compact.size(), stdout);
    std::fflush(stdout);
    return {};
}

}  // namespace mf::probe
