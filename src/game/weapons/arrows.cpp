#include "game/weapons/arrows.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/actions/loose_blocks.h"
#include "game/actions/thrown.h"
#include "game/assembly.h"
#include "game/creatures/creature_hits.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/text.h"
#include "game/records/weapon_catalogue.h"
#include "game/weapons/gun_shots.h"
#include "game/weapons/guns.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kBowStep = kTick;
constexpr float kArrowGravityStep = 0.16333334f;  // 9.8 × 1/60

world::Block block_under(const world::World& world, glm::vec3 p) {
    return world::block_at(world,
                           {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y)),
                            static_cast<int32_t>(std::floor(p.z))});
}

float bow_pitch(float t) {
    return 0.95f + 0.1f * (0.5f + 0.5f * std::sin(7.3f * t));
}

void loose_arrow(Game& game, Slot held, float v) {
    WeaponsState& w = game.weapons;
    const ArsenalWeapon* arsenal = arsenal_weapon(held);
    if (game.player.mode == GameMode::Normal &&
        !pack_take_one(pack_in_use(game.items, game.player.mode), item::Arrow))
        return;
    const float P = arsenal && arsenal->power ? *arsenal->power : 1.0f;
    const float yaw = game.player.yaw, pitch = game.player.pitch;
    const glm::vec3 f{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    ShotArrow arrow;
    arrow.position = eye_position(game) + 0.45f * f + glm::vec3(0.0f, -0.06f, 0.0f);
    arrow.velocity = f * (36.0f * v + 12.0f) * std::sqrt(P);
    arrow.damage = static_cast<uint16_t>(std::clamp(std::round((15.0f * v * v + 3.0f) * P), 0.0f, 65535.0f));
    w.arrows.push_back(arrow);
    if (w.arrows.size() > kMaxArrows) w.arrows.erase(w.arrows.begin());
    w.bow_notice_time = 0.0f;
    w.bow_release = 1;
    w.bow_release_time = 0.0f;
    w.bow_release_draw = v;
    const glm::vec3 hand = hand_point(game.player);
    if (arsenal && arsenal->class_name == "crossbow") {
        push_sound_at(game.events, "arsenal_crossbow_shot", hand, 0.3f * v + 0.55f, 1.0f);
    } else {
        push_sound_at(game.events, "bow_release", hand, 0.3f * v + 0.55f, 1.0f);
        push_sound_at(game.events, "bow_twang", hand, 0.45f * v + 0.35f, 1.12f - 0.2f * v);
    }
}

}  // namespace

bool is_bow(Slot item) {
    if (item == item::Bow) return true;
    const ArsenalWeapon* w = arsenal_weapon(item);
    return w && w->rig == Rig::Bow;
}

bool update_bow(Game& game, bool right_held) {
    WeaponsState& w = game.weapons;
    const Slot held = held_item(game.items, game.player.mode);
    // The smoothed draw the camera and the arms follow.
    const float wanted = w.bow_drawing ? std::min(w.bow_hold_time, 1.0f) : 0.0f;
    w.bow_draw += (wanted - w.bow_draw) * 0.25f;
    w.bow_up += ((w.bow_drawing ? 1.0f : 0.0f) - w.bow_up) * 0.25f;
    // An energy weapon or hand gadget comes up while held, and goes down otherwise.
    const bool energy = (held >= kFirstEnergy && held <= kLastEnergy) || held == item::GrappleHook ||
                        held == item::Teleporter || held == item::Scanner || held == item::MagnetGun ||
                        held == item::PortalGun;
    w.energy_raise += ((energy && game.player.health > 0.0f ? 1.0f : 0.0f) - w.energy_raise) * 0.2f;
    if (!is_bow(held)) {
        w.bow_drawing = 0;
        return false;
    }
    const bool dreamer = game.player.mode == GameMode::Dreamer;
    if (!w.bow_drawing) {
        if (!right_held) return true;
        if (!dreamer && pack_count(pack_in_use(game.items, game.player.mode), item::Arrow) == 0) {
            if (w.bow_notice_time > 0.5f) {
                push_chat_line(game.events, translate_key("chat.archery.no_arrows"));
                w.bow_notice_time = 0.0f;
            }
            return true;
        }
        w.bow_drawing = 1;
        w.bow_hold_time = 0.0f;
        push_sound_at(game.events, "bow_draw", hand_point(game.player), 0.62f, 1.0f);
        return true;
    }
    const float t = w.bow_hold_time;
    if (right_held) {
        const ArsenalWeapon* arsenal = arsenal_weapon(held);
        const float t2 =
            arsenal && arsenal->draw ? t + kBowStep / std::max(*arsenal->draw, 0.2f) : t + kBowStep;
        w.bow_hold_time = t2;
        if (t < 0.7f && 0.7f <= t2)
            push_sound_at(game.events, "bow_creak", hand_point(game.player), 0.45f, bow_pitch(t2));
        else if (t > 1.0f && std::floor((t - 1.0f) / 1.7f) != std::floor((t2 - 1.0f) / 1.7f))
            push_sound_at(game.events, "bow_creak", hand_point(game.player), 0.32f, bow_pitch(t2));
        return true;
    }
    w.bow_drawing = 0;
    const float v = std::min(std::max(t, 0.0f), 1.0f);
    if (v >= 0.12f) loose_arrow(game, held, v);
    return true;
}

