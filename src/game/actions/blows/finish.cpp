#include "game/actions/blows/finish.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "game/actions/actions_state.h"
#include "game/actions/blows/finish_open.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/body_reach.h"
#include "game/core/reach/kill_reach.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/effects_state.h"
#include "game/records/items/slot.h"
#include "game/records/tick_step.h"
#include "models/avatar/finisher.h"

namespace mf::game {
namespace {

float finish_smooth(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// Into (−π, π].
float finish_wrap(float a) {
    a = std::fmod(a + base::kPi, base::kTwoPi);
    if (a <= 0.0f) a += base::kTwoPi;
    return a - base::kPi;
}

std::string_view finish_swing_sound(uint16_t weapon) {
    if (weapon == item::Hatchet) return "hatchet_swing";
    if (weapon == item::Warhammer) return "hammer_swing";
    if (weapon == item::Spear) return "spear_thrust";
    return "swing_riposte";
}

// The blade point at script time t, in the world.
glm::vec3 finish_blade_point(const Player& player, const Finish& f, float t) {
    const glm::vec3 a = models::avatar_anchor_point(static_cast<uint8_t>(f.sequence), t,
                                                    finish_blade_reach(uint16_t(f.weapon)));
    const float c = std::cos(player.body_yaw), s = std::sin(player.body_yaw);
    // The model turned by −body_yaw about +y.
    return player.position + glm::vec3(c * a.x - s * a.z, a.y, s * a.x + c * a.z);
}

// 24 pieces of gore flung from the carcass centre along the push, the same for the same beast.
void finish_gore(EffectsState& effects, uint64_t id, glm::vec3 centre, glm::vec3 push) {
    static constexpr std::array<std::array<float, 4>, 3> kBlood = {
        {{0.34f, 0.012f, 0.025f, 1.0f}, {0.17f, 0.006f, 0.016f, 1.0f}, {0.48f, 0.029f, 0.039f, 1.0f}}};
    for (uint32_t i = 0; i < 24; ++i) {
        const uint64_t h = base::splitmix64(id + 0x9e3779b97f4a7c3aull + 17ull * i);
        const auto u = [&](int k) { return float((h >> (10 * k)) & 0x3FF) / 511.5f - 1.0f; };
        const glm::vec3 r{u(0), u(1), u(2)};
        spawn_debris_piece(
            effects, centre + 0.14f * r, 0.78f * push + glm::vec3(2.6f * r.x, 1.8f * r.y, 2.6f * r.z),
            glm::vec3(0.042f + 0.075f * std::fabs(r.z)), kBlood[i % 3], 2, 0.43f + 0.58f * std::fabs(r.y));
    }
}

// Blood thrown along the finish's facing at a hit: n pieces, the same for the same beast and time.
void finish_blood_spurt(EffectsState& effects, const Finish& f, glm::vec3 point, uint32_t n) {
    static constexpr std::array<std::array<float, 4>, 3> kSpurt = {
        {{0.34f, 0.012f, 0.025f, 1.0f}, {0.17f, 0.006f, 0.016f, 1.0f}, {0.48f, 0.029f, 0.039f, 1.0f}}};
    uint64_t seed = base::saturating_cast<uint64_t>(f.time * 97.0f) + f.creature_id + 0x9e3779b97f4a7c15ull;
    const float sn = std::sin(f.yaw), cs = std::cos(f.yaw);
    for (uint32_t i = 0; i < n; ++i, seed += 31) {
        const auto h = static_cast<uint32_t>(base::splitmix64(seed));
        const glm::vec3 r{float(h & 0x3FF) / 511.5f - 1.0f, float((h >> 10) & 0x3FF) / 511.5f - 1.0f,
                          float((h >> 20) & 0x3FF) / 511.5f - 1.0f};
        spawn_debris_piece(effects, point + 0.05f * r,
                           glm::vec3(1.4f * sn + 1.4f * r.x, r.y + 1.2f, -1.4f * cs + 1.4f * r.z),
                           glm::vec3(0.035f * std::fabs(r.z) + 0.03f), kSpurt[i % 3], 2,
                           0.3f * std::fabs(r.y) + 0.32f);
    }
}

}  // namespace

void finish_turn(HandsState& hands, Player& player, const Finish& f) {
    hands.use_target = -1;
    hands.use_progress = 0;
    hands.swing_cooldown = 0.0f;
    player.body_yaw += std::clamp(finish_wrap(f.yaw + f.aim - player.body_yaw), -0.34f, 0.34f);
}

glm::vec3 finish_lunge_goal(const Player& player, const Finish& f) {
    const models::FinishScript& script = models::finish_script(static_cast<uint8_t>(f.sequence));
    const float t = f.time, t1 = t + kTick;
    const bool hound = f.kind == CreatureKind::Thornhound;
    // The lunge: a short ramp from the start, then the approach proper up to the blow.
    const float A = script.approach_end, B = script.approach_start, C = script.ramp;
    float M = std::max(A, script.hit + 0.1f);
    if (std::isnan(M)) M = A;
    const auto D = [&](float x) {
        return f.lunge * (0.4f * finish_smooth(x / C) + 0.6f * finish_smooth((x - B) / (M - B)));
    };
    const float step = D(t1) - D(t);
    glm::vec3 to = player.position + glm::vec3(step * std::sin(f.yaw), 0.0f, -step * std::cos(f.yaw));
    if (!player.flying && !player.submerged && !player.grounded) {
        const float floor = f.center.y - (hound ? 0.594f : 1.012f);
        if (player.position.y > floor) to.y = std::max(player.position.y - 0.056666672f, floor);
    }
    return to;
}

float finish_body_height(const Player& player) {
    return player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
}

void finish_lunge(Player& player, glm::vec3 to, bool way_free, const world::World& world) {
    const float height = finish_body_height(player);
    const glm::vec3 below{0.0f, 0.025f, 0.0f};
    if (way_free && (!player.grounded || box_hits_solid(0.28f, height, world, to - below)))
        player.position = to;
    player.grounded = box_hits_solid(0.28f, height, world, player.position - below) ? 1 : 0;
}

float finish_partner_turn(const Finish& f, float partner_yaw) {
    return std::clamp(finish_wrap(f.yaw + base::kPi - partner_yaw), -0.17f, 0.17f);
}

FinishBlows finish_blows(const Finish& finish, bool partner, const Player& player, Events& events,
                         EffectsState& effects) {
    const Finish& f = finish;
    const models::FinishScript& script = models::finish_script(static_cast<uint8_t>(f.sequence));
    const float t = f.time, t1 = t + kTick;
    const auto crossing = [&](float x) { return t < x && x <= t1; };
    const bool hound = f.kind == CreatureKind::Thornhound;

    const bool kill_swing = crossing(script.kill - 0.13f);
    if (crossing(script.hit - 0.1f) || kill_swing) {
        push_sound_at_hand(events, player.position, player.body_yaw, finish_swing_sound(uint16_t(f.weapon)),
                           kill_swing ? 0.81f : 0.62f);
    }
    for (const models::FinishEvent& e : script.events)
        if (crossing(e.time) && partner && e.reaction != 2)
            push_sound_at(events, hound ? "hound_hurt" : "rirarod_hurt", f.center, 0.66f, 1.0f);
    if (crossing(script.hit)) {
        const glm::vec3 p = finish_blade_point(player, f, t1);
        push_sound_at(events, "weapon_hit", p, 0.72f, 1.0f);
        finish_blood_spurt(effects, f, p, 6);
    }
    FinishBlows out;
    out.finish = f;
    out.kill = !f.burst && t1 >= script.kill;
    return out;
}

void finish_kill(FinishBlows& blows, bool partner, Events& events, EffectsState& effects) {
    Finish& f = blows.finish;
    const models::FinishScript& script = models::finish_script(static_cast<uint8_t>(f.sequence));
    const float t1 = f.time + kTick;
    const bool hound = f.kind == CreatureKind::Thornhound;
    if (blows.kill) {
        if (partner) {
            push_sound_at(events, "finisher_hit", f.center, 0.92f, 1.0f);
            finish_blood_spurt(effects, f, f.center, 14);
            push_sound_at(events, hound ? "hound_death" : "rirarod_death", f.center, 0.78f, 1.0f);
            const glm::vec3 fwd{std::sin(f.yaw), 0.0f, -std::cos(f.yaw)};
            const glm::vec3 across{std::cos(f.yaw), 0.0f, std::sin(f.yaw)};
            // The Rirarod's sideways throw is left open; a heavier body goes less far.
            const glm::vec3 push = fwd * (hound ? 1.15f : 0.62f) +
                                   glm::vec3(0.0f, hound ? 2.75f : 1.1f, 0.0f) +
                                   across * (f.side * (hound ? 1.84f : 0.9f));
            finish_gore(effects, f.creature_id, f.center, push);
        }
        f.burst = true;
    }
    blows.ended = t1 >= script.end;
    f.time = t1;
}

std::optional<Finish> stop_paired_finish(HandsState& hands, Player& player) {
    hands.finish_pending = 0;
    const std::optional<Finish> f = player.paired_finish;
    player.paired_finish.reset();
    return f;
}

void drop_finish_debris(EffectsState& effects) {
    auto& debris = effects.debris;
    debris.erase(
        std::remove_if(debris.begin(), debris.end(), [](const DebrisPiece& d) { return d.kind == 2; }),
        debris.end());
}

void paired_finish_step(HandsState& hands, Player& player, Events& events, EffectsState& effects,
                        BodyReach& body, BeastReach& beasts, KillReach& kills, const world::World& world) {
    const Finish f = *player.paired_finish;
    finish_turn(hands, player, f);
    body.ease_in_finish();
    const glm::vec3 to = finish_lunge_goal(player, f);
    // The body's own half width: the lunge slips past only what the whole body clears.
    finish_lunge(player, to, path_is_free(world, 0.28f, finish_body_height(player), player.position, to),
                 world);

    // A partner of the creature list has no beast to turn.
    const std::optional<float> partner_yaw = f.beast ? std::nullopt : beasts.partner_yaw(f.creature_id);
    const bool partner = partner_yaw.has_value();
    if (partner) beasts.turn_partner(f.creature_id, finish_partner_turn(f, *partner_yaw));
    beasts.step_beside(partner ? std::optional<uint64_t>(f.creature_id) : std::nullopt, world,
                       player.position.x, player.position.z, 1.78f);

    FinishBlows blows = finish_blows(f, partner, player, events, effects);
    if (blows.kill && partner) beasts.partner_struck(f.creature_id, f.side);
    finish_kill(blows, partner, events, effects);
    if (blows.ended) {
        if (partner) beasts.partner_dies(f.creature_id);
        if (!f.beast) kills.beast(f.creature_id, f.kind);
        player.paired_finish.reset();
        return;
    }
    player.paired_finish = blows.finish;
}

void end_paired_finish(HandsState& hands, Player& player, EffectsState& effects, BeastReach& beasts,
                       KillReach& kills) {
    if (!player.paired_finish && !hands.finish_pending) return;
    const std::optional<Finish> f = stop_paired_finish(hands, player);
    if (f) {
        beasts.partner_ends(f->creature_id, f->side);
        if (!f->beast) kills.beast(f->creature_id, f->kind);
    }
    drop_finish_debris(effects);
    beasts.clear_finish_marks();
}

}  // namespace mf::game
