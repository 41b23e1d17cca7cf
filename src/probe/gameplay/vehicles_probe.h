#pragma once
// The vehicles check: one vehicle of each drive kind driven for twelve seconds on a flat test
// slab high above the ground, checked for moving, staying finite, staying in view of the chase
// camera and coming through whole. It never fails: every problem is listed in "failures".
#include <cstdint>
#include <string_view>

#include "base/json.h"

namespace mf::probe {

inline constexpr uint64_t kVehicleLandSeed = 2118238693;   // 0x7E41C1E5
inline constexpr uint64_t kVehicleWaterSeed = 2118238694;  // 0x7E41C1E6

// The drive input of tick t (seconds) for the drive kind named `drive`.
struct VehicleProbeInput {
    float forward = 0.0f;
    float sideways = 0.0f;
    bool jump = false;
};
VehicleProbeInput vehicle_probe_input(std::string_view drive, float t);

struct ProbeContext;

// The whole check: {"vehicles": [...], "catalogue_entries": n, "failures": [...]}. With a GPU
// context the car, the bike and the helicopter are also shot standing on the slab with the rider
// in the seat ("vehicles-car", "vehicles-bike", "vehicles-helicopter").
base::json::Value run_vehicles_probe(ProbeContext* ctx = nullptr);

}  // namespace mf::probe
