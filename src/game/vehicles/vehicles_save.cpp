#include "game/vehicles/vehicles_save.h"

#include "game/records/player_record.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicles_state.h"

namespace mf::game {

void save_vehicles(const VehiclesState& vehicles, saved::GameSave& out) {
    out.vehicles.clear();
    for (const Vehicle& v : vehicles.vehicles)
        out.vehicles.push_back(v.record());
}

void restore_vehicles(VehiclesState& vehicles, const saved::GameSave& save) {
    vehicles.vehicles = restore_vehicles(save.vehicles);
}

}  // namespace mf::game
