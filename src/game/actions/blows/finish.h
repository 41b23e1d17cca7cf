#pragma once
// A paired finishing move under way, played one tick at a time (the lunge, the partner turning,
// the blows, the kill and the gore) until its script ends and the beast dies; or ended early when
// the game changes state. The melee opens it (game/actions/finish_open.h). The partner is a
// beast of the creatures and the body eases into the finish as the avatar holds it: both are asked
// through their reaches (game/core/reach/body_reach.h), the kill's reward through the kill reach.
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/records/saved/player_values.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct BeastReach;
struct BodyReach;
struct EffectsState;
struct HandsState;
struct KillReach;

// One tick of the paired finish under way (the tick runs it in place of the player's stages): the
// turn and lunge of the player, the partner turning while the other beasts step, the blows and the
// kill; at the script's end the partner dies and the kill is credited.
void paired_finish_step(HandsState& hands, Player& player, Events& events, EffectsState& effects,
                        BodyReach& body, BeastReach& beasts, KillReach& kills, const world::World& world);
// Ends a finish at once: the partner dies and the kill is credited.
void end_paired_finish(HandsState& hands, Player& player, EffectsState& effects, BeastReach& beasts,
                       KillReach& kills);

// The hands stop working and the body turns toward the finish's facing.
void finish_turn(HandsState& hands, Player& player, const Finish& finish);
// Where this tick's lunge along the finish's facing would take the feet (down toward the
// partner's floor while falling).
glm::vec3 finish_lunge_goal(const Player& player, const Finish& finish);
// The height of the player's body box during the finish.
float finish_body_height(const Player& player);
// Moves the feet to `to` when the way there is free (`way_free`) and, for a grounded player, the
// goal stands on ground; renews the grounded flag.
void finish_lunge(Player& player, glm::vec3 to, bool way_free, const world::World& world);

// How far the partner beast of yaw `partner_yaw` turns this tick to face the player.
float finish_partner_turn(const Finish& finish, float partner_yaw);

// One tick of the blows, in two halves around the partner's fall (the creatures'): `partner` says
// the partner beast still stands. `kill` when the killing blow lands this tick; `ended` once the
// script is over.
struct FinishBlows {
    Finish finish;
    bool kill = false;
    bool ended = false;
};
// The swing sounds, the partner's cries and the blood of the hit.
FinishBlows finish_blows(const Finish& finish, bool partner, const Player& player, Events& events,
                         EffectsState& effects);
// The kill with the partner's death cries and gore; the finish's clock advances.
void finish_kill(FinishBlows& blows, bool partner, Events& events, EffectsState& effects);

// Ends the finish under way or pending; returns the one that was under way.
std::optional<Finish> stop_paired_finish(HandsState& hands, Player& player);
// The gore of finishes leaves the air.
void drop_finish_debris(EffectsState& effects);

}  // namespace mf::game
