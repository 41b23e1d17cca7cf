// The notices the gadgets take: the respawn, which lets go of the hook's line and stops the
// jetpack.
#include <span>

#include "game/core/events.h"
#include "game/core/notice_handlers.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_state.h"

namespace mf::game {
namespace {

void take_respawned(GadgetsState& gadgets, const Respawned&) {
    drop_from_body(gadgets);
}

}  // namespace

extern constexpr std::span<const NoticeHandler> gadgets_notices = kNoticeList<take_respawned>;

}  // namespace mf::game
