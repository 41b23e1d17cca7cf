// The scene table. A row's scene is a function taking the context; a scene the shell supplies
// answers {"skipped": why} when its hook is missing.
#include "base/env.h"
#include "base/json.h"
#include "probe/figures/cosmetics_probe.h"
#include "probe/figures/lineups.h"
#include "probe/figures/tovalin.h"
#include "probe/gameplay/destruction_probe.h"
#include "probe/gameplay/energy_probe.h"
#include "probe/gameplay/guns_probe.h"
#include "probe/gameplay/vehicles_probe.h"
#include "probe/horizon/horizon_probe.h"
#include "probe/light/far_lights.h"
#include "probe/light/fire_lava.h"
#include "probe/light/furnace.h"
#include "probe/light/lumiere.h"
#include "probe/light/torch_light.h"
#include "probe/light/vert.h"
#include "probe/performance/flight.h"
#include "probe/performance/perf.h"
#include "probe/performance/soak.h"
#include "probe/plants/arbres_lod.h"
#include "probe/runner/default_run.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/view.h"
#include "probe/showcase/showcase.h"
#include "probe/space/moon_world.h"
#include "probe/space/orbit_probe.h"
#include "probe/space/space_sky.h"
#include "probe/terrain/abimes.h"
#include "probe/terrain/far_edge.h"
#include "probe/terrain/geography.h"
#include "probe/terrain/hauteur.h"
#include "probe/terrain/hell.h"
#include "probe/terrain/iles.h"
#include "probe/terrain/ronde.h"
#include "probe/water/water_kinds.h"
#include "probe/water/waterfalls.h"
#include "probe/weather/paysage.h"
#include "probe/weather/rain.h"
#include "world/lod/far_survey.h"

