#include "game/gadgets/gadgets_save.h"

#include <algorithm>
#include <tuple>

#include "game/core/snapshot_views.h"
#include "game/gadgets/gadgets_state.h"
#include "game/records/saved/player_record.h"

namespace mf::game {

void save_gadgets(const GadgetsState& gadgets, saved::GameSave& out) {
    out.gadgets = {gadgets.pads, gadgets.portals};
}

void restore_gadgets(GadgetsState& gadgets, RestoreStage stage, RestoreContext&,
                     const saved::GameSave& save) {
    if (stage != RestoreStage::Objects) return;
    gadgets.pads = save.gadgets.pads;
    gadgets.portals.clear();
    for (uint8_t slot : {0, 1}) {
        const auto last = std::find_if(save.gadgets.portals.rbegin(), save.gadgets.portals.rend(),
                                       [&](const saved::PortalEnd& p) { return std::get<2>(p) == slot; });
        if (last != save.gadgets.portals.rend()) gadgets.portals.push_back(*last);
    }
}

}  // namespace mf::game
