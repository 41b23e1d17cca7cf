// The hands' rows of the tick.
#include <span>

#include "game/actions/actions_state.h"
#include "game/actions/aim.h"
#include "game/actions/blows/finish.h"
#include "game/actions/blows/swings.h"
#include "game/actions/blows/thrown.h"
#include "game/actions/hand_actions.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/trees/block_trees.h"
#include "game/actions/trees/felling.h"
#include "game/core/effects_stand_in.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/core/reach/hand_reaches.h"
#include "game/core/reach/strike_services.h"
#include "game/core/sight/view_ray.h"
#include "game/core/sight/world_probes.h"
#include "game/core/stage.h"
#include "game/records/effects_state.h"

namespace mf::game {
namespace {

// How much of a living Normal-mode player the plants hide, for the prompt.
PlantCover plant_cover_of(const Player& player, const world::World& world) {
    const bool hidden = player.mode == GameMode::Normal && player.health > 0.0f;
    return {hidden ? concealment_at(world, player.position) : 0.0f,
            static_cast<uint8_t>(hidden ? player.crouched : 0)};
}

// The items' guide to the first hatchet counts the pack before the loose blocks fill it; then the
// falling trees, the toppling ones (whose debris reaches the effects as the stage ends) and the
// loose blocks step, the last filling the pack in use.
void loose_blocks_stage(HandsState& hands, TickContext& tick) {
    tick.services.hatchet.step(tick.player.position, tick.events, tick.world);
    post_notice(tick.events, plant_cover_of(tick.player, tick.world));
    advance_falling_trees(hands.falling_trees, hands.loose_blocks, tick.world);
    EffectsState fx = effects_stand_in(tick.views);
    advance_toppling(hands.toppling, hands.loose_blocks, fx, tick.events.sounds, tick.clock, tick.world);
    post_thrown_effects(tick.events, fx, tick.views);
    advance_loose_blocks(hands.loose_blocks, tick.player, tick.services.pack, tick.events, tick.clock,
                         tick.world);
}

// A paired finish under way runs in place of the player's stages, and the tick ends with it.
Flow finish_stage(HandsState& hands, TickContext& tick) {
    if (!tick.player.paired_finish) return Flow::Next;
    const HandReaches& r = tick.hand_reaches;
    paired_finish_step(hands, tick.player, tick.events, r.effects, r.body, r.beasts, r.kills, tick.world);
    return Flow::End;
}

// The throw under way lets go of the held item into the pack's service, so what the player walks
// over next finds the pack as the throw left it; the items in flight strike beasts that answer at
// once.
void throw_stage(HandsState& hands, TickContext& tick) {
    advance_throw(hands, tick.player, tick.events, tick.services.pack, tick.views.held_item, tick.clock,
                  view_bob_offset(tick.player), tick.world);
    advance_thrown_items(hands, tick.player, tick.events, tick.services.pack, tick.world,
                         tick.services.creatures);
}

// The use and the strike of the hands: interacting, mining, felling, placing and the held item's
// use, answered at once by the others through the hands' reaches.
void actions_stage(HandsState& hands, TickContext& tick) {
    // Throwing and eating arrive with their subsystems.
    hands_actions(hand_work(hands, tick), tick.input);
}

// The running bare-fist punch: its strike lands on what the creatures answer for at once, so a
// kill is rewarded before the punch ends or chains.
void punch_stage(HandsState& hands, TickContext& tick) {
    step_punch(hands, tick.player, tick.events,
               [&](const FistBlow& blow) { tick.services.creatures.punch(blow); });
}

// The tick's last look: the near-wall factor eased from the avatar's, the blocks along the aim ray,
// the bodies the creatures and their drawn shapes answer for, and the aim's label; then the
// systems that keep where the player ends the tick take their step.
Flow aim_stage(TickContext& tick) {
    float near_wall = tick.views.near_wall;
    aim_along(tick.aim, tick.player, tick.views.held_item, tick.views.look, near_wall, tick.services.looks,
              tick.world);
    post_notice(tick.events, NearWall{near_wall});
    post_notice(tick.events, TickEnds{});
    return Flow::End;
}

constexpr TickRow kHandsRows[] = {
    row<loose_blocks_stage>("advance_loose_blocks", "advance_rockets"),
    row<throw_stage>("advance_throw", "advance_archery"),
    row<finish_stage>("paired_finish", "beasts_by_body", "helm_input"),
    row<actions_stage>("actions", "populate"),
    row<punch_stage>("punch", "actions", "update_aim"),
    row<aim_stage>("update_aim", "actions"),
};

}  // namespace

extern constexpr std::span<const TickRow> hands_rows = kHandsRows;

}  // namespace mf::game
