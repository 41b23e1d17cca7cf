#include "app/probes/space_probes.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "app/probes/worlds_probe.h"
#include "app/scene/cosmetics_state.h"
#include "app/scene/scene.h"
#include "app/window/debug_view.h"
#include "app/window/i18n.h"
#include "app/worlds/trips.h"
#include "base/json.h"
#include "base/log.h"
#include "base/num.h"
#include "base/switches.h"
#include "cosmetics/worn.h"
#include "diag/overlay.h"
#include "diag/stats_records.h"
#include "game/avatar/avatar_view.h"
#include "game/commands/commands_view.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/creatures/creatures_view.h"
#include "game/game_states.h"
#include "game/records/effects_state.h"
#include "game/shell.h"
#include "game/spacecraft/spacecraft_view.h"
#include "game/surroundings/surroundings_view.h"
#include "game/tick.h"
#include "game/weapons/weapons_view.h"
#include "gpu/frame/timings.h"
#include "gpu/sky/curvature.h"
#include "gpu/sky/sky_moon_ball.h"
#include "gpu/terrain/geometry.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/gpu_objects.h"
#include "probe/shared/report_values.h"
#include "probe/shared/shots.h"
#include "probe/space/space_helpers.h"
#include "probe/space/swap_fit.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "save/places.h"
#include "save/session.h"
#include "sky/planets.h"
#include "sky/sky_bodies.h"
#include "sky/sky_moon.h"
#include "world/planets/body_relief.h"
#include "world/planets/moon.h"
#include "world/planets/planet_columns.h"
#include "world/seeds/world_kind.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/altitude_stream.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 1.0f / 60.0f;
constexpr glm::vec3 kStart{-263.9375f, 79.0625f, 1333.9375f};
constexpr float kStartYaw = 1.1671677f;
constexpr float kStartPitch = -1.0478f;
constexpr glm::vec3 kLandingTarget{2600.0f, 6000.0f, -3400.0f};
constexpr int32_t kViewRadius = 6;

float ms_since(Clock::time_point from) {
    const auto d = Clock::now() - from;
    return d.count() < 0 ? 0.0f : std::chrono::duration<float, std::milli>(d).count();
}

Value f32(float v) {
    return std::isfinite(v) ? base::json::to_value(v) : Value(nullptr);
}

Value vec3(glm::vec3 v) {
    return Value(Value::Array{f32(v.x), f32(v.y), f32(v.z)});
}

}  // namespace

SpaceProbeState::SpaceProbeState(uint64_t seed) : session(seed) {}
SpaceProbeState::~SpaceProbeState() = default;

uint8_t open_place(const world::World& world) {
    const auto kind = static_cast<uint8_t>(world.kind());
    if (kind < 8) return kind;
    if (world.kind() == world::WorldKind::Hell) return sky::kHell;
    if (world.kind() == world::WorldKind::Moon) return sky::kMoon;
    return sky::kOverworld;
}

// The player's camera and actors as the run draws them (what its player wears, its trail and pet);
// a scene not bound to the run draws them with nothing worn.
namespace {
probe::PlayerActors player_actors_of(const SpaceProbeState& s) {
    if (s.ctx.options.player_actors) return s.ctx.options.player_actors(*s.game, *s.world);
    const cosmetics::Equipped none;
    CosmeticsState still;
    return probe_player_actors(*s.game, *s.world, none, still);
}
}  // namespace

void SpaceProbeState::bind_context(probe::GpuObjects& g, const std::filesystem::path& out_dir,
                                   const probe::ProbeOptions& options, uint64_t seed) {
    ctx.out_dir = out_dir;
    ctx.options = options;
    ctx.gpu = g.ctx.get();
    ctx.renderer = &*g.renderer;
    ctx.target = &*g.target;
    ctx.readback = &*g.readback;
    ctx.world = world.get();
    ctx.game = game.get();
    ctx.seed = seed;
    ctx.width = options.width;
    ctx.height = options.height;
}

// The counts the debug overlay shows: living creatures and beasts, arrows and particles.
Value entity_counts_value(const game::Game& game) {
    const auto& creatures = game::creatures_of(game);
    uint64_t alive = 0, beasts = 0;
    for (const auto& c : creatures.creatures)
        alive += c.health != 0 ? 1 : 0;
    for (const auto& b : creatures.hostiles)
        beasts += b.health != 0 ? 1 : 0;
    const game::Player& p = game::player_of(game);
    Value::Object o;
    o["creatures"] = Value(alive);
    o["beasts"] = Value(beasts);
    o["arrows"] = Value(static_cast<uint64_t>(game::weapons_of(game).arrows.size()));
    o["particles"] = Value(static_cast<uint64_t>(game::effects_of(game).splash.droplets.size()));
    o["yaw"] = f32(p.yaw);
    o["pitch"] = f32(p.pitch);
    o["velocity"] = vec3(p.velocity);
    o["grounded"] = Value(p.grounded != 0);
    return Value(std::move(o));
}

