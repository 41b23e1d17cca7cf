#pragma once
// The weapons' state: the bow drawn and released, and the held energy weapon with the heat of
// every energy weapon and the effects its shots leave behind. The throw and the gun in hand are
// the hands' (HandsState).
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

namespace mf::game {

// A force field a shot left behind; kind 9 lifts, 10 repels, the others pull.
struct EnergyField {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
    float age = 0.0f;
    float life = 0.0f;
    uint8_t kind = 0;
};

struct EnergySpark {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float life = 0.0f;
};

struct EnergyBeam {
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    std::array<float, 3> colour{};
    float width = 0.0f;
    float age = 0.0f;
    float life = 0.0f;
};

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

struct WeaponsState {
    // The bow.
    uint32_t bow_drawing = 0;
    uint8_t bow_release = 0;
    float bow_release_time = 0.0f;
    float bow_draw = 0.0f;  // 0..1, eased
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
    float energy_raise = 0.0f;               // 0..1, eased
    std::vector<float> energy_charge;        // per catalogue weapon, cooled toward 0
    std::vector<uint8_t> energy_overheated;  // per catalogue weapon
    std::vector<EnergyField> energy_fields;
    std::vector<EnergySpark> energy_sparks;
    std::vector<EnergyBeam> energy_beams;
    std::vector<EnergyRing> energy_rings;
    // Still to come with the weapons (issue 58) and the creatures' shots (issue 51): `arrows`,
    // `thrown`, `energy_shots` and the gun's reload record.
};

}  // namespace mf::game
