#pragma once
// The recipe book in the inventory screen's left column: every recipe of the chosen category, how
// many times the pack could make each and whether its station is at hand, a search, a "ready
// only" toggle and the keyboard pick. Clicks arrive as hit zones the screen handles.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/items/items_view.h"
#include "ui/inventory/inventory_view.h"
#include "ui/pictures/item_icons.h"

namespace mf::ui {

struct RecipeStatus {
    std::vector<uint16_t> have;  // per ingredient, how many accepted items the pack holds
    uint16_t craftable = 0;
    bool station_ready = false;
    friend bool operator==(const RecipeStatus&, const RecipeStatus&) = default;
};
RecipeStatus recipe_status(const game::CatalogueRecipe& recipe, const InventoryView& view);
std::vector<RecipeStatus> recipe_statuses(const InventoryView& view);

// The recipes of the book's tab that show, in showing order; `ready`/`total` are the header counts.
struct RecipeList {
    std::vector<uint16_t> visible;
    uint64_t ready = 0, total = 0;
};
RecipeList recipe_list(const RecipeBookState& book, const InventoryView& view,
                       const std::vector<RecipeStatus>& statuses);

struct RecipePick {
    bool all = false;
    uint16_t recipe = 0;
    uint16_t count = 0;
};

// Lays out and draws the book over `panel` (its top-left is the column's), appends its zones and
// may set the tooltip; answers the pick made with Enter this frame.
std::optional<RecipePick> recipe_book(RecipeBookState& book, UiContext& ctx, const Rect& panel, float s,
                                      const InventoryView& view, const ItemIconAtlas& atlas,
                                      const InventoryInput& input, std::vector<Zone>& zones,
                                      std::optional<std::vector<TooltipLine>>& tooltip);

}  // namespace mf::ui
