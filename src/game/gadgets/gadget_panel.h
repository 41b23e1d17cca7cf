#pragma once
// What the gadget panels of the HUD show of the gadgets' state.
#include "game/core/gadget_panel.h"

namespace mf::game {

struct GadgetsState;

// The gadgets' state as the panels read it; `gliding` is the body's (the glider open in flight).
GadgetPanelInput gadget_panel(const GadgetsState& gadgets, bool gliding);

}  // namespace mf::game
