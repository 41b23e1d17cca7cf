// The notices the surroundings take: a lightning strike beside the player.
#include <span>

#include "game/core/notice_handlers.h"
#include "game/core/player.h"
#include "game/core/reach/player_defence.h"
#include "game/surroundings/outdoors.h"
#include "game/surroundings/surroundings_state.h"

namespace mf::game {
namespace {

// The hurt, then the line that tells of it; a strike after one that felled the player is not
// felt.
void take_lightning(SurroundingsState&, const StruckByLightning& n, NoticeContext& context) {
    if (!(context.player.health > 0.0f)) return;
    context.defence.hurt(n.damage, n.direction);
    lightning_notice(context.events);
}

}  // namespace

extern constexpr std::span<const NoticeHandler> surroundings_notices = kNoticeList<take_lightning>;

}  // namespace mf::game
