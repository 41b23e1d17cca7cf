#pragma once
// Glue between the game's systems that more than one top file (or a test) calls: the few lines
// that read one system and call another. Grouped by the system that gave them up.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/actions/blows/swings.h"
#include "game/actions/blows/thrown.h"
#include "game/actions/shape_pick.h"
#include "game/avatar/condition/player_harm.h"
#include "game/commands/blast_commands.h"
#include "game/core/carried.h"
#include "game/core/core_fwd.h"
#include "game/core/grapple_line.h"
#include "game/core/gun_carry.h"
#include "game/core/input.h"
#include "game/core/reach/strike_services.h"
#include "game/items/inventory.h"
#include "game/records/catalogues/creature_kind.h"
#include "game/records/items/held_kinds.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "game/records/saved/world_objects.h"
#include "game/records/sound_cues.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/tick_rows.h"
#include "game/vehicles/vehicle_frame.h"
#include "models/posed_part.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
enum class Block : uint8_t;
enum class WorldKind : uint8_t;
struct ShapeInstance;
}  // namespace mf::world

namespace mf::game {

struct ArmsPoseInput;
struct GunSpec;
struct BodyAim;
struct Game;
struct HostileCreature;
struct PlayerReadout;
struct Workbench;

// --- creatures

struct CreaturesState;
struct HandsState;
struct ItemsState;

// --- surroundings

// What the player's surroundings are like, for the flight card.
PlayerReadout update_player_climate(const Game& game, world::WorldKind kind);

// Items.
// Switches between the Normal (0) and Dreamer (1) packs, settling the one left: the hands stop
// mining, and Dreamer lifts the player out of a fall.
void set_game_mode(Game& game, GameMode mode);
// Applies one inventory screen action (nothing while dead or in a paired finish); a dropped stack
// is thrown as a loose block.
void apply_inventory_action(Game& game, const InventoryAction& action);

// --- avatar

// What the avatar's hurt and fall (game/avatar/condition/player_harm.h) reach in the game: the
// shield among the gadgets, the rowed boat, the arms as the hands and weapons hold them, and the
// hands, gadgets and aim a fall stops.
struct GameHarmReach final : HarmReach {
    Game& game;
    explicit GameHarmReach(Game& game);
    bool shield_takes(glm::vec3 feet, float damage) override;
    void boat_takes(float share) override;
    ArmsPoseInput arms_pose() override;
    void body_fallen() override;
};
// The avatar's hurt and fall on the whole game, for the callers that hold it.
void hurt_player(Game& game, float damage, glm::vec3 direction);
void begin_player_fall(Game& game, float dir_x, float dir_z);
// Keeping the player inside one period of a world that repeats. Once per frame while playing:
// when the player has left the world's period, moves the player and the nearby creatures by whole
// periods and drops the flying debris; returns the shift.
std::optional<std::pair<float, float>> wrap_game_world(Game& game, const world::World& world);

// --- commands

// The ram and blast commands aimed from the bobbing eye; what they struck is drained into the
// game.
DestructionAnswer ram_command(Game& game, world::World& world, float mass, float speed);
DestructionAnswer boom_command(Game& game, world::World& world, float energy_kj);
// Empties the destruction state's sounds, cleared cells, drops and crush zones into the game, as
// `take_destruction_drain` takes them.
void apply_queued_damage(Game& game);
// What the destruction drained reaches the game: a cleared workbench or furnace goes, rubble drops
// become loose blocks in Normal mode, and a crush zone reaching the player hurts them.
struct DestructionDrained;
void take_destruction_drain(Game& game, const DestructionDrained& drained);
// "/ship" among the game's ships, from the player's look: the avatar makes the use gesture when a
// ship was put on the water (then true).
bool ship_chat_command(Game& game, const world::World& world, uint8_t word);
// "/spaceship" among the game's crafts: list, random, board, burn, fleet or a type put ahead.
void spacecraft_chat_command(Game& game, const world::World& world, std::string_view word);
// --- actions (hands)

// The ray against a hunting beast's body as it is drawn at the clock `clock` (built with the beasts'
// drawn parts).
ShapePick pick_beast_body(const Player& player, float clock, const HostileCreature& beast, glm::vec3 origin,
                          glm::vec3 dir, float limit);

// Takes the furnace record at the cell (the last record moves into its place) and spills its
// input, fuel and output as loose blocks; closes its panel when open. False when none stood there.
bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell);

}  // namespace mf::game
