#pragma once
// The player's passing conditions between the live game and the saved player record: a fall
// still playing out with its body pose, and a paired finishing move. The pack and the world
// objects travel through the game's own snapshot and restore.
#include "game/game.h"
#include "save/player_record.h"

namespace mf::save {

void snapshot_conditions(const game::Game& game, GameSave& save);
// Restores into a game fresh from `restore_game`: the saved pose goes through the game's filter
// of restored joints.
void restore_conditions(game::Game& game, const GameSave& save);

}  // namespace mf::save
