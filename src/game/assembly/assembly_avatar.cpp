// The avatar's glue: what the figure's arms read of the others.
#include "game/actions/hands_arms.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/carry.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_arms.h"

namespace mf::game {

ArmsReading arms_reading(const Game& game) {
    ArmsReading arms{hands_arms(game.hands), items_arms(game.items, game.player.mode),
                     weapons_arms(game.weapons)};
    if (const GunSpec* gun = gun_spec(arms.items.held))
        arms.gun = gun_grip(game.weapons, game.player,
                            gun_carry(game.avatar, arms.items.held, game.hands.gun_aim, game.clock), *gun,
                            body_frame_of(game.player, game.avatar, game.clock));
    return arms;
}

}  // namespace mf::game
