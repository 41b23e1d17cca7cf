// The notices the spacecraft take: at the tick's end, the rocket cabin the player stands in.
#include <span>

#include "game/core/notice_handlers.h"
#include "game/core/player.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {
namespace {

void take_tick_ends(SpacecraftState& spacecraft, const TickEnds&, NoticeContext& context) {
    spacecraft.rocket_cabin = rocket_cabin_of(spacecraft, context.player);
}

constexpr NoticeHandler kSpacecraftNotices[] = {takes<take_tick_ends>()};

}  // namespace

extern constexpr std::span<const NoticeHandler> spacecraft_notices = kSpacecraftNotices;

}  // namespace mf::game
