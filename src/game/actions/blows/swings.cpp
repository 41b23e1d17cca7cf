#include "game/actions/blows/swings.h"

#include <algorithm>
#include <cmath>

#include "game/actions/actions_state.h"
#include "game/actions/blows/thrown_items.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/core/reach/strike_services.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/records/melee_strikes.h"
#include "game/records/tick_step.h"

namespace mf::game {
namespace {

// One punch of the chain, by its index (3 the heavy punch).
struct FistPunchRow {
    float whoosh_at, whoosh_pitch;
    float strike_at;
    uint16_t damage;
    float reach, facing, knockback;
    float follow_at, end_at;
    float chain_cost;
};

constexpr FistPunchRow kFistPunchRows[4] = {
    {0.03f, 1.12f, 0.1f, 2, 2.05f, 0.55f, 0.8f, 0.18f, 0.3f, 0.055f},
    {0.05f, 1.0f, 0.12f, 3, 2.15f, 0.55f, 1.0f, 0.2f, 0.34f, 0.065f},
    {0.09f, 0.92f, 0.16f, 3, 1.95f, 0.3f, 1.3f, 0.24f, 0.4f, 0.08f},
    {0.14f, 0.84f, 0.21f, 5, 2.0f, 0.45f, 4.6f, 0.29f, 0.5f, 0.11f},
};

// The blow of the running punch at its strike; the hands' strike flag goes up.
FistBlow punch_blow(HandsState& h, const Player& player) {
    const FistPunchRow& row = kFistPunchRows[h.punch_index & 3];
    h.strike_flag = 1;
    const float share = std::clamp(player.stamina / 0.35f, 0.0f, 1.0f) * 0.45f + 0.55f;
    const float raw = std::round(share * static_cast<float>(row.damage));
    uint16_t damage = static_cast<uint16_t>(std::clamp(raw, 0.0f, 65535.0f));
    if (damage == 0) damage = 1;
    FistBlow blow;
    blow.origin = player.position + glm::vec3(0.0f, 0.95f, 0.0f);
    blow.facing = {std::sin(h.punch_yaw), -std::cos(h.punch_yaw)};
    blow.damage = damage;
    blow.heavy = h.punch_index == 3;
    blow.reach = row.reach;
    blow.arc = row.facing;
    blow.knockback = row.knockback;
    blow.side = (h.punch_index & 1) == 0 ? 1.0f : -1.0f;
    return blow;
}

constexpr float kBaseCost[9] = {0.085f, 0.085f, 0.115f, 0.16f, 0.25f, 0.15f, 0.18f, 0.075f, 0.0f};

struct SwingFigures {
    float cost_factor = 1.0f;
    float time = 0.65f;
};

SwingFigures figures_of(Slot item) {
    if (const ArsenalWeapon* w = arsenal_weapon(item))
        return {w->stamina, std::clamp(0.65f / w->speed, 0.4f, 1.1f)};
    switch (item) {
        case item::Hatchet:
            return {0.82f, 0.56f};
        case item::Warhammer:
            return {1.4f, 0.92f};
        case item::Spear:
            return {1.04f, 0.6f};
        default:
            return {};
    }
}

bool swing_running(const HandsState& hands) {
    return hands.melee_swing.item != -1;
}

bool thrown_point_first(Slot item) {
    const ArsenalWeapon* w = arsenal_weapon(item);
    return item == item::Spear || (w && w->point_first);
}

void end_throw(HandsState& hands) {
    hands.throw_item = -1;
    hands.throw_time = 0.0f;
    hands.throw_released = 0;
}

// The release of a throw: the item leaves the hand from beside the eye (the eye itself when a block
// stands between), faster and flatter for a spear, with the player's own motion.
void launch_thrown(HandsState& hands, const Player& player, Events& events, float clock, glm::vec3 eye,
                   const world::World& world, Slot item) {
    const float yaw = player.yaw, pitch = player.pitch;
    const glm::vec3 d{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    glm::vec3 r{std::cos(yaw), 0.0f, std::sin(yaw)};
    const float rl = std::sqrt(r.x * r.x + r.z * r.z);
    r = rl > 0.0f && std::isfinite(rl) ? r / rl : glm::vec3(0.0f);
    const glm::vec3 e = eye;
    glm::vec3 h = e + 0.22f * r + glm::vec3(0.0f, 0.04f, 0.0f) + 0.3f * d;
    const auto blocked = [&](glm::vec3 from, glm::vec3 to) {
        const glm::vec3 path = to - from;
        const float length = std::sqrt(path.x * path.x + path.y * path.y + path.z * path.z);
        return length > 0.0005f && cast_block_ray(world, from, path / length, length).hit != 0;
    };
    if (blocked(e, h)) h = e;
    const bool spear = thrown_point_first(item);
    float speed = 10.5f, lift = 2.6f;
    if (spear) {
        speed = 27.0f;
        lift = 0.9f;
    } else if (is_tool_or_weapon(item)) {
        speed = 14.0f;
        lift = 2.0f;
    }
    const glm::vec3 v = 0.6f * player.velocity + speed * d + glm::vec3(0.0f, lift, 0.0f);
    glm::vec3 start = h;
    if (spear) {
        const float vl = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const glm::vec3 unit = vl > 0.0f && std::isfinite(vl) ? v / vl : d;
        if (!blocked(h, h + 0.9f * unit)) start = h + 0.9f * unit;
    }
    throw_held_item(hands.thrown, hands.loose_blocks, player.mode, clock, item, 1, start, v);
    const std::string_view cue = spear                    ? "spear_whoosh"
                                 : thrown_with_spin(item) ? "arsenal_throw_spin"
                                                          : "throw_whoosh";
    push_sound_at_hand(events, player.position, player.body_yaw, cue, spear ? 0.62f : 0.5f);
}

}  // namespace

SwingKind combo_kind(Slot item, uint8_t step) {
    const auto kind = [](int k) { return static_cast<SwingKind>(k); };
    if (const ArsenalWeapon* w = arsenal_weapon(item)) {
        switch (w->style) {
            case Style::Heavy:
                return step % 2 == 1 ? SwingKind::Overhead : kind(step % 4);
            case Style::Thrust:
                return step % 2 == 1 ? SwingKind::Crosscut : SwingKind::Thrust;
            case Style::Polearm:
                return step % 3 == 2 ? SwingKind::Overhead : SwingKind::Thrust;
            case Style::Sweep:
                return kind(step % 2);
            case Style::Bash:
                return SwingKind::Thrust;
            default:
                return w->rig == Rig::Spear ? SwingKind::Thrust : kind(step % 4);
        }
    }
    if (item == item::Warhammer) return step % 2 == 1 ? SwingKind::Overhead : kind(step % 4);
    if (item == item::Spear) return SwingKind::Thrust;
    return kind(step % 4);
}

void start_swing(HandsState& hands, Player& player, Events& events, Slot held, glm::vec3 hand,
                 SwingKind kind) {
    const Slot item = held;
    const SwingFigures f = figures_of(item);
    const auto k = static_cast<uint8_t>(kind);
    if (player.mode == GameMode::Normal) {
        const float cost = kBaseCost[k] * f.cost_factor * 1.25f;
        if (cost > player.stamina + 0.0001f) return;
        player.stamina = std::max(0.0f, player.stamina - cost);
        player.stamina_pause = 0.55f;
    }
    if (kind == combo_kind(item, hands.combo_step)) {
        hands.combo_step = static_cast<uint8_t>((hands.combo_step + 1) % 4);
        hands.combo_time = 1.02f;
    } else if (kind != SwingKind::HandAction) {
        hands.combo_step = 0;
        hands.combo_time = 0.0f;
    }
    if (kind == SwingKind::Riposte) hands.riposte_window = 0.0f;
    hands.parry_flag = 0;
    if (kind != SwingKind::HandAction) {
        // The tick counts the recovery down before the next swing may start.
        hands.swing_cooldown = kind == SwingKind::Overhead ? std::max(f.time, 0.95f) : f.time;
        push_sound_at(events, "weapon_ready", hand, kind == SwingKind::Overhead ? 0.44f : 0.28f, 1.0f);
    }
    hands.melee_swing = MeleeSwing{};
    hands.melee_swing.item = item;
    hands.melee_swing.kind = k;
    hands.melee_swing.yaw = player.yaw;
}

void hand_swing(HandsState& hands, Player& player, Events& events, Slot held) {
    // The hand action plays no ready sound, so it needs no hand point.
    if (!swing_running(hands))
        start_swing(hands, player, events, held, glm::vec3(0.0f), SwingKind::HandAction);
}

void start_throw(HandsState& hands, const Player& player, Events& events, Slot held, glm::vec3 hand,
                 bool riding) {
    const Slot item = held;
    if (item == kEmptyHand || hands.throw_item != -1 || !(player.health > 0.0f) || player.paired_finish ||
        swing_running(hands) || riding)
        return;
    hands.throw_item = item;
    hands.throw_time = 0.0f;
    hands.throw_released = 0;
    push_sound_at(events, thrown_point_first(item) ? "swing_overhead" : "punch_whoosh", hand, 0.25f, 1.0f);
}

void advance_throw(HandsState& hands, const Player& player, Events& events, PackTaker& pack, Slot held,
                   float clock, glm::vec3 eye, const world::World& world) {
    if (hands.throw_item == -1) return;
    if (!(player.health > 0.0f) || player.paired_finish) return end_throw(hands);
    const auto item = static_cast<Slot>(hands.throw_item);
    const bool released = hands.throw_released & 1;
    if (!released && held != item) return end_throw(hands);
    hands.throw_time += kTick;
    if (!released && hands.throw_time >= (thrown_point_first(item) ? 0.4f : 0.34f)) {
        hands.throw_released |= 1;
        if (held == item) {
            pack.spend_held();
            launch_thrown(hands, player, events, clock, eye, world, item);
        }
    }
    if (hands.throw_time >= 0.74f) end_throw(hands);
}

bool is_melee_weapon(Slot item) {
    if (item == item::Sword || item == item::Hatchet || item == item::Warhammer || item == item::Spear)
        return true;
    const ArsenalWeapon* w = arsenal_weapon(item);
    return w && w->rig != Rig::Bow;
}

void start_punch(HandsState& h, Player& player) {
    if (h.punch_state != 2) {
        h.punch_queued = 1;
        return;
    }
    if (!(h.punch_cooldown > 0.0f)) h.punch_combo = 0;
    const uint8_t c = h.punch_combo & 3;
    if (player.mode == GameMode::Normal) {
        constexpr float kStartCost[4] = {0.055f, 0.065f, 0.08f, 0.11f};
        if (kStartCost[c] > player.stamina + 0.0001f) return;
        player.stamina = std::max(0.0f, player.stamina - kStartCost[c]);
        player.stamina_pause = 0.55f;
    }
    begin_punch(h, c, player.yaw);
}

void begin_punch(HandsState& h, uint8_t index, float yaw) {
    h.punch_combo = static_cast<uint8_t>((index + 1) % 4);
    h.punch_cooldown = 0.0f;
    h.punch_queued = 0;
    h.punch_time = 0.0f;
    h.punch_yaw = yaw;
    h.punch_index = index;
    h.punch_struck = 0;
    h.punch_state = 0;
}

void step_punch(HandsState& h, Player& player, Events& events,
                const std::function<void(const FistBlow&)>& strike) {
    if (h.punch_state == 2) {
        h.fist_raise += ((h.punch_cooldown > 0.0f ? 1.0f : 0.0f) - h.fist_raise) * 0.2f;
        if (h.fist_raise < 0.02f) h.fist_raise = 0.0f;
        count_down(h.punch_cooldown);
        return;
    }
    h.fist_raise += (1.0f - h.fist_raise) * 0.2f;
    h.punch_time += kTick;
    const float t = h.punch_time;
    const FistPunchRow& row = kFistPunchRows[h.punch_index & 3];
    if (h.punch_state == 0 && t >= row.whoosh_at) {
        const float b = player.body_yaw;
        const glm::vec3 at = player.position + glm::vec3(0.4f * std::sin(b), 1.3f, -0.4f * std::cos(b));
        push_sound_at(events, "punch_whoosh", at, 0.5f, row.whoosh_pitch);
        h.punch_state = 1;
    }
    if (!h.punch_struck && t >= row.strike_at) {
        strike(punch_blow(h, player));
        h.punch_struck = 1;
    }
    const bool chained = h.punch_struck && h.punch_queued && t >= row.follow_at;
    if (!chained && t < row.end_at) return;
    h.punch_state = 2;
    h.punch_cooldown = 0.5f;
    if (!h.punch_queued) return;
    const uint8_t next = h.punch_combo & 3;
    if (player.mode == GameMode::Normal) {
        const float cost = kFistPunchRows[next].chain_cost;
        if (!(player.stamina + 0.0001f >= cost)) return;
        player.stamina = std::max(0.0f, player.stamina - cost);
        player.stamina_pause = 0.55f;
    }
    begin_punch(h, next, player.yaw);
}

void attack_step(HandsState& hands, Player& player, Events& events, Slot held, glm::vec3 hand, float speed,
                 const FrameInput& input) {
    hands.riposte_window = std::max(hands.riposte_window - kTick, 0.0f);
    const Slot item = held;
    if (!(player.health > 0.0f) || player.paired_finish || !is_melee_weapon(item)) return;
    uint8_t kind = hands.queued_swing;
    if (input.attack_key || input.special_key) {
        if (input.special_key)
            kind = 4;
        else if (hands.riposte_window > 0.0f)
            kind = 7;
        else if (!player.grounded && !player.submerged)
            kind = 6;
        else if (input.sprint_key && speed > 4.3f)
            kind = 5;
        else {
            if (!(hands.combo_time > 0.0f)) hands.combo_step = 0;
            kind = static_cast<uint8_t>(combo_kind(item, hands.combo_step));
        }
    }
    if (kind == 255) return;
    if (!swing_running(hands) && (hands.swing_cooldown <= 0.0f || kind == 7)) {
        hands.queued_swing = 255;
        start_swing(hands, player, events, item, hand, static_cast<SwingKind>(kind));
    } else {
        hands.queued_swing = kind;
    }
}

}  // namespace mf::game
