// The notices the spacecraft take: at the tick's end, the rocket cabin the player stands in; the
// rocket whose helm the player holds, carried along when they are set down elsewhere.
#include <span>

#include "game/core/notice_handlers.h"
#include "game/core/player.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {
namespace {

void take_tick_ends(SpacecraftState& spacecraft, const TickEnds&, NoticeContext& context) {
    spacecraft.rocket_cabin = rocket_cabin_of(spacecraft, context.player);
}
void take_set_down(SpacecraftState& spacecraft, const PlayerSetDown& n, NoticeContext& context) {
    carry_held_rocket(spacecraft, context.player, n.at, n.seat_drop);
}

}  // namespace

extern constexpr std::span<const NoticeHandler> spacecraft_notices =
    kNoticeList<take_tick_ends, take_set_down>;

}  // namespace mf::game
