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
#define MF_GAME_SYSTEM_STATE(Type, field, rows, notices) MF_GAME_STATE(Type, field##_of, field)
#define MF_GAME_NO_STATE(rows)
MF_GAME_STATE(Player, player_of, player)
MF_GAME_STATE(AimRecord, aim_of, aim)
MF_GAME_STATE(Events, events_of, events)
MF_GAME_SYSTEMS(MF_GAME_SYSTEM_STATE, MF_GAME_NO_STATE)
MF_GAME_STATE(PendingTrip, trip_of, trip)
#undef MF_GAME_NO_STATE
#undef MF_GAME_SYSTEM_STATE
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
uint8_t player_carried(const Game& game) {
    return vehicles_carry(game.vehicles) | ships_carry(game.ships) | spacecraft_carry(game.spacecraft);
}
bool on_foot(const Game& game, uint8_t rides) {
    return (player_carried(game) & rides) == 0;
}
void set_finish_hold(Game& game, bool hold) {
    game.hands.finish_hold = hold ? 1 : 0;
}

}  // namespace mf::game
