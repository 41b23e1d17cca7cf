#pragma once
// The vehicles' part of the saved player record.
namespace mf::game {

struct VehiclesState;
namespace saved {
struct GameSave;
}

void save_vehicles(const VehiclesState& vehicles, saved::GameSave& out);
// Takes back the vehicles at a finite place with a finite heading.
void restore_vehicles(VehiclesState& vehicles, const saved::GameSave& save);

}  // namespace mf::game
