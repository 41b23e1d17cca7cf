#include "app/probes/space_scenes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/worlds/planet_points.h"
#include "base/num.h"
#include "diag/stats_records.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/shell.h"
#include "game/tick.h"
#include "gpu/sky/planet_images.h"
#include "gpu/terrain/geometry.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/shots.h"
#include "probe/space/space_views.h"
#include "save/session.h"
#include "sky/planets.h"
#include "world/gen/maps/planet_bake.h"
#include "world/planets/planet_columns.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

using base::json::Value;
using PlanetClock = std::chrono::steady_clock;

Value planet_f32(float v) {
    return std::isfinite(v) ? Value(double(v)) : Value(nullptr);
}

Value planet_vec(glm::vec3 v) {
    return Value(Value::Array{planet_f32(v.x), planet_f32(v.y), planet_f32(v.z)});
}

Value array3(const std::array<float, 3>& v) {
    return Value(Value::Array{planet_f32(v[0]), planet_f32(v[1]), planet_f32(v[2])});
}

double planet_seconds(PlanetClock::time_point t0) {
    return std::chrono::duration<double>(PlanetClock::now() - t0).count();
}

void install_home_bake(gpu::Renderer& renderer, const std::shared_ptr<const world::PlanetBake>& bake) {
    gpu::reset_render_scratch(renderer);
    gpu::offer_planet_bake(renderer.planet_images, bake);
    gpu::set_sky_override(renderer, 16.0f, {0.0f, 0.0f, 0.0f, 0.0f});
}

Value bodies_value() {
    Value::Array out;
    for (const sky::SolarBody& b : sky::PLANETS)
        out.emplace_back(Value::Object{{"body", Value(b.id)},
                                       {"kind", Value(sky::body_kind_name(b.kind))},
                                       {"air", Value(sky::air_kind_name(b.air))},
                                       {"center", array3(b.center)},
                                       {"radius", planet_f32(b.radius)},
                                       {"gravity", planet_f32(b.gravity)},
                                       {"temperature", planet_f32(b.temperature)}});
    return Value(std::move(out));
}

// Verdance from its ground: streamed until idle, then five more frames.
Result<Value> ground_view(probe::ProbeContext& ctx, world::World& planet, glm::vec3 feet,
                          gpu::StreamingUpdate held, const std::shared_ptr<const world::PlanetBake>& bake,
                          const std::string& shot) {
    gpu::Renderer& renderer = *ctx.renderer;
    const probe::ChunksSetAside aside(renderer);
    install_home_bake(renderer, bake);
    probe::ProbeContext pc = probe::fixture_context(ctx, planet);
    const probe::ProbeCamera camera{
        {feet.x, feet.y + 1.7f, feet.z}, {feet.x + 0.8f, feet.y + 1.58f, feet.z + 0.55f}, probe::kProbeFov};
    const auto t0 = PlanetClock::now();
    while (true) {
        gpu::StreamingUpdate update = std::exchange(held, {});
        gpu::merge_streaming_update(update, gpu::streaming_update_from(world::stream_world(
                                                planet, camera.eye[0], camera.eye[1], camera.eye[2])));
        auto stats = probe::render_probe_frame(pc, camera, 2.0f, update);
        if (!stats) return fail(std::move(stats.error()));
        const world::StreamCounts c = planet.stream_counts();
        if (c.in_flight == 0 && c.queued == 0 && !c.built_waiting && stats->upload.queued == 0 &&
            c.loaded > 0)
            break;
        if (planet_seconds(t0) >= 180.0) return fail(shot + ": chunks timed out");
    }
    gpu::RenderStats last;
    for (int i = 0; i < 5; ++i) {
        gpu::StreamingUpdate none;
        auto stats = probe::render_probe_frame(pc, camera, 2.0f, none);
        if (!stats) return fail(std::move(stats.error()));
        last = *stats;
    }
    auto coverage = probe::save_probe_shot(pc, shot);
    if (!coverage) return fail(std::move(coverage.error()));
    auto colours = probe::read_back(pc, false);
    if (!colours) return fail(std::move(colours.error()));
    gpu::clear_sky_override(renderer);
    gpu::reset_render_scratch(renderer);
    return Value(Value::Object{
        {"depth_coverage", std::isfinite(*coverage) ? Value(*coverage) : Value(nullptr)},
        {"pixels", probe::pixel_classes(*colours)},
        {"render", diag::write_render_stats(last)},
        {"camera", Value(Value::Object{{"eye", array3(camera.eye)}, {"target", array3(camera.target)}})},
    });
}

}  // namespace

