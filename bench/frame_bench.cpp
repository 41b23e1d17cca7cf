// One frame of the renderer, offscreen, on the software adapter (lavapipe when it is the CPU
// device): a fixed Islands seed streamed at radius 5 around its spawn point, with the far-voxel
// tiles and the far map the game draws beyond it (every tile wanted built and shown before the
// timing starts), the camera 12 blocks above it looking along -z, slightly down. Each run
// reports the median wall time of a frame (record, submit and wait, as worldtool render does)
// and the median GPU time of each pass from the frame's own timestamps ("gpu_<pass>" counters,
// milliseconds), and the process CPU time of a frame ("process_cpu_ms": lavapipe's rasteriser
// threads included); "min_ms" and "process_cpu_min_ms" are the least frame of the run, steadier
// on a shared machine. "busiest_thread_ms" (median) and "busiest_thread_min_ms" are the CPU time of
// the frame's busiest thread: on lavapipe the queue thread, which shades the vertices and bins the
// triangles of the whole frame alone, so it bounds the frame however many cores rasterise.
// "raster_cpu_ms" (median) and "raster_cpu_min_ms" are the process CPU time of a frame less its
// busiest thread: on lavapipe the pixel work of the rasteriser threads (with the frame's recording,
// a few milliseconds), which a shared machine delays however idle the queue thread is.
//
// On lavapipe the "gpu_<pass>" figures are not each pass's own cost. The queue thread shades and
// bins the passes one after the other while the rasteriser threads shade the pixels of the pass
// before, and a timestamp reads when the rasterisers start on the work recorded after it; a pass's
// figure is then about the larger of its own pixel work and the next pass's vertex and binning
// work ("gpu_terrain" is mostly the models' vertex work, "gpu_horizon" the grass's). A pass's cost
// shows when it is left out: in "busiest_thread_min_ms" (its vertices and triangles) and in
// "raster_cpu_ms" (its pixels). With LP_NUM_THREADS=1 in the environment the one rasteriser is the
// busiest thread, and its time is the whole pixel work of the frame.
//
// Two cases per size: "steady" keeps the day clock still, so the shadow maps are cached after the
// first frame (the common frame of a player standing still); "shadows" moves the clock a second
// per frame, which redraws both shadow maps every frame (the frame that follows a sun step or a
// near chunk upload). A third case puts 50 animated beasts in view, posed anew every frame; its
// "pose_ms" counter is the CPU time of posing them (clip layers, matrices and instances). Every
// case runs the frame's tree stage anew each frame; "tree_stage_ms" is its CPU time. The "weather"
// case plays a thunderstorm: the weather update runs every frame (its CPU time is "weather_ms")
// and its block, with rain, wind and lightning flashes, goes to the renderer; "weather:2" is the
// clear frame after that rain: no rain falls, and the puddles stand where the storm's weather map
// says the ground holds them ("puddle_columns" of its 128 x 128). The "flames" case
// sets four campfires on the ground ahead, whose light the lit surfaces add up lantern by lantern.
// `BM_horizon_frame` draws the same seed with the horizon mesh alone beyond the near chunks, as the
// game draws the distance where far voxels are off ("horizon_triangles" of it drawn), from the
// usual eye and from high over the spawn point.
//
// After the timed frames one more frame is drawn with each pass counted by a pipeline-statistics
// query (when the device has them): "drawn_<pass>" primitives in, "vs_<pass>" vertex-shader
// invocations, "prims_<pass>" primitives out of clipping, "fs_<pass>" fragments rasterised and
// "overdraw_<pass>" those per pixel of the pass's target, "overdraw" the camera passes' together.
//
// Then the same frame runs as the game's window runs it, in the renderer's two slots: a frame is
// recorded (its tree stage included) into one slot while the frame before it is still drawing. On a
// CPU device, as the window's present waits for the frame before to be drawn, a frame is submitted
// only once the one before is done; elsewhere it waits only for the frame that last used its slot.
// "period_ms" (median) and "period_min_ms" are the time from one frame's start to the next's: the frame rate
// a player sees. The single frame's "median_ms" adds its own recording before the GPU starts and the
// rasterisers' last pass after it ends. "period_scene_gpu_ms" is the scene pass's GPU time in
// those frames (from its first timestamp to its last); on lavapipe, where a timestamp is written
// when the rasterisers reach it, that is the rasterisers' chain through the scene, which the
// queue thread waits for at the scene's end: when it is about the period less the frame's fixed
// passes, the period frame is bound by the pixels; when "busiest_thread_min_ms" is, by the queue
// thread's vertices and triangles.
#include <absl/container/flat_hash_set.h>
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/play/open_world.h"
#include "app/scene/scene.h"
#include "app/scene/tree_parts.h"
#include "app/window/app.h"
#include "app/window/drawing.h"
#include "app/window/frame_clock.h"
#include "app/window/graphics.h"
#include "app/window/interface.h"
#include "app/window/window.h"
#include "app/worlds/saves.h"
#include "base/switches.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/tick.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicles_draw.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/pipeline.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/models/world_parts.h"
#include "gpu/screen/ui_painter.h"
#include "machine_scene.h"
#include "models/creatures/beasts.h"
#include "probe/shared/shots.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "sky/weather.h"
#include "world/lod/voxel_lod.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace {

using namespace mf;

constexpr uint64_t kSeed = 20261216;
// The player's scenes open the world the game's own measured runs at spawn open (`--seed 7`), so
// that they draw the creatures, trees and land the window draws there.
constexpr uint64_t kPlayerSeed = 7;
// A Biomes seed whose spawn point stands in a meadow by a river.
constexpr uint64_t kPropSeed = 12345;
constexpr int32_t kViewRadius = 5;
constexpr float kEyeHeight = 12.0f;
constexpr float kDayClock = 120.0f;

// CPU time of every thread of the process: with a software device, the frame's GPU work too. On a
// shared machine it moves less than the wall clock.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CPU time so far of every thread of the process, by thread id, from /proc (nanoseconds).
std::vector<std::pair<long, uint64_t>> thread_times() {
    std::vector<std::pair<long, uint64_t>> out;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + e->d_name + "/schedstat";
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(f, "%llu", &ns) == 1) out.emplace_back(std::atol(e->d_name), uint64_t(ns));
            std::fclose(f);
        }
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

// The most CPU any one thread spent between two readings: on lavapipe the queue thread, which
// shades vertices and bins every triangle alone while the rasteriser threads share the pixels.
double busiest_thread_ms(const std::vector<std::pair<long, uint64_t>>& before,
                         const std::vector<std::pair<long, uint64_t>>& after) {
    uint64_t most = 0;
    for (const auto& [tid, ns] : after) {
        auto it = std::lower_bound(before.begin(), before.end(), std::make_pair(tid, uint64_t(0)));
        const uint64_t start = it != before.end() && it->first == tid ? it->second : 0;
        most = std::max(most, ns - std::min(ns, start));
    }
    return double(most) / 1e6;
}

// The ids of lavapipe's rasteriser threads (named "llvmpipe-N"); its queue thread and ours are the
// others.
absl::flat_hash_set<long> rasteriser_threads() {
    absl::flat_hash_set<long> out;
    for (const auto& [tid, ns] : thread_times()) {
        char name[32] = {};
        if (FILE* f = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/comm").c_str(), "r")) {
            if (std::fscanf(f, "%31s", name) != 1) name[0] = 0;
            std::fclose(f);
        }
        if (std::string_view(name).starts_with("llvmpipe-")) out.insert(tid);
    }
    return out;
}