// The debug overlay's report lines for the scene, with the last render's figures when given.
Value overlay_report(const world::World& world, const game::Game& game,
                     const std::optional<gpu::RenderStats>& render) {
    diag::DebugInputs in =
        debug_inputs(world, game::player_of(game), game::aim_of(game), game::avatar_of(game),
                     game::creatures_of(game), game::effects_of(game));
    in.render = render;
    const diag::DebugOverlay overlay = diag::debug_overlay(
        in, diag::FrameSamples{}, frame_timing(render, std::array<float, 13>{}), &translate);
    Value::Array lines;
    const std::string text = diag::debug_report_text(overlay);
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) lines.emplace_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return Value(std::move(lines));
}

Value worker_value(const world::World& world) {
    const world::StreamCounts c = world.stream_counts();
    return diag::write_worker_stats({c.loaded, c.in_flight, c.workers});
}

namespace {

save::Dimension dimension_of(uint8_t place) {
    if (place == sky::kHell) return save::HellPlace{};
    if (place == sky::kMoon) return save::MoonPlace{};
    if (place < 8) return static_cast<save::PlanetId>(place);
    return save::Overworld{};
}

uint8_t place_byte(const save::Dimension& d) {
    if (std::holds_alternative<save::HellPlace>(d)) return sky::kHell;
    if (std::holds_alternative<save::MoonPlace>(d)) return sky::kMoon;
    if (const auto* planet = std::get_if<save::PlanetId>(&d)) return static_cast<uint8_t>(*planet);
    return sky::kOverworld;
}

// The renderer's body index of the open world: a planet k draws as body k + 2, anything else 1.
uint8_t body_index_of(const world::World& world) {
    const auto kind = static_cast<uint8_t>(world.kind());
    return kind < 8 ? static_cast<uint8_t>(kind + 2) : 1;
}

uint64_t crafts_near(const game::Game& game, float radius) {
    const glm::vec3 p = game::player_of(game).position;
    uint64_t n = 0;
    for (const auto& craft : game::spacecraft_of(game).crafts) {
        const glm::vec3 d = craft.position - p;
        n += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < radius ? 1 : 0;
    }
    return n;
}

bool at_craft_controls(const game::Game& game) {
    return game::spacecraft_of(game).craft_piloted.has_value();
}

// The living creatures of the home world's own species. The Moon has creatures of its own (the
// legion roster's Moon rows, kinds past the built-in ones), which are not Tovaland's.
uint64_t home_species_alive(const game::Game& game) {
    uint64_t n = 0;
    for (const auto& c : game::creatures_of(game).creatures)
        n += c.health != 0 && c.kind < game::kBuiltinSpecies ? 1 : 0;
    return n;
}

Value passes_value(const gpu::RenderStats& stats) {
    if (!stats.gpu_passes) return Value(nullptr);
    Value::Object o;
    const auto& names = gpu::pass_names();
    for (size_t i = 0; i < names.size(); ++i)
        o[std::string(names[i])] = f32((*stats.gpu_passes)[i]);
    return Value(std::move(o));
}

bool horizon_missing(const world::World& world) {
    return world.kind() != world::WorldKind::Hell && !world::horizon_ready(world);
}

// Water cells within 64 blocks across and 40 down to 60 up of the feet (unloaded cells are dry).
uint64_t water_blocks_around(const world::World& world, glm::vec3 feet) {
    const int32_t fx = base::floor_to<int32_t>(feet.x), fy = base::floor_to<int32_t>(feet.y),
                  fz = base::floor_to<int32_t>(feet.z);
    uint64_t n = 0;
    for (int32_t dx = -64; dx <= 64; ++dx)
        for (int32_t dz = -64; dz <= 64; ++dz)
            for (int32_t dy = -40; dy <= 60; ++dy)
                n += world::block_at(world, {fx + dx, fy + dy, fz + dz}) == world::Block::Water ? 1 : 0;
    return n;
}

// The avatar's weight and air where the open world is.
std::pair<float, bool> gravity_and_air(const world::World& world) {
    const auto kind = static_cast<uint8_t>(world.kind());
    if (kind < 8) return {18.4f * sky::PLANETS[kind].gravity, kind >= 5};
    if (world.kind() == world::WorldKind::Moon) return {0.16f * 18.4f, true};
    return {18.4f, false};
}

// The scene's trip: the world left goes into the register, the target's world opens and the
// player arrives as the game's own trips place it (a Dreamer leaving the Moon comes out over the
// same place of the sky Moon's sphere; the Moon and the home world are entered at their spawn).
// The trip's record, its swap fit still to be filled in.
Value::Object carry_out(SpaceProbeState& s, uint8_t target, std::string_view label) {
    const game::Player& before = game::player_of(*s.game);
    const glm::vec3 from = before.position;
    const uint64_t near_before = crafts_near(*s.game, 60.0f);
    const uint8_t here = open_place(*s.world);
    const auto t0 = Clock::now();
    Arrival arrival = travel_to_world(*s.world, *s.game, s.session, dimension_of(target), from, s.view_radius,
                                      s.workers, &gpu::pack_built_chunk);
    const float travel_ms = ms_since(t0);
    glm::vec3 at;
    if (here == sky::kMoon && target == sky::kOverworld && before.mode == game::GameMode::Dreamer) {
        const sky::ZoneBody& moon = sky::kSkyBodies[0];
        at = sky::surface_to_sphere(moon.centre, moon.radius, from).position;
    } else {
        const auto spawn = arrival.world.spawn_point();
        at = glm::vec3(spawn[0], spawn[1], spawn[2]);
    }
    game::teleport_player(game::player_of(*arrival.game), game::avatar_of(*arrival.game),
                          game::events_of(*arrival.game), arrival.world, at, 0.0f);
    game::hand_notices(*arrival.game, arrival.world);
    // The renderer drops the chunks of the world left; the world entered streams its own.
    gpu::StreamingUpdate drop;
    for (const auto& [key, chunk] : s.ctx.renderer->meshes.chunks)
        drop.evicted.push_back(key);
    gpu::reset_render_scratch(*s.ctx.renderer);
    s.ctx.renderer->known_lanterns = {};
    s.world = std::make_unique<world::World>(std::move(arrival.world));
    s.game = std::move(arrival.game);
    s.ctx.world = s.world.get();
    s.ctx.game = s.game.get();
    world::reset_altitude_streaming();
    gpu::StreamingUpdate fresh = gpu::streaming_update_from(world::stream_world(*s.world, at.x, at.y, at.z));
    const uint64_t handed = fresh.meshes.size();
    gpu::merge_streaming_update(drop, std::move(fresh));
    s.handoff = std::move(drop);

    Value::Object trip;
    trip["label"] = Value(std::string(label));
    trip["to"] = Value(probe::place_text(target));
    trip["from"] = vec3(from);
    trip["at"] = vec3(game::player_of(*s.game).position);
    // Our trips open the destination when they happen: never seamless, nothing prepared ahead.
    trip["seamless"] = Value(false);
    trip["ready"] = Value(false);
    trip["meshes_handed"] = Value(handed);
    trip["travel_ms"] = f32(travel_ms);
    trip["standby_before"] = Value(nullptr);
    trip["crafts_near_before"] = Value(near_before);
    trip["crafts_near_after"] = Value(crafts_near(*s.game, 60.0f));
    trip["swap_fit"] = Value(nullptr);
    base::log("[{}] {}: trip to {} · arrival ({:.1f}, {:.1f}, {:.1f})",
              s.swap_fit == SwapFitKind::RoundTrip ? "espace3" : "lune", label, probe::place_text(target),
              at.x, at.y, at.z);
    return trip;
}

std::string position_text(glm::vec3 p) {
    return "[" + base::json::to_compact(f32(p.x)) + ", " + base::json::to_compact(f32(p.y)) + ", " +
           base::json::to_compact(f32(p.z)) + "]";
}

// The body the avatar's position lies near in the sky of the home surface, and the view of it
// from the player's camera; none off the home surface or away from every body.
std::optional<probe::PreSwap> pre_swap_view(const SpaceProbeState& s) {
    if (open_place(*s.world) != sky::kOverworld) return std::nullopt;
    const glm::vec3 feet = game::player_of(*s.game).position;
    const auto zone = sky::site_zone_at(feet, 4000.0f);
    if (!zone) return std::nullopt;
    probe::PreSwap pre;
    pre.camera = player_actors_of(s).camera;
    const glm::vec3 eye(pre.camera.eye[0], pre.camera.eye[1], pre.camera.eye[2]);
    const gpu::BodySphere sphere{zone->centre, zone->radius, static_cast<int32_t>(zone->circumference),
                                 zone->body};
    const gpu::BodyView view = gpu::body_direction(sphere, feet, eye);
    pre.viewpoint = view.position;
    pre.rotation = view.rotation;
    pre.body = zone->body;
    // What the sky draws there: the Moon's ball, or the planet's surface facing the viewer.
    pre.drawn = zone->body == sky::kMoon ? gpu::sky_moon_ball(sky::kOverworld, eye).has_value()
                                         : gpu::body_near_point(std::nullopt, eye, eye).kind == zone->body;
    return pre;
}

// A capture of the view just before a trip to the Moon: the frame rendered with the probe switch
// on (the ball drawn magenta) and its magenta mask; none when the render or read-back fails.
struct Capture {
    probe::PreSwap view;
    std::vector<float> mask;
    uint32_t width = 0, height = 0;
};

std::optional<Capture> capture_before_moon(SpaceProbeState& s) {
    auto pre = pre_swap_view(s);
    if (!pre || pre->body != sky::kMoon) return std::nullopt;
    const probe::PlayerActors actors = player_actors_of(s);
    gpu::StreamingUpdate none;
    gpu::set_probe_switch(true);
    auto stats = probe::render_probe_frame(s.ctx, pre->camera, s.clock, none, actors.parts, actors.instances);
    gpu::set_probe_switch(false);
    if (!stats) return std::nullopt;
    auto pixels = probe::read_back(s.ctx, false);
    if (!pixels || pixels->empty()) return std::nullopt;
    const glm::vec3 eye(pre->camera.eye[0], pre->camera.eye[1], pre->camera.eye[2]);
    const bool relief_shown = sky::moon_relief_shown({false, 0, eye, world::body_relief_ready()});
    base::log("[lune] pre-swap colours (sampled, /32): {}; relief shown: {}",
              probe::colour_map_text(probe::sampled_colours(*pixels)), relief_shown ? "true" : "false");
    return Capture{*pre, probe::magenta_mask(*pixels), s.ctx.width, s.ctx.height};
}

// The open world's view after the swap: the player's camera and the curved world's rotation.
probe::PostSwap post_swap_view(const SpaceProbeState& s) {
    probe::PostSwap after;
    after.camera = player_actors_of(s).camera;
    const glm::vec3 feet = game::player_of(*s.game).position;
    const gpu::SceneWorld scene = gpu::scene_world_of(world::scene_view_of(*s.world), feet);
    if (const auto bent = gpu::world_curvature_rotation(scene.curvature)) {
        after.rotation = bent->rotation;
        after.origin = bent->pivot;
    } else {
        after.origin = feet;
    }
    return after;
}

// The relief bake of a body for a seed as a height sampler, once baked.
std::optional<probe::GroundSampler> relief_sampler(uint8_t place, uint64_t seed) {
    const auto body = probe::swap_body(place);
    if (!body) return std::nullopt;
    auto map = world::body_relief_cached(body->code, seed);
    if (!map) return std::nullopt;
    const float texel = body->texel;
    return probe::GroundSampler(
        [map, texel](float x, float z) { return world::relief_tile_texel(*map, x, z, texel); });
}

// The real ground of a body's world: the Moon's column height plus one, a planet's ground (or its
// sea's surface, when higher).
probe::GroundSampler ground_sampler(uint8_t place, uint64_t seed) {
    if (place == sky::kMoon)
        return [seed](float x, float z) {
            return static_cast<float>(
                world::moon_column(seed, base::floor_to<int32_t>(x), base::floor_to<int32_t>(z)).height + 1);
        };
    return [seed, place](float x, float z) {
        const world::PlanetColumn c =
            world::planet_surface_blocks(place, seed, base::floor_to<int32_t>(x), base::floor_to<int32_t>(z));
        return static_cast<float>(c.fluid ? std::max(c.fluid_level, c.ground_height) : c.ground_height);
    };
}

Value moon_fit(const SpaceProbeState& s, const Capture& capture) {
    const auto relief = relief_sampler(sky::kMoon, s.world->seed());
    if (!relief) return Value(Value::Object{{"error", Value("no relief")}});
    const auto body = probe::swap_body(sky::kMoon);
    const probe::ShaderFormula pixels = probe::compare_shader_formula(
        capture.view, capture.mask, capture.width, capture.height, body->radius, *relief);
    return probe::moon_swap_fit(capture.view, pixels, post_swap_view(s), *relief,
                                ground_sampler(sky::kMoon, s.world->seed()), body->radius);
}

Value round_trip_fit(const SpaceProbeState& s, const std::optional<probe::PreSwap>& before, uint8_t target,
                     glm::vec3 from) {
    const glm::vec3 at = game::player_of(*s.game).position;
    probe::RoundTripAfter after;
    after.view = post_swap_view(s);
    if (probe::swap_body(target)) {
        after.ground = ground_sampler(target, s.world->seed());
        after.ground_at_arrival = after.ground(at.x, at.z);
        after.relief = relief_sampler(target, s.world->seed());
    }
    const glm::vec3 eye(after.view.camera.eye[0], after.view.camera.eye[1], after.view.camera.eye[2]);
    after.sun_bent = gpu::planet_curvature(gpu::round_world_of_kind(static_cast<uint8_t>(s.world->kind())),
                                           probe::space_sun_direction(s.clock), eye);
    return probe::round_trip_swap_fit(before, target, from, at, s.clock, after);
}

float ms_between(Clock::time_point a, Clock::time_point b) {
    return b < a ? 0.0f : std::chrono::duration<float, std::milli>(b - a).count();
}

}  // namespace

