// The effects' rows of the tick.
#include "game/assembly.h"
#include "game/avatar/condition/condition.h"
#include "game/effects/effects.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/tick_step.h"
#include "game/surroundings/falling_leaves.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

PoseInputs pose_inputs(const Game& game) {
    PoseInputs in;
    in.vertical_speed = game.player.velocity.y;
    in.grounded = game.player.grounded != 0;
    in.in_water = game.player.submerged != 0;
    in.softened = game.avatar.gliding != 0;
    in.on_foot = on_foot(game, carried::ForTheVehicles);
    in.health = game.player.health;
    return in;
}

// The tick head: the clock, the position at the start of the tick, the item in hand, and the debris.
Flow move_effects(Game& game, world::World&, FrameInput&) {
    game.clock += kTick;
    game.player.prev_position = game.player.position;
    track_held_item(game.items, game.player.mode);
    advance_debris(game.effects);
    update_pose_weights(game.avatar, pose_inputs(game));
    return Flow::Next;
}

Flow blaze_stage(Game& game, world::World& world, FrameInput&) {
    blaze(world, game.player.position, game.effects, game.events.sounds);
    game.hands.leaf_emitters = gather_leaf_emitters(game.player.position, world);
    return Flow::Next;
}

constexpr TickRow kEffectsRows[] = {
    glue_row<move_effects>("move_effects", ""),
    glue_row<blaze_stage>("blaze", "advance_fluids"),
};

}  // namespace

std::span<const TickRow> effects_glue_rows() {
    return kEffectsRows;
}

}  // namespace mf::game
