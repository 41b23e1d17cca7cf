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
#include "game/core/reach/gadget_reach.h"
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
#include "game/weapons/weapons_camera.h"
#include "models/posed_part.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
enum class Block : uint8_t;
enum class WorldKind : uint8_t;
struct ShapeInstance;
}  // namespace mf::world

namespace mf::models {
struct ArmsState;
}

namespace mf::game {

struct ArmsPoseInput;
struct EnergyVfxView;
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

// --- gadgets

struct EffectsState;
struct GadgetDrawView;
struct WeaponsState;

// The game's side of what the gadgets reach (game/core/gadget_reach.h): the creatures answer for
// their creatures and beasts (game/creatures/gadget_bodies.h; a zap's kill rewarded), the magnet
// moves the hands' loose blocks and thrown things, and the beams go among the weapons' effects.
struct GameGadgetReach final : GadgetReach {
    CreaturesState& creatures;
    HandsState& hands;
    WeaponsState& weapons;
    Events& events;
    EffectsState& effects;
    const Player& player;
    GameKillRewards rewards;
    const world::World& world;
    GameGadgetReach(Game& game, const world::World& world);
    HeldBody held_body(GrappleAnchor kind, uint64_t id) override;
    std::optional<HookedBody> struck(glm::vec3 from, glm::vec3 to) override;
    void drag(GrappleAnchor kind, uint64_t id, glm::vec3 by) override;
    std::vector<DroneTarget> drone_targets() override;
    void zap(const DroneTarget& target, glm::vec3 from) override;
    glm::vec3 beam_end(glm::vec3 eye, glm::vec3 aim, float reach) override;
    std::vector<ScanBody> scan_bodies() override;
    void pull(MagnetForce force, glm::vec3 eye, glm::vec3 aim) override;
    void beam(glm::vec3 from, glm::vec3 to, std::array<float, 3> colour, float width, float life) override;
};

// What the gadgets' drawing reads of the game besides their state (they draw their pieces with it,
// `gadget_parts`): the player's pose and view, the item in hand, its muzzle as drawn, the eye and
// the avatar's glide.
GadgetDrawView gadget_draw_view(const Game& game);

// --- weapons

// The camera of the frame: the avatar's view with the zoom of the weapon in hand; during a paired
// finish it steps out beside the pair when there is room for it.
Camera frame_camera(const Game& game, const world::World& world, float base_fov);
// The player's eye: the feet plus the eye height and the walk bob (damped by an aimed gun or
// energy weapon), less the dip of a climb.
glm::vec3 eye_position(const Game& game);
// What the energy effects builder reads of the game besides the weapons' state (the weapons draw
// their pieces with it, `energy_parts`).
EnergyVfxView energy_vfx_view(const Game& game);

// --- surroundings

// One tick of touching a belt rock: `use_held` is the tick's decision that the use is held for
// mining. A chip starts a hand swing when the hands are idle; a rock mined out gives its drop to
// the pack in use when one of it fits, and crumbles into debris.
void touch_asteroid(Game& game, bool use_held);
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
// The arms' input read from the whole game (the item shown, swing, guard, hand actions, bow,
// energy weapon, spear, throw and a firearm held ready).
ArmsPoseInput arms_pose_input(const Game& game);
// The frame of the item in the avatar's right fist with the figure posed as it stands now: where
// the view from outside draws the held item.
glm::mat4 avatar_item_frame(const Game& game);
// The state of the player's arms with this item shown in hand: swing, guard, finish, climb, fall,
// swimming, gliding and hanging.
models::ArmsState figure_arms_state(const Game& game, Slot item);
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

// Rewrites the aim targets and label: the blocks and the bodies along the look ray, then the
// trunks and props; eases the avatar's near-wall factor.
void update_aim(Game& game, const world::World& world);
// The bodies along the player's look (game/core/strike_services.h) in a game: the beasts by their
// drawn bodies, the creatures and the wildlife, labelled for the aim.
struct GameLookBodies final : LookBodies {
    const Game& game;
    const world::World& world;
    GameLookBodies(const Game& game, const world::World& world) : game(game), world(world) {}
    BodyAim along(glm::vec3 eye, glm::vec3 origin, glm::vec3 direction, float best) override;
};

// The ray against a hunting beast's body as it is drawn at the clock `clock` (built with the beasts'
// drawn parts).
ShapePick pick_beast_body(const Player& player, float clock, const HostileCreature& beast, glm::vec3 origin,
                          glm::vec3 dir, float limit);

// Takes the furnace record at the cell (the last record moves into its place) and spills its
// input, fuel and output as loose blocks; closes its panel when open. False when none stood there.
bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell);

}  // namespace mf::game
