#include "game/ships/boats/boat_tick.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/ships/boats/boat_motion.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships_state.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kStepRange = 96.0f;

// A hull hit by its own step: the consequences, when there were any.
void meet_step(ShipsState& ships, Events& events, EffectsState& effects, float clock, uint64_t index,
               const BoatStep& step) {
    if (step.crash) {
        hit_boat_hull(ships, events, effects, clock, index, {step.damage, step.wrecked, true});
        return;
    }
    if (step.damage > 0.0f)
        hit_boat_hull(ships, events, effects, clock, index, {step.damage, step.wrecked, false});
}

// Bow spray while under way.
void throw_wake(Boat& b, EffectsState& effects, const world::World& world) {
    b.wake_timer -= kTick;
    if (std::fabs(b.speed) < 1.5f || !(b.health > 0.0f) || b.wake_timer > 0.0f) return;
    b.wake_timer = 0.35f;
    const glm::vec3 bow = b.position + glm::vec3(1.7f * std::sin(b.yaw), 0.1f, -1.7f * std::cos(b.yaw));
    spawn_splash(effects.splash, world, bow, 0.0f, 0.0f,
                 0.25f * std::min(std::fabs(b.speed), 5.0f) / 5.0f + 0.15f, 3);
}

}  // namespace

void advance_free_boats(ShipsState& ships, Events& events, EffectsState& effects, float clock,
                        const Player& player, const world::World& world) {
    for (uint64_t i = 0; i < ships.boats.size(); ++i) {
        if (ships.riding_boat == i) continue;
        Boat& b = ships.boats[i];
        const glm::vec3 d = b.position - player.position;
        const bool going_under = !(b.health > 0.0f);
        if (!going_under && !(glm::dot(d, d) <= kStepRange * kStepRange)) continue;
        stroke_oars(b, 0.0f, false);
        const BoatStep step = step_boat(b, world, 0.0f, 0.0f);
        meet_step(ships, events, effects, clock, i, step);
        throw_wake(ships.boats[i], effects, world);
    }
    for (size_t i = ships.boats.size(); i-- > 0;) {
        if (!(ships.boats[i].health <= 0.0f && ships.boats[i].sinking > 5.5f)) continue;
        ships.boats.erase(ships.boats.begin() + static_cast<std::ptrdiff_t>(i));
        if (ships.riding_boat == i)
            ships.riding_boat.reset();
        else if (ships.riding_boat && *ships.riding_boat > i)
            *ships.riding_boat -= 1;
    }
}

RowOutcome row_boat(ShipsState& ships, Player& player, Events& events, EffectsState& effects, float clock,
                    const RowKeys& keys, const world::World& world) {
    if (!ships.riding_boat) return RowOutcome::NotRowing;
    const uint64_t index = *ships.riding_boat;
    if (index >= ships.boats.size()) {
        ships.riding_boat.reset();
        return RowOutcome::NotRowing;
    }
    const auto over_the_side = [&](Boat& b) {
        ships.riding_boat.reset();
        post_notice(events, DeckAboard{});
        const glm::vec3 seat = boat_seat_point(b);
        player.position = player.prev_position = seat + glm::vec3(0.0f, 0.3f, 0.0f);
        player.velocity = glm::vec3(0.0f);
    };
    Boat& boat = ships.boats[index];
    if (boat.health <= 0.0f && boat.sinking > 1.2f) {
        push_chat_line(events, translate_key("chat.boat.sinks"));
        over_the_side(boat);
        return RowOutcome::Sank;
    }
    if (keys.step_out) {
        over_the_side(boat);
        return RowOutcome::SteppedOut;
    }
    const float yaw_before = boat.yaw;
    stroke_oars(boat, keys.row, boat.health > 0.0f);
    const BoatStep step = step_boat(boat, world, keys.turn, keys.row);
    meet_step(ships, events, effects, clock, index, step);
    Boat& b = ships.boats[index];
    throw_wake(b, effects, world);
    // The rower sits in the seat and the view turns with the boat.
    const float turned = std::remainder(b.yaw - yaw_before, 6.2831855f);
    player.yaw += turned;
    player.body_yaw = b.yaw;
    player.position = boat_seat_point(b);
    player.velocity = glm::vec3(0.0f);
    return RowOutcome::Rowing;
}

}  // namespace mf::game
