// The notices the creatures take: the respawn, after which the beasts are placed anew round the
// player.
#include <span>

#include "game/core/events.h"
#include "game/core/notice_handlers.h"
#include "game/core/player.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/creatures_state.h"

namespace mf::game {
namespace {

// Only as the chunks round the spawn allow, while the game still waits for them.
void take_respawned(CreaturesState& creatures, const Respawned&, NoticeContext& context) {
    forget_beasts(creatures);
    populate_beasts_around(creatures, context.world, context.player.position, context.chunks_pending);
}

}  // namespace

extern constexpr std::span<const NoticeHandler> creatures_notices = kNoticeList<take_respawned>;

}  // namespace mf::game
