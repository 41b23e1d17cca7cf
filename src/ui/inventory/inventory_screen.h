#pragma once
// The inventory screen: the panel over the game view where the player rearranges the pack,
// crafts, works a furnace, browses the Dreamer block library and sorts. One immediate-mode call a
// frame reads a copy of the game (`InventoryView`), keeps only its own state (`InventoryState`),
// registers hit zones while painting and turns clicks, drags, wheel turns and keys into actions
// the app applies after the frame.
#include <vector>

#include "ui/inventory/inventory_view.h"
#include "ui/pictures/item_icons.h"
#include "ui/root.h"

namespace mf::ui {

// The screen's scale for a screen of W × H points.
float inventory_scale(float width, float height);

// One frame of the screen from the toolkit's input of this frame.
void inventory_screen(InventoryState& state, UiContext& ctx, const Rect& screen, const InventoryView& view,
                      const ItemIconAtlas& atlas, std::vector<UiAction>& actions);
// One frame from the given input; the frame's zones are left in `zones` when given.
void inventory_frame(InventoryState& state, UiContext& ctx, const Rect& screen, const InventoryView& view,
                     const ItemIconAtlas& atlas, const InventoryInput& input, std::vector<UiAction>& actions,
                     std::vector<Zone>* zones = nullptr);

// The one place where a click on a zone becomes state changes and actions; `extra` is the hotbar
// slot of a Hotbar click.
void apply_zone_click(InventoryState& state, const ZoneRef& zone, ClickKind click, uint64_t extra,
                      std::vector<UiAction>& actions);

// Toggles the screen from its key: opens while playing with nothing else open. Answers whether
// it is open afterwards.
bool toggle_inventory(UiState& ui);

// Whether a search field of the open screen has the keyboard, counting text typed since the last
// frame that the screen has not read yet (it starts a search when the screen reads it): keys
// typed into a field are letters, never game keys.
bool inventory_search_has_keys(const UiState& ui, std::string_view unread_text);
// The same with the toolkit's queue of typed text as the unread text.
bool inventory_search_has_keys(const UiState& ui, const UiContext& ctx);

}  // namespace mf::ui
