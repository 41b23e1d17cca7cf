#include "game/shell.h"

#include "game/avatar/avatar_state.h"
#include "game/avatar/view/view.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/saved/player_values.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/weapons/guns/guns.h"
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

GunGiven gun_chat_command(Game& game, Slot item) {
    // The reply is text alone, so it is made before the gun reaches the bar.
    const GunGiven given = give_gun(pack_in_use(game.items, game.player.mode), game.player.mode, item);
    if (!given.refused) set_bar_slot(game.items, game.player, item, game.items.selected);
    return given;
}

}  // namespace mf::game