// The most CPU one thread spent between two readings, among the rasteriser threads (`first`) and
// among the others (`second`: on lavapipe its queue thread).
std::pair<double, double> busiest_by_kind(const std::vector<std::pair<long, uint64_t>>& before,
                                          const std::vector<std::pair<long, uint64_t>>& after,
                                          const absl::flat_hash_set<long>& rasterisers) {
    uint64_t raster = 0, other = 0;
    for (const auto& [tid, ns] : after) {
        auto it = std::lower_bound(before.begin(), before.end(), std::make_pair(tid, uint64_t(0)));
        const uint64_t start = it != before.end() && it->first == tid ? it->second : 0;
        uint64_t& most = rasterisers.contains(tid) ? raster : other;
        most = std::max(most, ns - std::min(ns, start));
    }
    return {double(raster) / 1e6, double(other) / 1e6};
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// "drawn_<pass>" primitives in, "vs_<pass>" vertex-shader runs, "prims_<pass>" primitives out of clipping,
// "fs_<pass>" fragments and "overdraw_<pass>" those per pixel of the pass's target (a shadow map's own size)
// of one frame drawn after the timed ones with its passes counted (when the device counts them); "overdraw"
// is the camera's passes' together, as the game's trace gives them. A pass the frame did not draw (a cached
// shadow map) has none.
template <class Draw>
void count_passes(benchmark::State& state, const rendu::Contexte& ctx, gpu::Renderer& renderer, Draw&& draw) {
    auto started = gpu::start_pass_statistics(renderer, ctx);
    if (!started || !*started) return;
    std::optional<gpu::PassStatistics> counts;
    if (draw()) counts = renderer.offscreen_counts;
    vkDeviceWaitIdle(ctx.device);
    gpu::stop_pass_statistics(renderer, ctx);
    if (!counts) return;
    auto pixels_of = [](uint32_t w, uint32_t h) { return double(w) * double(h); };
    const auto& slot = renderer.frames[0];
    const auto overdraw = gpu::camera_pass_overdraw(*counts, renderer.width, renderer.height);
    double camera = 0.0;
    for (size_t k = 0; k < counts->size(); ++k) {
        if (!(*counts)[k]) continue;
        const gpu::PassCount& c = *(*counts)[k];
        const std::string name(gpu::pass_names()[k]);
        state.counters["drawn_" + name] = double(c[0]);
        state.counters["vs_" + name] = double(c[1]);
        state.counters["prims_" + name] = double(c[2]);
        state.counters["fs_" + name] = double(c[3]);
        const double shadow = k == 1 ? pixels_of(renderer.far_shadow.width, renderer.far_shadow.height)
                                     : pixels_of(slot.near_shadow.width, slot.near_shadow.height);
        const double per_pixel = k > 2 ? double(overdraw[k]) : k > 0 ? double(c[3]) / shadow : 0.0;
        if (c[3] > 0) state.counters["overdraw_" + name] = per_pixel;
        if (k > 2) camera += per_pixel;
    }
    state.counters["overdraw"] = camera;
}

// The streamed world and its meshes, made once for every case.
struct Scene {
    std::unique_ptr<rendu::Contexte> ctx;
    std::unique_ptr<world::World> world;
    gpu::StreamingUpdate meshes;
    gpu::SceneInput input;
    world::SceneView view;
    // Every far-voxel batch the workers handed over, folded into one: each renderer starts from it.
    world::FarVoxelHandoff far;
};

// Folds a later far-voxel batch into an earlier one as the hand-off slot does: a later mesh
// replaces the key's earlier one, a withdrawn key drops its mesh, the plan is the latest.
void fold_far_batch(world::FarVoxelHandoff& into, world::FarVoxelHandoff next) {
    if (into.generation != next.generation) {
        into = std::move(next);
        return;
    }
    absl::flat_hash_set<world::FarVoxelKey> gone(next.cancelled.begin(), next.cancelled.end());
    for (const world::FarVoxelMesh& m : next.meshes)
        gone.insert(m.key);
    std::erase_if(into.meshes, [&](const world::FarVoxelMesh& m) { return gone.contains(m.key); });
    for (world::FarVoxelMesh& m : next.meshes)
        into.meshes.push_back(std::move(m));
    into.wanted = std::move(next.wanted);
    into.wanted_count = next.wanted_count;
    into.live_count = next.live_count;
    into.building_count = next.building_count;
    into.final = next.final;
}

// The scene around the seed's spawn point. With `far_tiles` the distance is drawn as the game draws
// it on this world, with far-voxel tiles; without, the world wants no far voxels and the horizon
// mesh draws the distance alone, as the game draws it where far voxels are off (the switch, or a
// world of another kind): the tiles the workers still build are left out of the scene.
Scene build_scene(bool far_tiles) {
    return [far_tiles] {
        Scene s;
        ::setenv("MORROWFEN_CHUNK_CACHE", "", 1);
        auto ctx = rendu::create_vulkan_context(true, {}, {});
        if (!ctx) std::abort();
        s.ctx = std::move(*ctx);
        s.world = std::make_unique<world::World>(world::World::create(kSeed, world::ForestGenerator::Models,
                                                                      world::WorldKind::Islands, kViewRadius,
                                                                      6, &gpu::pack_built_chunk));
        const float x = s.world->spawn_point()[0];
        const float y = s.world->spawn_point()[1] + kEyeHeight;
        const float z = s.world->spawn_point()[2];
        // The game draws the distance with far-voxel tiles; the horizon then bakes the far map only.
        world::set_far_voxel_option(*s.world, far_tiles);
        auto pump = [&] {
            gpu::StreamingUpdate update = gpu::streaming_update_from(world::stream_world(*s.world, x, y, z));
            const bool fresh = !update.meshes.empty();
            gpu::merge_streaming_update(s.meshes, std::move(update));
            if (auto batch = world::take_far_handoff()) fold_far_batch(s.far, std::move(*batch));
            return fresh;
        };
        for (;;) {
            pump();
            const auto [ready, total] = world::chunks_ready_around(*s.world, x, y, z, kViewRadius);
            // The props around the eye are in view too.
            // So are the trees: every tile of the tree feed has arrived.
            const world::TreeFeed& trees = world::tree_feed_of(*s.world);
            if (ready >= total && world::ground_decor_ready(*s.world) && trees.built && !trees.busy) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Every sixth pass checks each prop against its blocks; chunks built before a neighbour
        // arrived are built again. The scene is whole once six passes in a row bring nothing, no
        // chunk is in the workers' hands, the far map is baked and every far-voxel tile wanted has
        // been built, so every run draws the same meshes and tiles. The far terrain gets a bounded
        // wait: a run that reaches it says so.
        const auto far_deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        for (int quiet = 0; quiet < 6;) {
            const bool fresh = pump();
            const world::StreamCounts counts = s.world->stream_counts();
            // With far voxels switched off the horizon mesh draws the distance instead.
            const bool far_built =
                world::far_voxels_switched_off()
                    ? s.meshes.horizon.has_value()
                    : s.far.final && s.far.building_count == 0 && (far_tiles || s.meshes.horizon.has_value());
            const bool far_whole =
                (far_built && s.meshes.far_bake) || std::chrono::steady_clock::now() > far_deadline;
            quiet = !fresh && counts.in_flight == 0 && !counts.built_waiting && far_whole ? quiet + 1 : 0;
            if (quiet == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (std::chrono::steady_clock::now() > far_deadline)
            std::fprintf(stderr, "bench_frame: the far terrain was still building at the deadline\n");
        const glm::vec3 eye{x, y, z};
        const float pitch = -0.15f;
        s.input.eye = eye;
        s.input.target = eye + glm::vec3(0.0f, std::sin(pitch), -std::cos(pitch));
        s.input.day_clock = kDayClock;
        s.view = world::scene_view_of(*s.world);
        s.input.world = gpu::scene_world_of(s.view, eye);
        gpu::gather_world_parts(s.view, eye, 1.25f, s.input.parts);
        if (!far_tiles) s.far = {};
        return s;
    }();
}

Scene& scene() {
    static Scene s = build_scene(true);
    return s;
}

Scene& horizon_scene() {
    static Scene s = build_scene(false);
    return s;
}

// What a timed run draws: the picture's size, the shadow maps redrawn every frame, a pack of
// beasts, the weather (1 a storm, 2 the clear frame after it), campfires and the eye's height
// over the spawn point.
struct FrameCase {
    uint32_t width = 0;
    uint32_t height = 0;
    bool shadows = false;
    int beasts = 0;
    int weather = 0;
    int flames = 0;
    float eye_height = kEyeHeight;
    int vehicles = 0;  // catalogue vehicles parked and rolling ahead, drawn from their models
};

// What `frame_periods` measured, milliseconds a frame.
struct FramePeriods {
    std::vector<double> periods;
    std::vector<double> scene_gpu;
    // Per frame after the warm ones: its statistics (GPU times from its slot's timestamp copy, as
    // the window's frames read them) and its fence wait and submission.
    std::vector<gpu::RenderStats> stats;
    std::vector<double> submit_wait;
};

// Draws `frames` frames as the game's window does, each in the other of the renderer's two slots
// (on a CPU device each submitted once the frame before is drawn, as the window's present waits),
// and answers, once `warm` have gone by, the time between the starts of consecutive frames and the
// scene pass's GPU time that each slot's timestamp copy holds. `stage` runs before each frame's
// recording (the tree stage and whatever else the case does per frame); `after`, when given,
// records into the frame's commands after the scene (the interface, as the window paints it).
FramePeriods frame_periods(const rendu::Contexte& ctx, gpu::Renderer& renderer,
                           const rendu::CibleRendu& target, gpu::SceneInput& input, int frames, int warm,
                           const std::function<void()>& stage,
                           const std::function<bool(VkCommandBuffer, uint32_t)>& after = {}) {
    struct Slot {
        VkCommandPool pool = VK_NULL_HANDLE;
        VkCommandBuffer cmd = VK_NULL_HANDLE;
        VkFence done = VK_NULL_HANDLE;
    };
    std::array<Slot, gpu::kFrameSlots> slots;
    auto release = [&] {
        vkDeviceWaitIdle(ctx.device);
        for (Slot& slot : slots) {
            if (slot.done) vkDestroyFence(ctx.device, slot.done, nullptr);
            if (slot.pool) vkDestroyCommandPool(ctx.device, slot.pool, nullptr);
        }
    };
    for (Slot& slot : slots) {
        VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        pool.queueFamilyIndex = ctx.queue_family;
        VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        bool made = vkCreateCommandPool(ctx.device, &pool, nullptr, &slot.pool) == VK_SUCCESS;
        alloc.commandPool = slot.pool;
        made = made && vkAllocateCommandBuffers(ctx.device, &alloc, &slot.cmd) == VK_SUCCESS;
        made = made && vkCreateFence(ctx.device, &fence, nullptr, &slot.done) == VK_SUCCESS;
        if (!made) {
            release();
            return {};
        }
    }
    FramePeriods out;
    std::optional<std::chrono::steady_clock::time_point> last;
    gpu::StreamingUpdate none;
    for (int f = 0; f < frames; ++f) {
        const uint32_t k = uint32_t(f) % gpu::kFrameSlots;
        Slot& slot = slots[k];
        const auto wait_start = std::chrono::steady_clock::now();
        if (vkWaitForFences(ctx.device, 1, &slot.done, VK_TRUE, UINT64_MAX) != VK_SUCCESS) break;
        const auto now = std::chrono::steady_clock::now();
        const bool kept = last && f > warm;
        if (last && f > warm) {
            out.periods.push_back(std::chrono::duration<double, std::milli>(now - *last).count());
            // The slot's copy holds the timestamps of a frame drawn in this same pace.
            gpu::RenderStats copied;
            gpu::read_copied_gpu_timings(renderer, ctx, k, copied);
            if (copied.gpu_pass_ms) out.scene_gpu.push_back((*copied.gpu_pass_ms)[1]);
        }
        last = now;
        stage();
        if (vkResetCommandBuffer(slot.cmd, 0) != VK_SUCCESS ||
            gpu::begin_frame_commands(ctx, slot.cmd) != VK_SUCCESS)
            break;
        auto stats = gpu::render_frame(renderer, ctx, k, slot.cmd, target.image, target.view, input, none);
        if (!stats) break;
        if (after && !after(slot.cmd, k)) break;
        VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &slot.cmd;
        const auto submit_start = std::chrono::steady_clock::now();
        if (vkEndCommandBuffer(slot.cmd) != VK_SUCCESS) break;
        // On a CPU device the window presents the frame before right before this one is submitted,
        // and that present waits until the frame is drawn: the frames are drawn one after the
        // other, each recorded while the one before draws.
        const Slot& before = slots[(k + gpu::kFrameSlots - 1) % gpu::kFrameSlots];
        if (ctx.logiciel && f > 0 &&
            vkWaitForFences(ctx.device, 1, &before.done, VK_TRUE, UINT64_MAX) != VK_SUCCESS)
            break;
        if (vkResetFences(ctx.device, 1, &slot.done) != VK_SUCCESS ||
            vkQueueSubmit(ctx.queue, 1, &submit, slot.done) != VK_SUCCESS)
            break;
        if (kept) {
            out.stats.push_back(*stats);
            out.submit_wait.push_back(
                std::chrono::duration<double, std::milli>(now - wait_start).count() +
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - submit_start)
                    .count());
        }
    }
    release();
    return out;
}

void time_frames(benchmark::State& state, Scene& s, const FrameCase& c) {
    const rendu::Contexte& ctx = *s.ctx;
    const uint32_t width = c.width;
    const uint32_t height = c.height;
    const bool shadows = c.shadows;
    const int beasts = c.beasts;
    const bool weather = c.weather == 1;
    const bool puddles = c.weather == 2;
    const int flames = c.flames;
    sky::WeatherState wx;
    sky::Stored sky_record;
    sky_record.weather = sky::WeatherKind::Storm;
    sky_record.blend = sky::blend_target(sky::WeatherKind::Storm);
    sky_record.meteo.left = 1e9f;
    std::vector<double> weather_ms;

    auto renderer = gpu::create_renderer(ctx, width, height, VK_FORMAT_R8G8B8A8_UNORM);
    if (!renderer) {
        state.SkipWithError(renderer.error().chain().c_str());
        return;
    }
    renderer->view = world::view_range_of(kViewRadius);
    auto target = rendu::create_render_target(ctx, width, height, VK_FORMAT_R8G8B8A8_UNORM, false);
    if (!target) {
        state.SkipWithError(target.error().chain().c_str());
        return;
    }
    gpu::StreamingUpdate update = s.meshes;
    gpu::StreamingUpdate none;
    gpu::SceneInput input = s.input;
    if (c.eye_height != kEyeHeight) {
        // The same view from higher up, with the parts gathered around that eye.
        const glm::vec3 rise{0.0f, c.eye_height - kEyeHeight, 0.0f};
        input.eye += rise;
        input.target += rise;
        input.world = gpu::scene_world_of(s.view, input.eye);
        input.parts.clear();
        gpu::gather_world_parts(s.view, input.eye, 1.25f, input.parts);
    }
    // The case's vehicles: every fifth catalogue entry in turn, in rows ahead of the eye.
    std::vector<game::Vehicle> vehicles;
    for (int i = 0; i < c.vehicles && !game::vehicle_catalogue().empty(); ++i) {
        const auto index = uint16_t((i * 5) % int(game::vehicle_catalogue().size()));
        const glm::vec3 at =
            input.eye + glm::vec3(float(i % 6 - 3) * 7.0f, -kEyeHeight, -12.0f - float(i / 6) * 9.0f);
        vehicles.push_back(game::new_vehicle(index, game::vehicle_entry(index), at, 0.4f * float(i)));
    }
    // Campfires on the ground ahead: each lights the ground about it through the frame's lanterns.
    for (int i = 0; i < flames; ++i) {
        world::ShapeInstance flame;
        flame.kind = world::kFlameInstance;
        flame.params = {0.6f, 0.6f, 0.6f, 0.5f};
        const glm::vec3 at = input.eye + glm::vec3(float(i % 2) * 8.0f - 4.0f, -kEyeHeight + 1.5f,
                                                   -10.0f - float(i / 2) * 8.0f);
        flame.transform[3] = glm::vec4(at, 1.0f);
        input.instances.push_back(flame);
    }
    double puddle_columns = 0.0;
    if (puddles) {
        // The storm's weather map, then the sky cleared with the puddles left full.
        sky::WeatherUpdateInput in;
        in.eye = in.listener = input.eye;
        in.dt = 1.0f / 60.0f;
        in.applies_here = true;
        sky::update_weather(wx, sky_record, *s.world, in);
        auto block = std::make_unique<gpu::WeatherBlock>();
        std::memcpy(block.get(), wx.gpu_bytes.data(), std::min(sizeof *block, wx.gpu_bytes.size()));
        block->rain = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
        block->flash = block->bolt = glm::vec4(0.0f);
        block->camera.w = 0.0f;
        for (uint32_t w : block->cols)
            puddle_columns += (w >> 28) != 0 ? 1.0 : 0.0;
        gpu::set_renderer_block(*renderer, std::as_bytes(std::span(block.get(), 1)));
    }
    // The far tiles built for the scene, as the workers would hand them to a new renderer.
    if (!gpu::far_swap_release(renderer->far_swap, s.far).empty()) std::abort();
    renderer->far_swap.stats.wanted = s.far.wanted_count;
    // Settles until every chunk mesh is uploaded and every far tile wanted is shown, its fade done.
    gpu::RenderStats settled;
    for (int settle = 0; settle < 2000; ++settle) {
        auto stats =
            gpu::render_offscreen(*renderer, ctx, *target, nullptr, settle == 0 ? update : none, input);
        if (!stats) {
            state.SkipWithError(stats.error().chain().c_str());
            break;
        }
        settled = *stats;
        if (stats->upload.queued == 0 && (stats->far_voxels.complete || !s.far.final) &&
            stats->far_voxels.queued == 0 && stats->far_voxels.fading == 0)
            break;
    }
    const size_t world_parts = input.parts.size();
    // The trees take the levels of this picture's pixel size, which the first frame stores, and
    // finish their cross-fades (0.4 s of clock) before the timing starts.
    float clock = -0.5f;
    for (; clock < 0.0f; clock += 1.0f / 60.0f) {
        input.parts.resize(world_parts);
        gpu::gather_tree_parts(s.view, input.eye, input.target, input.fov_y, width, height, clock,
                               input.parts);
        if (auto stats = gpu::render_offscreen(*renderer, ctx, *target, nullptr, none, input); !stats) {
            state.SkipWithError(stats.error().chain().c_str());
            return;
        }
    }
    clock = 0.0f;
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> process;
    std::vector<double> busiest;
    std::vector<double> raster;
    std::vector<std::vector<double>> passes(gpu::pass_names().size());
    std::vector<double> gpu_total;
    std::vector<double> pose;
    gpu::RenderStats last;
    std::vector<double> tree_stage;
    gpu::TreeStageCounts trees;
    // What the game does for a frame before recording it: the clock, the tree stage, the case's
    // beasts and weather. Their CPU times are kept for the timed frames only.
    auto stage = [&](bool timed) {
        if (shadows) input.day_clock += 1.0f;
        clock += 1.0f / 60.0f;
        input.parts.resize(world_parts);
        {
            // The frame's tree stage, as the game runs it every frame.
            const auto q0 = std::chrono::steady_clock::now();
            trees = gpu::gather_tree_parts(s.view, input.eye, input.target, input.fov_y, width, height, clock,
                                           input.parts);
            if (timed)
                tree_stage.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - q0).count());
        }
        if (beasts > 0) {
            // A pack on the run spread over the view ahead, one frame of clock further each time.
            const auto p0 = std::chrono::steady_clock::now();
            for (int i = 0; i < beasts; ++i) {
                models::Beast b;
                b.id = uint64_t(i);
                b.kind = i % 2 ? models::BeastKind::Thornhound : models::BeastKind::Rirarod;
                b.gait = 1;
                b.move_weight = 1.0f;
                b.move_distance = clock * 4.0f + float(i);
                b.position = input.eye + glm::vec3(float(i % 10 - 5) * 2.5f, -kEyeHeight + 1.0f,
                                                   -8.0f - float(i / 10) * 5.0f);
                b.yaw = float(i) * 0.7f;
                if (i % 5 == 0) {
                    b.attack_flag = 0;
                    b.attack_item = 1;
                    b.attack_time = std::fmod(clock + float(i) * 0.1f, 1.2f);
                }
                models::draw_animated_actor(b, clock, std::nullopt, input.parts);
            }
            if (timed)
                pose.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p0).count());
        }
        if (!vehicles.empty()) {
            // Their wheels and rotors turn a frame further each time, as the tick leaves them.
            const auto v0 = std::chrono::steady_clock::now();
            for (game::Vehicle& v : vehicles) {
                v.wheel_spin = std::fmod(v.wheel_spin + 0.2f, 6.2831855f);
                v.rotor_phase = std::fmod(v.rotor_phase + 0.05f, 1.0f);
                game::draw_vehicle(v, game::vehicle_entry(v.entry), false, input.parts);
            }
            if (timed)
                pose.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - v0).count());
        }
        if (weather) {
            const auto w0 = std::chrono::steady_clock::now();
            sky::WeatherUpdateInput in;
            in.eye = in.listener = input.eye;
            in.dt = 1.0f / 60.0f;
            in.applies_here = true;
            sky::update_weather(wx, sky_record, *s.world, in);
            gpu::set_renderer_block(*renderer, std::as_bytes(std::span(wx.gpu_bytes)));
            const auto shown = sky::shown_weather(wx);
            gpu::set_sky_override(*renderer, 300.0f, shown);
            if (timed)
                weather_ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
        }
    };
    for (auto _ : state) {
        stage(true);
        const double c0 = process_cpu_ms();
        const auto threads0 = thread_times();
        const auto t0 = std::chrono::steady_clock::now();
        auto stats = gpu::render_offscreen(*renderer, ctx, *target, nullptr, none, input);
        const auto t1 = std::chrono::steady_clock::now();
        if (!stats) {
            state.SkipWithError(stats.error().chain().c_str());
            break;
        }
        wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        process.push_back(process_cpu_ms() - c0);
        busiest.push_back(busiest_thread_ms(threads0, thread_times()));
        raster.push_back(std::max(0.0, process.back() - busiest.back()));
        cpu.push_back(stats->cpu_ms.back());
        if (stats->gpu_passes) {
            for (size_t k = 0; k < passes.size(); ++k)
                passes[k].push_back((*stats->gpu_passes)[k]);
            gpu_total.push_back(*stats->gpu_ms);
        }
        last = *stats;
    }
    // One more frame, counted: the queries' own cost stays out of the timed frames.
    if (shadows) input.day_clock += 1.0f;
    count_passes(state, ctx, *renderer, [&] {
        return gpu::render_offscreen(*renderer, ctx, *target, nullptr, none, input).has_value();
    });
    {
        // The game's own pace: two frames in flight, each staged as the timed ones.
        const FramePeriods paced =
            frame_periods(ctx, *renderer, *target, input, 34, 3, [&] { stage(false); });
        const std::vector<double>& periods = paced.periods;
        state.counters["period_ms"] = median(periods);
        state.counters["period_min_ms"] =
            periods.empty() ? 0.0 : *std::min_element(periods.begin(), periods.end());
        if (!paced.scene_gpu.empty()) state.counters["period_scene_gpu_ms"] = median(paced.scene_gpu);
    }
    state.counters["median_ms"] = median(wall);
    state.counters["record_ms"] = median(cpu);
    state.counters["process_cpu_ms"] = median(process);
    // The least of the frames: on a shared machine other work only ever adds to a frame's time.
    state.counters["process_cpu_min_ms"] =
        process.empty() ? 0.0 : *std::min_element(process.begin(), process.end());
    state.counters["busiest_thread_min_ms"] =
        busiest.empty() ? 0.0 : *std::min_element(busiest.begin(), busiest.end());
    state.counters["busiest_thread_ms"] = median(busiest);
    state.counters["raster_cpu_ms"] = median(raster);
    state.counters["raster_cpu_min_ms"] =
        raster.empty() ? 0.0 : *std::min_element(raster.begin(), raster.end());
    state.counters["min_ms"] = wall.empty() ? 0.0 : *std::min_element(wall.begin(), wall.end());
    state.counters["gpu_ms"] = median(gpu_total);
    for (size_t k = 0; k < passes.size(); ++k)
        state.counters["gpu_" + std::string(gpu::pass_names()[k])] = median(passes[k]);
    if (!pose.empty()) state.counters["pose_ms"] = median(pose);
    if (!weather_ms.empty()) state.counters["weather_ms"] = median(weather_ms);
    if (puddles) state.counters["puddle_columns"] = puddle_columns;
    state.counters["tree_stage_ms"] = median(tree_stage);
    state.counters["tree_parts"] = trees.parts;
    state.counters["trees_drawn"] = trees.near + trees.far;
    state.counters["visible"] = last.visible_chunks;
    state.counters["triangles"] = static_cast<double>(last.triangles);
    state.counters["draws"] = static_cast<double>(last.draw_calls);
    state.counters["horizon_triangles"] = static_cast<double>(last.horizon_triangles);
    state.counters["horizon_cards"] = static_cast<double>(last.far_map.cards);
    state.counters["horizon_vertices"] = static_cast<double>(last.far_map.vertices);
    state.counters["actor_triangles"] = static_cast<double>(last.actor_triangles);
    state.counters["far_voxel_triangles"] = static_cast<double>(last.far_voxels.triangles);
    state.counters["far_skirt_triangles"] = static_cast<double>(last.far_voxels.skirt_triangles);
    state.counters["far_water_triangles"] = static_cast<double>(last.far_voxels.water_triangles);
    state.counters["far_tiles_shown"] = static_cast<double>(last.far_voxels.regions);
    state.counters["far_tiles_wanted"] = static_cast<double>(last.far_voxels.wanted);
    state.counters["meadow_patches"] = static_cast<double>(last.meadow_patches);
    state.counters["meadow_blades"] = static_cast<double>(last.meadow_blades);
    state.counters["meadow_triangles"] = static_cast<double>(last.meadow_triangles);
    state.counters["lanterns"] = static_cast<double>(last.active_lanterns);
    state.counters["far_lights"] = static_cast<double>(last.far_lights);

    vkDeviceWaitIdle(ctx.device);
    rendu::destroy_render_target(ctx, *target);
    gpu::destroy_renderer(*renderer, ctx);
}