SpaceFrame space_frame_step(SpaceProbeState& s, const game::FrameInput& input, bool force_render,
                            std::string_view label) {
    SpaceFrame out;
    const auto start = Clock::now();
    ++s.frame_count;
    // Arrival check: entering a body's sphere, or climbing out of the Moon, asks for a trip.
    {
        const game::Player& p = game::player_of(*s.game);
        game::PendingTrip& slot = game::trip_of(*s.game);
        if (!game::trip_pending(slot) && p.health > 0.0f) {
            const uint8_t place = open_place(*s.world);
            if (const auto target = probe::arrival_target(place, {p.position.x, p.position.y, p.position.z},
                                                          place == sky::kMoon, body_index_of(*s.world)))
                game::request_trip(slot, *target, game::kTripApp);
        }
    }
    if (const auto due = game::take_trip(game::trip_of(*s.game))) {
        if (due->target != open_place(*s.world) && due->target <= sky::kMoon) {
            try {
                const glm::vec3 from = game::player_of(*s.game).position;
                std::optional<Capture> capture;
                std::optional<probe::PreSwap> pre;
                if (s.swap_fit == SwapFitKind::Moon && due->target == sky::kMoon)
                    capture = capture_before_moon(s);
                else if (s.swap_fit == SwapFitKind::RoundTrip)
                    pre = pre_swap_view(s);
                Value::Object trip = carry_out(s, due->target, label);
                if (capture)
                    trip["swap_fit"] = moon_fit(s, *capture);
                else if (s.swap_fit == SwapFitKind::RoundTrip)
                    trip["swap_fit"] = round_trip_fit(s, pre, due->target, from);
                s.trips.emplace_back(std::move(trip));
            } catch (...) {
                s.panics.push_back(std::string(label) + ": trip to " + probe::place_text(due->target) + ": " +
                                   probe::panic_message(std::current_exception()));
                out.total_ms = ms_since(start);
                return out;
            }
        }
    }
    const auto stream_start = Clock::now();
    const game::Player& p = game::player_of(*s.game);
    gpu::StreamingUpdate fresh;
    try {
        fresh = gpu::streaming_update_from(
            world::altitude_stream(*s.world, p.position.x, p.position.y, p.position.z, p.velocity.y));
    } catch (...) {
        s.panics.push_back(std::string(label) +
                           ": stream: " + probe::panic_message(std::current_exception()));
    }
    gpu::StreamingUpdate update;
    if (s.handoff) {
        update = std::move(*s.handoff);
        s.handoff.reset();
        gpu::merge_streaming_update(update, std::move(fresh));
    } else {
        update = std::move(fresh);
    }
    const auto tick_start = Clock::now();
    out.stream_ms = ms_between(stream_start, tick_start);
    try {
        game::FrameInput copy = input;
        game::game_tick(*s.game, *s.world, copy);
    } catch (...) {
        s.panics.push_back(std::string(label) + ": step at " +
                           position_text(game::player_of(*s.game).position) + ": " +
                           probe::panic_message(std::current_exception()));
    }
    const auto render_start = Clock::now();
    out.tick_ms = ms_between(tick_start, render_start);
    s.clock += kStep;
    const bool brought = !update.meshes.empty() || !update.evicted.empty() || update.horizon;
    if (brought || force_render) {
        try {
            const probe::PlayerActors actors = player_actors_of(s);
            auto stats = probe::render_probe_frame(s.ctx, actors.camera, s.clock, update, actors.parts,
                                                   actors.instances);
            if (!stats)
                s.panics.push_back(std::string(label) + ": render: " + stats.error().chain());
            else
                out.stats = *stats;
        } catch (...) {
            s.panics.push_back(std::string(label) +
                               ": render panic: " + probe::panic_message(std::current_exception()));
        }
        out.render_ms = ms_since(render_start);
    }
    out.total_ms = ms_since(start);
    return out;
}