bool step_arrow(Game& game, const world::World& world, ShotArrow& a) {
    a.age += kBowStep;
    if (a.stuck) {
        if (a.age >= 600.0f) return false;
        const float speed = glm::length(a.velocity);
        const glm::vec3 probe =
            speed > 0.0f && std::isfinite(speed) ? a.position + 0.05f * a.velocity / speed : a.position;
        if (!world::is_solid(block_under(world, probe)) && !world::is_solid(block_under(world, a.position))) {
            if (game.player.mode == GameMode::Normal) {
                LooseBlock piece;
                piece.position = a.position;
                piece.velocity = 0.6f;
                piece.item = item::Arrow;
                piece.amount = 1;
                float spin = std::fmod(3.3f * a.position.z + 7.1f * a.position.x, base::kTwoPi);
                if (spin < 0.0f) spin += base::kTwoPi;
                piece.spin = spin;
                add_loose_block(game.hands.loose_blocks, piece);
            }
            return false;
        }
        if (game.player.health > 0.0f && a.age > 0.6f && game.player.mode == GameMode::Normal &&
            glm::length(a.position - (game.player.position + glm::vec3(0.0f, 0.6f, 0.0f))) < 1.55f) {
            if (add_to_pack(pack_in_use(game.items, game.player.mode), item::Arrow, 1, 0, kPackSlots) != 0)
                return true;
            push_sound_at(game.events, "pickup", a.position, 0.5f, 1.15f);
            return false;
        }
        return true;
    }
    if (a.age > 6.0f) return false;
    a.velocity.y -= kArrowGravityStep;
    const glm::vec3 p0 = a.position;
    const glm::vec3 p1 = p0 + a.velocity / 60.0f;
    const int n = std::max(1, static_cast<int>(std::ceil(glm::length(a.velocity) / 60.0f / 0.2f)));
    float fb = 2.0f;
    for (int i = 1; i <= n; ++i) {
        const float f = static_cast<float>(i) / n;
        if (world::is_solid(block_under(world, p0 + (p1 - p0) * f))) {
            fb = f;
            break;
        }
    }
    const CreatureRayHit creature = raycast_creatures(game, p0, p1);
    const BeastRayHit beast = ray_hits_creature(game, p0, p1);
    const bool creature_counts = creature.hit && creature.fraction < fb;
    const bool beast_counts = beast.hit && beast.fraction < fb;
    const glm::vec2 flat{a.velocity.x, a.velocity.z};
    const float flat_len = glm::length(flat);
    const glm::vec2 k =
        flat_len > 0.0f && std::isfinite(1.0f / flat_len) ? flat / flat_len * 1.6f : glm::vec2(0.0f);
    if (creature_counts) {
        if (beast_counts && beast.fraction < creature.fraction) {
            hurt_creature(game, beast.index, a.damage);
            return false;
        }
        if (hit_creature(game, game.creatures.creatures[creature.index].id, a.damage,
                         glm::vec3(k.x, 0.0f, k.y), false, kDeathArrow)) {
            push_sound_at(game.events, "sword_hit_flesh", creature.point, 0.62f, 1.3f);
            return false;
        }
    } else if (beast_counts) {
        hurt_creature(game, beast.index, a.damage);
        return false;
    }
    if (fb <= 1.0f) {
        a.position = p0 + fb * (p1 - p0);
        a.stuck = 1;
        a.age = 0.0f;
        push_sound_at(game.events, "arrow_thunk", a.position, 0.6f, 1.0f);
        return true;
    }
    a.position = p1;
    return true;
}

void advance_archery(Game& game, const world::World& world) {
    WeaponsState& w = game.weapons;
    w.bow_notice_time += kBowStep;
    if (w.bow_release) w.bow_release_time += kBowStep;
    std::vector<ShotArrow> arrows = std::move(w.arrows);
    w.arrows.clear();
    std::vector<ShotArrow> kept;
    for (ShotArrow& a : arrows)
        if (step_arrow(game, world, a)) kept.push_back(a);
    for (ShotArrow& later : w.arrows)
        kept.push_back(later);
    w.arrows = std::move(kept);
}

}  // namespace mf::game
