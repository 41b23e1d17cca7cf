#include "game/actions/blows/melee.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "base/panic.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/tick_step.h"

namespace mf::game {
namespace {

constexpr std::array<SwingRow, 9> kSwingTable{{
    {0.46f, 0.18f, 18, 0.38f, 2.25f, -1.0f, "swing_crosscut"},
    {0.46f, 0.18f, 18, 0.38f, 2.25f, 1.0f, "swing_backcut"},
    {0.44f, 0.19f, 21, 0.74f, 2.73f, 0.0f, "swing_thrust"},
    {0.58f, 0.25f, 28, 0.19f, 2.29f, 0.0f, "swing_rising"},
    {0.86f, 0.44f, 35, 0.57f, 2.4f, 0.0f, "swing_overhead"},
    {0.52f, 0.22f, 23, 0.57f, 2.83f, -1.0f, "swing_dash"},
    {0.62f, 0.26f, 28, 0.32f, 2.37f, 0.0f, "swing_air"},
    {0.42f, 0.14f, 32, 0.49f, 2.64f, 1.0f, "swing_riposte"},
    {0.28f, 0.12f, 0, 0.0f, 0.0f, 0.0f, ""},
}};

}  // namespace

bool sweeping_swing(uint8_t kind) {
    return kind < 8 && ((0xA3u >> kind) & 1u);
}

const SwingRow& swing_row(uint8_t kind) {
    if (kind >= kSwingTable.size()) panic("swing kind " + std::to_string(kind) + " beyond the swing table");
    return kSwingTable[kind];
}

WeaponTerms weapon_terms(Slot item) {
    // An arsenal weapon scales the arming sword's damage (18) and lengthens the base reach of its
    // rig (2.73 for spear-held weapons, else 2.25).
    if (const ArsenalWeapon* w = arsenal_weapon(item))
        return {w->speed, static_cast<float>(w->damage) / 18.0f,
                w->reach - (w->rig == Rig::Spear ? 2.73f : 2.25f), w->stagger};
    switch (item) {
        case item::Sword:
            return {1.0f, 1.0f, 0.2f, 0.24f};
        case item::Hatchet:
            return {1.19f, 0.92f, -0.27f, 0.22f};
        case item::Warhammer:
            return {0.78f, 1.55f, -0.08f, 0.55f};
        case item::Spear:
            return {1.04f, 0.94f, 0.91f, 0.19f};
        default:
            return {};
    }
}

Strike strike_numbers(Slot item, uint8_t kind, float stamina) {
    const SwingRow& row = swing_row(kind);
    const WeaponTerms terms = weapon_terms(item);
    const float full = std::clamp(stamina / 0.35f, 0.0f, 1.0f) * 0.45f + 0.55f;
    Strike s;
    // std::round takes halves away from zero.
    s.damage =
        static_cast<uint16_t>(std::clamp(std::round(full * row.damage * terms.damage), 0.0f, 65535.0f));
    s.reach = row.reach + terms.reach;
    s.heavy = terms.stagger >= 0.45f || kind == kOverheadSwing;
    s.volume = std::min(0.52f + 0.009f * float(s.damage), 0.94f);
    s.pitch = item == item::Warhammer ? 0.8f : 1.0f;
    return s;
}

SwingTick step_swing_clock(SwingClock& swing, const Player& player, Events& events, uint8_t& strike_flag,
                           const SwingHands& hands, const std::function<bool(const Strike&)>& strike) {
    const float hs = swing.hold;
    if (hs > 0.0f) swing.hold -= kTick;
    const float step = hs > 0.0f ? 0.002f : kTick;
    const Slot item = swing.item;
    const SwingRow& row = swing_row(swing.kind);
    bool chained = false;
    float u;
    if (swing.kind == kWorkStroke) {
        u = swing.time + step;
        if (u >= row.strike && !swing.hit) {
            swing.hit = 1;
            strike_flag = 1;
        }
    } else {
        u = swing.time + step * weapon_terms(item).speed;
        const float ts = row.strike - std::min(0.1f, std::max(0.055f, 0.4f * row.strike));
        if (swing.time < ts && ts <= u)
            push_sound_at(events, hands.sound, hand_point(player),
                          swing.kind == kOverheadSwing ? 0.89f : 0.71f, 1.0f);
        if (u >= row.strike) {
            if (!swing.hit) {
                strike_flag = 1;
                swing.hit = 1;
                if (!player.paired_finish && strike(strike_numbers(item, swing.kind, player.stamina)))
                    swing.hold = swing.kind == kOverheadSwing ? 0.09f : 0.055f;
                if (player.paired_finish) return {SwingEnd::Finish, false, u};
            }
            if (u >= row.strike + 0.44f * (row.duration - row.strike) && hands.queued != 255 &&
                (hands.recovered || hands.queued == 7) && hands.melee_held)
                chained = true;
        }
    }
    if (u < row.duration && !chained) {
        swing.time = u;
        return {SwingEnd::Runs, false, u};
    }
    return {SwingEnd::Over, chained, u};
}

std::optional<std::string_view> swing_sound_name(const ArsenalWeapon& weapon, uint8_t swing_kind) {
    const std::string_view c = weapon.class_name;
    const bool thrust = swing_kind == 2;
    if (c == "axe") return "hatchet_swing";
    if (c == "mace" || c == "club" || c == "maul" || c == "hammer") return "arsenal_swing_blunt";
    if (c == "flail") return "arsenal_swing_chain";
    if (c == "spear") return "spear_thrust";
    if (c == "dagger" || c == "throwing") return "arsenal_swing_light";
    if (c == "rapier") return thrust ? std::optional<std::string_view>("arsenal_swing_rapier") : std::nullopt;
    if (c == "scythe")
        return thrust ? std::nullopt : std::optional<std::string_view>("arsenal_swing_polearm");
    if (c == "polearm") return thrust ? "spear_thrust" : "arsenal_swing_polearm";
    if (c == "shield") return "arsenal_shield_bash";
    if (c == "greataxe" || c == "greatsword") return "arsenal_swing_heavy";
    return std::nullopt;
}

std::string_view melee_swing_sound(Slot item, uint8_t kind) {
    if (const ArsenalWeapon* w = arsenal_weapon(item))
        if (const auto name = swing_sound_name(*w, kind)) return *name;
    if (item == item::Hatchet) return "hatchet_swing";
    if (item == item::Warhammer) return "hammer_swing";
    if (item == item::Spear) return "spear_thrust";
    return swing_row(kind).sound;
}

MeleeBlow melee_blow(const MeleeSwing& swing, const Strike& strike) {
    const auto item = static_cast<Slot>(swing.item);
    const SwingRow& row = swing_row(swing.kind);
    MeleeBlow b;
    b.item = item;
    b.kind = swing.kind;
    b.yaw = swing.yaw;
    b.damage = strike.damage;
    b.reach = strike.reach;
    b.arc = row.arc;
    b.heavy = strike.heavy;
    b.volume = strike.volume;
    b.pitch = strike.pitch;
    b.stagger = weapon_terms(item).stagger;
    b.sweeping = sweeping_swing(swing.kind);
    b.sweep = row.sweep;
    b.crushing = item == item::Warhammer || swing.kind == kOverheadSwing;
    return b;
}

SwingFollow step_melee_swing(MeleeSwing& record, uint8_t& queued, float cooldown, bool melee_held,
                             const Player& player, Events& events, uint8_t& strike_flag,
                             const std::function<bool(const MeleeBlow&)>& strike) {
    // A recovery that is not a number counts as running.
    const bool recovered = cooldown == 0.0f;
    if (record.item < 0) {
        if (!recovered || !melee_held) return {};
        return {std::exchange(queued, 255)};
    }

    // The record is written back once the tick is over.
    MeleeSwing swing = record;
    const auto item = static_cast<Slot>(swing.item);
    SwingClock clock{item, swing.kind, swing.time, swing.hold, swing.hit};
    const SwingHands around{
        queued, recovered, melee_held,
        swing.kind == kWorkStroke ? std::string_view{} : melee_swing_sound(item, swing.kind)};
    const SwingTick tick = step_swing_clock(clock, player, events, strike_flag, around,
                                            [&](const Strike& s) { return strike(melee_blow(swing, s)); });
    swing.time = clock.time;
    swing.hold = clock.hold;
    swing.hit = clock.hit;
    if (tick.end == SwingEnd::Finish) {
        record = MeleeSwing{};
        queued = 255;
        return {};
    }
    if (tick.end == SwingEnd::Runs) {
        record = swing;
        return {};
    }
    record = MeleeSwing{};
    if (!melee_held) {
        queued = 255;
        return {};
    }
    if (!recovered && !tick.chained) return {};
    return {std::exchange(queued, 255), tick.chained, swing.kind, tick.time};
}

void chain_swing(MeleeSwing& swing, const SwingFollow& follow) {
    swing.prev_kind = follow.from_kind;
    swing.prev_time = follow.from_time;
    swing.chained = 1;
}

}  // namespace mf::game
