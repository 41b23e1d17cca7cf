// The avatar's rows of the tick.
#include <cmath>
#include <span>

#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/condition/body_harm.h"
#include "game/avatar/condition/on_foot.h"
#include "game/avatar/fall/fallen.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/motion/locomotion.h"
#include "game/avatar/view/body.h"
#include "game/avatar/view/input_steps.h"
#include "game/core/player_pose.h"
#include "game/core/reach/strike_services.h"
#include "game/core/reach/walk_reach.h"
#include "game/core/stage.h"
#include "game/records/items/held_kinds.h"

namespace mf::game {
namespace {

// Death in a vacuum, the burn of re-entry and the frost of a frozen body. A rocket's cabin (the
// spacecraft's word) holds air; the fall stops the hands and clears the aim beside the body's own.
void orbit_stage(AvatarState& avatar, TickContext& tick) {
    AvatarControls& answers = tick.services.avatar;
    advance_orbit(tick.player, avatar, tick.events, tick.world, tick.views.in_rocket_cabin,
                  [&answers](float dir_x, float dir_z) { answers.fall(dir_x, dir_z); });
}

// The figure's lean on foot (no ride holds it still) and its tint from the climate around the
// player, which opens the player's stages.
void lean_stage(AvatarState& avatar, TickContext& tick) {
    const float exposure = climate_exposure(tick.views.temperature, avatar.chill);
    update_figure_lean(avatar.figure, tick.player, avatar, on_foot(tick.views, carried::ForTheFigure),
                       exposure);
}

// The mouse look (unless the shell applied it) and the Dreamer's flight toggle, sounding at the
// hand.
void look_stage(AvatarState& avatar, TickContext& tick) {
    look_and_flight(tick.player, avatar, tick.events, tick.input, hand_point(tick.player));
}

// The fallen player's branch, which opens the player's stages (health exactly 0; anything above,
// or a stray negative, lives on): the respawn once the collapse is complete ends the tick, else the
// body moves, pinned and thudding, the camera's shot is planned once, and the fall claims the
// player, so that the beasts wait by the body before the tick ends.
Flow fallen_stage(AvatarState& avatar, TickContext& tick) {
    if (tick.player.health != 0.0f) return Flow::Next;
    if (fallen_wants_respawn(avatar, tick.input)) {
        respawn_player(tick.player, avatar, tick.events, tick.world);
        return Flow::End;
    }
    fallen_body_step(tick.player, avatar, tick.events, tick.walk.effects(), tick.clock, tick.world);
    plan_fall_shot(tick.player, avatar, tick.world, tick.walk.beasts_near_body());
    tick.claim = Claim::Fallen;
    return Flow::Next;
}

// The body's hurt, fall and respawn as the walk's steps call them.
BodyHarm body_harm(AvatarState& avatar, TickContext& tick) {
    AvatarControls& answers = tick.services.avatar;
    return BodyHarm{[&answers](float damage, glm::vec3 direction) { answers.hurt(damage, direction); },
                    [&answers](float dir_x, float dir_z) { answers.fall(dir_x, dir_z); },
                    [&avatar, &tick] { respawn_player(tick.player, avatar, tick.events, tick.world); }};
}

// The walk on foot; true when the player died and the tick must end. The use key, the triggers and
// the right button go to the hands and the weapons in turn, each taking what it uses out of the
// tick's input before the next one looks.
bool walk_on_foot(AvatarState& avatar, TickContext& tick) {
    WalkReach& reach = tick.walk;
    Player& player = tick.player;
    FrameInput& input = tick.input;
    const Slot held = reach.bar_item();
    const bool alive = player.health > 0.0f;
    const bool firearm = is_firearm(held) && alive && !player.paired_finish;
    // 1. The use key first interacts when a firearm or energy item is in hand.
    if (input.use_key && (firearm || is_energy_item(held)) && alive) {
        if (reach.use_in_reach(tick)) {
            input.use_key = 0;
            input.use_held = 0;
        }
    }
    // 2. The firearm takes the trigger keys for itself.
    if (firearm) {
        // R (the swing key) reloads a gun, as U does.
        const uint8_t reload = input.unflip_key | input.swing_key;
        reach.held_gun({true, input.attack_held, input.use_held, input.use_key, reload, input.mode_key});
        input.use_held = input.attack_key = input.attack_held = input.mine_held = 0;
        input.special_key = input.place_key = input.use_key = input.swing_key = 0;
    } else {
        reach.held_gun({});
    }
    // The bow takes the right button while it is in hand.
    if (reach.bow(input.use_held != 0)) input.use_held = input.place_key = 0;
    // 3-4. Guard and the hands' timers.
    const bool guarding = reach.guard(input.use_held != 0, is_melee_item(held), player.stamina);
    on_foot_timers(player, avatar, guarding, tick.world);
    // 6-7. Quicksand may catch the player; otherwise the body moves.
    const glm::vec3 before = player.position;
    catch_in_quicksand(player, avatar, tick.events, tick.clock, tick.world);
    if (avatar.quicksand.state == 2)
        player_locomotion_step(player, avatar, reach.trip(), reach.effects(), tick.events, tick.clock,
                               reach.hands(), reach.gadgets(), reach.bar_item(), body_harm(avatar, tick),
                               tick.world, input);
    // 8-10. Stuck or escaping, then the prickly plants.
    quicksand_and_plants(player, avatar, tick.events, tick.world, input, body_harm(avatar, tick));
    // 11. The body's water: splashes, ripples, drips and at most one sound.
    if (const auto cue = reach.water_entry(player.position, player.head_under != 0, player.position - before,
                                           player.body_yaw, avatar.gait_phase))
        push_sound_at(tick.events, cue->name, cue->position, std::isfinite(cue->volume) ? cue->volume : 0.0f,
                      1.0f);
    // 12. Death check.
    if (player.health == 0.0f) {
        tick.aim = AimRecord{};
        return true;
    }
    return false;
}

// The walk, after a ride's and a rocket's helm's stages left the player to it. A player holding a
// ledge skips populate and actions: the hang itself is a locomotion step, and the beasts hunt the
// hanging player within this stage, after the walk and before what it posted is handed on.
Flow walk_stage(AvatarState& avatar, TickContext& tick) {
    const bool hanging = avatar.hang.has_value();
    const bool ended = walk_on_foot(avatar, tick);
    set_frost(avatar, avatar.chill);
    if (ended) return Flow::End;
    if (!hanging) return Flow::Next;
    tick.walk.hunt(tick);
    return Flow::SkipToAim;
}

// clang-format off
constexpr TickRow kAvatarRows[] = {
    row<orbit_stage>("advance_orbit", "advance_space"),
    row<lean_stage>("lean_figure", "vehicle_input"),
    row<look_stage>("look_and_flight", "select_bar_slot"),
    row<fallen_stage>("fallen_player", "water_cues", "helm_input"),
    under(kUnclaimed, row<walk_stage>("walk", "pilot_rocket")),
};
// clang-format on

}  // namespace

extern constexpr std::span<const TickRow> avatar_rows = kAvatarRows;

}  // namespace mf::game