// The player's frame at spawn: a fresh game on the default settings (a settings folder of its
// own), opened, ticked, streamed and drawn through the frame routine's own calls, with the
// creatures, trees, meadow and far terrain the window shows there. The counters carry the rows of
// scripts/trace_table.py, each "<row>" a median and "<row>_p90" the 90th percentile over the
// timed frames: the shell's stages ("sim", "stream", "prepare" and the scene assembly's
// "scene_<stage>"), the renderer's CPU ("render_uploads", "render_front", "render_record"), the
// fence wait and submission ("submit_wait"), the GPU passes ("gpu_<pass>"), the frame-to-frame
// time ("frame") and the triangles and draws, from frames drawn as the window draws them in
// alternate slots (frame_periods); "shadow_updated" is the share of them that redrew a shadow map.
// "busiest_thread_ms" (median) and "busiest_thread_min_ms" are the CPU time of the busiest thread
// of the single frames; "raster_cpu_ms" and "raster_cpu_min_ms" the process's CPU time less that
// thread's, and "median_ms" their wall time, as in `BM_frame`. The busiest thread is lavapipe's
// queue thread at 640 × 360 but one of its rasteriser threads at 1280 × 720, whose pixel work
// then outweighs the queue thread's vertices and binning: "queue_thread_ms" (the busiest thread
// not named as a rasteriser) and "busiest_rasteriser_ms" (medians) tell the two apart.
// The paced frames paint the interface (the HUD) over the scene through the window's painter, as
// the window does ("ui" its CPU time); the single frames do not. The case's size is the one
// asked of the game's window, which draws at no less than its smallest (640 × 360 gives 640 × 384).
// The player's frames are drawn in the format the game's window takes (the swapchain's first
// choice, choose_surface_format, which lavapipe's X11 surfaces offer): its display pass writes sRGB.
constexpr VkFormat kWindowFormat = VK_FORMAT_B8G8R8A8_SRGB;

