#include "render_view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <thread>

#include "base/json.h"
#include "base/num.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/lights/light_report.h"
#include "gpu/models/tree_parts.h"
#include "gpu/models/world_parts.h"
#include "models/creatures/wildlife.h"
#include "png_write.h"
#include "probe/plants/deep_forest.h"
#include "probe/shared/settle.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "world/biomes/ground_props.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/surveys/woodland_survey.h"
#include "world/stream/world.h"
#include "world/water/forest_density.h"

namespace mf::tools {
namespace {

// Waits for the device and destroys the renderer when a view ends, however it ends.
struct RendererGuard {
    gpu::Renderer& r;
    const rendu::Contexte& ctx;
    ~RendererGuard() {
        vkDeviceWaitIdle(ctx.device);
        gpu::destroy_renderer(r, ctx);
    }
};

constexpr int32_t kViewRadius = 5;
// Frames drawn only to let the renderer's upload queue drain before the picture.
constexpr int kMaxSettleFrames = 64;
// Seconds of the clock that drives the animations.
constexpr float kAnimationTime = 1.25f;
// Blocks above the spawn point for the default camera.
constexpr float kSpawnEyeHeight = 12.0f;

int failed(const std::string& what) {
    std::fprintf(stderr, "worldtool: %s\n", what.c_str());
    return 1;
}

// As many world workers as the game starts by default.
uint64_t worker_count() {
    const unsigned cpus = std::thread::hardware_concurrency();
    return std::max<uint64_t>(2, std::min<uint64_t>(cpus > 4 ? cpus - 4 : 0, 10));
}

// CPU time the calling thread has used, in milliseconds.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

gpu::SceneInput scene_for(const RenderRequest& r, const world::World& world) {
    const float yaw = r.yaw_degrees * base::kRadiansPerDegree;
    const float pitch = std::clamp(r.pitch_degrees, -89.0f, 89.0f) * base::kRadiansPerDegree;
    const glm::vec3 dir{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    gpu::SceneInput scene;
    scene.eye = {r.x, r.y, r.z};
    scene.target = scene.eye + dir;
    scene.day_clock = r.day_clock;
    const world::SceneView view = world::scene_view_of(world);
    scene.world = gpu::scene_world_of(view, scene.eye);
    gpu::gather_world_parts(view, scene.eye, kAnimationTime, scene.parts);
    const double t0 = thread_cpu_ms();
    const gpu::TreeStageCounts trees = gpu::gather_tree_parts(view, scene.eye, scene.target, scene.fov_y,
                                                              r.width, r.height, kAnimationTime, scene.parts);
    std::printf(
        "trees: %u near, %u far, %u parts (%u beyond reach, %u outside the view, %u below a pixel); "
        "tree stage %.2f ms of CPU\n",
        trees.near, trees.far, trees.parts, trees.out_of_reach, trees.outside_view, trees.below_a_pixel,
        thread_cpu_ms() - t0);
    world::push_held_fixture(r.held, scene.eye, dir, kAnimationTime, scene.instances);
    if (r.creatures) {
        // Left to right across the view, eight blocks ahead, each swimming toward the camera.
        const glm::vec3 ahead = glm::normalize(glm::vec3(dir.x, 0.0f, dir.z) + glm::vec3(0.0f, 0.0f, 1e-6f));
        const glm::vec3 right = glm::cross(ahead, glm::vec3(0.0f, 1.0f, 0.0f));
        for (uint16_t kind = 0; kind < models::sea_creature_names.size(); ++kind) {
            const glm::vec3 at = scene.eye + ahead * 8.0f + right * (float(kind) - 3.5f) * 1.7f;
            const float yaw = std::atan2(ahead.x, ahead.z);
            const glm::mat4 m =
                glm::rotate(glm::translate(glm::mat4(1.0f), at), yaw, glm::vec3(0.0f, 1.0f, 0.0f));
            models::pose_wild_asset(kind, m, kAnimationTime, scene.parts);
        }
    }
    return scene;
}

// The first open cell over solid ground at or below `top`, searched 40 cells down.
std::optional<int32_t> open_ground(const world::World& w, int32_t x, int32_t top, int32_t z) {
    for (int32_t y = top; y > top - 40; --y)
        if (!world::is_solid(world::block_at(w, {x, y, z})) &&
            world::is_solid(world::block_at(w, {x, y - 1, z})))
            return y;
    return std::nullopt;
}

// The scripted edits of `--hollow`, `--torches` and `--wheat`, made before the chunks are built.
void place_torches(world::World& w, const RenderRequest& r) {
    const int32_t cx = base::floor_to<int32_t>(r.x), cy = base::floor_to<int32_t>(r.y),
                  cz = base::floor_to<int32_t>(r.z);
    if (r.hollow) {
        // A 11 x 6 x 11 room with a stone shell one block thick.
        for (int32_t dy = -4; dy <= 3; ++dy)
            for (int32_t dz = -6; dz <= 6; ++dz)
                for (int32_t dx = -6; dx <= 6; ++dx) {
                    const bool shell = dy == -4 || dy == 3 || std::abs(dx) == 6 || std::abs(dz) == 6;
                    world::put_block(w, {cx + dx, cy + dy, cz + dz},
                                     shell ? world::Block::Stone : world::Block::Air, 0);
                }
    }
    // The field starts two cells ahead of the camera and spreads to either side of its view.
    const float yaw = r.yaw_degrees * base::kRadiansPerDegree;
    const float fx = std::sin(yaw), fz = -std::cos(yaw);
    for (uint32_t row = 0; row < r.wheat; ++row)
        for (uint32_t col = 0; col < r.wheat; ++col) {
            const float ahead = 2.0f + float(row), side = float(col) - float(r.wheat) / 2.0f;
            const int32_t x = cx + int32_t(std::lround(ahead * fx - side * fz));
            const int32_t z = cz + int32_t(std::lround(ahead * fz + side * fx));
            const auto y = open_ground(w, x, cy, z);
            if (!y) continue;
            world::put_block(w, {x, *y - 1, z}, world::Block::Farmland, 0);
            world::put_block(w, {x, *y, z}, world::Block::WheatRipe, 0);
        }
    for (uint32_t i = 0; i < r.torches; ++i) {
        const float a = base::kTwoPi * float(i) / float(r.torches) + 0.3f;
        const int32_t x = cx + int32_t(std::lround(4.5f * std::cos(a)));
        const int32_t z = cz + int32_t(std::lround(4.5f * std::sin(a)));
        if (const auto y = open_ground(w, x, cy, z)) {
            world::put_block(w, {x, *y, z}, world::Block::Torch, 0);
            std::printf("torch at (%d, %d, %d)\n", x, *y, z);
        }
    }
}

struct Targets {
    const rendu::Contexte& ctx;
    std::optional<rendu::CibleRendu> colour;
    std::optional<rendu::Tampon> readback;
    ~Targets() {
        if (readback) rendu::destroy_buffer(*readback, ctx);
        if (colour) {
            vkDestroyImageView(ctx.device, colour->view, nullptr);
            vkDestroyImage(ctx.device, colour->image, nullptr);
            rendu::free_device_memory(ctx, colour->memory);
        }
    }
};

}  // namespace

int run_render(const RenderRequest& given, const std::string& out) {
    RenderRequest request = given;
    using Clock = std::chrono::steady_clock;
    auto context = rendu::create_vulkan_context(request.software, {}, {});
    if (!context) return failed(context.error().chain());
    const rendu::Contexte& ctx = **context;
    std::printf("adapter: %s%s\n", ctx.appareil.c_str(), ctx.logiciel ? " (software)" : "");

    const auto built = Clock::now();
    auto renderer = gpu::create_renderer(ctx, request.width, request.height, VK_FORMAT_R8G8B8A8_UNORM);
    if (!renderer) return failed(renderer.error().chain());
    renderer->view = world::view_range_of(kViewRadius);
    const double build_s = std::chrono::duration<double>(Clock::now() - built).count();
    const RendererGuard renderer_guard{*renderer, ctx};

    Targets targets{ctx, {}, {}};
    auto colour =
        rendu::create_render_target(ctx, request.width, request.height, VK_FORMAT_R8G8B8A8_UNORM, false);
    if (!colour) return failed(colour.error().chain());
    targets.colour = *colour;
    const uint64_t pixels = uint64_t{request.width} * request.height;
    auto readback =
        rendu::create_buffer(ctx, pixels * 4 + pixels * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!readback) return failed(readback.error().chain());
    targets.readback = *readback;

    // Stream around the point until the whole disc is ready.
    const auto streamed = Clock::now();
    // The workers pack each chunk into the renderer's vertex form, as in the game.
    if (request.cities) {
        world::GeneratorOptions options;
        options.cities = true;
        world::register_world_settings(request.seed, options);
    }
    world::World world = world::World::create(request.seed, world::ForestGenerator::Models, request.kind,
                                              kViewRadius, worker_count(), &gpu::pack_built_chunk);
    if (request.at_spawn) {
        // The spawn point stands on the ground; look from a little above it.
        request.x = world.spawn_point()[0];
        request.y = world.spawn_point()[1] + kSpawnEyeHeight;
        request.z = world.spawn_point()[2];
        std::printf("camera: above the spawn point (%.1f, %.1f, %.1f)\n", request.x, request.y, request.z);
    }
    place_torches(world, request);
    gpu::StreamingUpdate update;
    std::pair<uint64_t, uint64_t> ready{0, 1};
    for (;;) {
        gpu::merge_streaming_update(
            update, gpu::streaming_update_from(world::stream_world(world, request.x, request.y, request.z)));
        ready = world::chunks_ready_around(world, request.x, request.y, request.z, kViewRadius);
        // The horizon and the far-voxel tiles too: a picture taken before they land shows
        // whatever the background workers had finished.
        if (ready.first >= ready.second && world::ground_decor_ready(world) && world::horizon_ready(world) &&
            world::far_voxels_ready(world))
            break;
        if (std::chrono::duration<double>(Clock::now() - streamed).count() > request.ready_timeout_seconds) {
            std::fprintf(stderr,
                         "worldtool: streaming not done after %.0f s (%llu of %llu chunks); drawing anyway\n",
                         request.ready_timeout_seconds, static_cast<unsigned long long>(ready.first),
                         static_cast<unsigned long long>(ready.second));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The last pumps pick up meshes finished since the readiness check; every sixth pass checks
    // each prop against its blocks.
    for (int i = 0; i < 6; ++i)
        gpu::merge_streaming_update(
            update, gpu::streaming_update_from(world::stream_world(world, request.x, request.y, request.z)));
    const double stream_s = std::chrono::duration<double>(Clock::now() - streamed).count();

    const gpu::SceneInput scene = scene_for(request, world);
    gpu::StreamingUpdate none;
    // Let the upload queue drain first, so the picture shows every streamed chunk.
    int settle = 0;
    const double settle_cpu_start = thread_cpu_ms();
    uint32_t shadow_casters = 0;
    for (gpu::StreamingUpdate* next = &update; settle < kMaxSettleFrames; ++settle, next = &none) {
        auto stats = gpu::render_offscreen(*renderer, ctx, *targets.colour, nullptr, *next, scene);
        if (!stats) return failed(stats.error().chain());
        // The casters are listed only on frames that redraw the near shadow map.
        if (stats->shadow_chunks > 0) shadow_casters = stats->shadow_actor_instances;
        if (stats->upload.queued == 0) break;
    }

    const double settle_cpu_ms = thread_cpu_ms() - settle_cpu_start;
    // Outside the planets the exposure holds its first measurement, which was taken on the first
    // settle frame: a part of the chunks, picked by the order the workers finished in. Forget it,
    // so the picture's frames measure the whole scene.
    const std::array<float, 4> unmeasured{1.0f, 0.0f, 0.0f, 0.0f};
    if (auto w = rendu::write_buffer_bytes(
            renderer->camera_meter, ctx,
            {reinterpret_cast<const uint8_t*>(unmeasured.data()), sizeof(unmeasured)});
        !w)
        return failed(w.error().chain());
    double total_ms = 0.0;
    gpu::RenderStats last;
    const double cpu_start = thread_cpu_ms();
    for (uint32_t i = 0; i < request.frames; ++i) {
        const auto start = Clock::now();
        auto stats = gpu::render_offscreen(*renderer, ctx, *targets.colour, &*targets.readback, none, scene);
        if (!stats) return failed(stats.error().chain());
        if (stats->shadow_chunks > 0) shadow_casters = stats->shadow_actor_instances;
        total_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        last = *stats;
    }
    const double render_cpu_ms = thread_cpu_ms() - cpu_start;

    auto bytes = rendu::read_buffer_bytes(*targets.readback, ctx, pixels * 4);
    if (!bytes) return failed(bytes.error().chain());
    RgbImage image{static_cast<int32_t>(request.width), static_cast<int32_t>(request.height), {}};
    image.pixels.reserve(pixels * 3);
    for (uint64_t p = 0; p < pixels; ++p)
        image.pixels.insert(image.pixels.end(), bytes->begin() + static_cast<std::ptrdiff_t>(p * 4),
                            bytes->begin() + static_cast<std::ptrdiff_t>(p * 4 + 3));
    if (auto written = write_png(image, out); !written) return failed(written.error().chain());

    std::printf(
        "%s: %ux%u px, renderer built in %.1f s, %llu of %llu chunks ready after %.1f s, %d settle "
        "frame(s) taking %.1f ms of render thread CPU\n",
        out.c_str(), request.width, request.height, build_s, static_cast<unsigned long long>(ready.first),
        static_cast<unsigned long long>(ready.second), stream_s, settle, settle_cpu_ms);
    std::printf("frames %u, mean %.1f ms (CPU wall clock per offscreen frame)", request.frames,
                total_ms / std::max<uint32_t>(request.frames, 1));
    if (last.gpu_ms) std::printf(", GPU %.1f ms", *last.gpu_ms);
    // The render thread's own CPU time: what the frame costs the thread that records it.
    std::printf(", render thread CPU %.1f ms (%.0f%% of wall)",
                render_cpu_ms / std::max<uint32_t>(request.frames, 1),
                total_ms > 0.0 ? 100.0 * render_cpu_ms / total_ms : 0.0);
    std::printf(", resident chunks %llu, visible %u, triangles %llu, draw calls %llu\n",
                static_cast<unsigned long long>(last.upload.resident), last.visible_chunks,
                static_cast<unsigned long long>(last.triangles),
                static_cast<unsigned long long>(last.draw_calls));
    if (last.gpu_passes) {
        // Each pass's GPU time in the last frame, from the frame's own timestamps.
        std::printf("GPU passes (ms):");
        for (size_t k = 0; k < gpu::pass_names().size(); ++k)
            std::printf(" %.*s %.2f", static_cast<int>(gpu::pass_names()[k].size()),
                        gpu::pass_names()[k].data(), (*last.gpu_passes)[k]);
        std::printf("\n");
    }
    std::printf("lanterns %u (%u in full), far lights %u, held light %s; light state %s\n",
                last.active_lanterns, last.detailed_lanterns, last.far_lights,
                last.handheld_lantern ? "yes" : "no",
                gpu::renderer_light_report(*renderer, scene.eye).c_str());
    std::printf(
        "model parts %zu, instances %u, shadow casters %u (at the last near shadow redraw), batches %u, "
        "model triangles %llu\n",
        scene.parts.size(), last.actor_instances, shadow_casters, last.actor_batches,
        static_cast<unsigned long long>(last.actor_triangles));
    return 0;
}

int run_deep_forest(uint64_t seed, int32_t x, int32_t z, uint32_t width, uint32_t height, bool software,
                    const std::string& out) {
    world::register_world_kind(seed, world::WorldKind::Biomes);

    // The generator's surveys first: without a core there is nothing to draw.
    probe::WoodlandSurveys surveys = probe::survey_woodland(seed, x, z);
    if (!surveys.core) return failed("No deep forest core within 1.5 km of the woodland probe");

    auto context = rendu::create_vulkan_context(software, {}, {});
    if (!context) return failed(context.error().chain());
    const rendu::Contexte& ctx = **context;
    auto renderer = gpu::create_renderer(ctx, width, height, VK_FORMAT_R8G8B8A8_UNORM);
    if (!renderer) return failed(renderer.error().chain());
    renderer->view = world::view_range_of(kViewRadius);
    const RendererGuard renderer_guard{*renderer, ctx};
    Targets targets{ctx, {}, {}};
    auto colour = rendu::create_render_target(ctx, width, height, VK_FORMAT_R8G8B8A8_UNORM, false);
    if (!colour) return failed(colour.error().chain());
    targets.colour = *colour;
    const uint64_t pixels = uint64_t{width} * height;
    auto readback =
        rendu::create_buffer(ctx, pixels * 8, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!readback) return failed(readback.error().chain());
    targets.readback = *readback;

    world::World world = world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes,
                                              kViewRadius, worker_count(), &gpu::pack_built_chunk);
    auto report = probe::deep_forest_at({&ctx, &*renderer, &*targets.colour, &*targets.readback}, world,
                                        std::move(surveys));
    if (!report) return failed(report.error().chain());
    if (!out.empty()) {
        auto bytes = rendu::read_buffer_bytes(*targets.readback, ctx, pixels * 4);
        if (!bytes) return failed(bytes.error().chain());
        RgbImage image{static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
        image.pixels.reserve(pixels * 3);
        for (uint64_t p = 0; p < pixels; ++p)
            image.pixels.insert(image.pixels.end(), bytes->begin() + static_cast<std::ptrdiff_t>(p * 4),
                                bytes->begin() + static_cast<std::ptrdiff_t>(p * 4 + 3));
        if (auto written = write_png(image, out); !written) return failed(written.error().chain());
    }
    std::printf("%s\n", base::json::to_pretty(*report).c_str());
    return 0;
}

}  // namespace mf::tools
