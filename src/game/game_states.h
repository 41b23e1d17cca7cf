#pragma once
// A game's states one by one, for the readers above the game that read only a few systems: they
// include those systems' states and not the whole game, so a change to another system's state
// leaves them be.
#include <cstdint>
#include <memory>

namespace mf::world {
class World;
}

namespace mf::game {
struct AimRecord;
struct AvatarState;
struct CreaturesState;
struct DestructionState;
struct EffectsState;
struct Events;
struct GadgetsState;
struct Game;
struct HandsState;
struct ItemsState;
struct PendingTrip;
struct Player;
struct ShipsState;
struct SpacecraftState;
struct SurroundingsState;
struct VehiclesState;
struct WeaponsState;

#define MF_GAME_STATE(Type, name)       \
    const Type& name(const Game& game); \
    Type& name(Game& game);
MF_GAME_STATE(Player, player_of)
MF_GAME_STATE(AimRecord, aim_of)
MF_GAME_STATE(Events, events_of)
MF_GAME_STATE(AvatarState, avatar_of)
MF_GAME_STATE(HandsState, hands_of)
MF_GAME_STATE(ItemsState, items_of)
MF_GAME_STATE(CreaturesState, creatures_of)
MF_GAME_STATE(EffectsState, effects_of)
MF_GAME_STATE(ShipsState, ships_of)
MF_GAME_STATE(VehiclesState, vehicles_of)
MF_GAME_STATE(SpacecraftState, spacecraft_of)
MF_GAME_STATE(WeaponsState, weapons_of)
MF_GAME_STATE(GadgetsState, gadgets_of)
MF_GAME_STATE(DestructionState, destruction_of)
MF_GAME_STATE(SurroundingsState, surroundings_of)
MF_GAME_STATE(PendingTrip, trip_of)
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
// Whether a killing blow on a beast opens a paired finish.
void set_finish_hold(Game& game, bool hold);

}  // namespace mf::game