struct PlayerWorld {
    // The device, held by the app's graphics with the interface painter, as the window holds them.
    rendu::Contexte* ctx = nullptr;
    std::unique_ptr<app::App> app;
    // One renderer for every case, rebuilt at each case's size as the window's is on a resize:
    // it keeps the chunks the stream has handed over.
    std::optional<gpu::Renderer> renderer;

    ~PlayerWorld() {
        if (renderer) {
            vkDeviceWaitIdle(ctx->device);
            gpu::destroy_renderer(*renderer, *ctx);
        }
        // The interface's pictures go before their painter and the device, as the window closes.
        if (app) app::close_graphics(*app);
    }
};

// The settings folder of the bench's own game, removed at exit.
std::filesystem::path& player_folder() {
    static std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mf-bench-player-" + std::to_string(::getpid()));
    return folder;
}

PlayerWorld& player_world() {
    static PlayerWorld w;
    if (w.app) return w;
    ::setenv("MORROWFEN_CHUNK_CACHE", "", 1);
    // The game opened with --skip-menu has no launcher page.
    ::setenv("TOVALIN_SKIP_LAUNCHER", "1", 1);
    auto ctx = rendu::create_vulkan_context(true, {}, {});
    if (!ctx) std::abort();
    auto graphics = std::make_shared<app::Graphics>();
    graphics->context = std::move(*ctx);
    auto painter = gpu::create_ui_painter(*graphics->context, kWindowFormat);
    if (!painter) std::abort();
    graphics->ui_painter = std::move(*painter);
    w.ctx = graphics->context.get();
    std::filesystem::remove_all(player_folder());
    std::filesystem::create_directories(player_folder());
    std::atexit([] { std::filesystem::remove_all(player_folder()); });
    w.app = std::make_unique<app::App>();
    w.app->args.seed = kPlayerSeed;
    w.app->settings_dir = player_folder();
    w.app->graphics = std::move(graphics);
    app::load_settings_at_start(*w.app);
    app::open_free_camera_world(*w.app);
    app::open_interface(*w.app);
    app::interface_enter_play(*w.app);
    return w;
}

