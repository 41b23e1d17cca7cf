#pragma once
// Explosion puffs other systems' wrecks leave in the vehicles' smoke.

namespace mf::game {

struct SmokePuffs;
struct VehiclesState;

// Each puff goes into the smoke (kept from its first puff on), in order.
void take_smoke_puffs(VehiclesState& vehicles, const SmokePuffs& notice);

}  // namespace mf::game
