// The notices the ships take: the respawn and the placing of the player, which leave the boat
// rowed.
#include <span>

#include "game/core/events.h"
#include "game/core/notice_handlers.h"
#include "game/ships/ships_state.h"

namespace mf::game {
namespace {

void take_respawned(ShipsState& ships, const Respawned&) {
    ships.riding_boat.reset();
}
void take_placed(ShipsState& ships, const PlayerPlaced&) {
    ships.riding_boat.reset();
}

}  // namespace

extern constexpr std::span<const NoticeHandler> ships_notices = kNoticeList<take_respawned, take_placed>;

}  // namespace mf::game
