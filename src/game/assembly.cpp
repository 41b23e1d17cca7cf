#include "game/assembly.h"

#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/avatar/avatar.h"
#include "game/effects/fire_effects.h"
#include "game/game.h"
#include "game/records/tick_step.h"
#include "sky/weather.h"
#include "world/sim/sim_world.h"
#include "world/stream/world.h"
#include "world/stream/world_sim.h"

namespace mf::game {

// Fluids and effects.

void blaze(world::World& world, glm::vec3 feet, EffectsState& effects, std::vector<SoundCue>& sounds) {
    const float rain = sky::weather_snapshot().rain;
    world::advance_fire(world, kTick, {feet.x, feet.y, feet.z}, rain);
    const glm::vec3 listener = feet + glm::vec3(0.0f, 1.6f, 0.0f);
    block_event_effects(effects, sounds, listener, world.drain_block_events());
    flames_and_crackle(effects, sounds, listener, world::fire_points_near(world, {feet.x, feet.y, feet.z}));
    effects.fire_clock += kTick;
    advance_fire_particles(effects, rain);
}

// Spacecraft and avatar.

std::optional<RocketPick> pick_rocket(const Game& game, const world::World& world) {
    if (game.spacecraft.rockets.empty()) return std::nullopt;
    const glm::vec3 eye = view_bob_offset(game);
    glm::vec3 o = eye, d;
    if (game.player.camera_mode == 2) {
        const float yaw = game.player.yaw, pitch = game.player.pitch;
        d = {std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    } else {
        const std::array<glm::vec3, 2> camera = hand_item_transform(game, world);
        o = camera[0];
        const glm::vec3 along = camera[1] - camera[0];
        const float len = glm::length(along);
        d = len > 0.0f && std::isfinite(len) ? along / len : glm::vec3(0.0f);
    }
    return pick_rocket_along(game.spacecraft, eye, o, d);
}

}  // namespace mf::game
