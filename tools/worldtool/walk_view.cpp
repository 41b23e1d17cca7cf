#include "walk_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

#include "game/body.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "gpu/renderer.h"
#include "gpu/timings.h"
#include "gpu/world_parts.h"
#include "png_write.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "world/stream/readiness.h"
#include "world/stream/streaming.h"
#include "world/stream/world.h"

namespace mf::tools {
namespace {

constexpr int32_t kViewRadius = 4;

int failed(const std::string& what) {
    std::fprintf(stderr, "worldtool: %s\n", what.c_str());
    return 1;
}

// Streams around the point until the disc is loaded (or 120 s pass).
void stream_until_ready(world::World& world, glm::vec3 at, gpu::StreamingUpdate& update) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        gpu::merge_streaming_update(update,
                                    gpu::streaming_update_from(world::stream_world(world, at.x, at.y, at.z)));
        const auto ready = world::chunks_ready_around(world, at.x, at.y, at.z, kViewRadius);
        if (ready.first >= ready.second) return;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The nearest column whose top block is water, searched in growing squares.
std::optional<glm::vec3> nearest_water(const world::World& world, glm::vec3 from, int32_t radius) {
    const int32_t x0 = static_cast<int32_t>(std::floor(from.x));
    const int32_t z0 = static_cast<int32_t>(std::floor(from.z));
    for (int32_t r = 4; r <= radius; r += 4)
        for (int32_t dz = -r; dz <= r; dz += 2)
            for (int32_t dx = -r; dx <= r; dx += 2) {
                if (std::max(std::abs(dx), std::abs(dz)) < r - 3) continue;
                const int32_t h = world::world_height_at(world, x0 + dx, z0 + dz);
                if (world::block_at(world, {x0 + dx, h - 1, z0 + dz}) == world::Block::Water ||
                    world::block_at(world, {x0 + dx, h, z0 + dz}) == world::Block::Water)
                    return glm::vec3(static_cast<float>(x0 + dx) + 0.5f, static_cast<float>(h),
                                     static_cast<float>(z0 + dz) + 0.5f);
            }
    return std::nullopt;
}

struct Shooter {
    const rendu::Contexte& ctx;
    gpu::Renderer& renderer;
    rendu::CibleRendu colour;
    rendu::Tampon readback;
    uint32_t width, height;
};

// Draws the player's view into a PNG; the failure's text, empty on success.
std::string shoot(Shooter& s, const world::World& world, const game::Game& game, gpu::StreamingUpdate& update,
                  const std::string& path) {
    gpu::SceneInput scene;
    scene.eye = game.position + glm::vec3(0.0f, game.eye_height, 0.0f);
    const float pitch = std::min(game.pitch, -0.22f);
    scene.target = scene.eye + glm::vec3(std::sin(game.yaw) * std::cos(pitch), std::sin(pitch),
                                         -std::cos(game.yaw) * std::cos(pitch));
    scene.day_clock = 120.0f;
    scene.world = gpu::scene_world_of(world, scene.eye);
    gpu::gather_world_parts(world, scene.eye, game.clock, scene.parts);
    gpu::StreamingUpdate none;
    for (int settle = 0; settle < 64; ++settle) {
        auto stats =
            gpu::render_offscreen(s.renderer, s.ctx, s.colour, nullptr, settle == 0 ? update : none, scene);
        if (!stats) return stats.error().chain();
        if (stats->upload.queued == 0) break;
    }
    update = gpu::StreamingUpdate{};
    auto stats = gpu::render_offscreen(s.renderer, s.ctx, s.colour, &s.readback, none, scene);
    if (!stats) return stats.error().chain();
    const uint64_t pixels = uint64_t{s.width} * s.height;
    auto bytes = rendu::read_buffer_bytes(s.readback, s.ctx, pixels * 4);
    if (!bytes) return bytes.error().chain();
    RgbImage image{static_cast<int32_t>(s.width), static_cast<int32_t>(s.height), {}};
    image.pixels.reserve(pixels * 3);
    for (uint64_t p = 0; p < pixels; ++p)
        image.pixels.insert(image.pixels.end(), bytes->begin() + static_cast<std::ptrdiff_t>(p * 4),
                            bytes->begin() + static_cast<std::ptrdiff_t>(p * 4 + 3));
    if (auto written = write_png(image, path); !written) return written.error().chain();
    return {};
}

}  // namespace

int run_walk(const WalkRequest& request, const std::string& out_prefix) {
    auto context = rendu::create_vulkan_context(true, {}, {});
    if (!context) return failed(context.error().chain());
    const rendu::Contexte& ctx = **context;
    auto renderer = gpu::create_renderer(ctx, request.width, request.height, VK_FORMAT_R8G8B8A8_UNORM);
    if (!renderer) return failed(renderer.error().chain());
    auto colour =
        rendu::create_render_target(ctx, request.width, request.height, VK_FORMAT_R8G8B8A8_UNORM, false);
    if (!colour) return failed(colour.error().chain());
    const uint64_t pixels = uint64_t{request.width} * request.height;
    auto readback =
        rendu::create_buffer(ctx, pixels * 8, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!readback) return failed(readback.error().chain());
    Shooter shooter{ctx, *renderer, *colour, *readback, request.width, request.height};
    struct Guard {
        Shooter& s;
        ~Guard() {
            vkDeviceWaitIdle(s.ctx.device);
            rendu::destroy_buffer(s.readback, s.ctx);
            vkDestroyImageView(s.ctx.device, s.colour.view, nullptr);
            vkDestroyImage(s.ctx.device, s.colour.image, nullptr);
            rendu::free_device_memory(s.ctx, s.colour.memory);
            gpu::destroy_renderer(s.renderer, s.ctx);
        }
    } guard{shooter};

    world::World world =
        world::World::create(request.seed, world::ForestGenerator::Models, world::WorldKind::Islands,
                             kViewRadius, 2, &gpu::pack_built_chunk);
    gpu::StreamingUpdate update;
    game::Game game = game::new_game(world, true);
    stream_until_ready(world, game.position, update);
    const auto water = nearest_water(world, game.position, static_cast<int32_t>(request.search));
    std::printf("spawn (%.1f, %.1f, %.1f)", game.position.x, game.position.y, game.position.z);
    if (water) std::printf(", nearest water (%.1f, %.1f, %.1f)", water->x, water->y, water->z);
    std::printf("\n");

    const int total = static_cast<int>(request.seconds) * 60;
    const int shot_every = std::max(1, total / static_cast<int>(std::max(request.shots, 1u)));
    int shots = 0;
    int faults = 0;
    float lowest_clearance = 1e9f;
    int water_ticks = 0;
    bool jump = false;
    float climbed = 0.0f;
    float last_y = game.position.y;
    for (int tick = 0; tick < total; ++tick) {
        game::FrameInput input;
        input.look_applied = 1;
        if (water) {
            const glm::vec3 d = *water - game.position;
            game.yaw = std::atan2(d.x, -d.z);
            if (game.yaw < 0.0f) game.yaw += 6.2831855f;
        }
        input.move = {0.0f, 1.0f};
        // A blocked walker jumps (the key released every other tick so each press counts).
        const bool blocked =
            game.grounded && std::hypot(game.velocity.x, game.velocity.z) < 2.0f && tick > 10;
        jump = blocked || game.submerged ? !jump || game.submerged : false;
        input.thrust_key = jump ? 1 : 0;
        // The walk is about the body: the wild beasts are kept away.
        game.creatures.clear();
        game::game_tick(game, world, input);
        if (game.position.y > last_y) climbed += game.position.y - last_y;
        last_y = game.position.y;
        if (tick % 10 == 0) stream_until_ready(world, game.position, update);
        const int32_t gx = static_cast<int32_t>(std::floor(game.position.x));
        const int32_t gz = static_cast<int32_t>(std::floor(game.position.z));
        const float ground = static_cast<float>(world::world_height_at(world, gx, gz));
        if (!game.submerged) lowest_clearance = std::min(lowest_clearance, game.position.y - ground);
        if (game.submerged) ++water_ticks;
        const bool inside = game::box_hits_solid(
            game::kPlayerHalfWidth, game.crouched ? game::kPlayerCrouchHeight : game::kPlayerHeight, world,
            game.position);
        const bool through = !game.submerged && game.position.y < ground - 1.5f;
        if (inside || through) {
            ++faults;
            std::printf("tick %d: %s at (%.2f, %.2f, %.2f), ground %.0f\n", tick,
                        inside ? "inside a block" : "below the ground", game.position.x, game.position.y,
                        game.position.z, ground);
        }
        if (tick % 60 == 0)
            std::printf(
                "t %5.1f s  pos (%8.2f, %6.2f, %8.2f)  ground %4.0f  grounded %d  in water %d  hang %d  "
                "climb %d  health %.2f\n",
                tick / 60.0f, game.position.x, game.position.y, game.position.z, ground, game.grounded,
                game.submerged, game.hang ? 1 : 0, game.climb ? 1 : 0, game.health);
        const bool last = tick + 1 == total || water_ticks == 180;
        if ((tick % shot_every == 0 || last) && shots < static_cast<int>(request.shots) + 1) {
            const std::string path = out_prefix + "-" + std::to_string(shots++) + ".png";
            if (const std::string error = shoot(shooter, world, game, update, path); !error.empty())
                return failed(error);
            std::printf("%s at t %.1f s\n", path.c_str(), tick / 60.0f);
        }
        game.sounds.clear();
        if (last) break;
    }
    std::printf("climbed %.1f blocks, %.1f s in water, lowest clearance over dry ground %.3f, faults %d\n",
                climbed, water_ticks / 60.0f, lowest_clearance, faults);
    return faults == 0 ? 0 : 1;
}

}  // namespace mf::tools
