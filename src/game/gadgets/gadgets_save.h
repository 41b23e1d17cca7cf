#pragma once
// The gadgets' part of the saved player record: the warp pads and the portal ends.
namespace mf::game {

struct GadgetsState;
namespace saved {
struct GameSave;
}

void save_gadgets(const GadgetsState& gadgets, saved::GameSave& out);
// Takes back the pads, and the portal ends of slots 0 and 1, a later end replacing an earlier one;
// other slots are dropped.
void restore_gadgets(GadgetsState& gadgets, const saved::GameSave& save);

}  // namespace mf::game
