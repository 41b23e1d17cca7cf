#pragma once
// What the shell (the app and the probes) reads of the whole game and asks of it at once, outside
// the tick, where several systems meet and none may reach the others: the camera the frame is drawn
// from, the climate on the flight card, the chat's commands, the mode, the inventory screen's
// actions and the wrap of a world that repeats, each answered in the same frame.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "game/items/inventory.h"
#include "game/records/items/slot.h"
#include "game/weapons/weapons_camera.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
enum class WorldKind : uint8_t;
}  // namespace mf::world

namespace mf::game {

struct DestructionAnswer;
struct Game;
struct GunGiven;
struct PlayerReadout;
enum class GameMode : uint8_t;

// The camera of the frame: a helm, a craft or a ride takes it while it is active; else the avatar's
// view with the zoom of the weapon in hand, which during a paired finish steps out beside the pair
// when there is room for it.
Camera frame_camera(const Game& game, const world::World& world, float base_fov);
// "/gun": the weapons fill the pack in use and a gun given goes into the selected bar slot.
GunGiven gun_chat_command(Game& game, Slot item);
// What the player's surroundings are like, for the flight card and the figure's lean: the
// surroundings' reading with the spacecraft's piloted rocket, fuelled from the Normal pack's coal.
PlayerReadout update_player_climate(const Game& game, world::WorldKind kind);

// The shell's commands between the ticks. Each reaches several systems in one order and is seen
// at once (a notice would wait for the next tick, a frame drawn without it).
// Switches between the Normal (0) and Dreamer (1) packs, settling the one left: the hands stop
// mining, and Dreamer lifts the player out of a fall.
void set_game_mode(Game& game, GameMode mode);
// Applies one inventory screen action (nothing while dead or in a paired finish); a dropped stack
// is thrown as a loose block.
void apply_inventory_action(Game& game, const InventoryAction& action);
// Keeping the player inside one period of a world that repeats. Once per frame while playing:
// when the player has left the world's period, moves the player and the nearby creatures by whole
// periods and drops the flying debris; returns the shift.
std::optional<std::pair<float, float>> wrap_game_world(Game& game, const world::World& world);
// The ram and blast commands aimed from the bobbing eye; what they struck is drained into the
// game (game/tick_rows.h, `apply_queued_damage`).
DestructionAnswer ram_command(Game& game, world::World& world, float mass, float speed);
DestructionAnswer boom_command(Game& game, world::World& world, float energy_kj);
// "/ship" among the game's ships, from the player's look: the avatar makes the use gesture when a
// ship was put on the water (then true).
bool ship_chat_command(Game& game, const world::World& world, uint8_t word);
// "/spaceship" among the game's crafts: list, random, board, burn, fleet or a type put ahead; the
// smoke of a burn goes to the vehicles' puffs at once.
void spacecraft_chat_command(Game& game, const world::World& world, std::string_view word);

}  // namespace mf::game
