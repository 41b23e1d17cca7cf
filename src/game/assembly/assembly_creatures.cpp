#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/actions/blows/swings.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/actions/pickups.h"
#include "game/actions/shape_pick.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/fall/fallen_body.h"
#include "game/core/player_defence.h"
#include "game/core/world_probes.h"
#include "game/creatures/beasts/beast_parts.h"
#include "game/creatures/bestiary.h"
#include "game/creatures/hand_strikes.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/player_blows.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/items/item_names.h"
#include "game/records/melee_strikes.h"
#include "game/records/text.h"
#include "world/stream/world.h"

namespace mf::game {

// --- creatures

void apply_creature_kill(Game& game, const CreatureKill& kill) {
    if (game.hands.kills < std::numeric_limits<uint32_t>::max()) ++game.hands.kills;
    std::string suffix;
    if (!kill.fish) {
        if (game.player.mode == GameMode::Normal) {
            spawn_drops(game.hands.loose_blocks, kill.at, kill.loot, kill.id, kill.loot_scale);
            for (const Slot w : kill.weapons)
                if (w != item::Empty)
                    drop_item_in_world(game.hands.loose_blocks, w, 1, kill.at + glm::vec3(0.0f, 0.15f, 0.0f),
                                       {0.0f, 2.0f, 0.0f});
        }
    } else {
        for (const Stack& st : roll_drops(kill.loot, kill.id, kill.loot_scale)) {
            if (give_all_to_pack(pack_in_use(game.items, game.player.mode), st.item, st.amount))
                suffix +=
                    "  \u00b7  " + fill_key("chat.loot.gain", {{"n", std::to_string(st.amount)},
                                                               {"item", translated_item_name(st.item)}});
            else
                drop_item_in_world(game.hands.loose_blocks, st.item, st.amount, kill.at, {0.0f, 1.0f, 0.0f});
        }
        if (!suffix.empty()) push_sound(game.events, "pickup");
    }
    push_chat_line(game.events, kill.line + suffix);
}

bool hit_creature(Game& game, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style) {
    const CreatureHit hit = hit_creature(game.creatures, game.events, game.effects, game.player, id, damage,
                                         impulse, heavy, style);
    if (hit.kill) apply_creature_kill(game, *hit.kill);
    return hit.landed;
}

GamePlayerDefence::GamePlayerDefence(Game& game) : game(game) {}

PlayerGuard GamePlayerDefence::guard() {
    return {game.hands.guarding != 0, game.hands.guard_time};
}

void GamePlayerDefence::flash_parry(float flash) {
    game.hands.parry_flash = flash;
}

float GamePlayerDefence::hurt_cooldown() {
    return game.avatar.hurt_cooldown;
}

void GamePlayerDefence::hurt(float damage, glm::vec3 direction) {
    hurt_player(game, damage, direction);
}

std::optional<PlayerFall> GamePlayerDefence::fall() {
    return game.avatar.fallen;
}

void GamePlayerDefence::mark_fall(FallStyle style, Cause cause) {
    if (!game.avatar.fallen) return;
    game.avatar.fallen->style = style;
    game.avatar.fallen->cause = cause;
}

void GamePlayerDefence::fallen_figure(std::vector<models::PosedPart>& parts) {
    const AvatarState& av = game.avatar;
    if (!av.fallen) return;
    draw_fallen_body(game.player, av, *av.fallen, is_melee_weapon(held_item(game.items, game.player.mode)),
                     parts);
}

namespace {

// Where the creatures meet the player: the quicksand holding them, else their feet.
glm::vec3 creature_anchor(const Game& game) {
    const AvatarState& av = game.avatar;
    return av.quicksand.state != 2 ? av.quicksand.anchor : game.player.position;
}

// The effects take a step's sparks at once.
void spawn_bursts(Game& game, const std::vector<DebrisBurst>& bursts) {
    for (const DebrisBurst& b : bursts)
        spawn_debris_burst(game.effects, b.at, b.seed, b.colour, b.count);
}

}  // namespace

// Declared beside the other shape picks of the aim.
ShapePick pick_beast_body(const Game& game, const HostileCreature& beast, glm::vec3 origin, glm::vec3 dir,
                          float limit) {
    std::vector<models::PosedPart> parts;
    posed_beast_parts(game.player, game.clock, beast, parts);
    return pick_creature_shape(parts, origin, dir, limit);
}

void step_hostile_creatures(Game& game, const world::World& world) {
    const bool muted = game.avatar.growl_muted != 0;
    game.avatar.growl_muted = 0;
    GamePlayerDefence defence(game);
    step_hostile_creatures(game.creatures, game.events, game.effects, world, game.player, game.clock,
                           creature_anchor(game), muted, step_sound_name, defence);
}

void resolve_blows(Game& game, std::span<const Blow> blows) {
    GamePlayerDefence defence(game);
    std::vector<DebrisBurst> sparks;
    resolve_blows(game.creatures, game.player, game.events, defence, held_item(game.items, game.player.mode),
                  game.ships.riding_boat.has_value(), blows, sparks);
    spawn_bursts(game, sparks);
}

void arrow_hits_player(Game& game, const CreatureArrow& arrow, glm::vec3 hit) {
    GamePlayerDefence defence(game);
    arrow_hits_player(game.creatures, game.player, game.events, defence, arrow, hit);
}

void player_corpse_step(Game& game) {
    GamePlayerDefence defence(game);
    player_corpse_step(game.creatures, game.player, defence);
}

void tick_creatures(Game& game, const world::World& world) {
    const PlayerSighting sighting{creature_anchor(game), on_foot(game), game.ships.riding_boat.has_value(),
                                  held_item(game.items, game.player.mode), step_sound_name};
    GamePlayerDefence defence(game);
    std::vector<DebrisBurst> sparks;
    tick_creatures(game.creatures, game.events, world, game.player, game.clock, game.clock_minutes, sighting,
                   defence, sparks);
    spawn_bursts(game, sparks);
}

void tick_creature_hits(Game& game, const world::World& world) {
    step_punch(game.hands, game.player, game.events, [&](const FistBlow& blow) {
        punch_in_front(
            game.creatures, game.events, game.effects, game.player, world, blow, game.clock,
            [&game](const BeastDefeat& d) { grant_loot(game, d.id, d.kind); },
            [&game](const CreatureKill& kill) { apply_creature_kill(game, kill); });
    });
}

}  // namespace mf::game
