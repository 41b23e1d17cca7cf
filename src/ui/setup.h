#pragma once
// Start of the interface: fonts, style and the pictures kept for the run, and the first state.
#include "ui/root.h"
#include "ui/toolkit/context.h"

namespace mf::ui {

// Registers the fonts and families, edits the toolkit's dark and light styles, uploads the item
// icons and returns the starting state. Called once, before the first frame.
UiState install_fonts(UiContext& ctx);

// The style edits, applied to one toolkit style.
void apply_brand_style(ImGuiStyle& style);

}  // namespace mf::ui