struct PlayerStages {
    double sim = 0.0, stream = 0.0, prepare = 0.0;
    app::SceneTimes scene;
};

double ms_between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// One frame of the shell before recording, as app_frame and draw_world_frame run it: the game's
// input and the ticks due, the stream, the renderer's view, weather and sky, the scene and the crowns.
PlayerStages player_stage(app::App& a, gpu::Renderer& renderer, gpu::SceneInput& input) {
    PlayerStages t;
    // The frame's time is the wall time since the last frame's start, as the window's: the ticks
    // due, the clock of the animations and the shadow maps' redraws follow it.
    const auto t0 = std::chrono::steady_clock::now();
    a.frame_seconds = a.clock.frame_seconds(app::monotonic_seconds());
    app::begin_game_frame(a);
    app::run_due_ticks(a.ticks, a.frame_seconds, [&] { app::tick_game(a); });
    const auto t1 = std::chrono::steady_clock::now();
    app::update_free_camera_world(a, a.frame_seconds);
    const auto t2 = std::chrono::steady_clock::now();
    app::hand_view_setting(a, renderer);
    app::update_open_weather(a, renderer);
    const gpu::SkyOverride sky = app::open_world_sky(a);
    gpu::set_sky_override(renderer, sky.clock, sky.weather);
    input = app::build_scene(*a.world, app::worn_set(a), &t.scene);
    app::hand_tree_crowns(a.world->world, input.eye, renderer.light_field.occluders);
    const auto t3 = std::chrono::steady_clock::now();
    t.sim = ms_between(t0, t1);
    t.stream = ms_between(t1, t2);
    t.prepare = ms_between(t2, t3);
    return t;
}

double p90(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 9 / 10)];
}

// How the case puts its machine ahead of the player (at the end of the file).
using bench::Machine;
std::string place_machine(app::App& a, Machine machine);

