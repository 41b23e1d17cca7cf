#pragma once
// What the shell (the app and the probes) reads of the whole game and asks of it at once, outside
// the tick, where several systems meet and none may reach the others: the camera the frame is drawn
// from, and the chat's "/gun", answered in the same frame.
#include "game/records/items/slot.h"
#include "game/weapons/weapons_camera.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Game;
struct GunGiven;

// The camera of the frame: a helm, a craft or a ride takes it while it is active; else the avatar's
// view with the zoom of the weapon in hand, which during a paired finish steps out beside the pair
// when there is room for it.
Camera frame_camera(const Game& game, const world::World& world, float base_fov);
// "/gun": the weapons fill the pack in use and a gun given goes into the selected bar slot.
GunGiven gun_chat_command(Game& game, Slot item);

}  // namespace mf::game
