#include "game/actions/finish.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "game/actions/finish_open.h"
#include "game/actions/pickups.h"
#include "game/avatar/locomotion_parts.h"
#include "game/core/body_box.h"
#include "game/core/world_probes.h"
#include "game/creatures/dying_beasts.h"
#include "game/creatures/hostile.h"
#include "game/game.h"
#include "game/records/slot.h"
#include "game/records/tick_step.h"
#include "game/records/weapon_catalogue.h"
#include "models/finisher.h"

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

HostileCreature* finish_partner(Game& game, uint64_t id) {
    for (HostileCreature& c : game.creatures.hostiles)
        if (c.id == id) return &c;
    return nullptr;
}

std::string_view finish_swing_sound(uint16_t weapon) {
    if (weapon == item::Hatchet) return "hatchet_swing";
    if (weapon == item::Warhammer) return "hammer_swing";
    if (weapon == item::Spear) return "spear_thrust";
    return "swing_riposte";
}

// The blade point at script time t, in the world.
glm::vec3 finish_blade_point(const Game& game, const Finish& f, float t) {
    const glm::vec3 a = models::avatar_anchor_point(static_cast<uint8_t>(f.sequence), t,
                                                    finish_blade_reach(uint16_t(f.weapon)));
    const float c = std::cos(game.player.body_yaw), s = std::sin(game.player.body_yaw);
    // The model turned by −body_yaw about +y.
    return game.player.position + glm::vec3(c * a.x - s * a.z, a.y, s * a.x + c * a.z);
}

// 24 pieces of gore flung from the carcass centre along the push, the same for the same beast.
void finish_gore(Game& game, uint64_t id, glm::vec3 centre, glm::vec3 push) {
    static constexpr std::array<std::array<float, 4>, 3> kBlood = {
        {{0.34f, 0.012f, 0.025f, 1.0f}, {0.17f, 0.006f, 0.016f, 1.0f}, {0.48f, 0.029f, 0.039f, 1.0f}}};
    for (uint32_t i = 0; i < 24; ++i) {
        const uint64_t h = base::splitmix64(id + 0x9e3779b97f4a7c3aull + 17ull * i);
        const auto u = [&](int k) { return float((h >> (10 * k)) & 0x3FF) / 511.5f - 1.0f; };
        const glm::vec3 r{u(0), u(1), u(2)};
        spawn_debris_piece(
            game.effects, centre + 0.14f * r, 0.78f * push + glm::vec3(2.6f * r.x, 1.8f * r.y, 2.6f * r.z),
            glm::vec3(0.042f + 0.075f * std::fabs(r.z)), kBlood[i % 3], 2, 0.43f + 0.58f * std::fabs(r.y));
    }
}

// Blood thrown along the finish's facing at a hit: n pieces, the same for the same beast and time.
void finish_blood_spurt(Game& game, const Finish& f, glm::vec3 point, uint32_t n) {
    static constexpr std::array<std::array<float, 4>, 3> kSpurt = {
        {{0.34f, 0.012f, 0.025f, 1.0f}, {0.17f, 0.006f, 0.016f, 1.0f}, {0.48f, 0.029f, 0.039f, 1.0f}}};
    uint64_t seed = base::saturating_cast<uint64_t>(f.time * 97.0f) + f.creature_id + 0x9e3779b97f4a7c15ull;
    const float sn = std::sin(f.yaw), cs = std::cos(f.yaw);
    for (uint32_t i = 0; i < n; ++i, seed += 31) {
        const auto h = static_cast<uint32_t>(base::splitmix64(seed));
        const glm::vec3 r{float(h & 0x3FF) / 511.5f - 1.0f, float((h >> 10) & 0x3FF) / 511.5f - 1.0f,
                          float((h >> 20) & 0x3FF) / 511.5f - 1.0f};
        spawn_debris_piece(game.effects, point + 0.05f * r,
                           glm::vec3(1.4f * sn + 1.4f * r.x, r.y + 1.2f, -1.4f * cs + 1.4f * r.z),
                           glm::vec3(0.035f * std::fabs(r.z) + 0.03f), kSpurt[i % 3], 2,
                           0.3f * std::fabs(r.y) + 0.32f);
    }
}

}  // namespace

