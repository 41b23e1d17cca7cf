#include "game/actions/swings.h"

#include <algorithm>
#include <cmath>

#include "game/actions/pack_access.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/weapons/catalogue.h"

namespace mf::game {
namespace {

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

bool swing_running(const Game& game) {
    return game.melee_swing.item != -1;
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

void start_swing(Game& game, SwingKind kind) {
    const Slot item = held_item_of(game);
    const SwingFigures f = figures_of(item);
    const auto k = static_cast<uint8_t>(kind);
    if (game.mode == GameMode::Normal) {
        const float cost = kBaseCost[k] * f.cost_factor * 1.25f;
        if (cost > game.stamina + 0.0001f) return;
        game.stamina = std::max(0.0f, game.stamina - cost);
        game.stamina_pause = 0.55f;
    }
    if (kind == combo_kind(item, game.combo_step)) {
        game.combo_step = static_cast<uint8_t>((game.combo_step + 1) % 4);
        game.combo_time = 1.02f;
    } else if (kind != SwingKind::HandAction) {
        game.combo_step = 0;
        game.combo_time = 0.0f;
    }
    if (kind == SwingKind::Riposte) game.riposte_window = 0.0f;
    game.parry_flag = 0;
    if (kind != SwingKind::HandAction) {
        // The tick counts the recovery down before the next swing may start.
        game.swing_cooldown = kind == SwingKind::Overhead ? std::max(f.time, 0.95f) : f.time;
        push_sound_at(game, "weapon_ready", hand_point(game), kind == SwingKind::Overhead ? 0.44f : 0.28f,
                      1.0f);
    }
    game.melee_swing = MeleeSwing{};
    game.melee_swing.item = item;
    game.melee_swing.kind = k;
    game.melee_swing.length = kind == SwingKind::HandAction ? 0.45f : f.time;
}

void hand_swing(Game& game) {
    if (!swing_running(game)) start_swing(game, SwingKind::HandAction);
}

void start_throw(Game& game) {
    const Slot item = held_item_of(game);
    if (item == kEmptyHand || game.throw_item != -1 || !(game.health > 0.0f) || game.paired_finish ||
        swing_running(game) || game.steering_ship || game.vehicle_seat || game.craft_piloted)
        return;
    game.throw_item = item;
    game.throw_time = 0.0f;
    game.throw_released = 0;
    const ArsenalWeapon* w = arsenal_weapon(item);
    const bool spear_like = item == item::Spear || (w && w->point_first);
    push_sound_at(game, spear_like ? "swing_overhead" : "punch_whoosh", hand_point(game), 0.25f, 1.0f);
}

bool is_melee_weapon(Slot item) {
    if (item == item::Sword || item == item::Hatchet || item == item::Warhammer || item == item::Spear)
        return true;
    const ArsenalWeapon* w = arsenal_weapon(item);
    return w && w->rig != Rig::Bow;
}

void attack_step(Game& game, const FrameInput& input) {
    // Stand-in for the melee code's swing clock until it lands: the swing ends after its length.
    if (swing_running(game)) {
        game.melee_swing.time += kTick;
        if (game.melee_swing.time >= game.melee_swing.length) game.melee_swing = MeleeSwing{};
    }
    game.riposte_window = std::max(game.riposte_window - kTick, 0.0f);
    const Slot item = held_item_of(game);
    if (!(game.health > 0.0f) || game.paired_finish || !is_melee_weapon(item)) return;
    uint8_t kind = game.queued_swing;
    if (input.attack_key || input.special_key) {
        if (input.special_key)
            kind = 4;
        else if (game.riposte_window > 0.0f)
            kind = 7;
        else if (!game.grounded && !game.submerged)
            kind = 6;
        else if (input.sprint_key && game.speed > 4.3f)
            kind = 5;
        else {
            if (!(game.combo_time > 0.0f)) game.combo_step = 0;
            kind = static_cast<uint8_t>(combo_kind(item, game.combo_step));
        }
    }
    if (kind == 255) return;
    if (!swing_running(game) && (game.swing_cooldown <= 0.0f || kind == 7)) {
        game.queued_swing = 255;
        start_swing(game, static_cast<SwingKind>(kind));
    } else {
        game.queued_swing = kind;
    }
}

}  // namespace mf::game
