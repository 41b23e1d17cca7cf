#pragma once
// The weapons' state: the bow drawn and released, and the held energy weapon with the heat of
// every energy weapon and the effects its shots leave behind. The throw and the gun in hand are
// the hands' (HandsState).
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/destruction/effect_store.h"

namespace mf::game {

// A force field a graviton shot left behind; kind (the weapon's effect) 9 lifts, 10 repels, the
// others pull. At most 12, oldest first.
struct EnergyField {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
    std::array<float, 3> rgb{};
    float age = 0.0f;
    float life = 0.0f;
    uint8_t kind = 0;
};

inline constexpr size_t kMaxEnergyFields = 12;

// A travelling shot of a projectile family; `scale` multiplies the weapon's width.
struct EnergyBolt {
    uint64_t weapon = 0;  // catalogue index
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float damage = 0.0f;
    float scale = 1.0f;
};

inline constexpr size_t kMaxEnergyBolts = 160;

// The continuous beam of this tick: hit 2 no beam, 1 it ends on a body or a block, 0 in the air.
struct LiveBeam {
    uint64_t weapon = 0;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    uint8_t hit = 2;
};

// The body the beam has been burning (kind 0 creature, 1 beast, 2 none) and the damage it has not
// yet dealt.
struct BeamTarget {
    uint64_t kind = 2;
    uint64_t id = 0;
    float damage = 0.0f;
};

// The block under the beam and how long it has burned.
struct BeamBurn {
    uint32_t active = 0;
    std::array<int32_t, 3> cell{};
    float time = 0.0f;
};

struct EnergySpark {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    std::array<float, 3> rgb{};
    float age = 0.0f;
    float life = 0.0f;
    float size = 0.0f;
};

inline constexpr size_t kMaxEnergySparks = 260;

// One leg of an energy shot, drawn until its age reaches its life.
struct EnergyBeam {
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    std::array<float, 3> colour{};
    float width = 0.0f;
    float age = 0.0f;
    float life = 0.0f;
    uint32_t seed = 0;
    uint8_t live = 1;
};

// An energy shot's burn on a block face: it glows while fresh and cools to its base colour.
struct ScorchMark {
    glm::vec3 position{0.0f};  // in the plane of the face
    std::array<int32_t, 3> normal{};
    std::array<int32_t, 3> cell{};
    std::array<float, 3> base{};
    std::array<float, 3> glow{};
    float size = 0.0f;  // radius
    float age = 0.0f;
    float life = 0.0f;
};

inline constexpr size_t kMaxScorches = 220;

struct EnergyRing {
    float age = 0.0f;
    float life = 0.0f;
};

// The held energy weapon (tag 1) and its index in the energy catalogue.
struct HeldEnergyWeapon {
    uint8_t tag = 0;
    uint32_t index = 0;
};

// The charge or shot in progress: a tag (non-zero active), the weapon and a phase (2 idle).
struct EnergyChargeState {
    uint8_t tag = 0;
    uint32_t index = 0;
    uint8_t phase = 2;
};

// A gun's rounds in the magazine and its chosen fire mode; every gun remembers them while the
// game runs.
struct GunRounds {
    uint16_t rounds = 0;
    uint8_t mode_index = 0;
    friend bool operator==(const GunRounds&, const GunRounds&) = default;
};

// The reload in progress of the gun in hand.
struct ReloadState {
    float elapsed = 0.0f;
    float duration = 0.0f;
    uint16_t rounds = 0;  // rounds this reload was started for
    uint8_t next_event = 0;
    uint8_t chambered = 0;  // a round stays in the chamber
    uint8_t empty = 0;      // the magazine was empty when it started
};

struct PendingGunSound {
    std::string_view name;
    float delay = 0.0f;
    float pitch = 1.0f;
};

// One live projectile of a firearm: state 0 flying, 1 stuck in a block face.
struct Shot {
    uint32_t state = 0;
    float stuck_time = 0.0f;
    uint64_t gun = 0;  // the gun's index in the catalogue
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float damage = 0.0f;
    glm::vec3 muzzle_offset{0.0f};  // muzzle minus eye at firing; tracers start at the muzzle
    float travelled = 0.0f;
};

inline constexpr size_t kMaxShots = 400;

// An arrow loosed by the player: flying, then stuck in a block until picked up.
struct ShotArrow {
    glm::vec3 position{0.0f};  // the tip
    glm::vec3 velocity{0.0f};
    float age = 0.0f;  // since it was loosed or since it stuck
    uint16_t damage = 0;
    uint8_t stuck = 0;
};

inline constexpr size_t kMaxArrows = 48;

// A shot's mark on a block face; a crack pattern on glass and ice.
struct BulletDecal {
    std::array<float, 4> color{};  // 0.45 of the block's linear colour
    std::array<int32_t, 3> cell{};
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float size = 0.0f;
    float angle = 0.0f;  // about the normal, radians
    float age = 0.0f;
    uint8_t block = 0;  // what the cell held when the mark was made
    uint8_t glass = 0;
};

inline constexpr size_t kMaxDecals = 384;

// The firearm in hand between steps. The aim weight and the barrels' turn are the hands'
// (`gun_aim`, `gun_spin`), which the view model reads.
struct GunState {
    uint16_t gun_item = 0xFFFF;  // the firearm in hand at the previous step
    bool aiming = false;
    float action_cycle_time = 0.0f;
    float action_cycle_length = 0.0f;
    uint8_t burst_left = 0;
    float fire_cooldown = 0.0f;
    float barrel_spin = 0.0f;
    float time_since_shot = 1000.0f;  // no shot yet
    float bloom = 0.0f;
    float unsupported_time = 0.0f;
    float smoothed_speed = 0.0f;
    float move_factor = 0.0f;
    float spread = 0.0f;
    float spread_rate = 0.0f;
    bool spread_started = false;
    std::array<float, 2> recoil_pending{};  // pitch, yaw
    std::array<float, 2> recoil_applied{};
    uint32_t string_shots = 0;
    float string_time = 0.0f;
    float kick = 0.0f;
    std::vector<PendingGunSound> pending_sounds;
    bool eject_pending = false;
    float eject_delay = 0.0f;
    std::optional<ReloadState> reload;
    // By gun item. Not saved: a save puts the rounds back into the pack.
    std::unordered_map<uint16_t, GunRounds> rounds;
    // The gun stage.
    std::vector<Shot> shots;  // the newest 400, in firing order
    uint32_t gunshot_fired = 0;
    glm::vec3 gunshot_origin{0.0f};
    float gunshot_loudness = 0.0f;
    uint64_t startled_count = 0;  // creatures the last gunshot startled
    uint64_t raised_count = 0;    // birds it raised
    uint64_t raised_serial = 0;   // birds ever raised by gunfire; seeds each new one
    float hit_marker = 0.0f;      // seconds the hit marker stays lit
    uint8_t tail_class = 255;     // surroundings of the echo tail; 255 not known yet
    float tail_recheck = 0.0f;
    float time_since_tail = 0.0f;
    uint64_t impact_serial = 0;
    float gun_haze = 0.0f;  // powder haze around the shooter, 0..4
    // The marks shots leave on block faces.
    std::vector<BulletDecal> decals;  // at most 384
    uint64_t decal_cursor = 0;        // the slot the next mark overwrites once the list is full
    uint64_t decals_made = 0;
    float decal_prune_timer = 0.0f;
};

// What gunfire leaves in the air: smoke, glows, embers, sparks, casings and chips, and the heat
// of the gun in hand that makes its barrel smoke. Not saved.
struct GunEffects {
    EffectStore list;
    float barrel_heat = 0.0f;
};

// The flash of light a shot throws from its muzzle, lit by the shot and taken by the next gun
// stage, which lets it shine for a moment. `kind` is the lamp colour it is drawn with (10 amber
// for powder, the weapon's own for energy shots).
inline constexpr uint8_t kPowderLamp = 10;  // amber
struct MuzzleLight {
    glm::vec3 position{0.0f};
    float strength = 0.0f;
    uint8_t kind = 10;
};

struct WeaponsState {
    // The bow.
    uint32_t bow_drawing = 0;
    float bow_hold_time = 0.0f;  // the draw: 1 is a full draw; grows on while held
    uint8_t bow_release = 0;
    float bow_release_time = 0.0f;
    float bow_release_draw = 0.0f;
    float bow_notice_time = 0.0f;   // since the last release or "no arrows" line
    float bow_draw = 0.0f;          // 0..1, eased
    float bow_up = 0.0f;            // how far the bow is raised, eased toward the draw
    std::vector<ShotArrow> arrows;  // the newest 48
    // The energy weapons.
    HeldEnergyWeapon energy_weapon;
    EnergyChargeState energy_charge_state;
    float energy_aim = 0.0f;  // 0..1, eased
    uint8_t energy_aiming = 0;
    float energy_timer_a = 0.0f;
    float energy_timer_b = 0.0f;
    float energy_kick = 0.0f;
    float energy_kick_smooth = 0.0f;
    float energy_cooldown = 0.0f;
    float energy_time = 0.0f;
    float energy_equip_time = 0.0f;
    float energy_raise = 0.0f;  // 0..1, eased
    // In third person, the frame of the item in the avatar's fist as the tick last posed it: the
    // shots leave from the muzzle of the weapon drawn there. None in first person.
    std::optional<glm::mat4> figure_item_frame;
    std::vector<float> energy_charge;        // the heat of each catalogue weapon, 0..1
    std::vector<uint8_t> energy_overheated;  // per catalogue weapon
    // The trigger: a charge in progress, the live beam and what it burns, the timers.
    uint32_t charging = 0;
    float charge_time = 0.0f;
    LiveBeam beam;
    BeamTarget beam_target;
    BeamBurn burn;
    float beam_sound_timer = 0.0f;
    float empty_click_timer = 0.0f;
    float beam_idle = 0.0f;
    std::vector<EnergyBolt> energy_bolts;  // the newest 160, in firing order
    std::vector<EnergyField> energy_fields;
    std::vector<EnergySpark> energy_sparks;
    std::vector<EnergyBeam> energy_beams;     // the traces of rail and arc shots
    std::vector<ScorchMark> energy_scorches;  // at most 220, oldest first
    std::vector<EnergyRing> energy_rings;
    GunState gun;
    GunEffects gun_effects;
    // The muzzle light lit this tick (the brightest shot's), and the one the gun stage took, with
    // the seconds it has shone. Not saved.
    std::optional<MuzzleLight> muzzle_light;
    std::optional<MuzzleLight> shining_muzzle;
    float muzzle_shine_age = 0.0f;
    // Still to come with the creatures' shots (issue 51): `thrown` and `energy_shots`.
};

}  // namespace mf::game
