// The effects' rows of the tick.
#include "game/assembly.h"
#include "game/avatar/condition.h"
#include "game/core/world_probes.h"
#include "game/effects/effects.h"
#include "game/effects/water_drops.h"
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

// The splash droplets fly and the player's droplets and drips move on.
Flow water_fx_stage(Game& game, world::World& world, FrameInput&) {
    advance_splashes(game.effects.splash, world);
    advance_water_effects(game.effects.water, world, game.player.position, game.player.body_yaw,
                          game.player.velocity, game.avatar.gait_phase);
    return Flow::Next;
}

constexpr TickRow kEffectsRows[] = {
    {"move_effects", "", move_effects},
    {"blaze", "advance_fluids", blaze_stage},
    {"water_fx", "blaze", water_fx_stage},
};

}  // namespace

std::span<const TickRow> effects_rows() {
    return kEffectsRows;
}

}  // namespace mf::game
