#include "game/vehicles/vehicles_save.h"

#include "game/core/snapshot_views.h"
#include "game/records/saved/player_record.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicles_state.h"

namespace mf::game {

void save_vehicles(const VehiclesState& vehicles, saved::GameSave& out) {
    out.vehicles.clear();
    for (const Vehicle& v : vehicles.vehicles) {
        out.vehicles.push_back(v.record());
        out.vehicles.back().rider.reset();
    }
    // Only a rider at rest in the seat is kept there; one getting in or out is saved on foot.
    if (!ride_under_way(vehicles) && vehicles.vehicle_seat &&
        vehicles.vehicle_seat->first < out.vehicles.size())
        out.vehicles[vehicles.vehicle_seat->first].rider = vehicles.vehicle_seat->second;
}

void restore_vehicles(VehiclesState& vehicles, RestoreStage stage, RestoreContext&,
                      const saved::GameSave& save) {
    if (stage != RestoreStage::Objects) return;
    vehicles.vehicles = restore_vehicles(save.vehicles);
}

}  // namespace mf::game