void paired_finish_step(Game& game, const world::World& world) {
    Finish f = *game.player.paired_finish;
    const auto seq = static_cast<uint8_t>(f.sequence);
    const models::FinishScript& script = models::finish_script(seq);
    const float t = f.time, t1 = t + kTick;
    const auto crossing = [&](float x) { return t < x && x <= t1; };
    auto& av = game.avatar;
    const bool hound = f.kind == CreatureKind::Thornhound;

    game.hands.use_target = -1;
    game.hands.use_progress = 0;
    game.hands.swing_cooldown = 0.0f;
    game.player.body_yaw += std::clamp(finish_wrap(f.yaw + f.aim - game.player.body_yaw), -0.34f, 0.34f);
    av.gait_weight *= 0.82f;
    av.speed *= 0.82f;

    // The lunge: a short ramp from the start, then the approach proper up to the blow.
    const float A = script.approach_end, B = script.approach_start, C = script.ramp;
    float M = std::max(A, script.hit + 0.1f);
    if (std::isnan(M)) M = A;
    const auto D = [&](float x) {
        return f.lunge * (0.4f * finish_smooth(x / C) + 0.6f * finish_smooth((x - B) / (M - B)));
    };
    const float step = D(t1) - D(t);
    glm::vec3 to = game.player.position + glm::vec3(step * std::sin(f.yaw), 0.0f, -step * std::cos(f.yaw));
    if (!game.player.flying && !game.player.submerged && !game.player.grounded) {
        const float floor = f.center.y - (hound ? 0.594f : 1.012f);
        if (game.player.position.y > floor) to.y = std::max(game.player.position.y - 0.056666672f, floor);
    }
    const float height = game.player.crouched ? kPlayerCrouchHeight : kPlayerHeight;
    const glm::vec3 below{0.0f, 0.025f, 0.0f};
    if (path_is_free(world, 0.28f, height, game.player.position, to) &&
        (!game.player.grounded || box_hits_solid(0.28f, height, world, to - below)))
        game.player.position = to;
    game.player.grounded = box_hits_solid(0.28f, height, world, game.player.position - below) ? 1 : 0;
    av.flight_weight *= 0.87f;
    av.swim_weight *= 0.87f;

    HostileCreature* partner = f.beast ? nullptr : finish_partner(game, f.creature_id);
    if (partner) partner->yaw += std::clamp(finish_wrap(f.yaw + base::kPi - partner->yaw), -0.17f, 0.17f);
    for (HostileCreature& c : game.creatures.hostiles)
        if (&c != partner && c.health != 0)
            step_beast(c, world, game.player.position.x, game.player.position.z, 1.78f);

    const bool kill_swing = crossing(script.kill - 0.13f);
    if (crossing(script.hit - 0.1f) || kill_swing) {
        const glm::vec3 fwd{std::sin(game.player.body_yaw), 0.0f, -std::cos(game.player.body_yaw)};
        const glm::vec3 right{std::cos(game.player.body_yaw), 0.0f, std::sin(game.player.body_yaw)};
        push_sound_at(game.events, finish_swing_sound(uint16_t(f.weapon)),
                      game.player.position + 0.31f * fwd + 0.23f * right + glm::vec3(0.0f, 1.02f, 0.0f),
                      kill_swing ? 0.81f : 0.62f, 1.0f);
    }
    for (const models::FinishEvent& e : script.events)
        if (crossing(e.time) && partner && e.reaction != 2)
            push_sound_at(game.events, hound ? "hound_hurt" : "rirarod_hurt", f.center, 0.66f, 1.0f);
    if (crossing(script.hit)) {
        const glm::vec3 p = finish_blade_point(game, f, t1);
        push_sound_at(game.events, "weapon_hit", p, 0.72f, 1.0f);
        finish_blood_spurt(game, f, p, 6);
    }
    if (!f.burst && t1 >= script.kill) {
        if (partner) {
            partner->finish_mark = 1;
            partner->fall = BeastClip{0.0f, f.side, 0, {}};
            push_sound_at(game.events, "finisher_hit", f.center, 0.92f, 1.0f);
            finish_blood_spurt(game, f, f.center, 14);
            push_sound_at(game.events, hound ? "hound_death" : "rirarod_death", f.center, 0.78f, 1.0f);
            const glm::vec3 fwd{std::sin(f.yaw), 0.0f, -std::cos(f.yaw)};
            const glm::vec3 across{std::cos(f.yaw), 0.0f, std::sin(f.yaw)};
            // The Rirarod's sideways throw is left open; a heavier body goes less far.
            const glm::vec3 push = fwd * (hound ? 1.15f : 0.62f) +
                                   glm::vec3(0.0f, hound ? 2.75f : 1.1f, 0.0f) +
                                   across * (f.side * (hound ? 1.84f : 0.9f));
            finish_gore(game, f.creature_id, f.center, push);
        }
        f.burst = true;
    }
    if (t1 >= script.end) {
        if (partner) partner->health = 0;
        if (!f.beast) grant_loot(game, f.creature_id, f.kind);
        game.player.paired_finish.reset();
        return;
    }
    f.time = t1;
    game.player.paired_finish = f;
}

void end_paired_finish(Game& game) {
    if (!game.player.paired_finish && !game.hands.finish_pending) return;
    game.hands.finish_pending = 0;
    const std::optional<Finish> f = game.player.paired_finish;
    game.player.paired_finish.reset();
    if (f) {
        if (HostileCreature* c = finish_partner(game, f->creature_id)) {
            c->health = 0;
            if (c->finish_mark == 2 || c->fall.state == 2) c->fall.time = 0.0f;
            c->fall.side = f->side;
            c->fall.state = 0;
            c->finish_mark = 0;
        }
        if (!f->beast) grant_loot(game, f->creature_id, f->kind);
    }
    auto& debris = game.effects.debris;
    debris.erase(
        std::remove_if(debris.begin(), debris.end(), [](const DebrisPiece& d) { return d.kind == 2; }),
        debris.end());
    for (HostileCreature& c : game.creatures.hostiles)
        if (c.finish_mark != 2) c.finish_mark = 0;
}

}  // namespace mf::game
