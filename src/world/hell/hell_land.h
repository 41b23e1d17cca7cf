#pragma once
// The Hell land: the shaping that turns the Hell floor into a landscape (shelves, terraces,
// mesas, rifts, spires) and the floating land masses, with the switch that turns it off.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mf::world {

// The two flags of MORROWFEN_HELL_LAND for one value of the variable (none when unset).
struct HellLandSwitch {
    bool enabled = true;     // floor shaping, spires and land masses
    bool structures = true;  // the block dressing as well
};
HellLandSwitch hell_land_switch(std::optional<std::string_view> value);

// The flags as the process read them once.
bool hell_land_enabled();
bool hell_structures_enabled();

// The shaped floor height; t is the floor relief factor before the Crystal Wastes lift.
float shape_hell_floor(uint64_t seed, float x, float z, float t, float floor, float ceiling);
// The final floor of a non-solid base column.
int32_t hell_floor_spires(uint64_t seed, float x, float z, int32_t floor, int32_t ceiling);

// The land mass of one 88 m cell.
struct HellLandMass {
    uint64_t present = 0;
    float centre_x = 0.0f;
    float centre_z = 0.0f;
    uint64_t key = 0;
    float radius = 0.0f;
    int32_t height = 0;
};
HellLandMass hell_land_mass(uint64_t seed, int32_t cx, int32_t cz, int32_t limit);

}  // namespace mf::world
