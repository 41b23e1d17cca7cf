#pragma once
// The weapon catalogues: which items are tools and weapons, the gun catalogue (read from its
// embedded document), the arsenal's names, classes and forge recipes, and the energy items' names.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "game/records/items/slot.h"

namespace mf::game {

// The classes of the tools and weapons. The felling tools are the bar's own tools but the Bow:
// Sword, Hatchet, Warhammer, Spear, the pickaxes and the Shovel. Gadgets count without the
// teleport pad.
enum class ToolClass : uint8_t { None, FellingTool, Bow, Arsenal, Energy, Gadget };
ToolClass tool_class(Slot item);

// Any tool or weapon: a class other than None. The hands, the figure, pockets and throwing read it.
bool is_tool_or_weapon(Slot item);
// A tool that fells a tree (a strike with anything else opens the axe help).
bool is_felling_tool(Slot item);

// How a gun is held, and the fire modes in the order the player cycles them.
enum class GunHold : uint8_t { Pistol = 0, Rifle = 1, Hip = 2, Shoulder = 3 };
enum class FireMode : uint8_t { Semi = 0, Auto = 1, Burst = 2, Pump = 3, Bolt = 4, Lever = 5, Single = 6 };

using Rgb = std::array<float, 3>;     // red, green, blue; flash and tracer colours go past 1
using Point3 = std::array<float, 3>;  // in the gun model's frame, the barrel along -z

// One row of the gun catalogue (guns.json), fields in document order.
struct GunSpec {
    std::string id;       // "flintlock-pistol"
    std::string slot;     // "GunFlintlockPistol"
    std::string name;     // "Flintlock pistol"
    std::string family;   // "black_powder"
    uint64_t index = 0;   // catalogue position; the item is 142 + index
    float length = 0.0f;  // metres
    std::vector<FireMode> modes;
    std::string ammo;  // the ammunition's item name: "PistolCartridge", "RocketShell" …
    uint16_t magazine = 0;
    float reload = 0.0f;  // seconds
    bool per_round = false;
    float rpm = 0.0f;
    float damage = 0.0f;  // per round or pellet
    uint16_t pellets = 1;
    float spread_hip = 0.0f;
    float spread_ads = 0.0f;
    float velocity = 0.0f;  // metres per second
    float drop = 0.0f;      // gravity multiplier
    float recoil = 0.0f;
    float recoil_side = 0.0f;
    float zoom = 1.0f;  // aimed magnification
    bool scope = false;
    std::string reticle;
    Rgb reticle_color{};
    GunHold hold = GunHold::Rifle;
    float blast = 0.0f;    // 0: the round does not explode
    float spin_up = 0.0f;  // seconds before a rotary gun fires
    std::string flash;
    Rgb flash_color{};
    float smoke = 0.0f;
    Rgb smoke_color{};
    std::string tracer;
    Rgb tracer_color{};
    std::string shell;
    std::string impact;
    std::string shot;  // sound names
    float shot_pitch = 1.0f;
    std::string reload_sound;
    std::optional<std::string> cycle;  // "gun_pump", "gun_lever" or "gun_bolt"
    std::optional<std::string> model;  // archive model id
    std::optional<float> yaw;          // the model's turn in the hand, radians
    std::optional<Point3> muzzle;
    std::optional<Point3> support;  // where the supporting hand holds it
    std::optional<float> sight;     // sight height in the model's frame
    float grip_along = 0.6f;        // the share of the length in front of the grip
    std::optional<float> support_along;
};

struct GunCatalog {
    std::vector<GunSpec> guns;  // position p holds index p
    std::unordered_map<Slot, uint64_t> by_item;
    std::unordered_map<Slot, std::pair<std::string, Slot>> ammo;  // display text, item
};
// The catalogue, read from the embedded document on first use; a faulty document stops the
// program with "gun catalog: …".
const GunCatalog& gun_catalog();
// Reads a catalogue document (the loader's parse step, open to tests).
Result<GunCatalog> read_gun_catalog(std::string_view text);

// The gun of items 142–241, else none.
const GunSpec* gun_spec(Slot item);
// The display text of a gun or ammunition item ("Powder and ball"), else none.
std::optional<std::string_view> gun_item_name(Slot item);
// The display text of an ammunition item 242–249, else none.
std::optional<std::string_view> ammo_name(Slot item);
// A typed gun: its number 1–100, id, item name or display name (case aside), else none.
std::optional<Slot> find_gun(std::string_view query);
// The guns among `items` that fire cartridges, each with its ammunition item, in order.
std::vector<std::pair<Slot, Slot>> cartridge_gun_pairs(std::span<const Slot> items);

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

enum class DamageType : uint8_t { Slash = 0, Pierce = 1, Blunt = 2 };
enum class Weight : uint8_t { Light = 0, Medium = 1, Heavy = 2 };

// A creature species that may drop the weapon when killed, and the chance.
struct LootDrop {
    std::string species;
    float chance = 0.0f;
};

// One row of the arsenal catalogue (arsenal.json).
struct ArsenalWeapon {
    Slot slot = 0;
    std::string id;          // "arming-sword"
    std::string name;        // "Arming sword"
    std::string class_name;  // "sword", "crossbow" …
    Rig rig = Rig::Sword;
    Style style = Style::Combo;
    uint16_t damage = 0;  // melee damage; the arming sword has 18
    float reach = 0.0f;   // metres
    float speed = 1.0f;
    float stamina = 1.0f;
    float stagger = 0.0f;
    DamageType damage_type = DamageType::Slash;
    bool can_sever = false;
    Weight weight = Weight::Medium;
    float length = 0.0f;  // metres
    float fist = 0.0f;    // share of the length below the hand
    std::string kind;     // model posture: "upright", "bow", "crossbow", "shield", "javelin"
    std::optional<std::array<Slot, 4>> recipe;  // none: found as loot only
    std::vector<LootDrop> loot;
    std::optional<float> power;  // bows: arrow damage factor, speed by its root
    std::optional<float> draw;   // bows: draw time factor
    std::optional<float> block;  // shields: share of a blow a guard stops
    std::optional<uint16_t> thrown;
    bool point_first = false;  // thrown like a spear
};

struct ArsenalCatalog {
    std::vector<ArsenalWeapon> weapons;  // document order
    std::unordered_map<Slot, size_t> by_item;
};
// Reads an arsenal document (the loader's parse step, open to tests).
Result<ArsenalCatalog> read_arsenal_catalog(std::string_view text);
// The melee weapon of items 250–373, else none.
const ArsenalWeapon* arsenal_weapon(Slot item);
// All 124 in catalogue order.
std::span<const ArsenalWeapon> arsenal_weapons();

// The catalogue name of an energy weapon (374–473) or gadget (474–484), else none.
std::optional<std::string_view> energy_item_name(Slot item);

}  // namespace mf::game
