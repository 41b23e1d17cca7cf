// The creatures' rows of the tick.
#include <span>
#include <utility>
#include <vector>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/body_box.h"
#include "game/core/stage.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/beasts/dying_beasts.h"
#include "game/creatures/bestiary.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/sinking.h"
#include "game/creatures/living/water_cues.h"

namespace mf::game {
namespace {

// The effects take the puffs and sparks a stage made, in their order, once it ends.
void throw_bursts(Events& events, std::vector<DebrisBurst> bursts) {
    if (!bursts.empty()) post_notice(events, DebrisBursts{std::move(bursts)});
}

// The wildlife, the creature list with its arrows and blows on the player, the dying beasts.
void bestiary_stage(CreaturesState& creatures, TickContext& tick) {
    advance_wildlife(creatures.wildlife, tick.events, tick.world, tick.player, tick.clock);
    const PlayerSighting sighting{tick.views.quicksand_anchor.value_or(tick.player.position),
                                  on_foot(tick.views), !on_foot(tick.views, carried::Boat),
                                  tick.views.held_item, tick.views.step_sound};
    std::vector<DebrisBurst> sparks;
    tick_creatures(creatures, tick.events, tick.world, tick.player, tick.clock, tick.clock_minutes, sighting,
                   tick.defence, sparks);
    age_dying_beasts(creatures.hostiles, tick.world, tick.player.paired_finish);
    throw_bursts(tick.events, std::move(sparks));
}

void corpses_stage(CreaturesState& creatures, TickContext& tick) {
    std::vector<DebrisBurst> puffs;
    advance_remains(creatures, tick.events, tick.world, tick.player, tick.clock, tick.views.gravity,
                    tick.defence, puffs);
    throw_bursts(tick.events, std::move(puffs));
}

void sink_beasts_stage(CreaturesState& creatures, TickContext& tick) {
    sink_beasts(creatures, tick.events, tick.world);
}

// The wild beasts of the cells round the player, placed anew when the player enters another cell.
void populate_stage(CreaturesState& creatures, TickContext& tick) {
    populate_beasts_around(creatures, tick.world, tick.player.position, tick.views.chunks_pending);
}

// The creatures' splashes are heard near the player, and the effects throw up their droplets.
void water_cues_stage(CreaturesState& creatures, TickContext& tick) {
    std::vector<SplashBurst> bursts = hear_creature_splashes(creatures, tick.player.position, tick.events);
    if (!bursts.empty()) post_notice(tick.events, SplashesThrown{std::move(bursts)});
}

// The beasts hunt a walking player after populate, while neither a finish holds them nor their
// health is gone.
void hunt_stage(CreaturesState& creatures, TickContext& tick) {
    if (!tick.player.paired_finish && tick.player.health > 0.0f) hunt_player(creatures, tick);
}

// The beasts hunt the player a ride or a rocket's helm holds; then the claim says where the tick
// goes.
Flow hunt_held_stage(CreaturesState& creatures, TickContext& tick) {
    hunt_player(creatures, tick);
    return after_claim(tick.claim);
}

// The beasts wait beside the fallen body, and with them the fallen player's tick ends.
Flow beasts_by_body_stage(CreaturesState& creatures, TickContext& tick) {
    const Player& player = tick.player;
    const float height = player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
    step_beasts_beside(creatures, nullptr, tick.world, player.position.x, player.position.z, height);
    return after_claim(tick.claim);
}

constexpr TickRow kCreaturesRows[] = {
    row<bestiary_stage>("advance_bestiary", "water_fx"),
    row<corpses_stage>("advance_corpses", "sink_beasts"),
    row<sink_beasts_stage>("sink_beasts", "advance_bestiary"),
    row<water_cues_stage>("water_cues", "advance_gadgets"),
    under(claim_bit(Claim::Ride) | claim_bit(Claim::RocketHelm),
          row<hunt_held_stage>("hunt_held_player", "walk")),
    row<populate_stage>("populate", "hunt_held_player"),
    row<hunt_stage>("hunt_player", "populate", "actions"),
    under(claim_bit(Claim::Fallen),
          row<beasts_by_body_stage>("beasts_by_body", "fallen_player", "helm_input")),
};

}  // namespace

extern constexpr std::span<const TickRow> creatures_rows = kCreaturesRows;

}  // namespace mf::game
