#include "probe/runner/entry.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "base/env.h"
#include "base/json.h"
#include "base/log.h"
#include "game/game_states.h"
#include "gpu/terrain/geometry.h"
#include "probe/runner/scenes.h"
#include "probe/shared/gpu_objects.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "probe/terrain/far_edge.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kViewRadius = 5;
// The longest the generation may go without a chunk arriving, starting or being queued: a loaded
// machine is slow, never that still.
constexpr auto kGenerationLimit = std::chrono::seconds(30);

// The world's streaming is at rest with chunks held.
bool streaming_idle(const world::World& world) {
    const world::StreamCounts c = world.stream_counts();
    return c.loaded > 0 && world::streaming_at_rest(c);
}

// The scenes that build their own worlds live in the shell (the game supplies both): a run
// without it answers the skipped form, as the table's shell scenes do.
Result<void> moon_trip_scene(const std::filesystem::path& out_dir, const ProbeOptions& options) {
    if (options.lune) return options.lune(out_dir, options);
    return write_probe_report(out_dir, "report.json",
                              base::json::Value(base::json::Value::Object{
                                  {"lune", skipped("the Moon trip needs the game's shell")}}));
}

Result<void> space_world_scene(const std::filesystem::path& out_dir, const ProbeOptions& options) {
    if (options.espace3) return options.espace3(out_dir, options);
    return write_probe_report(out_dir, "report.json",
                              base::json::Value(base::json::Value::Object{
                                  {"espace3", skipped("the space round trip needs the game's shell")}}));
}

}  // namespace

std::optional<world::GeneratorOptions> probe_world_options() {
    if (!scene_selected("edge")) return std::nullopt;
    world::GeneratorOptions options;
    options.map_limit = kFarEdgeMapLimit;
    return options;
}

Result<void> run_probes(const std::filesystem::path& out_dir, const ProbeOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (ec) return fail(Error::from_errno(ec.value(), "creating the probe folder " + out_dir.string()));

    // The two space scenes build their own worlds, so they run before the probe world is made.
    if (scene_selected("lune")) return moon_trip_scene(out_dir, options);
    if (scene_selected("espace3")) return space_world_scene(out_dir, options);

    const uint64_t seed = options.seed.value_or(kProbeSeed);
    if (const auto settings = probe_world_options()) world::register_world_settings(seed, *settings);
    world::World world = world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes,
                                              kViewRadius, options.worker_count, &gpu::pack_built_chunk);
    ProbeContext ctx;
    ctx.out_dir = out_dir;
    ctx.options = options;
    ctx.seed = world.seed();
    ctx.spawn = world.spawn_point();
    ctx.width = options.width;
    ctx.height = options.height;

    const auto start = Clock::now();
    ProgressGuard progress(kGenerationLimit);
    for (;;) {
        gpu::merge_streaming_update(ctx.harvest, gpu::streaming_update_from(world::stream_world(
                                                     world, ctx.spawn[0], ctx.spawn[1], ctx.spawn[2])));
        if (streaming_idle(world)) break;
        if (progress.stalled(streaming_mark(world.stream_counts())))
            return fail("World generation timed out");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Grass stands: the meadow patches of the chunks built, in arrival order.
    std::vector<GrassStand> stands;
    for (const gpu::QueuedChunkMesh& m : ctx.harvest.meshes)
        for (const world::MeadowPatch& p : m.mesh.meadow)
            stands.push_back({{p.x, p.y, p.z}, p.stand});
    for (const GrassStand& s : stands)
        ctx.grass_heights.push_back(s.height);
    std::stable_sort(ctx.grass_heights.begin(), ctx.grass_heights.end(),
                     [](float a, float b) { return std::strong_order(a, b) < 0; });
    ctx.tall_grass_count = uint64_t(
        std::count_if(ctx.grass_heights.begin(), ctx.grass_heights.end(), [](float h) { return h >= 0.7f; }));
    ctx.long_grass_view = long_grass_view(world, stands, ctx.spawn);
    ctx.meadow_view = meadow_view(world, stands, ctx.spawn);
    ctx.generate_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    base::log("[probe] world {} generated in {:.0f} ms, {} chunks", seed, ctx.generate_ms,
              world.stream_counts().loaded);

    const game::GameHandle game = game::make_game(world, true);

    GpuObjects g;
    if (auto opened = open_gpu_objects(g, options.software, options.width, options.height); !opened)
        return fail(std::move(opened.error()));
    g.renderer->view = world::view_range_of(kViewRadius);

    ctx.gpu = g.ctx.get();
    ctx.renderer = &*g.renderer;
    ctx.target = &*g.target;
    ctx.readback = &*g.readback;
    ctx.world = &world;
    ctx.game = game.get();
    return run_probe_scenes(ctx);
}

}  // namespace mf::probe
