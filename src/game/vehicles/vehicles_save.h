#pragma once
// The vehicles' part of the saved player record.
#include <cstdint>

namespace mf::game {

struct RestoreContext;
struct VehiclesState;
enum class RestoreStage : uint8_t;
namespace saved {
struct GameSave;
}

void save_vehicles(const VehiclesState& vehicles, saved::GameSave& out);
// The ridden vehicle's record names the player's seat (see `take_saved_seat`).
// Takes the vehicles' part back (Objects): the vehicles of the catalogue at a finite place, heading
// and velocity.
void restore_vehicles(VehiclesState& vehicles, RestoreStage stage, RestoreContext& context,
                      const saved::GameSave& save);

}  // namespace mf::game
