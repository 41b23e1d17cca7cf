// The notices the vehicles take: the wrecks' smoke, a vehicle's strike on the walking player, and
// the respawn that leaves the seat.
#include <span>

#include "game/core/events.h"
#include "game/core/notice_handlers.h"
#include "game/core/player.h"
#include "game/core/reach/player_defence.h"
#include "game/vehicles/smoke_puffs.h"
#include "game/vehicles/vehicles_state.h"

namespace mf::game {
namespace {

void take_puffs(VehiclesState& vehicles, const SmokePuffs& n) {
    take_smoke_puffs(vehicles, n);
}
// Thrown, a crash at the feet and the blow, unless an earlier blow of the step has felled them.
void take_struck(VehiclesState&, const StruckByVehicle& n, NoticeContext& context) {
    if (!(context.player.health > 0.0f)) return;
    context.player.velocity = n.thrown;
    push_sound_at(context.events, "veh_crash", context.player.position, 0.7f, 1.3f);
    context.defence.hurt(n.blow.damage, n.blow.direction);
}
void take_respawned(VehiclesState& vehicles, const Respawned&) {
    vehicles.vehicle_seat.reset();
}

}  // namespace

extern constexpr std::span<const NoticeHandler> vehicles_notices =
    kNoticeList<take_puffs, take_struck, take_respawned>;

}  // namespace mf::game
