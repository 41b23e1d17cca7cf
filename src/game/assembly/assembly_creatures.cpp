// The creatures' glue: a game's kill rewards (the creatures claim a beast's defeat, the hands reward
// it and a creature's kill) and the player's side of the creatures' blows, which meet the hands,
// the avatar and the creatures within one step.
#include <optional>
#include <vector>

#include "game/actions/kill_loot.h"
#include "game/actions/pickups.h"
#include "game/actions/shape_pick.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/condition/player_harm.h"
#include "game/avatar/fall/fallen_body.h"
#include "game/core/reach/player_defence.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/beast_parts.h"
#include "game/creatures/living/creature_hits.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/melee_strikes.h"
#include "world/stream/world.h"

namespace mf::game {

// --- creatures

GameKillRewards::GameKillRewards(HandsState& hands, ItemsState& items, CreaturesState& creatures,
                                 Events& events, const Player& player)
    : hands(hands), items(items), creatures(creatures), events(events), player(player) {}

void GameKillRewards::creature(const CreatureKill& kill) {
    reward_creature_kill(hands, events, pack_in_use(items, player.mode), player.mode, kill);
}

void GameKillRewards::beast(uint64_t beast_id, CreatureKind kind) {
    const DefeatClaim claim = claim_defeat(creatures, beast_id);
    if (!claim.first) return;
    reward_defeat(hands, events, pack_in_use(items, player.mode), player.mode, beast_id, kind, claim.at);
}

GameKillRewards kill_rewards(Game& game) {
    return {game.hands, game.items, game.creatures, game.events, game.player};
}

GamePlayerDefence::GamePlayerDefence(HandsState& hands, AvatarState& avatar, Player& player, Events& events,
                                     const float& clock, const ItemsState& items, HarmReach& harm)
    : hands(hands), avatar(avatar), player(player), events(events), clock(clock), items(items), harm(harm) {}

PlayerGuard GamePlayerDefence::guard() {
    return {hands.guarding != 0, hands.guard_time};
}

void GamePlayerDefence::flash_parry(float flash) {
    hands.parry_flash = flash;
}

float GamePlayerDefence::hurt_cooldown() {
    return avatar.hurt_cooldown;
}

void GamePlayerDefence::hurt(float damage, glm::vec3 direction) {
    hurt_player(player, avatar, events, clock, harm, damage, direction);
}

std::optional<PlayerFall> GamePlayerDefence::fall() {
    return avatar.fallen;
}

void GamePlayerDefence::mark_fall(FallStyle style, Cause cause) {
    if (!avatar.fallen) return;
    avatar.fallen->style = style;
    avatar.fallen->cause = cause;
}

void GamePlayerDefence::fallen_figure(std::vector<models::PosedPart>& parts) {
    if (!avatar.fallen) return;
    draw_fallen_body(player, avatar, *avatar.fallen, is_melee_weapon(held_item(items, player.mode)), parts);
}

// Declared beside the other shape picks of the aim.
ShapePick pick_beast_body(const Player& player, float clock, const HostileCreature& beast, glm::vec3 origin,
                          glm::vec3 dir, float limit) {
    std::vector<models::PosedPart> parts;
    posed_beast_parts(player, clock, beast, parts);
    return pick_creature_shape(parts, origin, dir, limit);
}

}  // namespace mf::game
