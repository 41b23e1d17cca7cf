// The views of the weapons that join several systems for the shell: the frame's camera (a helm,
// a craft or a ride takes it from the avatar's view, zoomed by the weapon in hand), the eye as the
// weapon in hand damps the walk's bob, and what the energy effects start from (the fist as the
// avatar poses it, or the weapon's own muzzle). Their steps and rows are the weapons' own
// (game/weapons), and the tick answers their reaches (tick.cpp).
#include <glm/vec3.hpp>

#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/carry.h"
#include "game/avatar/view/view.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/saved/player_values.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/ships.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_camera.h"
#include "world/stream/world.h"

namespace mf::game {

Camera frame_camera(const Game& game, const world::World& world, float base_fov) {
    if (const auto helm = helm_view(game.ships, game.player, world))
        return {helm->eye, helm->target, helm->fov, true};
    // The craft's eye is not the body's: no first-person arms (the seated body is not drawn).
    if (const CraftView craft = craft_view(game.spacecraft, game.player, world); craft.active)
        return {craft.eye, craft.target, craft.fov, true};
    // A ride's camera takes the frame while it is active.
    const VehicleView ride = vehicle_camera(game.vehicles.camera, game.vehicles.vehicles,
                                            vehicle_camera_ride(game.vehicles), world);
    if (ride.active) return {ride.eye, ride.look_at, ride.fov, true};
    const PlayerView view = player_view(game.player, game.avatar, world);
    const Slot held = held_item(game.items, game.player.mode);
    const Camera cam{
        view.eye, view.target,
        zoomed_fov(game.weapons, held, gun_zoom_scale(game.player, held, game.hands.gun_aim), base_fov)};
    const auto& finish = game.player.paired_finish;
    if (!finish || game.avatar.fallen || !(game.player.health > 0.0f)) return cam;
    return finish_camera_step_out(cam, *finish, game.player.position, world);
}

glm::vec3 eye_position(const Game& game) {
    return eye_position(
        game.player, game.weapons,
        gun_carry(game.avatar, held_item(game.items, game.player.mode), game.hands.gun_aim, game.clock),
        gun_footing(game.avatar).climb_dip);
}

EnergyVfxView energy_vfx_view(const Game& game) {
    const Slot held = held_item(game.items, game.player.mode);
    // The effects start at the weapon as drawn this frame.
    return {game.clock, held, game.player.health,
            fires_from_fist(game.player, held)
                ? figure_muzzle_point(avatar_item_frame(game.player, game.avatar, game.clock,
                                                        arms_reading(game), helm_grips(game.ships)),
                                      held)
                : energy_muzzle_point(game.weapons, game.player, held, game.avatar.speed)};
}

}  // namespace mf::game
