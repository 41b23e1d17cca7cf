#pragma once
// The energy catalogue: the hundred energy weapons (items 374–473) and the eleven gadgets
// (474–484), read once from the embedded energy.json.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "game/records/items/slot.h"

namespace mf::game {

enum class EnergyFamily : uint8_t {
    Beam = 0,
    Pulse = 1,
    Plasma = 2,
    Rail = 3,
    Arc = 4,
    Charge = 5,
    Disintegrator = 6,
    Cryo = 7,
    Graviton = 8,
    Scatter = 9
};

enum class EnergyEffect : uint8_t {
    Scorch = 0,
    Melt = 1,
    Acid = 2,
    Pierce = 3,
    Chain = 4,
    Blast = 5,
    Erase = 6,
    Freeze = 7,
    Pull = 8,
    Lift = 9,
    Push = 10
};

// One energy weapon; the continuous families (beam, disintegrator, cryo) give damage and heat per
// second and fire at rate 0.
struct EnergyWeapon {
    uint64_t index = 0;  // its row, which indexes the heat lists
    std::string slot;    // "Energy001"
    std::string id;      // the baked model's key
    std::string name;
    EnergyFamily family = EnergyFamily::Beam;
    std::string class_name;  // "pistol", "smg", "carbine", "rifle", "heavy"
    uint8_t tier = 1;
    std::array<float, 3> rgb{};
    float width = 0.0f;
    float glow = 1.0f;
    float damage = 0.0f;
    float rate = 0.0f;
    float heat = 0.0f;
    float cool = 0.0f;
    float range = 0.0f;
    float speed = 0.0f;   // 0: strikes at once
    float spread = 0.0f;  // per-axis aim jitter
    uint8_t pellets = 1;
    float charge = 0.0f;  // seconds to a full charge
    float splash = 0.0f;
    uint8_t chain = 0;
    EnergyEffect effect = EnergyEffect::Scorch;
    std::string sound;
    float pitch = 1.0f;
    uint8_t reticle = 0;
    float zoom = 1.0f;   // field-of-view factor while aiming
    float units = 0.0f;  // held model length in sixteenths of a metre
};

struct GadgetSpec {
    uint64_t index = 0;
    std::string slot;
    std::string id;
    std::string name;
    std::string help;  // the usage line
};

struct EnergyCatalog {
    std::vector<EnergyWeapon> weapons;  // row i is item 374 + i
    std::vector<GadgetSpec> gadgets;    // row i is item 474 + i
};

// Reads a catalogue document (the loader's parse step, open to tests).
Result<EnergyCatalog> read_energy_catalog(std::string_view text);
// The catalogue, read on first use; a faulty document stops the program with "energy catalog: …".
const EnergyCatalog& energy_catalog();
// The weapon of an item 374–473; any other item, or a row missing from the catalogue, is a broken
// invariant.
const EnergyWeapon& energy_weapon(Slot item);
// The gadget of index 0–10 (item − 474).
const GadgetSpec& gadget_spec(size_t index);

}  // namespace mf::game