namespace {

// The Moon trip's cadence: a frame rendered every `render_every`th step, or on news.
std::optional<gpu::RenderStats> lune_frame_step(SpaceProbeState& s, const game::FrameInput& input,
                                                uint32_t render_every, std::string_view label) {
    const bool force = (s.frame_count + 1) % std::max<uint32_t>(render_every, 1) == 0;
    return space_frame_step(s, input, force, label).stats;
}

// Four frames of the player's view with nothing new streamed, the last three read back.
Result<gpu::RenderStats> render_view(SpaceProbeState& s) {
    gpu::RenderStats last;
    for (int i = 0; i < 4; ++i) {
        const probe::PlayerActors actors = player_actors_of(s);
        gpu::StreamingUpdate none;
        auto stats =
            probe::render_probe_frame(s.ctx, actors.camera, s.clock, none, actors.parts, actors.instances);
        if (!stats) return fail(std::move(stats.error()));
        last = *stats;
    }
    return last;
}

bool near_ready(const SpaceProbeState& s, int32_t radius) {
    const auto [ready, wanted] = world::chunks_ready_around(*s.world, kStart.x, kStart.y, kStart.z, radius);
    return ready >= wanted;
}

// A leg: steps until `done` holds after one (none when it holds already) or `cap` steps ran.
template <class Done>
uint64_t run_leg(SpaceProbeState& s, const game::FrameInput& input, uint32_t render_every,
                 std::string_view label, uint64_t cap, Done done) {
    const auto start = Clock::now();
    uint64_t ticks = 0;
    while (!done() && ticks < cap) {
        (void)lune_frame_step(s, input, render_every, label);
        ++ticks;
    }
    base::log("[lune] leg {}: {} ticks in {:.0f} ms", label, ticks, ms_since(start));
    return ticks;
}

}  // namespace