void player_frame(benchmark::State& state, Machine machine) {
    // The size the game's window draws at when asked for the case's: never below its smallest.
    const uint32_t width = std::max(uint32_t(state.range(0)), uint32_t(app::kMinWindowWidth));
    const uint32_t height = std::max(uint32_t(state.range(1)), uint32_t(app::kMinWindowHeight));
    PlayerWorld& w = player_world();
    const rendu::Contexte& ctx = *w.ctx;
    app::App& a = *w.app;
    if (!w.renderer) {
        auto made = gpu::create_renderer(ctx, width, height, kWindowFormat);
        if (!made) {
            state.SkipWithError(made.error().chain().c_str());
            return;
        }
        w.renderer.emplace(std::move(*made));
    } else if (w.renderer->width != width || w.renderer->height != height) {
        vkDeviceWaitIdle(ctx.device);
        if (auto rebuilt = gpu::rebuild_world_gpu(*w.renderer, ctx, width, height, kWindowFormat); !rebuilt) {
            state.SkipWithError(rebuilt.error().chain().c_str());
            return;
        }
    }
    gpu::Renderer* const renderer = &*w.renderer;
    // The interface lays itself out for the window's size.
    a.graphics->screen.width = width;
    a.graphics->screen.height = height;
    auto target = rendu::create_display_target(ctx, width, height, kWindowFormat);
    if (!target) {
        state.SkipWithError(target.error().chain().c_str());
        return;
    }
    gpu::SceneInput input;
    gpu::StreamingUpdate none;
    // Frames until the spawn's chunks are loaded and uploaded and the far terrain stands whole,
    // as a player waits for it: 120 quiet frames in a row, at most 4000.
    auto render = [&]() -> std::optional<gpu::RenderStats> {
        gpu::StreamingUpdate& update = a.world->pending ? *a.world->pending : none;
        auto stats = gpu::render_offscreen(*renderer, ctx, *target, nullptr, update, input);
        a.world->pending.reset();
        if (!stats) {
            state.SkipWithError(stats.error().chain().c_str());
            return std::nullopt;
        }
        return *stats;
    };
    auto draw = [&](PlayerStages& t) {
        t = player_stage(a, *renderer, input);
        return render();
    };
    // The machine scenes: a sloop in full view a hull's length ahead of the player, a spacecraft or
    // a rocket; the machine an earlier case put in is taken away.
    if (const std::string refused = place_machine(a, machine); !refused.empty()) {
        state.SkipWithError(refused.c_str());
        return;
    }
    PlayerStages t;
    for (int f = 0, quiet = 0; f < 4000 && quiet < 120; ++f) {
        auto stats = draw(t);
        if (!stats) return;
        const glm::vec3 p = app::focus_point(*a.world);
        const auto [ready, total] = world::chunks_ready_around(a.world->world, p.x, p.y, p.z, kViewRadius);
        const world::StreamCounts counts = a.world->world.stream_counts();
        const bool whole = ready >= total && counts.in_flight == 0 && stats->upload.queued == 0 &&
                           stats->upload.meshes == 0 && stats->far_voxels.complete &&
                           stats->far_voxels.queued == 0 && stats->far_voxels.fading == 0;
        quiet = whole ? quiet + 1 : 0;
    }
    // The benchmark's own time: single frames in slot 0, each submitted and waited for, the shell's
    // stage before each left out of the readings. lavapipe's queue thread shades and bins the whole
    // frame; its rasteriser threads share the pixels.
    std::vector<double> busiest, raster, wall, queue_thread, busiest_rasteriser;
    const absl::flat_hash_set<long> rasterisers = rasteriser_threads();
    for (auto _ : state) {
        t = player_stage(a, *renderer, input);
        const double c0 = process_cpu_ms();
        const auto threads0 = thread_times();
        const auto t0 = std::chrono::steady_clock::now();
        if (!render()) return;
        wall.push_back(ms_between(t0, std::chrono::steady_clock::now()));
        const auto threads1 = thread_times();
        busiest.push_back(busiest_thread_ms(threads0, threads1));
        const auto [most_raster, most_other] = busiest_by_kind(threads0, threads1, rasterisers);
        busiest_rasteriser.push_back(most_raster);
        queue_thread.push_back(most_other);
        raster.push_back(std::max(0.0, process_cpu_ms() - c0 - busiest.back()));
    }
    state.counters["median_ms"] = median(wall);
    state.counters["queue_thread_ms"] = median(queue_thread);
    state.counters["busiest_rasteriser_ms"] = median(busiest_rasteriser);
    state.counters["raster_cpu_ms"] = median(raster);
    state.counters["raster_cpu_min_ms"] =
        raster.empty() ? 0.0 : *std::min_element(raster.begin(), raster.end());
    state.counters["busiest_thread_ms"] = median(busiest);
    state.counters["busiest_thread_min_ms"] =
        busiest.empty() ? 0.0 : *std::min_element(busiest.begin(), busiest.end());
    // One more frame, counted pass by pass: the queries' own cost stays out of the timed frames.
    count_passes(state, ctx, *renderer, [&] { return draw(t).has_value(); });
    // The table's rows: frames as the window draws them, in alternate slots (frame_periods), each
    // with its own shadow maps, staged by the shell as above.
    std::vector<PlayerStages> stages;
    std::vector<double> ui_ms;
    const FramePeriods paced = frame_periods(
        ctx, *renderer, *target, input, 63, 3,
        [&] {
            stages.push_back(player_stage(a, *renderer, input));
            // The spawn is settled: what the stream hands over meanwhile is left out.
            a.world->pending.reset();
        },
        [&](VkCommandBuffer cmd, uint32_t slot) {
            static const gpu::UiDrawList nothing;
            const auto t0 = std::chrono::steady_clock::now();
            const gpu::UiDrawList* list = app::paint_interface(a);
            ui_ms.push_back(ms_between(t0, std::chrono::steady_clock::now()));
            auto drawn = gpu::record_ui(*a.graphics->ui_painter, ctx, slot, cmd, target->image, target->view,
                                        width, height, list ? *list : nothing, false);
            if (!drawn) state.SkipWithError(drawn.error().chain().c_str());
            return drawn.has_value();
        });
    // frame_periods keeps the frames after the warm ones and the first period; the stages align
    // with the kept statistics from the end.
    std::map<std::string, std::vector<double>> rows;
    const size_t kept = paced.stats.size();
    for (size_t i = 0; i < kept; ++i) {
        const PlayerStages& st = stages[stages.size() - kept + i];
        const gpu::RenderStats& stats = paced.stats[i];
        rows["sim"].push_back(st.sim);
        rows["stream"].push_back(st.stream);
        rows["prepare"].push_back(st.prepare);
        rows["ui"].push_back(ui_ms[ui_ms.size() - kept + i]);
        rows["scene_camera"].push_back(st.scene.camera);
        rows["scene_world_parts"].push_back(st.scene.world_parts);
        rows["scene_trees"].push_back(st.scene.trees);
        rows["scene_actors"].push_back(st.scene.actors);
        rows["scene_objects"].push_back(st.scene.objects);
        rows["render_uploads"].push_back(stats.cpu_ms[0]);
        rows["render_front"].push_back(stats.cpu_ms[1]);
        rows["render_record"].push_back(stats.cpu_ms[2]);
        rows["submit_wait"].push_back(paced.submit_wait[i]);
        if (stats.gpu_passes) {
            for (size_t k = 0; k < gpu::pass_names().size(); ++k)
                rows["gpu_" + std::string(gpu::pass_names()[k])].push_back((*stats.gpu_passes)[k]);
            rows["gpu_ms"].push_back(*stats.gpu_ms);
        }
        rows["triangles"].push_back(double(stats.triangles));
        rows["draws"].push_back(double(stats.draw_calls));
        rows["actor_instances"].push_back(double(stats.actor_instances));
        rows["visible_actor_instances"].push_back(double(stats.visible_actor_instances));
        rows["actor_triangles"].push_back(double(stats.actor_triangles));
        rows["shadow_updated"].push_back(stats.shadow_updated ? 1.0 : 0.0);
    }
    rows["frame"] = paced.periods;
    for (const auto& [name, values] : rows) {
        state.counters[name] = median(values);
        state.counters[name + "_p90"] = p90(values);
    }
    // The share of frames that redrew a shadow map.
    if (!rows["shadow_updated"].empty())
        state.counters["shadow_updated"] =
            std::accumulate(rows["shadow_updated"].begin(), rows["shadow_updated"].end(), 0.0) /
            double(rows["shadow_updated"].size());

    vkDeviceWaitIdle(ctx.device);
    rendu::destroy_render_target(ctx, *target);
}

void BM_player_frame(benchmark::State& state) {
    player_frame(state, state.range(2) != 0 ? Machine::Sloop : Machine::None);
}

BENCHMARK(BM_player_frame)
    ->ArgNames({"w", "h", "ship"})
    ->Args({640, 360, 0})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The far-voxel plan of the player's spawn made anew every frame, as while the player walks or
