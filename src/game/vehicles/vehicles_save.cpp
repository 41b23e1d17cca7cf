#include "game/vehicles/vehicles_save.h"

#include "game/records/player_record.h"
#include "game/records/restore_checks.h"
#include "game/vehicles/vehicles_state.h"

namespace mf::game {

void save_vehicles(const VehiclesState& vehicles, saved::GameSave& out) {
    out.vehicles = vehicles.vehicles;
}

void restore_vehicles(VehiclesState& vehicles, const saved::GameSave& save) {
    KeptIndex index;
    vehicles.vehicles = keep_usable(save.vehicles, placed_and_headed<saved::Vehicle>, index);
}

}  // namespace mf::game
