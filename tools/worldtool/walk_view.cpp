#include "walk_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "base/num.h"
#include "game/core/sight/body_box.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/models/world_parts.h"
#include "png_write.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/water/column.h"

namespace mf::tools {
namespace {

// Chunks streamed around the walker: wide enough that the route is planned over loaded blocks.
constexpr int32_t kWalkViewRadius = 11;

int walk_failed(const std::string& what) {
    std::fprintf(stderr, "worldtool: %s\n", what.c_str());
    return 1;
}

// Streams around the point until the disc is loaded (or 120 s pass).
void stream_until_ready(world::World& world, glm::vec3 at, gpu::StreamingUpdate& update) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        gpu::merge_streaming_update(update,
                                    gpu::streaming_update_from(world::stream_world(world, at.x, at.y, at.z)));
        const auto ready = world::chunks_ready_around(world, at.x, at.y, at.z, kWalkViewRadius);
        if (ready.first >= ready.second) return;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Where a walker stands on a loaded column: on its top solid block (a tree's leaves count, so
// trees are walked round), or swimming at its water surface. None where nothing is loaded.
struct Stand {
    int32_t y = 0;
    bool water = false;
};
std::optional<Stand> stand_at(const world::World& world, int32_t x, int32_t z) {
    if (!world.is_chunk_loaded(x, z)) return std::nullopt;
    for (int32_t y = 160; y > -40; --y) {
        const world::Block b = world::block_at(world, {x, y, z});
        if (b == world::Block::Water) return Stand{y + 1, true};
        if (world::is_solid(b)) return Stand{y + 1, false};
    }
    return std::nullopt;
}

// River (or lake) water stands above the sea.
bool river_stand(const Stand& s) {
    return s.water && s.y > world::kSeaLevel + 2;
}

// A walkable path of column centres from `from` over the loaded blocks: each step goes to a
// side neighbour at most one block up and at most three down. Searched breadth first within
// `radius` columns; `pick` sees every reached column in order and answers 0 (go on), 1 (the best
// so far) or 2 (stop here). Empty when nothing was picked.
template <class Pick>
std::vector<glm::vec3> column_path(const world::World& world, glm::vec3 from, int32_t radius, Pick pick) {
    const int32_t x0 = static_cast<int32_t>(std::floor(from.x));
    const int32_t z0 = static_cast<int32_t>(std::floor(from.z));
    const int32_t side = 2 * radius + 1;
    auto index = [&](int32_t x, int32_t z) { return (z - z0 + radius) * side + (x - x0 + radius); };
    std::vector<int32_t> parent(static_cast<size_t>(side) * side, -2);
    std::vector<std::optional<Stand>> stands(static_cast<size_t>(side) * side);
    std::vector<uint8_t> known(static_cast<size_t>(side) * side, 0);
    auto stand = [&](int32_t x, int32_t z) -> const std::optional<Stand>& {
        const int32_t i = index(x, z);
        if (!known[i]) {
            stands[i] = stand_at(world, x, z);
            known[i] = 1;
        }
        return stands[i];
    };
    if (!stand(x0, z0)) return {};
    std::vector<std::pair<int32_t, int32_t>> queue{{x0, z0}};
    parent[index(x0, z0)] = -1;
    int32_t chosen = -1;
    for (size_t head = 0; head < queue.size(); ++head) {
        const auto [x, z] = queue[head];
        const Stand here = *stand(x, z);
        const int verdict = pick(here);
        if (verdict > 0) chosen = index(x, z);
        if (verdict == 2) break;
        for (const auto [dx, dz] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int32_t nx = x + dx, nz = z + dz;
            if (std::abs(nx - x0) > radius || std::abs(nz - z0) > radius || parent[index(nx, nz)] != -2)
                continue;
            const std::optional<Stand>& next = stand(nx, nz);
            if (!next || next->y - here.y > 1 || here.y - next->y > 3) continue;
            parent[index(nx, nz)] = index(x, z);
            queue.emplace_back(nx, nz);
        }
    }
    std::vector<glm::vec3> path;
    for (int32_t at = chosen; at >= 0; at = parent[at])
        path.push_back(glm::vec3(static_cast<float>(at % side - radius + x0) + 0.5f,
                                 static_cast<float>(stands[at]->y),
                                 static_cast<float>(at / side - radius + z0) + 0.5f));
    std::reverse(path.begin(), path.end());
    return path;
}

// The path to the highest dry column the walker can reach within `radius`.
std::vector<glm::vec3> path_up_hill(const world::World& world, glm::vec3 from, int32_t radius) {
    int32_t best = std::numeric_limits<int32_t>::min();
    return column_path(world, from, radius, [&](const Stand& s) {
        if (s.water || s.y <= best) return 0;
        best = s.y;
        return 1;
    });
}

// The path to the nearest water the walker can reach: river water when `river`, else any.
std::vector<glm::vec3> path_to_water(const world::World& world, glm::vec3 from, int32_t radius, bool river) {
    return column_path(world, from, radius,
                       [&](const Stand& s) { return (river ? river_stand(s) : s.water) ? 2 : 0; });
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
    scene.eye = game.player.position + glm::vec3(0.0f, game.player.eye_height, 0.0f);
    const float pitch = std::min(game.player.pitch, -0.22f);
    scene.target = scene.eye + glm::vec3(std::sin(game.player.yaw) * std::cos(pitch), std::sin(pitch),
                                         -std::cos(game.player.yaw) * std::cos(pitch));
    scene.day_clock = 120.0f;
    const world::SceneView view = world::scene_view_of(world);
    scene.world = gpu::scene_world_of(view, scene.eye);
    gpu::gather_world_parts(view, scene.eye, game.clock, scene.parts);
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
    if (!context) return walk_failed(context.error().chain());
    const rendu::Contexte& ctx = **context;
    auto renderer = gpu::create_renderer(ctx, request.width, request.height, VK_FORMAT_R8G8B8A8_UNORM);
    if (!renderer) return walk_failed(renderer.error().chain());
    renderer->view = world::view_range_of(kWalkViewRadius);
    auto colour =
        rendu::create_render_target(ctx, request.width, request.height, VK_FORMAT_R8G8B8A8_UNORM, false);
    if (!colour) return walk_failed(colour.error().chain());
    const uint64_t pixels = uint64_t{request.width} * request.height;
    auto readback =
        rendu::create_buffer(ctx, pixels * 8, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!readback) return walk_failed(readback.error().chain());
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

    world::World world = world::World::create(request.seed, world::ForestGenerator::Models, request.kind,
                                              kWalkViewRadius, 2, &gpu::pack_built_chunk);
    gpu::StreamingUpdate update;
    game::Game game = game::new_game(world, true);
    stream_until_ready(world, game.player.position, update);
    // The route: up the highest hill near the spawn, then from its top to the nearest river water
    // (any water when no river lies within the search).
    std::vector<glm::vec3> route = path_up_hill(world, game.player.position, 48);
    const size_t hill_leg = route.empty() ? 0 : route.size() - 1;
    const std::optional<glm::vec3> hill =
        route.empty() ? std::nullopt : std::optional<glm::vec3>(route.back());
    const glm::vec3 from = hill ? *hill : game.player.position;
    const auto search = static_cast<int32_t>(request.search);
    std::vector<glm::vec3> to_water = path_to_water(world, from, search, true);
    const bool river = !to_water.empty();
    if (!river) to_water = path_to_water(world, from, search, false);
    const std::optional<glm::vec3> water =
        to_water.empty() ? std::nullopt : std::optional<glm::vec3>(to_water.back());
    route.insert(route.end(), to_water.begin(), to_water.end());
    std::printf("spawn (%.1f, %.1f, %.1f)", game.player.position.x, game.player.position.y,
                game.player.position.z);
    if (hill) std::printf(", hill top (%.1f, %.1f, %.1f)", hill->x, hill->y, hill->z);
    if (water)
        std::printf(", nearest %s (%.1f, %.1f, %.1f)", river ? "river water" : "water", water->x, water->y,
                    water->z);
    std::printf("\n");

    const int total = static_cast<int>(request.seconds) * 60;
    const int shot_every = std::max(1, total / static_cast<int>(std::max(request.shots, 1u)));
    int shots = 0;
    int faults = 0;
    float lowest_clearance = 1e9f;
    int water_ticks = 0;
    int water_ticks_at_end = 0;
    glm::vec3 last_check = game.player.position;
    int detour_ticks = 0;
    int detours = 0;
    float detour_sign = 1.0f;
    bool jump = false;
    glm::vec3 last_pos = game.player.position;
    float climbed = 0.0f;
    float highest = game.player.position.y;
    float last_y = game.player.position.y;
    size_t leg = 0;
    int leg_ticks = 0;
    bool hill_reached = false;
    bool river_entered = false;
    for (int tick = 0; tick < total; ++tick) {
        game::FrameInput input;
        input.look_applied = 1;
        // The route's columns are taken in turn; the hill top counts once the walker stands on
        // it, and a column the walker cannot reach in 20 s is passed.
        if (leg + 1 < route.size()) {
            const glm::vec2 off{route[leg].x - game.player.position.x, route[leg].z - game.player.position.z};
            if (glm::length(off) < 0.7f || ++leg_ticks > 20 * 60) {
                if (leg == hill_leg && hill && glm::length(off) < 0.7f && !hill_reached) {
                    hill_reached = true;
                    std::printf("t %5.1f s  on the hill top at y %.2f\n", tick / 60.0f,
                                game.player.position.y);
                }
                ++leg;
                leg_ticks = 0;
            }
        }
        // A walker that made no headway for a second turns aside for a while, to either side
        // in turn and longer each time, to find a way round a trunk or a rock.
        if (tick % 60 == 0) {
            const glm::vec2 moved{game.player.position.x - last_check.x,
                                  game.player.position.z - last_check.z};
            if (detour_ticks == 0 && glm::length(moved) < 0.5f && tick > 0) {
                detour_sign = -detour_sign;
                detour_ticks = 30 * std::min(++detours, 4);
                // Past the trunk or rock: aim a few columns further along the route.
                if (leg + 1 < route.size()) leg = std::min(leg + 4, route.size() - 1);
            }
            last_check = game.player.position;
        }
        if (leg < route.size()) {
            const glm::vec3 d = route[leg] - game.player.position;
            game.player.yaw = std::atan2(d.x, -d.z);
            if (detour_ticks > 0) {
                --detour_ticks;
                game.player.yaw += detour_sign * 1.4f;
            }
            game.player.yaw = std::fmod(game.player.yaw + 2.0f * base::kTwoPi, base::kTwoPi);
        }
        input.move = {0.0f, 1.0f};
        // A walker pressed against a step jumps: a fresh press from the ground, then the key is
        // held through the air so a ledge too high to jump can be caught and climbed. Headway is
        // judged by the last tick's travel, since velocity keeps the wish against a wall.
        const float headway =
            std::hypot(game.player.position.x - last_pos.x, game.player.position.z - last_pos.z);
        const bool blocked = game.player.grounded && headway < 0.02f && tick > 10;
        if (game.player.submerged)
            jump = true;
        else if (blocked)
            jump = !jump;
        else
            jump = jump && !game.player.grounded;
        input.thrust_key = jump ? 1 : 0;
        last_pos = game.player.position;
        // The walk is about the body: the wild beasts are kept away.
        game.creatures.hostiles.clear();
        game::game_tick(game, world, input);
        if (game.player.position.y > last_y) climbed += game.player.position.y - last_y;
        last_y = game.player.position.y;
        highest = std::max(highest, game.player.position.y);
        if (tick % 10 == 0) stream_until_ready(world, game.player.position, update);
        const int32_t gx = static_cast<int32_t>(std::floor(game.player.position.x));
        const int32_t gz = static_cast<int32_t>(std::floor(game.player.position.z));
        const float ground = static_cast<float>(world::world_height_at(world, gx, gz));
        if (!game.player.submerged)
            lowest_clearance = std::min(lowest_clearance, game.player.position.y - ground);
        if (game.player.submerged) {
            ++water_ticks;
            const auto here = stand_at(world, static_cast<int32_t>(std::floor(game.player.position.x)),
                                       static_cast<int32_t>(std::floor(game.player.position.z)));
            river_entered = river_entered || (here && river_stand(*here));
        }
        const bool inside = game::box_hits_solid(
            game::kPlayerHalfWidth, game.player.crouched ? game::kPlayerCrouchHeight : game::kPlayerHeight,
            world, game.player.position);
        const bool through = !game.player.submerged && game.player.position.y < ground - 1.5f;
        if (inside || through) {
            ++faults;
            std::printf("tick %d: %s at (%.2f, %.2f, %.2f), ground %.0f\n", tick,
                        inside ? "inside a block" : "below the ground", game.player.position.x,
                        game.player.position.y, game.player.position.z, ground);
        }
        if (tick % 60 == 0)
            std::printf(
                "t %5.1f s  pos (%8.2f, %6.2f, %8.2f)  ground %4.0f  grounded %d  in water %d  hang %d  "
                "climb %d  health %.2f\n",
                tick / 60.0f, game.player.position.x, game.player.position.y, game.player.position.z, ground,
                game.player.grounded, game.player.submerged, game.avatar.hang ? 1 : 0,
                game.avatar.climb ? 1 : 0, game.player.health);
        // Three seconds in the water at the route's end close the walk.
        if (!game.player.submerged || leg + 1 < route.size()) water_ticks_at_end = 0;
        const bool last = tick + 1 == total || ++water_ticks_at_end == 180;
        if ((tick % shot_every == 0 || last) && shots < static_cast<int>(request.shots) + 1) {
            const std::string path = out_prefix + "-" + std::to_string(shots++) + ".png";
            if (const std::string error = shoot(shooter, world, game, update, path); !error.empty())
                return walk_failed(error);
            std::printf("%s at t %.1f s\n", path.c_str(), tick / 60.0f);
        }
        game.events.sounds.clear();
        if (last) break;
    }
    std::printf(
        "climbed %.1f blocks (highest y %.2f, hill top %s), %.1f s in water (%s), lowest clearance over "
        "dry ground %.3f, health %.2f, faults %d\n",
        climbed, highest, hill_reached ? "reached" : "not reached", water_ticks / 60.0f,
        river_entered ? "river" : "sea or none", lowest_clearance, game.player.health, faults);
    return faults == 0 ? 0 : 1;
}

}  // namespace mf::tools