namespace mf::probe {
namespace {

using base::json::Value;

// The far-voxel tiles against the terrain they stand for, out to 8192 blocks from the spawn.
Result<Value> far_voxel_survey_scene(ProbeContext& ctx) {
    return world::survey_far_voxels(ctx.seed, ctx.spawn, 8192.0f);
}

// The horizon scene: far-voxel light against the chunks, then the eye passes.
Result<Value> horizon_scene(ProbeContext& ctx) {
    if (!ctx.world) return fail("The horizon scene needs the probe world");
    return run_horizon_probe(*ctx.world);
}

Result<Value> ronde_scene(ProbeContext& ctx) {
    if (!ctx.world) return fail("The round-world seam scene needs the probe world");
    return run_ronde_probe(*ctx.world);
}

Result<Value> iles_scene(ProbeContext&) {
    return run_iles_probe();
}

Result<Value> hauteur_scene(ProbeContext& ctx) {
    return run_hauteur_probe(ctx.seed);
}

Result<Value> destruction_scene(ProbeContext&) {
    return run_destruction_probe();
}

// Row 22: the chunks left from the world's generation are uploaded before the energy scene looks.
Result<Value> energy_scene(ProbeContext& ctx) {
    gpu::StreamingUpdate harvest = ctx.take_harvest();
    if (ctx.has_gpu() && ctx.world) {
        if (auto warm = drain_uploads(ctx, overview_camera(*ctx.world), 0.0f, harvest); !warm)
            return fail(std::move(warm.error()));
    }
    return run_energy_probe(ctx);
}

Result<Value> tovalin_scene(ProbeContext& ctx) {
    if (!ctx.world) return fail("The pet creature scene needs the probe world");
    return biome_creature_probe(*ctx.world);
}

// A scene run with the renderer's chunks set aside, and put back when it ends.
template <SceneFn Run>
Result<Value> chunks_aside_scene(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return Run(ctx);
    const ChunksSetAside aside(*ctx.renderer);
    return Run(ctx);
}

constexpr SceneFn torch_tunnel_scene = chunks_aside_scene<run_torch_light_probe>;
constexpr SceneFn far_lights_scene = chunks_aside_scene<run_far_lights_probe>;
constexpr SceneFn fire_lava_scene = chunks_aside_scene<run_fire_lava_probe>;
constexpr SceneFn furnace_scene = chunks_aside_scene<run_furnace_probe>;

// The worlds scene lives in the shell, which hands it down with the options.
Result<Value> worlds_scene(ProbeContext& ctx) {
    if (!ctx.options.worlds) return skipped("the worlds scene needs the game's shell");
    return ctx.options.worlds(ctx);
}

// The planets scene lives in the shell, which owns the trips' landing and leaving points.
Result<Value> planets_scene(ProbeContext& ctx) {
    if (!ctx.options.planets) return skipped("the planets scene needs the game's shell");
    return ctx.options.planets(ctx);
}

Result<Value> vehicles_scene(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return run_vehicles_probe();
    const ChunksSetAside aside(*ctx.renderer);
    return run_vehicles_probe(&ctx);
}

Result<Value> torch_scenes(ProbeContext& ctx) {
    return run_torch_pair(ctx, torch_tunnel_scene, far_lights_scene);
}

Result<Value> abimes_scenes(ProbeContext& ctx) {
    return run_abimes_pair(ctx, run_abimes_cave_probe, run_abimes_depths_probe);
}

Result<Value> flight_scene(ProbeContext& ctx) {
    if (!ctx.world || !ctx.game) return fail("The flight scene needs the probe world and its game");
    return run_flight_views(ctx.out_dir, *ctx.world, *ctx.game, ctx.options.player_actors);
}

// The space trip lives in the shell, which owns the model-part stages of a frame.
Result<Value> space_trip_scene(ProbeContext& ctx) {
    if (!ctx.options.space_trip) return skipped("the space trip needs the game's shell");
    return ctx.options.space_trip(ctx);
}

// Row 35: the geography search comes first and its failure ends the run.
Result<Value> arbres_lod_scene(ProbeContext& ctx) {
    if (!ctx.world) return fail("The tree detail scene needs the probe world");
    auto spots = find_geography_spots(ctx.out_dir, *ctx.world);
    if (!spots) return fail(std::move(spots.error()));
    return run_arbres_lod_probe(ctx, *spots);
}

constexpr SceneRow kTable[] = {
    {"iles", "iles", iles_scene},
    {"vehicles", "vehicles", vehicles_scene},
    {"water", "water_kinds", run_water_kinds_probe},
    {"weather", "weather", run_rain_probe},
    {"falls", "waterfalls", run_waterfalls_probe},
    {"resize", "resize", run_resize_probe},
    {"soak", "soak", run_soak_probe},
    {"moon", "moon", run_moon_probe},
    {"planets", "planets", planets_scene},
    {"orbit", "orbit", run_orbit_probe},
    {"worlds", "worlds", worlds_scene},
    {"tovalin", "tovalin", tovalin_scene},
    {"cosmetics", "cosmetics", cosmetics_scene},
    {"hauteur", "hauteur", hauteur_scene},
    {"edge", "far_edge", run_far_edge_probe},
    {"sky", "space", run_space_probe},
    {"furnace", "furnace", furnace_scene},
    {"mobs", "mobs", run_mob_lineups},
    {"legion", "legion", run_legion_lineups},
    {"destruction", "destruction", destruction_scene},
    {"guns", "guns", run_gun_views_probe},
    {"energy", "energy", energy_scene},
    {"fire", "fire_lava", fire_lava_scene},
    {"ronde", "ronde", ronde_scene},
    {"showcase", "showcase", showcase_scene},
    {"torch", "", torch_scenes},
    {"abimes", "", abimes_scenes},
    {"hell", "hell", run_hell_probe},
    {"far_voxels", "far_voxels", far_voxel_survey_scene},
    {"horizon", "horizon", horizon_scene, "report.json", check_horizon_holes},
    {"space_trip", "space_trip", space_trip_scene},
    {"vert", "vert", run_vert_probe},
    {"lumiere", "lumiere", run_lumiere_probe},
    {"paysage", "paysage", run_paysage_probe},
    {"arbres_lod", "arbres_lod", arbres_lod_scene},
    {"perf", "perf", run_perf_probe},
    {"flight", "flight", flight_scene, "flight.json"},
};

}  // namespace

std::span<const SceneRow> scene_table() {
    return kTable;
}

Result<void> run_probe_scenes(ProbeContext& ctx) {
    return run_probe_scenes(ctx, scene_table(), run_default_probe);
}

}  // namespace mf::probe
