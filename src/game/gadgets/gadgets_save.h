#pragma once
// The gadgets' part of the saved player record: the warp pads and the portal ends.
#include <cstdint>

namespace mf::game {

struct GadgetsState;
struct RestoreContext;
enum class RestoreStage : uint8_t;
namespace saved {
struct GameSave;
}

void save_gadgets(const GadgetsState& gadgets, saved::GameSave& out);
// Takes the gadgets' part back (Objects): the pads, and the portal ends of slots 0 and 1, a later
// end replacing an earlier one; other slots are dropped.
void restore_gadgets(GadgetsState& gadgets, RestoreStage stage, RestoreContext& context,
                     const saved::GameSave& save);

}  // namespace mf::game
