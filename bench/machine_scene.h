#pragma once
// The machines bench_frame's player scenes put ahead of the player (a sloop, a spacecraft, a
// rocket) and the count of a machine's parts in the frame's scene and view. Inline, so that a test
// checks the set-up on the CPU alone.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/play/open_world.h"
#include "app/window/app.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "game/shell.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/spacecraft/draw/craft_draw.h"
#include "game/spacecraft/draw/spacecraft_draw.h"
#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/spacecraft/spacecraft_state.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "models/posed_part.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"

namespace mf::bench {

// The machine a player scene has in view.
enum class Machine { None, Sloop, Craft, Rocket };

// The craft of the spacecraft scene: the corvette "jackal", the middle of the catalogue by length
// (31 m as loaded, 56th of 112), a walk-in craft with decks that lands on its gear, so it stands on
// the ground in full view where the "/spaceship" command puts it.
inline constexpr const char* kSceneCraft = "jackal";
// The rocket stands this far ahead at least: its whole height (44 blocks) in the player's view.
inline constexpr float kRocketDistance = 72.0f;

// What the last case put ahead of the player: the game is shared by every case.
struct PlacedMachine {
    Machine machine = Machine::None;
    size_t index = 0;
};

// Streams the chunks within `radius` of the player in without drawing (what the stream hands over
// waits for the first frame), so the ground a machine stands on is there when the scene's first
// case is a machine's.
inline void stream_around_player(app::App& a, int32_t radius) {
    std::optional<gpu::StreamingUpdate> held = std::move(a.world->pending);
    a.world->pending.reset();
    for (int i = 0; i < 40000; ++i) {
        const glm::vec3 p = app::focus_point(*a.world);
        const auto [ready, total] = world::chunks_ready_around(a.world->world, p.x, p.y, p.z, radius);
        if (ready >= total) break;
        app::update_free_camera_world(a, 1.0 / 60.0);
        if (a.world->pending) {
            if (held)
                gpu::merge_streaming_update(*held, std::move(*a.world->pending));
            else
                held = std::move(a.world->pending);
            a.world->pending.reset();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    a.world->pending = std::move(held);
}

// Puts the case's machine ahead of the player, after taking away the one the case before put in
// (`last`, which then names this one). An empty answer when it stands; else why not.
inline std::string place_machine(app::App& a, Machine machine, PlacedMachine& last, int32_t radius) {
    if (!a.world || !a.world->game) return {};
    game::Game& g = *a.world->game;
    game::SpacecraftState& sc = game::spacecraft_of(g);
    auto take = [&](auto& list) {
        if (last.index < list.size()) list.erase(list.begin() + std::ptrdiff_t(last.index));
    };
    if (last.machine == Machine::Sloop) take(game::ships_of(g).ships);
    if (last.machine == Machine::Craft) {
        take(sc.crafts);
        sc.craft_aboard.reset();
    }
    if (last.machine == Machine::Rocket) take(sc.rockets);
    last = {};
    const game::Player& me = game::player_of(g);
    const glm::vec3 ahead{std::sin(me.yaw), 0.0f, -std::cos(me.yaw)};
    switch (machine) {
        case Machine::None:
            break;
        case Machine::Sloop:
            last = {machine, game::ships_of(g).ships.size()};
            game::ships_of(g).ships.push_back(
                game::new_ship(game::saved::ShipKind::Sloop, me.position + ahead * 30.0f, me.yaw + 1.2f));
            break;
        case Machine::Craft: {
            // As the chat command puts it: ahead of the player on its gear.
            stream_around_player(a, radius);
            const size_t before = sc.crafts.size();
            game::spacecraft_chat_command(g, a.world->world, kSceneCraft);
            if (sc.crafts.size() != before + 1)
                return std::string("no craft \"") + kSceneCraft + "\" was put ahead";
            last = {machine, before};
            break;
        }
        case Machine::Rocket: {
            // Set up from a sky rocket in hand, as the use step does 16 ahead of where the player
            // stands: here from points farther on, straight ahead first, then turned a little
            // aside (still well inside the view), the first whose ground is level and clear.
            stream_around_player(a, radius);
            for (const float turn : {0.0f, 0.12f, -0.12f, 0.24f, -0.24f})
                for (float d = kRocketDistance; d < kRocketDistance + 64.0f; d += 4.0f) {
                    game::Player stand = me;
                    stand.yaw = me.yaw + turn;
                    stand.position +=
                        glm::vec3(std::sin(stand.yaw), 0.0f, -std::cos(stand.yaw)) * (d - 16.0f);
                    stand.crouched = 0;
                    game::Pockets pack;
                    pack.bar[0] = {game::item::SkyRocket, 1};
                    const size_t before = sc.rockets.size();
                    game::place_rocket(sc, stand, game::events_of(g), pack, game::item::SkyRocket,
                                       std::nullopt, a.world->world);
                    if (sc.rockets.size() == before + 1) {
                        last = {machine, before};
                        return {};
                    }
                }
            return "no level, clear ground ahead for the rocket from (" + std::to_string(me.position.x) +
                   ", " + std::to_string(me.position.y) + ", " + std::to_string(me.position.z) + ") facing " +
                   std::to_string(me.yaw);
        }
    }
    return {};
}

// One posed part drawn the same as another: the matching of a machine's parts among the frame's.
inline bool same_part(const models::PosedPart& x, const models::PosedPart& y) {
    return x.shape == y.shape && x.packed_material == y.packed_material && x.model == y.model;
}

struct MachineParts {
    std::vector<models::PosedPart> parts;  // as its system draws them for the frame's eye
    size_t in_scene = 0;                   // of them among the frame's scene parts
    size_t in_view = 0;                    // with their middle in the picture, in front of the eye
    float distance = 0.0f;                 // from the eye to the machine's origin
};

// The parts of the spacecraft or rocket `placed` names, in the scene `input` gathered for a
// picture of `width` × `height`.
inline MachineParts machine_parts(const app::App& a, const PlacedMachine& placed,
                                  const gpu::SceneInput& input, uint32_t width, uint32_t height) {
    MachineParts out;
    if (!a.world || !a.world->game) return out;
    const game::Game& g = *a.world->game;
    const game::SpacecraftState& sc = game::spacecraft_of(g);
    game::SpacecraftState alone;
    glm::vec3 at = input.eye;
    if (placed.machine == Machine::Craft && placed.index < sc.crafts.size()) {
        alone.crafts = {sc.crafts[placed.index]};
        at = alone.crafts.front().position;
        game::draw_crafts(alone, input.eye, game::craft_view_limit(world::far_radius(a.world->world)),
                          game::player_of(g).camera_mode == 0, out.parts);
    } else if (placed.machine == Machine::Rocket && placed.index < sc.rockets.size()) {
        alone.rockets = {sc.rockets[placed.index]};
        at = alone.rockets.front().position;
        game::draw_rockets(alone, input.eye, game::game_clock(g), out.parts);
    }
    const glm::mat4 clip =
        gpu::camera_projection(input.fov_y, width, height) * gpu::camera_view(input.eye, input.target);
    for (const models::PosedPart& p : out.parts) {
        if (std::any_of(input.parts.begin(), input.parts.end(),
                        [&](const auto& q) { return same_part(p, q); }))
            ++out.in_scene;
        const glm::vec4 c = clip * p.model[3];
        if (c.w > 0.0f && std::abs(c.x) <= c.w && std::abs(c.y) <= c.w) ++out.in_view;
    }
    out.distance = glm::length(at - input.eye);
    return out;
}

}  // namespace mf::bench