std::optional<uint8_t> planet_captured_at(const std::array<float, 3>& point) {
    for (uint8_t k = 0; k < 5; ++k) {
        const sky::SolarBody& b = sky::PLANETS[k];
        const float dx = point[0] - b.center[0], dy = point[1] - b.center[1], dz = point[2] - b.center[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < b.radius + 120.0f) return k;
    }
    return std::nullopt;
}

Result<Value> run_planets_probe(probe::ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The planets scene needs the GPU and the probe world");
    const uint64_t home_seed = ctx.world->seed();
    const uint64_t workers = ctx.options.worker_count;
    // Whatever way the scene ends, the probe world's process-wide settings come back.
    struct RestoreHome {
        const world::World& home;
        ~RestoreHome() { home.apply_kind_settings(); }
    } restore_home{*ctx.world};

    Value::Object report;
    report["bodies"] = bodies_value();
    const auto bake = std::make_shared<const world::PlanetBake>(world::bake_planet_texture(home_seed));

    // The short form lands on the first planet only, the one whose ground is pictured.
    const uint8_t landed = probe::probe_short_form() ? 1 : 5;
    for (uint8_t k = 0; k < landed; ++k) {
        const sky::SolarBody& body = sky::PLANETS[k];
        const std::string name(body.name);
        save::PlaceWorld place =
            save::world_from_snapshot(save::WorldSnapshot{.seed = world::planet_seed(home_seed, k),
                                                          .forest = world::ForestGenerator::Models,
                                                          .terrain = static_cast<world::WorldKind>(k)},
                                      4, workers, &gpu::pack_built_chunk);
        world::World& planet = place.world;
        if (static_cast<uint8_t>(planet.kind()) != k) return fail(name + " world");

        // The survey: 60 × 60 columns about the world's middle.
        int32_t lowest = INT32_MAX, highest = INT32_MIN;
        uint64_t own = 0;
        std::map<std::string, uint64_t> surfaces;
        for (int32_t i = 0; i < 3600; ++i) {
            const world::PlanetColumn c =
                world::planet_surface_blocks(k, planet.seed(), 53 * (i % 60) - 1600, 59 * (i / 60) - 1700);
            if (c.ground_height >= -27) {
                lowest = std::min(lowest, c.ground_height);
                highest = std::max(highest, c.ground_height);
            }
            ++surfaces[std::string(world::block_name(c.surface))];
            const auto b = static_cast<uint16_t>(c.surface);
            own += b >= static_cast<uint16_t>(world::Block::VerdantTurf) &&
                           b <= static_cast<uint16_t>(world::Block::CometIce)
                       ? 1
                       : 0;
        }

        // Coming down from space over the planet, as a trip lands.
        const glm::vec3 approach{body.center[0] + 40.0f, body.center[1] + body.radius + 60.0f,
                                 body.center[2] - 30.0f};
        const Landing landing = planet_landing_point(k, planet, approach);
        // The ground under the landing is generated first: the player stands on loaded chunks only.
        gpu::StreamingUpdate early;
        const auto t0 = PlanetClock::now();
        while (true) {
            gpu::merge_streaming_update(
                early, gpu::streaming_update_from(world::stream_world(planet, landing.arrival.x,
                                                                      landing.arrival.y, landing.arrival.z)));
            const auto [ready, wanted] = world::chunks_ready_around(planet, landing.arrival.x,
                                                                    landing.arrival.y, landing.arrival.z, 2);
            if (ready >= wanted) break;
            if (planet_seconds(t0) >= 180.0) return fail(name + ": chunks timed out");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        game::GameHandle game = game::make_game(planet, true);
        game::set_game_mode(*game, game::GameMode::Dreamer);
        game::teleport_player(game::player_of(*game), game::avatar_of(*game), game::events_of(*game), planet,
                              landing.arrival, landing.drop);
        game::hand_notices(*game, planet);
        for (int i = 0; i < 600 && game::player_of(*game).health > 0.0f; ++i) {
            game::FrameInput neutral{};
            game::game_tick(*game, planet, neutral);
        }
        const glm::vec3 feet = game::player_of(*game).position;
        const world::Block under =
            world::block_at(planet, {base::floor_to<int32_t>(feet.x), base::floor_to<int32_t>(feet.y - 0.3f),
                                     base::floor_to<int32_t>(feet.z)});
        const glm::vec3 leaving = planet_leaving_point(k, feet, false);
        const auto captured = planet_captured_at({leaving.x, leaving.y, leaving.z});
        const bool lands_again = captured && *captured == k;

        Value::Object surface_counts;
        for (const auto& [block, count] : surfaces)
            surface_counts[block] = Value(count);
        Value::Object o;
        o["seed"] = Value(planet.seed());
        o["height_range"] = Value(Value::Array{Value(lowest), Value(highest)});
        o["own_block_share"] = Value(double(own) / 3600.0);
        o["surfaces"] = Value(std::move(surface_counts));
        o["arrival"] = planet_vec(landing.arrival);
        o["drop_m"] = planet_f32(landing.drop);
        o["feet"] = planet_vec(feet);
        o["standing_on"] = Value(world::block_name(under));
        o["gravity"] = planet_f32(game::place_gravity(planet));
        o["leaving_to"] = planet_vec(leaving);
        o["leaving_lands_again"] = Value(lands_again);
        if (!world::is_solid(under))
            return fail(name + ": landing must stand on rock: " + base::json::to_compact(Value(o)));
        if (lands_again)
            return fail(name + ": leaving must not land again at once: " + base::json::to_compact(Value(o)));
        if (k == 0) {
            auto view = ground_view(ctx, planet, feet, std::move(early), bake,
                                    "planet-" + std::string(body.id) + "-view");
            if (!view) return fail(std::move(view.error()));
            o["view"] = std::move(*view);
        }
        report[std::string(body.id)] = Value(std::move(o));
        game.reset();
    }

    // Tharros from space above the home world.
    {
        world::World home =
            world::World::create(home_seed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1,
                                 workers, &gpu::pack_built_chunk);
        gpu::Renderer& renderer = *ctx.renderer;
        const probe::ChunksSetAside aside(renderer);
        install_home_bake(renderer, bake);
        probe::ProbeContext pc = probe::fixture_context(ctx, home);
        const sky::SolarBody& tharros = sky::PLANETS[6];
        const probe::ProbeCamera camera{{8000.0f, 26500.0f, 3000.0f}, tharros.center, probe::kProbeFov};
        gpu::StreamingUpdate first =
            gpu::streaming_update_from(world::stream_world(home, 8000.0f, 26500.0f, 3000.0f));
        gpu::RenderStats last;
        for (int i = 0; i < 4; ++i) {
            gpu::StreamingUpdate update = i == 0 ? std::move(first) : gpu::StreamingUpdate{};
            auto stats = probe::render_probe_frame(pc, camera, 2.0f, update);
            if (!stats) return fail(std::move(stats.error()));
            last = *stats;
        }
        if (auto shot = probe::save_probe_shot(pc, "solar-tharros-from-space"); !shot)
            return fail(std::move(shot.error()));
        auto colours = probe::read_back(pc, false);
        if (!colours) return fail(std::move(colours.error()));
        report["tharros_from_space"] = Value(Value::Object{{"eye", array3(camera.eye)},
                                                           {"pixels", probe::pixel_classes(*colours)},
                                                           {"render", diag::write_render_stats(last)}});
        gpu::clear_sky_override(renderer);
        gpu::reset_render_scratch(renderer);
    }

    Value out(std::move(report));
    const Value* warm = out.find("tharros_from_space");
    warm = warm ? warm->find("pixels") : nullptr;
    warm = warm ? warm->find("warm") : nullptr;
    if (!(warm && warm->as_number() && *warm->as_number() > 0.05))
        return fail("Tharros must fill part of the view: " + base::json::to_compact(out));
    return out;
}

}  // namespace mf::app
