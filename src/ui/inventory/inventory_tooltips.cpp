#include "ui/inventory/inventory_tooltips.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "game/items/items_view.h"
#include "game/records/items/item_names.h"
#include "ui/hud/hud_paint.h"
#include "ui/inventory/inventory_lists.h"
#include "ui/pictures/item_icons.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/text_rows.h"

namespace mf::ui {
namespace {

constexpr Rgba kKeys = {142 * 204 / 255, 156 * 204 / 255, 158 * 204 / 255, 204};
constexpr Rgba kTipEdge = opaque(11, 18, 64);

std::string name_of(game::Slot item) {
    return game::translated_item_name(item);
}

}  // namespace

std::optional<int> food_value(game::Slot item) {
    using namespace game::item;
    switch (item) {
        case SpiderEye:
            return 3;
        case RottenFlesh:
            return 4;
        case Fish:
        case RawMutton:
        case RawPork:
        case RawRabbit:
        case RawPoultry:
            return 10;
        case RawVenison:
        case RawBearMeat:
            return 12;
        case Glowcap:
            return 14;
        case Berries:
        case Mushroom:
            return 28;
        case CookedRabbit:
        case CookedFish:
        case CookedPoultry:
            return 40;
        case Bread:
            return 45;
        case CookedMutton:
        case CookedPork:
            return 48;
        case CookedVenison:
        case CookedBearMeat:
            return 55;
        default:
            return std::nullopt;
    }
}

std::vector<TooltipLine> item_tooltip(game::Slot item, uint16_t amount, bool library, Rgba accent) {
    std::vector<TooltipLine> lines;
    lines.push_back({name_of(item), kHudWhite, true});
    std::string group = item_group_label(item_group(item));
    if (!library && amount >= 2) group += "  ·  ×" + std::to_string(amount);
    const uint16_t limit = game::stack_limit(item);
    group += "  ·  " + (limit == 1 ? translate("inventory.tip.no_stack")
                                   : tr_args("inventory.tip.stacks_to", {{"n", std::to_string(limit)}}));
    lines.push_back({group, kHudMuted});
    if (const auto food = food_value(item))
        lines.push_back({tr_args("inventory.tip.food", {{"pct", std::to_string(*food)}}), accent});
    if (const game::Slot out = game::smelt_output(item); out != game::kEmptyCell)
        lines.push_back({tr_args("inventory.tip.smelts", {{"item", name_of(out)}}), accent});
    if (const auto fuel = game::item_fuel(item)) {
        const float smelts = fuel->seconds * std::clamp(float(fuel->heat) / 800.0f, 0.5f, 1.6f) / 10.0f;
        lines.push_back({tr_args("inventory.tip.fuel", {{"time", format_duration_short(fuel->seconds)},
                                                        {"heat", std::to_string(fuel->heat)},
                                                        {"smelts", fmt::format("{:.1f}", smelts)}}),
                         accent});
    } else if (item != game::kEmptyHand) {
        lines.push_back({translate("inventory.tip.no_burn"), kHudMuted});
    }
    if (game::item_block(item) != 0xFF) lines.push_back({translate("inventory.tip.placeable"), kHudMuted});
    lines.push_back({translate(library ? "inventory.tip.library_keys" : "inventory.tip.pack_keys"), kKeys});
    return lines;
}

std::vector<TooltipLine> dreamer_entry_tooltip(uint16_t kind, uint16_t index, Rgba last) {
    const DreamerCatalogues& cats = game_dreamer_catalogues();
    return {{dreamer_entry_name(cats, {kind, index}), kHudWhite, true},
            {translate(kind == 1 ? "inventory.dreamer.spacecraft" : "inventory.dreamer.vehicle"), kHudMuted},
            {translate("inventory.dreamer.spawn_tip"), last}};
}

std::vector<TooltipLine> zone_tooltip(const Zone& z, const InventoryView& v, bool library, Rgba accent) {
    game::Stack stack;
    switch (z.ref.kind) {
        case ZoneKind::Trash:
            return {{translate("inventory.trash"), kHudWhite, true},
                    {translate("inventory.trash_tip"), kHudMuted}};
        case ZoneKind::Search:
            return {{translate("inventory.search"), kHudWhite, true},
                    {translate("inventory.search_tip"), kHudMuted}};
        case ZoneKind::Sort: {
            const SortOrder now = pack_sort_order();
            const std::string next = sort_order_label(next_sort_order(now));
            return {{tr_args("inventory.sort_by", {{"order", sort_order_label(now)}}), kHudWhite, true},
                    {tr_args(library ? "inventory.sort_next" : "inventory.sort_next_tidy", {{"order", next}}),
                     kHudMuted}};
        }
        case ZoneKind::CatalogueEntry:
            return dreamer_entry_tooltip(z.ref.item, uint16_t(z.ref.value), accent);
        case ZoneKind::PackSlot:
        case ZoneKind::ReserveItem:
        case ZoneKind::CraftResult:
            stack = z.stack;
            break;
        case ZoneKind::LibraryItem:
            stack = {z.ref.item, 1};
            break;
        case ZoneKind::FurnaceSlot:
            if (v.furnace)
                stack = z.ref.sub == 0   ? v.furnace->input
                        : z.ref.sub == 1 ? v.furnace->fuel
                                         : v.furnace->output;
            break;
        default:
            return {};
    }
    if (stack.empty()) return {};
    return item_tooltip(stack.item, stack.amount, z.ref.kind == ZoneKind::LibraryItem, accent);
}

std::vector<TooltipLine> furnace_status(const game::FurnaceView& f, Rgba accent) {
    std::vector<TooltipLine> out;
    std::string first;
    const game::Slot product = f.input.empty() ? game::kEmptyCell : game::smelt_output(f.input.item);
    if (f.input.empty())
        first = translate("inventory.furnace.empty");
    else if (product == game::kEmptyCell)
        first = tr_args("inventory.furnace.cannot", {{"item", name_of(f.input.item)}});
    else if (f.fuel_left > 0.0f || (!f.fuel.empty() && game::item_fuel(f.fuel.item)))
        first = name_of(f.input.item) + " → " + name_of(product);
    else
        first = translate("inventory.furnace.fuel_needed");
    out.push_back({first, kHudWhite});
    if (f.burning != game::kEmptyCell && f.fuel_left > 0.0f)
        out.push_back(
            {tr_args("inventory.furnace.burning", {{"item", name_of(f.burning)},
                                                   {"left", fmt::format("{:.0f}", 100.0f * f.fuel_left)},
                                                   {"speed", fmt::format("{:.2f}", f.speed)}}),
             kHudAmber});
    else
        out.push_back(
            {translate(f.heat > 80.0f ? "inventory.furnace.out" : "inventory.furnace.cold"), kHudMuted});
    out.push_back({translate("inventory.furnace.help"), kHudMuted});
    (void)accent;
    return out;
}

Rect tooltip_box(ImVec2 m, ImVec2 content, float s, const Rect& screen) {
    const float w = content.x + 18 * s, h = content.y + 10 * s;
    float x = m.x + 16 * s, y = m.y - 10 * s;
    x = std::min(x, screen.x1 - 3 - w);
    y = std::min(y, screen.y1 - 3 - h);
    y = std::max(y, screen.y0);
    return Rect::from_size(x, y, w, h);
}

void paint_tooltip(const Painter& p, const Rect& screen, ImVec2 m, float s,
                   const std::vector<TooltipLine>& lines) {
    std::vector<InventoryTextItem> items;
    items.reserve(lines.size());
    for (const TooltipLine& l : lines)
        items.push_back({l.heading, l.text, l.color});
    const std::vector<TextRow> rows = inventory_text_rows(items, s);
    std::vector<ImVec2> sizes;
    sizes.reserve(rows.size());
    ImVec2 content{0, 0};
    for (size_t i = 0; i < rows.size(); ++i) {
        sizes.push_back(text_row_size(p.ctx(), rows[i]));
        content.x = std::max(content.x, sizes[i].x);
        content.y += sizes[i].y + (i ? 2 * s : 0);
    }
    const Rect box = tooltip_box(m, content, s, screen);
    const Radii r = Radii::all(std::clamp(std::round(5 * s), 0.0f, 255.0f));
    p.fill_rect(box.moved(0, 3 * s), r, kTipEdge);
    p.fill_rect(box, r, {10, 20, 22, 250});
    p.stroke_rect(box, r, 1.6f * s, kTipEdge, StrokeSide::Middle);
    float y = box.y0 + 5 * s;
    for (size_t i = 0; i < rows.size(); ++i) {
        paint_text_row(p, {box.x0 + 9 * s, y}, rows[i]);
        y += sizes[i].y + 2 * s;
    }
}

}  // namespace mf::ui
