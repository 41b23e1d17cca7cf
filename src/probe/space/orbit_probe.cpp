#include "probe/space/orbit_probe.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/report_numbers.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/creatures/creatures_view.h"
#include "game/game_states.h"
#include "game/records/saved/player_values.h"
#include "game/shell.h"
#include "game/tick.h"
#include "gpu/sky/planet_images.h"
#include "probe/shared/context.h"
#include "probe/shared/pixels.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/shots.h"
#include "probe/space/space_views.h"
#include "sky/sky_moon.h"
#include "world/core/terrain_hash.h"
#include "world/gen/maps/planet_bake.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::finite_or_null;
using base::json::Value;

struct OrbitView {
    std::vector<models::PosedPart> parts;
    std::vector<world::ShapeInstance> instances;
    std::string name;
    std::array<float, 3> eye{}, target{};
    float heat = 0.0f;
    float frost = 0.0f;
};

// A fresh game on the probe world in `mode`, standing still at `position`.
game::GameHandle stage_game(const world::World& world, game::GameMode mode, glm::vec3 position,
                            glm::vec3 velocity) {
    game::GameHandle g = game::make_game(world, true);
    game::set_game_mode(*g, mode);
    game::Player& p = game::player_of(*g);
    p.position = p.prev_position = position;
    p.velocity = p.prev_velocity = velocity;
    return g;
}

void tick_n(game::Game& g, world::World& world, const game::FrameInput& input, int n) {
    for (int i = 0; i < n; ++i) {
        game::FrameInput copy = input;
        game::game_tick(g, world, copy);
    }
}

// The frost of a game: its frozen body's, else the game's own.
float frost_of(const game::Game& g) {
    const auto& fallen = game::avatar_of(g).fallen;
    if (fallen && (fallen->cause == game::FallCause::Vacuum || fallen->cause == game::FallCause::Moon))
        return vacuum_frost(fallen->elapsed);
    return game::avatar_of(g).frost;
}

void record_view(std::vector<OrbitView>& views, const ProbeContext& ctx, const game::Game& g,
                 const world::World& world, std::string name, glm::vec3 offset) {
    OrbitView v;
    const glm::vec3 at = game::player_of(g).position + glm::vec3(0.0f, 0.95f, 0.0f);
    const glm::vec3 eye = at + offset;
    v.name = std::move(name);
    v.target = {at.x, at.y, at.z};
    v.eye = {eye.x, eye.y, eye.z};
    // The game's drawing of the avatar and its objects, as the shell gathers them.
    if (ctx.options.player_actors) {
        PlayerActors actors = ctx.options.player_actors(g, world);
        v.parts = std::move(actors.parts);
        v.instances = std::move(actors.instances);
    }
    v.heat = game::avatar_of(g).reentry_heat;
    v.frost = frost_of(g);
    views.push_back(std::move(v));
}

double number_in(const Value& views, std::string_view view, std::string_view key) {
    const Value* v = views.find(view);
    const Value* n = v ? v->find(key) : nullptr;
    return n && n->as_number() ? *n->as_number() : 0.0;
}

}  // namespace

std::string death_line(const std::optional<game::PlayerFall>& fallen) {
    if (!fallen) return "alive";
    switch (fallen->cause.kind) {
        case game::FallCause::Impact:
            return "A hard fall on the trail.";
        case game::FallCause::Drowned:
            return "You ran out of breath underwater.";
        case game::FallCause::Rirarod:
            return "Struck down by a Rirarod.";
        case game::FallCause::Thornhound:
            return "Caught by a Thornhound.";
        case game::FallCause::Beast:
            return game::species_of(fallen->cause.beast).death_line;
        case game::FallCause::Frozen:
            return "The icy water chilled you to the bone.";
        case game::FallCause::Quicksand:
            return "Swallowed by the quicksand.";
        case game::FallCause::Lava:
            return "Burned to cinders in the lava.";
        case game::FallCause::Vacuum:
            return "No suit, no air: the vacuum of space froze the breath in your throat.";
        case game::FallCause::Moon:
            return "Choked and frozen solid on the airless moon.";
        case game::FallCause::Reentry:
            return "Burned up falling back through the atmosphere.";
    }
    return "alive";
}

