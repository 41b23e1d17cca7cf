#pragma once
// What the hand carries, drawn as model parts at a hand matrix: firearms (their archive model with
// its spinning barrels; an entry that names none gets a plain form by family, hold and ammunition),
// the ammunition the support hand brings during a reload, the bow with its bending limbs and string,
// the haft-and-head form of a tool or melee weapon that has no archive model, and energy weapons
// (their baked model; one the table lacks gets its family's part recipe).
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "models/posed_part.h"

namespace mf::models {

// The gun catalogue values the drawing reads.
enum class GunHold : uint8_t { Pistol = 0, Rifle = 1, Hip = 2, Shoulder = 3 };
struct GunLook {
    std::string_view id;      // "punt-gun"
    std::string_view family;  // "black_powder", "revolver", "launcher" …
    std::string_view ammo;    // "PistolCartridge", "RocketShell" …
    std::optional<std::string_view> model;
    std::optional<float> yaw;  // radians
    GunHold hold = GunHold::Rifle;
    float length = 0.9f;      // metres
    float grip_along = 0.6f;  // the share of the length in front of the grip
    uint64_t index = 0;       // catalogue position
    uint16_t magazine = 1;
    bool scope = false;
    bool per_round = false;  // loaded one cartridge at a time
    bool cycle = false;      // worked by a pump, lever or bolt between shots
    bool bolt = false;       // worked by a bolt
};

// Points of a held gun in the hand's frame (x right, y up, the muzzle toward -z, origin at the
// grip). The barrel's axis runs at the muzzle's height.
struct GunGeometry {
    bool has_support = false;
    glm::vec3 support{0.0f};  // where the other hand holds it
    glm::vec3 muzzle{0.0f};
    float sight_height = 0.0f;
    float grip_radius = 0.025f;
    float hand_height = 0.0f;
    float eject_z = 0.0f;  // where spent cases leave the action
};
// The geometry the box gun is drawn with: its axis height by hold, the muzzle at the share of the
// length in front of the grip, the sights above the axis (no support point).
GunGeometry gun_geometry(const GunLook& gun);

// Appends the gun at hand matrix `hand`: its archive model when it names one with a shaped bone,
// else the box gun of its family, hold and ammunition. `spin` turns multi-barrel guns (radians):
// a model's "barrels" bone about the barrel axis through its pivot, a box gun's barrels round theirs.
void draw_gun_model(const GunLook& gun, const glm::mat4& hand, float spin, std::vector<PosedPart>& out);

// The reload style 0..9 of a gun: 0 pistol box magazine, 1 other box magazine, 2 steampunk with 3
// or more cartridges, 3 machine-gun belt, 4 revolver-like, 5 fewer than 3 cartridges, 6 one
// cartridge at a time, 7 bolt-cycled with more than 4, 8 rocket, 9 a single black-powder shot.
uint8_t reload_style(const GunLook& gun);

// A reload under way: progress 0..1 over its duration, its style and its steps (kind 1: the
// fresh ammunition comes out, kind 2: it goes in).
struct ReloadStep {
    float time = 0.0f;
    uint8_t kind = 0;
};
struct ReloadProgress {
    float progress = 0.0f;
    uint8_t style = 0;
    std::vector<ReloadStep> steps;
};
// The ammunition box in the support hand at `grip`, oriented by the gun's up axis and z axis
// (the barrel along -z); nothing outside the part of the reload where the hand carries it.
void draw_reload_piece(const std::optional<ReloadProgress>& reload, const GunLook& gun, const glm::vec3& grip,
                       const glm::vec3& up, const glm::vec3& z_axis, std::vector<PosedPart>& out);

// The bow at hand matrix `hand`, its limbs bent by `draw` (0 relaxed) and its string pulled to
// `nock` when given. Panics when the archive has no "bow".
void draw_bow(const glm::mat4& hand, float draw, const std::optional<glm::vec3>& nock,
              std::vector<PosedPart>& out);

// Tools and melee weapons: a haft or hilt along the hand's y axis from the grip, and a head.
enum class GearForm : uint8_t { Blade, Dagger, Axe, Hammer, Pick, Shovel, Spear, Staff, Shield };
struct GearLook {
    GearForm form = GearForm::Blade;
    float length = 0.9f;  // metres from the pommel to the tip
    glm::vec3 head{0.7f, 0.72f, 0.75f};
    glm::vec3 haft{0.4f, 0.26f, 0.14f};
};
void draw_gear(const GearLook& look, const glm::mat4& hand, std::vector<PosedPart>& out);

// What drawing an energy weapon or gadget reads: its baked model when the table has one, else
// what its part recipe is sized and coloured by.
enum class EnergyGadget : uint8_t {
    GrappleHook,
    Teleporter,
    TeleportPad,
    Jetpack,
    Glider,
    GravityBoots,
    ShieldGenerator,
    Scanner,
    MagnetGun,
    PortalGun,
    Drone
};
struct EnergyLook {
    std::optional<uint16_t> baked_shape;  // among the energy shapes of the atlas
    uint32_t baked_material = 0;
    std::optional<EnergyGadget> gadget;  // none: an energy weapon
    uint8_t family = 0;    // beam, pulse, plasma, rail, arc, charge, disintegrator, cryo, graviton, scatter
    bool heavy = false;    // the "heavy" class
    bool stocked = false;  // classes "smg", "carbine", "rifle" and "heavy"
    uint8_t tier = 1;
    glm::vec3 rgb{1.0f};
    float units = 0.0f;  // length in sixteenths of a metre
};
// The muzzle of an energy weapon drawn from its part recipe (no baked model), in its own frame.
glm::vec3 energy_box_muzzle(const EnergyLook& look);
// Appends the energy weapon or gadget at `m`: one instance of its baked shape, or its boxes.
void draw_energy_weapon(const EnergyLook& look, const glm::mat4& m, std::vector<PosedPart>& out);
// The frame the energy weapon's drawing takes in the hand frame `hand`: a baked mesh (built along
// +x within its span) through the hand's pose; the box recipe, built as held, at the hand itself.
glm::mat4 held_energy_frame(const EnergyLook& look, const glm::mat4& hand);
// Appends the energy weapon or gadget held at `hand` (pointing down its -z).
void held_energy_model(const EnergyLook& look, const glm::mat4& hand, std::vector<PosedPart>& out);
// The same carried on the body at `frame`: a baked mesh only turned a quarter, at its own length
// and without the hand's drop; the box recipe, built as held, at the frame itself.
glm::mat4 carried_energy_frame(const EnergyLook& look, const glm::mat4& frame);
void carried_energy_model(const EnergyLook& look, const glm::mat4& frame, std::vector<PosedPart>& out);

// A block held in the hand: a cube of 0.22 a little ahead of the fist, in the block's colour
// (`rgb` with red in the low byte).
void draw_block_in_hand(const glm::mat4& hand, uint32_t rgb, uint32_t material, std::vector<PosedPart>& out);

// A coloured box of `size` centred at `centre` in the frame `m` (the unit box, material 0).
void push_box(const glm::mat4& m, const glm::vec3& centre, const glm::vec3& size, const glm::vec3& tint,
              std::vector<PosedPart>& out);

}  // namespace mf::models
