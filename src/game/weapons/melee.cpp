#include "game/weapons/melee.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/panic.h"
#include "game/records/weapon_catalogue.h"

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

}  // namespace mf::game