float vacuum_frost(float elapsed) {
    return 0.85f * world::smooth01((elapsed - 0.8f) / 2.6f);
}

OrbitPixels orbit_pixels(std::span<const uint8_t> rgba) {
    OrbitPixels out;
    const size_t n = rgba.size() / 4;
    if (n == 0) return out;
    uint64_t warm = 0, icy = 0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const int r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
        sum += pixel_luma(uint8_t(r), uint8_t(g), uint8_t(b));
        warm += r >= 181 && r > b + 70 ? 1 : 0;
        icy += b >= 151 && b > r + 10 ? 1 : 0;
    }
    out.luminance = sum / double(n);
    out.warm = double(warm) / double(n);
    out.icy = double(icy) / double(n);
    return out;
}

Result<void> check_reentry_plasma(const Value& views) {
    const double dive = number_in(views, "orbit-reentry", "warm_share");
    const double floating = number_in(views, "orbit-float", "warm_share");
    if (!(dive > floating + 0.02))
        return fail("Re-entry plasma not visible: " + base::json::to_compact(views));
    return {};
}

Result<Value> run_orbit_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The orbit scene needs the GPU and the probe world");
    world::World& world = *ctx.world;
    std::vector<OrbitView> views;
    const game::FrameInput neutral{};
    game::FrameInput push{};
    push.move = {0.0f, 1.0f};
    game::FrameInput dive = push;
    dive.sprint_key = 1;
    const auto speed = [](const game::Game& g) { return glm::length(game::player_of(g).velocity); };

    // Floating weightless in space.
    Value::Object floating;
    {
        auto g = stage_game(world, game::GameMode::Dreamer, {0.0f, 6000.0f, 0.0f}, glm::vec3(0.0f));
        game::player_of(*g).camera_mode = 1;
        tick_n(*g, world, push, 120);
        floating["speed_after_2s_push"] = f32_value(speed(*g));
        tick_n(*g, world, neutral, 240);
        floating["speed_after_4s_coast"] = f32_value(speed(*g));
        const game::AvatarState& a = game::avatar_of(*g);
        floating["blend"] = f32_value(a.float_level);
        floating["attitude_rad"] =
            Value(Value::Array{f32_value(a.space_lean[0]), f32_value(a.space_lean[1])});
        record_view(views, ctx, *g, world, "orbit-float", {3.2f, 0.8f, 2.4f});
    }

    // No suit in the vacuum: dead at once, drifting frozen.
    Value::Object vacuum;
    {
        auto g = stage_game(world, game::GameMode::Normal, {0.0f, 1200.0f, 0.0f}, glm::vec3(0.0f));
        tick_n(*g, world, neutral, 1);
        vacuum["one_shot"] = Value(game::player_of(*g).health == 0.0f);
        vacuum["cause"] = Value(death_line(game::avatar_of(*g).fallen));
        const glm::vec3 p1 = game::player_of(*g).position;
        tick_n(*g, world, neutral, 60);
        record_view(views, ctx, *g, world, "orbit-vacuum-clutch", {-0.9f, 0.5f, -2.6f});
        // The clutching pose's bones are not posed outside the drawing: no distance to report.
        vacuum["fists_to_throat_m"] = Value(nullptr);
        tick_n(*g, world, neutral, 240);
        const auto& fallen = game::avatar_of(*g).fallen;
        vacuum["screen_frost"] = f32_value(
            fallen && (fallen->cause == game::FallCause::Vacuum || fallen->cause == game::FallCause::Moon)
                ? vacuum_frost(fallen->elapsed)
                : 0.0f);
        record_view(views, ctx, *g, world, "orbit-vacuum-drift", {2.6f, 0.9f, 2.6f});
        vacuum["drift_m_in_4s"] = f32_value(glm::length(game::player_of(*g).position - p1));
    }

    // Standing on the sky Moon without air.
    Value::Object moon;
    {
        const float h = sky::site_cell_feature(2600, -3400)
                            .transform([](int32_t y) { return float(y); })
                            .value_or(7040.8f);
        auto g = stage_game(world, game::GameMode::Normal, {2600.0f, h, -3400.0f}, glm::vec3(0.0f));
        tick_n(*g, world, neutral, 360);
        moon["cause"] = Value(death_line(game::avatar_of(*g).fallen));
        moon["body_above_ground_m"] = f32_value(game::player_of(*g).position.y - h);
        moon["gravity_m_s2"] = f32_value(2.944f);
    }

    // A Dreamer's dive into the air, and a body falling back at re-entry speed.
    Value::Object reentry;
    {
        auto g = stage_game(world, game::GameMode::Dreamer, {0.0f, 5200.0f, 0.0f}, glm::vec3(0.0f));
        game::Player& p = game::player_of(*g);
        p.camera_mode = 1;
        p.flying = 1;
        p.pitch = -1.3f;
        tick_n(*g, world, dive, 420);
        reentry["dreamer_heat"] = f32_value(game::avatar_of(*g).reentry_heat);
        reentry["dreamer_dive_speed"] = f32_value(speed(*g));
        reentry["dreamer_dive_height"] = f32_value(game::player_of(*g).position.y);
        reentry["dreamer_health"] = f32_value(game::player_of(*g).health);
        record_view(views, ctx, *g, world, "orbit-reentry", {3.0f, 1.5f, 3.5f});
    }
    {
        const glm::vec3 fall{0.0f, -900.0f, 300.0f};
        auto g = stage_game(world, game::GameMode::Normal, {0.0f, 950.0f, 0.0f}, fall);
        std::optional<double> died;
        for (int i = 0; i < 480; ++i) {
            game::Player& p = game::player_of(*g);
            if (p.health > 0.0f) {
                p.velocity = fall;
                p.position.y = std::max(p.position.y, 900.0f);
            }
            tick_n(*g, world, neutral, 1);
            if (game::player_of(*g).health == 0.0f && !died) died = double(i) / 60.0;
        }
        reentry["survival_death_s"] = died ? Value(*died) : Value(nullptr);
        reentry["survival_cause"] = Value(death_line(game::avatar_of(*g).fallen));
    }

    // The views, under a forced day sky over the home world's picture.
    gpu::offer_planet_bake(ctx.renderer->planet_images, std::make_shared<const world::PlanetBake>(
                                                            world::bake_planet_texture(world.seed())));
    Value::Object view_values;
    for (const OrbitView& v : views) {
        gpu::set_sky_override(*ctx.renderer, 16.0f, {0.25f, 0.0f, 0.0f, 0.0f});
        const ProbeCamera camera{v.eye, v.target, std::numbers::pi_v<float> / 3.0f};
        gpu::StreamingUpdate none;
        auto stats = render_probe_frame(ctx, camera, 30.0f, none, v.parts, v.instances);
        if (!stats) return fail(std::move(stats.error()));
        auto colours = read_back(ctx, false);
        if (!colours) return fail(std::move(colours.error()));
        const OrbitPixels px = orbit_pixels(*colours);
        if (auto shot = save_probe_shot(ctx, v.name); !shot) return fail(std::move(shot.error()));
        view_values[v.name] = Value(Value::Object{{"luminance", finite_or_null(px.luminance)},
                                                  {"warm_share", finite_or_null(px.warm)},
                                                  {"icy_share", finite_or_null(px.icy)},
                                                  {"parts", Value(static_cast<uint64_t>(v.parts.size()))},
                                                  {"reentry", f32_value(v.heat)},
                                                  {"frost", f32_value(v.frost)}});
    }
    gpu::clear_sky_override(*ctx.renderer);
    const Value views_value(std::move(view_values));
    if (auto ok = check_reentry_plasma(views_value); !ok) return fail(std::move(ok.error()));
    return Value(Value::Object{{"float", Value(std::move(floating))},
                               {"vacuum", Value(std::move(vacuum))},
                               {"moon", Value(std::move(moon))},
                               {"reentry", Value(std::move(reentry))},
                               {"views", views_value}});
}

}  // namespace mf::probe
