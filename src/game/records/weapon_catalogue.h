#pragma once
// Stand-in for the weapon catalogues: which items are tools and weapons, the guns' names and
// families, the arsenal's names, classes and forge recipes, and the energy items' names.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/records/slot.h"

namespace mf::game {

// Tools (Sword, Hatchet, Warhammer, Spear, pickaxes, Shovel, Bow), the arsenal, the energy
// weapons and the gadgets except the teleport pad.
bool is_tool_or_weapon(Slot item);

enum class GunHold : uint8_t { Pistol = 0, Rifle = 1, Hip = 2, Shoulder = 3 };

struct GunSpec {
    std::string_view id;      // "flintlock-pistol"
    std::string_view slot;    // "GunFlintlockPistol"
    std::string_view name;    // "Flintlock pistol"
    std::string_view family;  // "black_powder"
    uint64_t index = 0;       // catalogue position
    // How it is held and loaded (stand-in values by family until the catalogue lands).
    GunHold hold = GunHold::Rifle;
    float length = 0.9f;      // metres
    float grip_along = 0.6f;  // the share of the length in front of the grip
    float zoom = 1.0f;        // aimed magnification
    uint16_t magazine = 1;
    bool per_round = false;
    bool scope = false;
    std::string_view ammo;                  // "PistolCartridge", "RocketShell" …
    std::optional<std::string_view> cycle;  // "pump", "lever" or "bolt"
    std::optional<std::string_view> model;  // archive model id
    std::optional<float> yaw;               // the model's turn in the hand, radians
};
// The gun of items 142–241, else none.
const GunSpec* gun_spec(Slot item);
// The display text of an ammunition item 242–249 ("Powder and ball"), else none.
std::optional<std::string_view> ammo_name(Slot item);

enum class Rig : uint8_t { Sword = 0, Spear = 1, Bow = 2, Shield = 3 };
enum class Style : uint8_t {
    Combo = 0,
    Quick = 1,
    Heavy = 2,
    Thrust = 3,
    Polearm = 4,
    Sweep = 5,
    Ranged = 6,
    Bash = 7
};

struct ArsenalWeapon {
    Slot slot = 0;
    std::string_view name;
    std::string_view class_name;  // "sword", "crossbow" …
    Rig rig = Rig::Sword;
    Style style = Style::Combo;
    float speed = 1.0f;
    float stamina = 1.0f;
    std::optional<std::array<Slot, 4>> recipe;  // none: found as loot only
    std::optional<float> draw;
    std::optional<float> power;
    bool point_first = false;  // thrown like a spear
};
// The melee weapon of items 250–373, else none.
const ArsenalWeapon* arsenal_weapon(Slot item);
// All 124 in catalogue order.
std::span<const ArsenalWeapon> arsenal_weapons();

// The catalogue name of an energy weapon (374–473) or gadget (474–484), else none.
std::optional<std::string_view> energy_item_name(Slot item);

}  // namespace mf::game
