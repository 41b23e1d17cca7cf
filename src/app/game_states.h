#pragma once
// A game's states one by one, for the shell's readers that read only a few systems: they include
// those systems' states and not the whole game, so a change to another system's state leaves them
// be. Defined beside the open world, which holds the game.
#include <cstdint>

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
}  // namespace mf::game

namespace mf::app {

#define MF_GAME_STATE(Type, name)                   \
    const game::Type& name(const game::Game& game); \
    game::Type& name(game::Game& game);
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
// The clocks: seconds of play, and the time of day in minutes the shell writes before each tick.
#undef MF_GAME_STATE
float game_clock(const game::Game& game);
float& game_clock(game::Game& game);
uint16_t game_clock_minutes(const game::Game& game);
uint16_t& game_clock_minutes(game::Game& game);

}  // namespace mf::app
