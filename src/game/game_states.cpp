#include "game/game_states.h"

#include "game/game.h"

namespace mf::game {

#define MF_GAME_STATE(Type, name, field) \
    const Type& name(const Game& game) { \
        return game.field;               \
    }                                    \
    Type& name(Game& game) {             \
        return game.field;               \
    }
MF_GAME_STATE(Player, player_of, player)
MF_GAME_STATE(AimRecord, aim_of, aim)
MF_GAME_STATE(Events, events_of, events)
MF_GAME_STATE(AvatarState, avatar_of, avatar)
MF_GAME_STATE(HandsState, hands_of, hands)
MF_GAME_STATE(ItemsState, items_of, items)
MF_GAME_STATE(CreaturesState, creatures_of, creatures)
MF_GAME_STATE(EffectsState, effects_of, effects)
MF_GAME_STATE(ShipsState, ships_of, ships)
MF_GAME_STATE(VehiclesState, vehicles_of, vehicles)
MF_GAME_STATE(SpacecraftState, spacecraft_of, spacecraft)
MF_GAME_STATE(WeaponsState, weapons_of, weapons)
MF_GAME_STATE(GadgetsState, gadgets_of, gadgets)
MF_GAME_STATE(DestructionState, destruction_of, destruction)
MF_GAME_STATE(SurroundingsState, surroundings_of, surroundings)
MF_GAME_STATE(PendingTrip, trip_of, trip)
#undef MF_GAME_STATE

float game_clock(const Game& game) {
    return game.clock;
}
float& game_clock(Game& game) {
    return game.clock;
}
uint16_t game_clock_minutes(const Game& game) {
    return game.clock_minutes;
}
uint16_t& game_clock_minutes(Game& game) {
    return game.clock_minutes;
}

void GameDeleter::operator()(Game* game) const {
    delete game;
}

uint64_t selected_slot(const Game& game) {
    return game.items.selected;
}
bool player_fallen(const Game& game) {
    return game.avatar.fallen.has_value();
}
bool player_rowing(const Game& game) {
    return game.ships.riding_boat.has_value();
}
void set_finish_hold(Game& game, bool hold) {
    game.hands.finish_hold = hold ? 1 : 0;
}

}  // namespace mf::game
