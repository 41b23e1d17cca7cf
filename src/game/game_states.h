#pragma once
// The table of the game's systems, and a game's states one by one for the readers above the game
// that read only a few systems: they include those systems' states and not the whole game, so a
// change to another system's state leaves them be.
#include <cstdint>
#include <memory>

#include "game/core/carried.h"
#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// The table of systems, one line a system. `SYSTEM(State, field, rows, notices)`: the Game holds
// the system's state as `field` (from its folder's `<system>_state.h`, which the build includes),
// the readers reach it through `<field>_of`, the tick takes the rows the system's own folder lists
// as `rows` (game/core/stage.h; `no_own_rows` while all its stages still run in the glue,
// src/game/assembly) and hands the system the notices its folder's handlers list as `notices`
// take (game/core/notice_handlers.h; `no_notices` for a system that takes none), in the table's
// order. `ROWS(rows)`: a system that keeps no state in the Game, only rows.
// clang-format off
#define MF_GAME_SYSTEMS(SYSTEM, ROWS)                                                \
    SYSTEM(AvatarState, avatar, avatar_rows, avatar_notices)                         \
    SYSTEM(HandsState, hands, hands_rows, hands_notices)                             \
    SYSTEM(ItemsState, items, items_rows, items_notices)                             \
    SYSTEM(CreaturesState, creatures, creatures_rows, creatures_notices)             \
    SYSTEM(EffectsState, effects, effects_rows, effects_notices)                     \
    SYSTEM(ShipsState, ships, ships_rows, ships_notices)                             \
    SYSTEM(VehiclesState, vehicles, vehicles_rows, vehicles_notices)                 \
    SYSTEM(SpacecraftState, spacecraft, spacecraft_rows, spacecraft_notices)         \
    SYSTEM(WeaponsState, weapons, weapons_rows, no_notices)                          \
    SYSTEM(GadgetsState, gadgets, gadgets_rows, gadgets_notices)                     \
    SYSTEM(DestructionState, destruction, destruction_rows, no_notices)              \
    SYSTEM(SurroundingsState, surroundings, surroundings_rows, surroundings_notices) \
    ROWS(fluids_rows)
// clang-format on

struct Game;
struct PendingTrip;

#define MF_GAME_STATE(Type, name)       \
    const Type& name(const Game& game); \
    Type& name(Game& game);
#define MF_GAME_SYSTEM_STATE(Type, field, rows, notices) \
    struct Type;                                         \
    MF_GAME_STATE(Type, field##_of)
#define MF_GAME_NO_STATE(rows)
MF_GAME_STATE(Player, player_of)
MF_GAME_STATE(AimRecord, aim_of)
MF_GAME_STATE(Events, events_of)
MF_GAME_SYSTEMS(MF_GAME_SYSTEM_STATE, MF_GAME_NO_STATE)
MF_GAME_STATE(PendingTrip, trip_of)
#undef MF_GAME_NO_STATE
#undef MF_GAME_SYSTEM_STATE
#undef MF_GAME_STATE
// The clocks: seconds of play, and the time of day in minutes the shell writes before each tick.
float game_clock(const Game& game);
float& game_clock(Game& game);
uint16_t game_clock_minutes(const Game& game);
uint16_t& game_clock_minutes(Game& game);

// A game on the heap, for the files above the game that create or hold one: they need not see
// its states to own it.
struct GameDeleter {
    void operator()(Game* game) const;
};
using GameHandle = std::unique_ptr<Game, GameDeleter>;
// A fresh game for the world (as `new_game`), on the heap.
GameHandle make_game(const world::World& world, bool populate_now);

// Single values the shell reads or sets around the ticks, so it need not include the state that
// holds them.
// The selected hotbar slot.
uint64_t selected_slot(const Game& game);
// The player lies fallen (from the fall until the respawn).
bool player_fallen(const Game& game);
// The player rows a boat.
bool player_rowing(const Game& game);
// What carries the player instead of the feet (game/core/carried.h): the vehicles', the ships' and
// the spacecraft's answers together, for the tick's views and the shell's camera.
uint8_t player_carried(const Game& game);
// True when none of `rides` carries the player; by default on foot for the world around: neither
// rowing, at a helm, seated in a vehicle nor at a craft's controls.
bool on_foot(const Game& game, uint8_t rides = carried::ForTheWorld);
// Whether a killing blow on a beast opens a paired finish.
void set_finish_hold(Game& game, bool hold);

}  // namespace mf::game
