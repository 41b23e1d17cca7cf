#include "game/weapons/arrows.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/gun_carry.h"
#include "game/core/reach/weapon_bearer.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/headings.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/shot_strikes.h"
#include "game/weapons/weapons_state.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kArrowGravityStep = 0.16333334f;  // 9.8 × 1/60

world::Block arrow_cell_block(const world::World& world, glm::vec3 p) {
    return world::block_at(world,
                           {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y)),
                            static_cast<int32_t>(std::floor(p.z))});
}

float bow_pitch(float t) {
    return 0.95f + 0.1f * (0.5f + 0.5f * std::sin(7.3f * t));
}

void loose_arrow(WeaponsState& w, Events& events, const Player& player, Pockets& pack, Slot held,
                 glm::vec3 eye, float v) {
    const ArsenalWeapon* arsenal = arsenal_weapon(held);
    if (player.mode == GameMode::Normal && !pack_take_one(pack, item::Arrow)) return;
    const float P = arsenal && arsenal->power ? *arsenal->power : 1.0f;
    const float yaw = player.yaw, pitch = player.pitch;
    const glm::vec3 f{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    ShotArrow arrow;
    arrow.position = eye + 0.45f * f + glm::vec3(0.0f, -0.06f, 0.0f);
    arrow.velocity = f * (36.0f * v + 12.0f) * std::sqrt(P);
    arrow.damage = static_cast<uint16_t>(std::clamp(std::round((15.0f * v * v + 3.0f) * P), 0.0f, 65535.0f));
    w.arrows.push_back(arrow);
    if (w.arrows.size() > kMaxArrows) w.arrows.erase(w.arrows.begin());
    w.bow_notice_time = 0.0f;
    w.bow_release = 1;
    w.bow_release_time = 0.0f;
    w.bow_release_draw = v;
    const glm::vec3 hand = hand_point(player);
    if (arsenal && arsenal->class_name == "crossbow") {
        push_sound_at(events, "arsenal_crossbow_shot", hand, 0.3f * v + 0.55f, 1.0f);
    } else {
        push_sound_at(events, "bow_release", hand, 0.3f * v + 0.55f, 1.0f);
        push_sound_at(events, "bow_twang", hand, 0.45f * v + 0.35f, 1.12f - 0.2f * v);
    }
}

}  // namespace

bool is_bow(Slot item) {
    if (item == item::Bow) return true;
    const ArsenalWeapon* w = arsenal_weapon(item);
    return w && w->rig == Rig::Bow;
}

bool update_bow(WeaponsState& weapons, Events& events, const Player& player, WeaponBearer& bearer,
                bool right_held) {
    return update_bow(weapons, events, player, bearer.pack(), bearer.held(),
                      eye_position(player, weapons, bearer), right_held);
}

bool update_bow(WeaponsState& w, Events& events, const Player& player, Pockets& pack, Slot held,
                glm::vec3 eye, bool right_held) {
    // The smoothed draw the camera and the arms follow.
    const float wanted = w.bow_drawing ? std::min(w.bow_hold_time, 1.0f) : 0.0f;
    w.bow_draw += (wanted - w.bow_draw) * 0.25f;
    w.bow_up += ((w.bow_drawing ? 1.0f : 0.0f) - w.bow_up) * 0.25f;
    if (!is_bow(held)) {
        w.bow_drawing = 0;
        return false;
    }
    const bool dreamer = player.mode == GameMode::Dreamer;
    if (!w.bow_drawing) {
        if (!right_held) return true;
        if (!dreamer && pack_count(pack, item::Arrow) == 0) {
            if (w.bow_notice_time > 0.5f) {
                push_chat_line(events, translate_key("chat.archery.no_arrows"));
                w.bow_notice_time = 0.0f;
            }
            return true;
        }
        w.bow_drawing = 1;
        w.bow_hold_time = 0.0f;
        push_sound_at(events, "bow_draw", hand_point(player), 0.62f, 1.0f);
        return true;
    }
    const float t = w.bow_hold_time;
    if (right_held) {
        const ArsenalWeapon* arsenal = arsenal_weapon(held);
        const float t2 = arsenal && arsenal->draw ? t + kTick / std::max(*arsenal->draw, 0.2f) : t + kTick;
        w.bow_hold_time = t2;
        if (t < 0.7f && 0.7f <= t2)
            push_sound_at(events, "bow_creak", hand_point(player), 0.45f, bow_pitch(t2));
        else if (t > 1.0f && std::floor((t - 1.0f) / 1.7f) != std::floor((t2 - 1.0f) / 1.7f))
            push_sound_at(events, "bow_creak", hand_point(player), 0.32f, bow_pitch(t2));
        return true;
    }
    w.bow_drawing = 0;
    const float v = std::min(std::max(t, 0.0f), 1.0f);
    if (v >= 0.12f) loose_arrow(w, events, player, pack, held, eye, v);
    return true;
}

