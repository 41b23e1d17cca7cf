#include "probe/figure_library.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "game/actions/actions_state.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/new_game.h"
#include "game/records/player_values.h"
#include "game/records/slot.h"
#include "game/view.h"
#include "models/animated.h"
#include "models/posing.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

// A fresh Dreamer game (which conjures what it puts in the bar) with `item` in the first bar slot,
// in hand, drawn from the front.
game::Game figure_game(world::World& world, game::Slot item) {
    game::Game game = game::new_game(world, true);
    game::set_game_mode(game, game::GameMode::Dreamer);
    game::set_bar_slot(game, item, 0);
    game::track_held_item(game);
    // Past the switch: the hand shows the new item, not the one it replaced.
    game.items.held_swap_time = 1.0f;
    game.avatar.camera_mode = 2;
    return game;
}

// The horizontal direction the figure faces: toward the front view's eye.
std::array<float, 2> facing_of(const game::Game& game, const world::World& world) {
    const game::PlayerView view = game::player_view(game, world);
    const float dx = view.eye.x - game.avatar.position.x;
    const float dz = view.eye.z - game.avatar.position.z;
    const float l = std::sqrt(dx * dx + dz * dz);
    if (!(l > 1e-4f)) return {0.0f, 1.0f};
    return {dx / l, dz / l};
}

std::array<float, 3> feet_of(const game::Game& game) {
    return {game.avatar.position.x, game.avatar.position.y, game.avatar.position.z};
}

Figure draw_figure(const game::Game& game, const world::World& world, PlayerActorsFn draw, std::string name,
                   const ProbeCamera& camera) {
    Figure f;
    f.name = std::move(name);
    f.camera = camera;
    if (draw) f.actors = draw(game, world);
    f.actors.camera = camera;
    return f;
}

// The facing turned a quarter to the figure's left.
std::array<float, 2> side_of(std::array<float, 2> facing) {
    return {-facing[1], facing[0]};
}

struct GearRow {
    const char* name;
    game::Slot item;
    const char* model;
};
constexpr GearRow kGear[] = {{"hatchet", game::item::Hatchet, "hatchet"},
                             {"pickaxe", game::item::Pickaxe, "pickaxe"},
                             {"spear", game::item::Spear, "spear"},
                             {"shovel", game::item::Shovel, "shovel"}};

}  // namespace

ProbeCamera figure_camera(std::array<float, 3> feet, std::array<float, 2> facing) {
    ProbeCamera c;
    c.eye = {feet[0] + 2.8f * facing[0], feet[1] + 1.25f, feet[2] + 2.8f * facing[1]};
    c.target = {feet[0], feet[1] + 1.1f, feet[2]};
    c.fov = 0.75f;
    return c;
}

Figure ranger_figure(world::World& world, PlayerActorsFn draw) {
    const game::Game game = figure_game(world, game::item::Sword);
    return draw_figure(game, world, draw, "ranger", figure_camera(feet_of(game), facing_of(game, world)));
}

Figure dreamer_flight_figure(world::World& world, PlayerActorsFn draw) {
    game::Game game = figure_game(world, game::kEmptyHand);
    const std::array<float, 2> facing = facing_of(game, world);
    game.avatar.position.y += 4.0f;
    game.avatar.prev_position = game.avatar.position;
    game.avatar.flying = 1;
    game.avatar.grounded = 0;
    game.avatar.flight_weight = 1.0f;
    game.avatar.velocity = {-6.0f * facing[0], 0.0f, -6.0f * facing[1]};
    return draw_figure(game, world, draw, "dreamer-flight", figure_camera(feet_of(game), side_of(facing)));
}

std::vector<Figure> gear_figures(world::World& world, PlayerActorsFn draw) {
    std::vector<Figure> out;
    for (const GearRow& row : kGear) {
        const game::Game game = figure_game(world, row.item);
        Figure f =
            draw_figure(game, world, draw, row.name, figure_camera(feet_of(game), facing_of(game, world)));
        f.surface = models::animated_model(row.model).material;
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<Figure> sword_poses(world::World& world, PlayerActorsFn draw) {
    std::vector<Figure> out;
    for (const char* camera : {"front", "side"}) {
        for (const bool swing : {false, true}) {
            game::Game game = figure_game(world, game::item::Sword);
            if (swing) {
                game.hands.melee_swing.item = game::item::Sword;
                game.hands.melee_swing.kind = 0;
                game.hands.melee_swing.time = 0.22f;
                game.hands.melee_swing.yaw = game.avatar.yaw;
            }
            std::array<float, 2> facing = facing_of(game, world);
            if (std::string_view(camera) == "side") facing = side_of(facing);
            out.push_back(draw_figure(game, world, draw,
                                      std::string(swing ? "sword-swing-" : "sword-ready-") + camera,
                                      figure_camera(feet_of(game), facing)));
        }
    }
    return out;
}

std::vector<Figure> library_lineup(const world::World& world) {
    std::vector<Figure> out;
    const std::array<float, 3> spawn = world.spawn_point();
    for (const char* name : {"rirarod", "thornhound"}) {
        const models::Model& m = models::animated_model(name);
        const glm::vec3 feet(spawn[0], spawn[1], spawn[2]);
        const glm::mat4 root = glm::translate(glm::mat4(1.0f), feet);
        const auto bones = models::pose_world_matrices(m, models::rest_pose(m), root);
        Figure f;
        f.name = name;
        models::emit_model_instances(m, bones, glm::vec4(1.0f), f.actors.parts);
        // The rest pose faces +z: the camera stands in front, framed on the model's height.
        const float h = m.height > 0.0f ? m.height : 1.8f;
        f.camera.eye = {feet.x, feet.y + 0.7f * h, feet.z + 1.6f * h + 1.0f};
        f.camera.target = {feet.x, feet.y + 0.5f * h, feet.z};
        f.camera.fov = 0.9f;
        f.actors.camera = f.camera;
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace mf::probe