// looks round: the settled frame's plan inputs with the eye moved a little further each frame
// ("turn" 0, the frustum moved with it) or the view turned about the eye (1). "walk" 1 also hides
// the blocks behind the ground of nearer blocks; its cost is the time over walk 0.
// "hidden_blocks" counts the (group, block)s the settled frame's plan leaves out.
void BM_far_plan(benchmark::State& state) {
    PlayerWorld& w = player_world();
    const rendu::Contexte& ctx = *w.ctx;
    app::App& a = *w.app;
    if (!w.renderer) {
        auto made = gpu::create_renderer(ctx, 640, 384, kWindowFormat);
        if (!made) {
            state.SkipWithError(made.error().chain().c_str());
            return;
        }
        w.renderer.emplace(std::move(*made));
    }
    gpu::Renderer& renderer = *w.renderer;
    if (!renderer.far_plan_cache.kept.front().inputs) {
        auto target = rendu::create_display_target(ctx, renderer.width, renderer.height, kWindowFormat);
        if (!target) {
            state.SkipWithError(target.error().chain().c_str());
            return;
        }
        gpu::SceneInput input;
        gpu::StreamingUpdate none;
        for (int f = 0, quiet = 0; f < 4000 && quiet < 120; ++f) {
            player_stage(a, renderer, input);
            gpu::StreamingUpdate& update = a.world->pending ? *a.world->pending : none;
            auto stats = gpu::render_offscreen(renderer, ctx, *target, nullptr, update, input);
            a.world->pending.reset();
            if (!stats) {
                state.SkipWithError(stats.error().chain().c_str());
                return;
            }
            const glm::vec3 p = app::focus_point(*a.world);
            const auto [ready, total] =
                world::chunks_ready_around(a.world->world, p.x, p.y, p.z, kViewRadius);
            const bool whole = ready >= total && a.world->world.stream_counts().in_flight == 0 &&
                               stats->upload.queued == 0 && stats->upload.meshes == 0 &&
                               stats->far_voxels.complete && stats->far_voxels.queued == 0 &&
                               stats->far_voxels.fading == 0;
            quiet = whole ? quiet + 1 : 0;
        }
        vkDeviceWaitIdle(ctx.device);
        rendu::destroy_render_target(ctx, *target);
    }
    if (!renderer.far_plan_cache.kept.front().inputs) {
        state.SkipWithError("no far plan was made");
        return;
    }
    const gpu::FarPlanInputs in = *renderer.far_plan_cache.kept.front().inputs;
    const bool walk = state.range(0) != 0, turn = state.range(1) != 0;
    const std::optional<gpu::FarCover> cover = walk ? in.cover : std::nullopt;
    gpu::FarSwap& swap = renderer.far_swap;
    const auto occluded = swap.occluded;
    const glm::vec3 eye0{in.eye[0], in.eye[1], in.eye[2]};
    uint64_t frame = 0;
    for (auto _ : state) {
        // Forth and back over 64 frames: a walk of about 16 blocks, or a turn of ±16°.
        const float step = float(std::min(frame % 64, 64 - frame % 64));
        ++frame;
        glm::vec3 eye = eye0;
        gpu::Frustum frustum = in.frustum;
        if (turn) {
            const float angle = glm::radians(0.5f * step);
            const float c = std::cos(angle), s = std::sin(angle);
            for (glm::vec4& plane : frustum) {
                const glm::vec3 n{plane};
                const glm::vec3 turned{c * n.x + s * n.z, n.y, -s * n.x + c * n.z};
                plane = glm::vec4(turned, plane.w + glm::dot(n, eye0) - glm::dot(turned, eye0));
            }
        } else {
            const glm::vec3 move = step * glm::vec3(0.4f, 0.0f, 0.3f);
            eye += move;
            for (glm::vec4& plane : frustum)
                plane.w -= glm::dot(glm::vec3(plane), move);
        }
        gpu::FarPassPlan plan = gpu::plan_far_voxel_pass(swap, {eye.x, eye.y, eye.z}, in.curvature,
                                                         in.near_radius, frustum, in.ground, cover);
        benchmark::DoNotOptimize(plan);
    }
    const gpu::FarPassPlan plan =
        gpu::plan_far_voxel_pass(swap, in.eye, in.curvature, in.near_radius, in.frustum, in.ground, cover);
    uint64_t hidden = 0;
    for (const auto& [key, masks] : plan.hidden_blocks)
        for (const gpu::FarBlockMask m : masks)
            hidden += uint64_t(std::popcount(m));
    state.counters["hidden_blocks"] = double(hidden);
    state.counters["plain_tiles"] = double(plan.plain.size());
    swap.occluded = occluded;
}