ArrowStep begin_arrow_step(ShotArrow& a, const world::World& world, const Player& player, PackTaker& pack,
                           Events& events) {
    ArrowStep out;
    a.age += kTick;
    if (a.stuck) {
        if (a.age >= 600.0f) {
            out.outcome = ArrowOutcome::Gone;
            return out;
        }
        const float speed = glm::length(a.velocity);
        const glm::vec3 probe =
            speed > 0.0f && std::isfinite(speed) ? a.position + 0.05f * a.velocity / speed : a.position;
        if (!world::is_solid(arrow_cell_block(world, probe)) &&
            !world::is_solid(arrow_cell_block(world, a.position))) {
            out.outcome = player.mode == GameMode::Normal ? ArrowOutcome::Falls : ArrowOutcome::Gone;
            return out;
        }
        if (player.health > 0.0f && a.age > 0.6f && player.mode == GameMode::Normal &&
            glm::length(a.position - (player.position + glm::vec3(0.0f, 0.6f, 0.0f))) < 1.55f) {
            if (pack.take(item::Arrow, 1) == 0) return out;
            push_sound_at(events, "pickup", a.position, 0.5f, 1.15f);
            out.outcome = ArrowOutcome::Gone;
            return out;
        }
        return out;
    }
    if (a.age > 6.0f) {
        out.outcome = ArrowOutcome::Gone;
        return out;
    }
    a.velocity.y -= kArrowGravityStep;
    const glm::vec3 p0 = a.position;
    const glm::vec3 p1 = p0 + a.velocity / 60.0f;
    const int n = std::max(1, static_cast<int>(std::ceil(glm::length(a.velocity) / 60.0f / 0.2f)));
    float fb = 2.0f;
    for (int i = 1; i <= n; ++i) {
        const float f = static_cast<float>(i) / n;
        if (world::is_solid(arrow_cell_block(world, p0 + (p1 - p0) * f))) {
            fb = f;
            break;
        }
    }
    const glm::vec2 flat{a.velocity.x, a.velocity.z};
    const float flat_len = glm::length(flat);
    const glm::vec2 k =
        flat_len > 0.0f && std::isfinite(1.0f / flat_len) ? flat / flat_len * 1.6f : glm::vec2(0.0f);
    out.outcome = ArrowOutcome::Flies;
    out.from = p0;
    out.to = p1;
    out.block_at = fb;
    out.knock = glm::vec3(k.x, 0.0f, k.y);
    return out;
}

void end_arrow_flight(ShotArrow& a, Events& events, const ArrowStep& step) {
    const float fb = step.block_at;
    if (fb <= 1.0f) {
        a.position = step.from + fb * (step.to - step.from);
        a.stuck = 1;
        a.age = 0.0f;
        push_sound_at(events, "arrow_thunk", a.position, 0.6f, 1.0f);
        return;
    }
    a.position = step.to;
}

namespace {

// One tick of one arrow; false when it is gone.
bool step_arrow(ShotArrow& a, Events& events, const Player& player, const world::World& world,
                Services& services) {
    CreatureStrikes& creatures = services.creatures;
    const ArrowStep step = begin_arrow_step(a, world, player, services.pack, events);
    if (step.outcome == ArrowOutcome::Falls) services.aftermath.drop_arrow(a.position, drop_spin(a.position));
    if (step.outcome != ArrowOutcome::Flies) return step.outcome == ArrowOutcome::Stays;
    const float fb = step.block_at;
    const CreatureRayHit creature = creatures.creature_on_ray(step.from, step.to);
    const BodyRayHit beast = creatures.beast_on_ray(step.from, step.to);
    const bool creature_counts = creature.hit && creature.fraction < fb;
    const bool beast_counts = beast.hit && beast.fraction < fb;
    if (creature_counts) {
        if (beast_counts && beast.fraction < creature.fraction) {
            creatures.hurt_beast(beast.index, a.damage);
            return false;
        }
        if (creatures.shoot_creature(creature.id, a.damage, step.knock, false)) {
            push_sound_at(events, "sword_hit_flesh", creature.point, 0.62f, 1.3f);
            return false;
        }
    } else if (beast_counts) {
        creatures.hurt_beast(beast.index, a.damage);
        return false;
    }
    end_arrow_flight(a, events, step);
    return true;
}

}  // namespace

void advance_archery(WeaponsState& w, Events& events, const Player& player, const world::World& world,
                     Services& services) {
    w.bow_notice_time += kTick;
    if (w.bow_release) w.bow_release_time += kTick;
    std::vector<ShotArrow> arrows = std::move(w.arrows);
    w.arrows.clear();
    std::vector<ShotArrow> kept;
    for (ShotArrow& a : arrows)
        if (step_arrow(a, events, player, world, services)) kept.push_back(a);
    for (ShotArrow& later : w.arrows)
        kept.push_back(later);
    w.arrows = std::move(kept);
}

}  // namespace mf::game