Result<void> run_lune_probe(const std::filesystem::path& out_dir, const probe::ProbeOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    if (ec) return fail(Error::from_errno(ec.value(), "creating the probe folder " + out_dir.string()));
    const uint64_t seed = probe::lune_seed_setting(base::switch_value(base::Switch::LuneSeed));

    probe::GpuObjects g;
    if (auto opened = probe::open_gpu_objects(g, options.software, options.width, options.height); !opened)
        return fail(std::move(opened.error()));
    g.renderer->view = world::view_range_of(kViewRadius);

    const uint64_t workers = probe_worker_count(options.workers, std::thread::hardware_concurrency());

    // The home world is opened once to time it and dropped; the Moon world stays.
    auto t0 = Clock::now();
    {
        const world::World home = world::World::create(seed, world::ForestGenerator::Models,
                                                       world::WorldKind::Biomes, kViewRadius, workers);
    }
    const float home_ms = ms_since(t0);
    const uint64_t moon_seed = world::moon_seed(seed);
    t0 = Clock::now();
    auto moon = std::make_unique<world::World>(world::World::create(moon_seed, world::ForestGenerator::Models,
                                                                    world::WorldKind::Moon, kViewRadius,
                                                                    workers, &gpu::pack_built_chunk));
    const float open_ms = ms_since(t0);
    // The Moon's relief bake starts now, in the background: the trips' swap fit casts its rays into
    // it, and it is ready long before the first trip.
    (void)world::body_relief_cached(world::kMoonBodyKind, moon_seed);

    SpaceProbeState s(moon_seed);
    s.home_seed = seed;
    s.workers = workers;
    s.session.dimension.current = save::MoonPlace{};
    s.session.dimension.moon_unlocked = true;
    s.session.dimension.hell_unlocked = false;
    s.session.dimension.parked = save::WorldSnapshot{
        .seed = seed, .forest = world::ForestGenerator::Models, .terrain = world::WorldKind::Biomes};
    s.world = std::move(moon);
    s.game = game::make_game(*s.world, true);
    game::set_game_mode(*s.game, game::GameMode::Dreamer);
    (void)game::place_player_at(game::player_of(*s.game), game::avatar_of(*s.game), game::events_of(*s.game),
                                *s.world, kStart, kStartYaw, kStartPitch);
    game::hand_notices(*s.game, *s.world);
    world::reset_altitude_streaming();
    s.bind_context(g, out_dir, options, moon_seed);

    const game::FrameInput neutral{};
    const auto sleep5 = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };

    // Settle on the Moon, then stand.
    t0 = Clock::now();
    while (!near_ready(s, kViewRadius) && ms_since(t0) < 240000.0f) {
        (void)lune_frame_step(s, neutral, 30, "moon_settle");
        sleep5();
    }
    // The short form stands a tenth as long and looks out to a third of the farthest view radius.
    const bool short_form = probe::probe_short_form();
    const int stand_frames = short_form ? 60 : 600;
    const int32_t max_view_radius = short_form ? 8 : 24;
    for (int i = 0; i < stand_frames; ++i)
        (void)lune_frame_step(s, neutral, 120, "moon_stand");
    base::log("[lune] settled and stood on the Moon in {:.0f} ms", ms_since(t0));

    // The user view.
    auto view = render_view(s);
    if (!view) return fail(std::move(view.error()));
    auto coverage = probe::save_probe_shot(s.ctx, "lune-user-view");
    if (!coverage) return fail(std::move(coverage.error()));
    auto colours = probe::read_back(s.ctx, false);
    if (!colours) return fail(std::move(colours.error()));
    const glm::vec3 feet = game::player_of(*s.game).position;
    Value::Object audit;
    audit["seed"] = Value(seed);
    audit["moon_seed"] = Value(moon_seed);
    audit["open_ms"] = f32(open_ms);
    audit["tovaland_open_ms"] = f32(home_ms);
    audit["feet"] = vec3(feet);
    audit["overlay"] = overlay_report(*s.world, *s.game, *view);
    const Value counts = entity_counts_value(*s.game);
    audit["creatures"] = Value(home_species_alive(*s.game));
    audit["creatures_all"] = *counts.find("creatures");
    audit["beasts"] = *counts.find("beasts");
    const auto [gravity, airless] = gravity_and_air(*s.world);
    audit["gravity"] = f32(gravity);
    audit["airless"] = Value(airless);
    audit["oxygen"] = f32(1.0f - game::update_player_climate(*s.game, s.world->kind()).air_hazard);
    audit["water_blocks_64m"] = Value(water_blocks_around(*s.world, feet));
    audit["depth_coverage"] = probe::finite_or_null(*coverage);
    audit["view"] = probe::view_statistics(*colours);
    audit["passes_ms"] = passes_value(*view);
    audit["render"] = diag::write_render_stats(*view);
    audit["world"] = worker_value(*s.world);

    // The far view, uncapped then capped, at view radius 24 (8 in the short form).
    Value::Object max_view;
    for (const auto& [name, uncapped] :
         {std::pair{"before_uncapped", true}, std::pair{"after_capped", false}}) {
        world::set_far_cap_override(uncapped);
        world::reset_world_caches(*s.world);
        gpu::reset_render_scratch(*s.ctx.renderer);
        s.world->set_view_radius(max_view_radius);
        s.ctx.renderer->view = world::view_range_of(max_view_radius);
        const auto start = Clock::now();
        uint64_t ticks = 0;
        while (ms_since(start) < 300000.0f) {
            const bool settled =
                !horizon_missing(*s.world) && near_ready(s, 3) && s.world->stream_counts().in_flight == 0;
            if (settled) break;
            (void)lune_frame_step(s, neutral, 30, "max_view");
            ++ticks;
            sleep5();
        }
        for (int i = 0; i < 60; ++i)
            (void)lune_frame_step(s, neutral, 30, "max_view");
        auto last = render_view(s);
        if (!last) return fail(std::move(last.error()));
        Value::Object c;
        c["reach_m"] = Value(8192.0);
        c["ticks"] = Value(ticks);
        c["settle_s"] = f32(ms_since(start) / 1000.0f);
        c["triangles"] = Value(last->triangles);
        c["horizon_triangles"] = Value(last->horizon_triangles);
        c["passes_ms"] = passes_value(*last);
        c["gpu_ms"] = last->gpu_ms && std::isfinite(*last->gpu_ms) ? f32(*last->gpu_ms) : Value(nullptr);
        max_view[name] = Value(std::move(c));
        base::log("[lune] far view {} settled in {:.0f} ms", name, ms_since(start));
    }
    audit["max_view"] = Value(std::move(max_view));
    world::set_far_cap_override(false);
    world::reset_world_caches(*s.world);
    gpu::reset_render_scratch(*s.ctx.renderer);
    s.world->set_view_radius(kViewRadius);
    s.ctx.renderer->view = world::view_range_of(kViewRadius);
    for (int i = 0; i < 200; ++i) {
        (void)lune_frame_step(s, neutral, 30, "back_to_normal");
        if (near_ready(s, 3)) break;
    }

    // The swap fit of the landing casts its rays into the Moon's relief: the bake asked for at the
    // start is waited for, up to 120 s, so that the report does not hang on how fast it went.
    const auto bake_start = Clock::now();
    while (!world::body_relief_cached(world::kMoonBodyKind, moon_seed) && ms_since(bake_start) < 120000.0f)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    base::log("[lune] the Moon's relief waited for {:.0f} ms", ms_since(bake_start));

    // Off the Moon into space.
    Value::Array legs;
    game::FrameInput takeoff{};
    takeoff.fly_key = 1;
    (void)lune_frame_step(s, takeoff, 1, "takeoff");
    game::FrameInput climb{};
    climb.thrust_key = 1;
    climb.sprint_key = 1;
    const auto is_place = [&](uint8_t place) {
        return [&s, place] { return open_place(*s.world) == place; };
    };
    {
        const uint64_t ticks = run_leg(s, climb, 20, "leave_moon", 7200, is_place(sky::kOverworld));
        legs.push_back(Value(Value::Object{{"leg", "leave_moon"},
                                           {"ticks", ticks},
                                           {"now", probe::place_text(open_place(*s.world))},
                                           {"at", vec3(game::player_of(*s.game).position)}}));
    }
    {
        Value::Array samples;
        for (uint32_t i = 1; i <= 120; ++i) {
            (void)lune_frame_step(s, neutral, 30, "after_leave");
            if (i % 30 != 0) continue;
            const glm::vec3 at = game::player_of(*s.game).position;
            const auto [built, total] = world::chunks_ready_around(*s.world, at.x, at.y, at.z, 3);
            samples.push_back(Value(Value::Object{{"tick", i},
                                                  {"near_built", built},
                                                  {"near_total", total},
                                                  {"horizon_missing", horizon_missing(*s.world)},
                                                  {"y", f32(at.y)}}));
        }
        legs.push_back(Value(Value::Object{{"leg", "after_leave"}, {"samples", Value(std::move(samples))}}));
    }
    const auto frames_pass = [&](uint32_t n) {
        const uint64_t until = uint64_t{s.frame_count} + n;
        return [&s, until] { return until > UINT32_MAX || s.frame_count >= until; };
    };
    {
        const uint64_t ticks = run_leg(s, neutral, 20, "above_moon", 600, frames_pass(240));
        legs.push_back(Value(Value::Object{{"leg", "above_moon"},
                                           {"ticks", ticks},
                                           {"at", vec3(game::player_of(*s.game).position)},
                                           {"standby", Value(nullptr)},
                                           {"overlay", overlay_report(*s.world, *s.game, std::nullopt)}}));
    }
    {
        uint64_t ticks = 0;
        while (open_place(*s.world) != sky::kMoon && ticks < 7200) {
            const glm::vec3 f = game::player_of(*s.game).position;
            const glm::vec3 d = kLandingTarget - f;
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (len > 0.0f) {
                (void)game::place_player_at(game::player_of(*s.game), game::avatar_of(*s.game),
                                            game::events_of(*s.game), *s.world, f + 3.0f * d / len, kStartYaw,
                                            kStartPitch);
                game::hand_notices(*s.game, *s.world);
            }
            (void)lune_frame_step(s, neutral, 20, "land_moon");
            ++ticks;
        }
        legs.push_back(Value(Value::Object{{"leg", "land_moon"},
                                           {"ticks", ticks},
                                           {"now", probe::place_text(open_place(*s.world))},
                                           {"at", vec3(game::player_of(*s.game).position)}}));
    }
    {
        Value frames(nullptr);
        for (uint32_t i = 0; i < 240; ++i) {
            const auto stats = lune_frame_step(s, neutral, 1, "moon_arrival");
            if (stats && stats->upload.queued == 0 && stats->visible_chunks > 8) {
                frames = Value(uint64_t{i});
                break;
            }
        }
        legs.push_back(Value(Value::Object{{"leg", "moon_arrival"},
                                           {"frames_to_ground_drawn", frames},
                                           {"creatures", entity_counts_value(*s.game)}}));
    }
    // Board a spaceship: each id put ahead, then boarded, until the player is at the controls.
    Value craft(nullptr);
    {
        std::vector<std::string> ids;
        const std::string text = game::spacecraft_ids();
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find(' ', at);
            const std::string id = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!id.empty()) ids.push_back(id);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        for (size_t i = 0; i < ids.size() && i < 40; ++i) {
            game::spacecraft_chat_command(*s.game, *s.world, ids[i]);
            game::spacecraft_chat_command(*s.game, *s.world, "board");
            if (at_craft_controls(*s.game)) {
                craft = Value(ids[i]);
                break;
            }
        }
    }
    uint64_t craft_ticks = 0;
    if (!craft.is_null()) {
        game::FrameInput forward{};
        forward.move = {0.0f, 0.3f};
        forward.thrust_key = 1;
        craft_ticks = run_leg(s, forward, 20, "craft_leave_moon", 5400, is_place(sky::kOverworld));
    }
    {
        const uint64_t after = run_leg(s, neutral, 20, "craft_above_moon", 400, frames_pass(180));
        legs.push_back(Value(Value::Object{{"leg", "craft_above_moon"},
                                           {"craft", craft},
                                           {"ticks", craft_ticks},
                                           {"now", probe::place_text(open_place(*s.world))},
                                           {"at", vec3(game::player_of(*s.game).position)},
                                           {"at_controls", at_craft_controls(*s.game)},
                                           {"craft_near", crafts_near(*s.game, 60.0f)},
                                           {"after_ticks", after}}));
    }

    // The register of places through its save text and back.
    s.session.dimension.current = dimension_of(open_place(*s.world));
    const std::string saved = base::json::to_pretty(save::build_dimension_save(s.session.dimension));
    auto read = base::json::from_text<save::DimensionSave>(saved);
    if (!read) return fail(std::move(read.error()));
    const Value roundtrip(Value::Object{{"bytes", static_cast<uint64_t>(saved.size())},
                                        {"current", probe::place_text(place_byte(read->current))},
                                        {"crafts_by_place", read->crafts_by_place}});

    Value::Array panics;
    for (const std::string& p : s.panics)
        panics.emplace_back(p);
    const Value report(Value::Object{{"audit", Value(std::move(audit))},
                                     {"legs", Value(std::move(legs))},
                                     {"trips", Value(std::move(s.trips))},
                                     {"panics", Value(std::move(panics))},
                                     {"save_roundtrip", roundtrip}});
    if (auto written = probe::write_probe_report(out_dir, "lune.json", report); !written)
        return fail(std::move(written.error()));
    return probe::lune_checks(report);
}

}  // namespace mf::app
