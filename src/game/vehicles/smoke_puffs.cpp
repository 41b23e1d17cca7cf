#include "game/vehicles/smoke_puffs.h"

#include "game/core/events.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicles_state.h"

namespace mf::game {

void take_smoke_puffs(VehiclesState& vehicles, const SmokePuffs& notice) {
    if (notice.puffs.empty()) return;
    if (!vehicles.vehicle_smoke) vehicles.vehicle_smoke.emplace();
    for (const SmokePuff& p : notice.puffs)
        spawn_explosion_puffs(*vehicles.vehicle_smoke, p.centre, p.radius, p.count);
}

}  // namespace mf::game
