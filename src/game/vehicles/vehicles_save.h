#pragma once
// The vehicles' part of the saved player record.
namespace mf::game {

struct VehiclesState;
namespace saved {
struct GameSave;
}

void save_vehicles(const VehiclesState& vehicles, saved::GameSave& out);
// The ridden vehicle's record names the player's seat (see `take_saved_seat`).
// Takes back the vehicles of the catalogue at a finite place, heading and velocity.
void restore_vehicles(VehiclesState& vehicles, const saved::GameSave& save);

}  // namespace mf::game
