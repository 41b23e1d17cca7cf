// The notices the ships take: the respawn, which leaves the boat rowed.
#include <span>

#include "game/core/events.h"
#include "game/core/notice_handlers.h"
#include "game/ships/ships_state.h"

namespace mf::game {
namespace {

void take_respawned(ShipsState& ships, const Respawned&) {
    ships.riding_boat.reset();
}

// clang-format off
constexpr NoticeHandler kShipsNotices[] = {
    takes<take_respawned>(),
};
// clang-format on

}  // namespace

extern constexpr std::span<const NoticeHandler> ships_notices = kShipsNotices;

}  // namespace mf::game