BENCHMARK(BM_far_plan)
    ->ArgNames({"walk", "turn"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_frame(benchmark::State& state) {
    time_frames(state, scene(),
                {uint32_t(state.range(0)), uint32_t(state.range(1)), state.range(2) != 0, int(state.range(3)),
                 int(state.range(4)), int(state.range(5))});
}

BENCHMARK(BM_frame)
    ->ArgNames({"w", "h", "shadows", "beasts", "weather", "flames"})
    ->Args({640, 360, 0, 0, 0, 0})
    ->Args({640, 360, 1, 0, 0, 0})
    ->Args({640, 360, 0, 0, 0, 4})
    ->Args({640, 360, 0, 0, 2, 0})
    ->Args({1280, 720, 0, 0, 0, 0})
    ->Args({1280, 720, 1, 0, 0, 0})
    ->Args({1280, 720, 0, 50, 0, 0})
    ->Args({1280, 720, 0, 0, 1, 0})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Vehicles in view: 24 catalogue vehicles drawn from their generated models every frame, their
// wheels and rotors turning; their posing is counted with the beasts' ("pose").
void BM_vehicle_frame(benchmark::State& state) {
    FrameCase c{uint32_t(state.range(0)), uint32_t(state.range(1))};
    c.vehicles = int(state.range(2));
    time_frames(state, scene(), c);
}

BENCHMARK(BM_vehicle_frame)
    ->ArgNames({"w", "h", "vehicles"})
    ->Args({1280, 720, 24})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The distance drawn by the horizon mesh alone, as where far voxels are off: the steady frame of
// the same seed from the usual eye and from "eye" blocks over the spawn point, where the horizon
// mesh covers most of the picture.
void BM_horizon_frame(benchmark::State& state) {
    time_frames(state, horizon_scene(),
                {uint32_t(state.range(0)), uint32_t(state.range(1)), false, 0, 0, 0, float(state.range(2))});
}

BENCHMARK(BM_horizon_frame)
    ->ArgNames({"w", "h", "eye"})
    ->Args({640, 360, 12})
    ->Args({640, 360, 96})
    ->Args({1280, 720, 96})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The prop stages alone: the ground, cave, sea and flora props of a Biomes world around its
// spawn point gathered into a frame's part list, as the frame routines do once per frame.
void BM_prop_stages(benchmark::State& state) {
    static world::World w = [] {
        world::World w = world::World::create(kPropSeed, world::ForestGenerator::Models,
                                              world::WorldKind::Biomes, kViewRadius, 6);
        const auto [x, y, z] = w.spawn_point();
        for (int i = 0; i < 20000; ++i) {
            world::stream_world(w, x, y + kEyeHeight, z);
            const auto [ready, total] = world::chunks_ready_around(w, x, y + kEyeHeight, z, kViewRadius);
            if (ready >= total && world::ground_decor_ready(w)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int pass = 0; pass < 6; ++pass)
            world::stream_world(w, x, y + kEyeHeight, z);
        return w;
    }();
    const auto [x, y, z] = w.spawn_point();
    std::vector<models::PosedPart> parts;
    for (auto _ : state) {
        parts.clear();
        world::update_ground_props(w, glm::vec3(x, y + kEyeHeight, z), parts);
        benchmark::DoNotOptimize(parts.data());
    }
    state.counters["parts"] = static_cast<double>(parts.size());
}
BENCHMARK(BM_prop_stages)->Unit(benchmark::kMicrosecond);

// Renderer creation as the game starts it: every pipeline of the set ("pipelines" of them, through
// the context's pipeline cache, warm after the first run), then the whole renderer (pages, model
// geometry, images and pipelines) with the load of the machine beside it.
void BM_create_pipelines(benchmark::State& state) {
    Scene& s = scene();
    const rendu::Contexte& ctx = *s.ctx;
    uint64_t made = 0;
    for (auto _ : state) {
        const uint64_t before = ctx.pipeline_store.stats->created.load();
        auto set = gpu::create_pipelines(ctx, VK_FORMAT_R8G8B8A8_UNORM);
        if (!set) {
            state.SkipWithError(set.error().chain().c_str());
            break;
        }
        made = ctx.pipeline_store.stats->created.load() - before;
        gpu::destroy_pipelines(ctx, *set);
    }
    state.counters["pipelines"] = double(made);
}
BENCHMARK(BM_create_pipelines)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_create_renderer(benchmark::State& state) {
    Scene& s = scene();
    const rendu::Contexte& ctx = *s.ctx;
    for (auto _ : state) {
        auto renderer = gpu::create_renderer(ctx, 1280, 720, VK_FORMAT_R8G8B8A8_UNORM);
        if (!renderer) {
            state.SkipWithError(renderer.error().chain().c_str());
            break;
        }
        vkDeviceWaitIdle(ctx.device);
        gpu::destroy_renderer(*renderer, ctx);
    }
}
BENCHMARK(BM_create_renderer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Spacecraft and rockets in the player's scene

bench::PlacedMachine& placed_machine() {
    static bench::PlacedMachine p;
    return p;
}

std::string place_machine(app::App& a, Machine machine) {
    return bench::place_machine(a, machine, placed_machine(), kViewRadius);
}

// The machine's parts in the frame's scene and view, as counters ("machine_parts",
// "machine_parts_in_scene", "machine_parts_in_view", "machine_distance"); answers the parts.
std::vector<models::PosedPart> count_machine_parts(benchmark::State& state, const gpu::SceneInput& input) {
    bench::MachineParts m = bench::machine_parts(*player_world().app, placed_machine(), input,
                                                 uint32_t(state.range(0)), uint32_t(state.range(1)));
    state.counters["machine_parts"] = double(m.parts.size());
    state.counters["machine_parts_in_scene"] = double(m.in_scene);
    state.counters["machine_parts_in_view"] = double(m.in_view);
    state.counters["machine_distance"] = double(m.distance);
    return std::move(m.parts);
}

// The frame of one instant drawn without the machine's parts and with them, in four runs of
// frames (without, with, with, without, so that a load rising or falling on the machine moves both
// alike), the first `warm` of each left out: the shadow maps settle on the change as they do once a
// machine stands still. The machine's own cost, free of the creatures' wandering that moves the
// figures between cases: "machine_triangles", "machine_draws", "machine_visible_instances" and
// "machine_gpu_<pass>" are the medians with less those without; "without_ms"/"with_ms" are the
// frames' median wall times, "without_min_ms"/"with_min_ms" their least, "without_gpu_ms"/
// "with_gpu_ms" their median GPU times and "without_shadow_updated"/"with_shadow_updated" the share
// that redrew a shadow map.
void time_without_machine(benchmark::State& state, const gpu::SceneInput& input,
                          const std::vector<models::PosedPart>& own) {
    PlayerWorld& w = player_world();
    const rendu::Contexte& ctx = *w.ctx;
    auto target = rendu::create_display_target(ctx, w.renderer->width, w.renderer->height, kWindowFormat);
    if (!target) return;
    gpu::SceneInput without = input;
    std::erase_if(without.parts, [&](const models::PosedPart& q) {
        return std::any_of(own.begin(), own.end(), [&](const auto& p) { return bench::same_part(p, q); });
    });
    constexpr int runs = 4, frames = 12, warm = 6;
    struct Block {
        std::map<std::string, std::vector<double>> rows;
    };
    std::array<Block, 2> blocks;  // without, with
    gpu::StreamingUpdate none;
    for (int f = 0; f < runs * (frames + warm); ++f) {
        const int run = f / (frames + warm);
        const bool with = run == 1 || run == 2;
        const auto t0 = std::chrono::steady_clock::now();
        auto stats = gpu::render_offscreen(*w.renderer, ctx, *target, nullptr, none, with ? input : without);
        const auto t1 = std::chrono::steady_clock::now();
        if (!stats || f % (frames + warm) < warm) continue;
        auto& rows = blocks[with ? 1 : 0].rows;
        rows["ms"].push_back(ms_between(t0, t1));
        rows["triangles"].push_back(double(stats->triangles));
        rows["draws"].push_back(double(stats->draw_calls));
        rows["visible_instances"].push_back(double(stats->visible_actor_instances));
        rows["shadow_updated"].push_back(stats->shadow_updated ? 1.0 : 0.0);
        if (stats->gpu_passes) {
            for (size_t k = 0; k < gpu::pass_names().size(); ++k)
                rows["gpu_" + std::string(gpu::pass_names()[k])].push_back((*stats->gpu_passes)[k]);
            rows["gpu_ms"].push_back(*stats->gpu_ms);
        }
    }
    const Block& off = blocks[0];
    const Block& on = blocks[1];
    for (const auto& [name, values] : on.rows) {
        const auto other = off.rows.find(name);
        if (other == off.rows.end()) continue;
        if (name == "ms" || name == "gpu_ms") {
            state.counters["without_" + name] = median(other->second);
            state.counters["with_" + name] = median(values);
            if (name == "ms") {
                state.counters["without_min_ms"] =
                    *std::min_element(other->second.begin(), other->second.end());
                state.counters["with_min_ms"] = *std::min_element(values.begin(), values.end());
            }
        } else if (name == "shadow_updated") {
            state.counters["without_shadow_updated"] =
                std::accumulate(other->second.begin(), other->second.end(), 0.0) /
                double(other->second.size());
            state.counters["with_shadow_updated"] =
                std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
        } else {
            state.counters["machine_" + name] = median(values) - median(other->second);
        }
    }
    vkDeviceWaitIdle(ctx.device);
    rendu::destroy_render_target(ctx, *target);
}

// The machine cases start from the same player: alive and whole where the last case left them
// (raised again at the spawn point if a beast killed them meanwhile), and a dreamer, whom the
// hunters leave be, so no death turns the camera away in the middle of a case.
void steady_player(app::App& a) {
    if (!a.world || !a.world->game) return;
    game::Game& g = *a.world->game;
    if (game::player_of(g).health <= 0.0f || game::player_fallen(g)) {
        game::respawn_player(game::player_of(g), game::avatar_of(g), game::events_of(g), a.world->world);
        game::hand_notices(g, a.world->world);
    }
    game::player_of(g).mode = game::GameMode::Dreamer;
    game::player_of(g).health = 1.0f;
}

// With MORROWFEN_BENCH_PICTURES naming a folder, the case's frame is written there as
// "<machine>_<w>x<h>.png" ("plain", "craft" or "rocket"), to look at what the camera sees.
void write_case_picture(const std::string& name, const gpu::SceneInput& input) {
    const auto folder = base::switch_now(base::Switch::BenchPictures);
    if (!folder || folder->empty()) return;
    PlayerWorld& w = player_world();
    const rendu::Contexte& ctx = *w.ctx;
    const uint32_t width = w.renderer->width, height = w.renderer->height;
    auto target = rendu::create_display_target(ctx, width, height, kWindowFormat);
    if (!target) return;
    const uint64_t bytes = uint64_t{width} * height * 4;
    // The colour, then the scene depth the frame copies after it.
    auto readback =
        rendu::create_buffer(ctx, 2 * bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (readback) {
        gpu::StreamingUpdate none;
        if (gpu::render_offscreen(*w.renderer, ctx, *target, &*readback, none, input))
            if (auto pixels = rendu::read_buffer_bytes(*readback, ctx, bytes)) {
                for (size_t i = 0; i + 3 < pixels->size(); i += 4)
                    std::swap((*pixels)[i], (*pixels)[i + 2]);  // the window's blue-first order
                (void)probe::write_rgba_png(std::filesystem::path(*folder) / (name + ".png"), *pixels, width,
                                            height);
            }
        vkDeviceWaitIdle(ctx.device);
        rendu::destroy_buffer(*readback, ctx);
    }
    rendu::destroy_render_target(ctx, *target);
}

// A player scene of the machine cases: the player steadied, the frame timed with the machine (or
// none) ahead, then its parts counted and, when asked, its picture written.
void machine_frame(benchmark::State& state, Machine machine) {
    steady_player(*player_world().app);
    player_frame(state, machine);
    if (!player_world().renderer || !player_world().app->world) return;
    const gpu::SceneInput input =
        app::build_scene(*player_world().app->world, app::worn_set(*player_world().app));
    if (machine != Machine::None) time_without_machine(state, input, count_machine_parts(state, input));
    static constexpr std::array<const char*, 4> kNames{"plain", "sloop", "craft", "rocket"};
    write_case_picture(std::string(kNames[size_t(machine)]) + "_" + std::to_string(state.range(0)) + "x" +
                           std::to_string(state.range(1)),
                       input);
}

// The player's scene at spawn with a spacecraft ahead ("craft:1"): the craft above, put there by
// the "/spaceship" command's own call and drawn through the frame's object gathering as the game
// draws it; "craft:0" is the same player's scene without it, just before, for the difference. The
// counters are the player scene's, and the machine's parts.
void BM_spacecraft_frame(benchmark::State& state) {
    machine_frame(state, state.range(2) != 0 ? Machine::Craft : Machine::None);
}

BENCHMARK(BM_spacecraft_frame)
    ->ArgNames({"w", "h", "craft"})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same with a rocket standing on its feet ahead, set up as from the sky-rocket item, far
// enough off for its whole height to be in view; "craft:0" above is its plain scene too.
void BM_rocket_frame(benchmark::State& state) {
    machine_frame(state, Machine::Rocket);
}

BENCHMARK(BM_rocket_frame)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
