#include "app/scene/scene.h"

#include <chrono>

#include "app/play/open_world.h"
#include "app/scene/actors.h"
#include "app/scene/cosmetics_state.h"
#include "app/scene/tree_parts.h"
#include "game/actions/actions_view.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/destruction/destruction_draw.h"
#include "game/effects/effects_view.h"
#include "game/gadgets/gadgets_view.h"
#include "game/game_states.h"
#include "game/items/items_view.h"
#include "game/shell.h"
#include "game/ships/ships_view.h"
#include "game/spacecraft/spacecraft_view.h"
#include "game/surroundings/surroundings_view.h"
#include "game/tick_rows.h"
#include "game/vehicles/vehicles_view.h"
#include "game/weapons/weapons_view.h"
#include "gpu/models/world_parts.h"
#include "models/shared/hull_water_masks.h"
#include "sky/hell_atmosphere.h"
#include "sky/orbit_band.h"
#include "sky/sky_moon.h"
#include "sky/weather.h"
#include "sky/weather_drips.h"
#include "world/core/view_range.h"
#include "world/mesh/fixture_instances.h"
#include "world/planets/body_relief.h"
#include "world/stream/scene_view.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/streaming/altitude_stream.h"
#include "world/stream/streaming/far_radius.h"

namespace mf::app {
namespace {

// The fire, smoke and chunks that crafts, vehicles and ships left when they came apart.
void gather_wreck_parts(const game::Game& game, const world::World& world, glm::vec3 eye,
                        std::vector<models::PosedPart>& parts) {
    const float far = world::view_distance_of(world.view_radius());
    game::draw_wreck_effects(spacecraft_of(game).wreck_effects, eye, far, parts);
    game::draw_wreck_effects(vehicles_of(game).wreck_effects, eye, far, parts);
    game::draw_wreck_effects(ships_of(game).wreck_effects, eye, far, parts);
}

// A morning sun.
inline constexpr float kDayClock = 120.0f;

gpu::SceneInput base_scene(double now, const gpu::SceneWorld& world) {
    gpu::SceneInput scene;
    scene.world = world;
    scene.day_clock = kDayClock;
    scene.now = now;
    return scene;
}

gpu::SceneInput camera_scene(const FreeCamera& camera, double now, const gpu::SceneWorld& world) {
    gpu::SceneInput scene = base_scene(now, world);
    scene.eye = camera.position;
    scene.target = camera.position + look_direction(camera);
    // The free camera flies in air: the display shaders read a camera value above 0.5 as under water.
    scene.camera_w = 0.0f;
    return scene;
}

gpu::SceneInput player_scene(const OpenWorld& open, game::Camera& view) {
    gpu::SceneInput scene = base_scene(open.clock, open.scene_world);
    view = game::frame_camera(*open.game, open.world, scene.fov_y);
    scene.eye = view.eye;
    scene.target = view.target;
    scene.fov_y = view.fov;
    scene.camera_w = player_of(*open.game).head_under ? 1.0f : 0.0f;
    scene.selection = selected_block(*open.game);
    // The camera's state byte: whether the eye is inside lava.
    scene.state_byte = world::point_in_lava(open.world, {view.eye.x, view.eye.y, view.eye.z}) ? 1 : 0;
    // In first person the arms and the item in hand are drawn; a torch or lantern lights the frame.
    if (player_of(*open.game).camera_mode == 0 && !avatar_of(*open.game).fallen && !view.outside_body)
        draw_first_person(*open.game, view.eye, static_cast<float>(open.clock), scene.instances, scene.parts);
    return scene;
}

}  // namespace

probe::PlayerActors probe_player_actors(const game::Game& game, const world::World& world,
                                        const cosmetics::Equipped& worn, CosmeticsState& trail_pet) {
    probe::PlayerActors out;
    const game::PlayerView view = game::player_view(player_of(game), avatar_of(game), world);
    out.camera.eye = {view.eye.x, view.eye.y, view.eye.z};
    out.camera.target = {view.target.x, view.target.y, view.target.z};
    out.camera.fov = gpu::SceneInput{}.fov_y;
    if (player_of(game).camera_mode == 0 && !avatar_of(game).fallen)
        out.held_item_parts = draw_first_person(game, view.eye, 0.0f, out.instances, out.parts);
    gather_actor_parts(game, worn, trail_pet, view.eye, 64.0f, out.instances, out.parts);
    gather_object_parts(game, view.eye, out.instances, out.parts, world::far_radius(world));
    gather_wreck_parts(game, world, view.eye, out.parts);
    return out;
}

gpu::SceneInput build_scene(const OpenWorld& open, const cosmetics::Equipped& worn, SceneTimes* times) {
    // Each stage closes with its milliseconds since the last one closed.
    auto at = std::chrono::steady_clock::now();
    SceneTimes none;
    SceneTimes& t = times ? *times : none;
    auto stage = [&](float& into) {
        if (!times) return;
        const auto now = std::chrono::steady_clock::now();
        into = std::chrono::duration<float, std::milli>(now - at).count();
        at = now;
    };
    game::Camera view_camera;
    gpu::SceneInput scene =
        open.game ? player_scene(open, view_camera) : camera_scene(open.camera, open.clock, open.scene_world);
    for (const world::BlockPos& c : world::extra_lights(open.world))
        scene.extra_lights.emplace_back(c.x, c.y, c.z);
    stage(t.camera);
    world::SceneView view = world::scene_view_of(open.world);
    gpu::take_scene_waves(scene.world, view);
    // Parked high above the overworld no chunk is held, and no ground prop is wanted either.
    if (world::residency_is_parked()) view.ground_decor = nullptr;
    gpu::gather_world_parts(view, scene.eye, static_cast<float>(open.clock), scene.parts);
    stage(t.world_parts);
    // The trees are culled for a picture as wide as 2:1, so no window shape cuts one off.
    std::optional<gpu::TreeShake> shake;
    if (open.game && hands_of(*open.game).tree_strike.active) {
        const game::TreeStrike& s = hands_of(*open.game).tree_strike;
        shake = gpu::TreeShake{s.cell_x, s.cell_z, s.axis, s.angle, s.weight};
    }
    gpu::gather_tree_parts(view, scene.eye, scene.target, scene.fov_y, 1440, 720,
                           static_cast<float>(open.clock), scene.parts, shake);
    stage(t.trees);
    // Beasts are drawn out to the range at which they hunt.
    // The belt's rocks hang in the home world's sky.
    const world::WorldKind kind = open.world.kind();
    const bool overworld = world::is_overworld(kind);
    if (overworld && scene.eye.y > 10000.0f)
        sky::asteroid_instances(scene.eye, static_cast<float>(open.clock), scene.parts);
    // The sky Moon's ground near the eye, far above what chunks hold, until the sky draws its
    // ball with the relief.
    if (overworld) {
        const bool relief =
            sky::moon_relief_shown({false, 0, gpu::curvature_space_position(open.scene_world.curvature),
                                    world::body_relief_ready()});
        sky::moon_surface_patch(scene.eye, scene.parts, relief);
    }
    // Embers rise and ash falls around the eye in Hell.
    if (open.world.kind() == world::WorldKind::Hell)
        sky::hell_motes(scene.eye, static_cast<float>(open.clock), scene.parts);
    if (open.game) {
        gather_actor_parts(*open.game, worn, open.cosmetics, scene.eye, 64.0f, scene.instances, scene.parts,
                           view_camera.outside_body);
        stage(t.actors);
        gather_object_parts(*open.game, scene.eye, scene.instances, scene.parts,
                            world::far_radius(open.world));
        game::publish_hull_masks(scene.eye, game::ship_hull_masks(ships_of(*open.game), scene.eye));
        gather_felled_tree_parts(hands_of(*open.game), scene.eye, scene.parts);
        gather_falling_leaf_parts(hands_of(*open.game), static_cast<float>(open.clock), scene.parts);
        game::fire_and_water_parts(effects_of(*open.game), scene.eye, scene.parts);
        sky::weather_drip_instances(open.weather, game_clock_minutes(*open.game), scene.parts);
        const sky::WeatherSnapshot w = sky::weather_snapshot();
        game::update_biome_motes(open.world, scene.eye, static_cast<float>(open.clock),
                                 game_clock_minutes(*open.game), {w.rain, w.snow, w.storm, w.cold},
                                 scene.parts);
        game::destruction_parts(destruction_of(*open.game), scene.eye, scene.parts);
        game::smoke_column_parts(spacecraft_of(*open.game).wreckage.smoke, scene.parts);
        gather_wreck_parts(*open.game, open.world, scene.eye, scene.parts);
        game::gun_parts(weapons_of(*open.game), scene.parts);
        // The rope leaves the hook launcher where the energy effects start: at the muzzle as drawn.
        const game::Game& g = *open.game;
        const game::EnergyVfxView energy = game::energy_vfx_view(
            weapons_of(g), player_of(g), game_clock(g), game::held_item(items_of(g), player_of(g).mode),
            avatar_of(g).speed, [&] { return game::fist_item_frame(g); });
        game::energy_parts(weapons_of(*open.game), energy, scene.parts, scene.instances);
        game::gadget_parts(
            gadgets_of(*open.game),
            game::gadget_draw_view(player_of(*open.game), game_clock(*open.game), energy.held, energy.muzzle,
                                   game::eye_position(*open.game), avatar_of(*open.game).gliding),
            scene.parts, scene.instances);
    }
    // Without a game no hull keeps the sea out; the frame takes the block the ships published.
    if (!open.game) game::publish_hull_masks(scene.eye, {});
    scene.hulls = models::read_hull_masks();
    stage(t.objects);
    return scene;
}

}  // namespace mf::app
