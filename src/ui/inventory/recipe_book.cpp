#include "ui/inventory/recipe_book.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/records/items/item_names.h"
#include "imgui_internal.h"
#include "ui/hud/hud_paint.h"
#include "ui/inventory/inventory_lists.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

constexpr Rgba kGreen = opaque(136, 242, 3);
constexpr Rgba kRed = opaque(255, 99, 99);
constexpr Rgba kPanel = {36, 50, 51, 253};
constexpr Rgba kPanelEdge = {144, 160, 152, 244};
constexpr Rgba kPanelShadow = {3, 8, 9, 174};
constexpr Rgba kTab = opaque(28, 41, 43);
constexpr Rgba kTabHover = opaque(52, 72, 74);
constexpr Rgba kMakeableEdge = opaque(120, 170, 90);
constexpr Rgba kWell = opaque(18, 28, 30);
constexpr Rgba kIconWell = opaque(20, 31, 33);
constexpr Rgba kChip = opaque(16, 25, 27);
constexpr Rgba kRow = opaque(30, 43, 45);
constexpr Rgba kRowMakeable = opaque(46, 70, 54);
constexpr Rgba kRowShadow = {5, 8, 24, 200};
constexpr Rgba kToggleOn = opaque(58, 96, 40);

constexpr float kRowPitch = 60.0f, kListHeight = 364.0f;

struct Tab {
    const char* key;
    uint16_t icon;
};
constexpr std::array<Tab, 8> kTabs{{{"recipes.cat.all", 119},
                                    {"recipes.cat.tools", game::item::Pickaxe},
                                    {"recipes.cat.weapons", game::item::Sword},
                                    {"recipes.cat.building", game::item::Planks},
                                    {"recipes.cat.food", game::item::Bread},
                                    {"recipes.cat.light", game::item::Lantern},
                                    {"recipes.cat.transport", game::item::Sloop},
                                    {"recipes.cat.materials", game::item::IronIngot}}};

Font book_body_font(float k, float s) {
    return {Family::MorrowfenBody, std::max(k * s, 9.0f)};
}

Radii book_round_r(float v) {
    return Radii::all(std::clamp(std::round(v), 0.0f, 255.0f));
}

bool holds(const game::Ingredient& ing, game::Slot item) {
    return std::find(ing.items.begin(), ing.items.end(), item) != ing.items.end();
}

std::string row_name(const game::CatalogueRecipe& r) {
    const std::string name = game::translated_item_name(r.output);
    if (r.kind == game::RecipeKind::Repair) return tr_args("recipes.repair_name", {{"item", name}});
    return name;
}

// The accepted item an ingredient shows now: all of a row's ingredients turn together every 1.1 s.
game::Slot shown_item(const game::Ingredient& ing, size_t k, double time) {
    const double c = time / 1.1;
    const uint64_t step = !(c > 0.0) ? 0 : c >= 1.8e19 ? UINT64_MAX : uint64_t(c);
    return ing.items[(step % ing.items.size() + k % ing.items.size()) % ing.items.size()];
}

// The single-line entry bound to the search, in ink on the cream box; answers whether it had the
// keyboard this frame (Enter lets go of it within the frame).
bool search_entry(UiContext& ctx, const Rect& r, std::string& text, Font font, bool request_focus,
                  bool release_focus) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(11 / 255.0f, 18 / 255.0f, 64 / 255.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(std::round(2 * font.size / 13.0f), 0));
    const bool active = text_field(ctx, r, "morrowfen.recipes.search", text, 200, translate("recipes.search"),
                                   font, request_focus);
    bool had = active || ImGui::IsItemDeactivated();
    if (release_focus && active) {
        ImGui::ClearActiveID();
        had = false;
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    return had;
}

}  // namespace

RecipeStatus recipe_status(const game::CatalogueRecipe& r, const InventoryView& view) {
    RecipeStatus st;
    for (const game::Ingredient& ing : r.ingredients) {
        uint32_t have = 0;
        for (size_t i = 0; i < game::kAllSlots; ++i) {
            const game::Stack& s = view.pack.at(i);
            if (!s.empty() && holds(ing, s.item)) have += s.amount;
        }
        if (!view.pack.cursor.empty() && holds(ing, view.pack.cursor.item)) have += view.pack.cursor.amount;
        st.have.push_back(uint16_t(std::min<uint32_t>(have, 65535)));
    }
    st.station_ready = r.station == 0   ? true
                       : r.station == 1 ? (view.stations_near & 1) != 0
                                        : view.furnace.has_value() || (view.stations_near & 2) != 0;
    if (!r.ingredients.empty() && st.station_ready) {
        uint32_t n = UINT32_MAX;
        for (size_t k = 0; k < r.ingredients.size(); ++k)
            n = std::min<uint32_t>(n, st.have[k] / r.ingredients[k].amount);
        st.craftable = uint16_t(std::min<uint32_t>(n, 65535));
    }
    return st;
}

std::vector<RecipeStatus> recipe_statuses(const InventoryView& view) {
    std::vector<RecipeStatus> out;
    for (const game::CatalogueRecipe& r : game::recipe_catalogue())
        out.push_back(recipe_status(r, view));
    return out;
}

RecipeList recipe_list(const RecipeBookState& book, const InventoryView& view,
                       const std::vector<RecipeStatus>& statuses) {
    const auto cat = game::recipe_catalogue();
    const uint64_t category = std::min<uint64_t>(book.tab, 7);
    RecipeList list;
    const std::string query = lower_text(trim_text(book.search));
    for (size_t i = 0; i < cat.size(); ++i) {
        if (category != 0 && cat[i].category != category) continue;
        ++list.total;
        if (statuses[i].craftable > 0) ++list.ready;
        if (!query.empty() &&
            lower_text(game::translated_item_name(cat[i].output)).find(query) == std::string::npos)
            continue;
        if (!view.dreamer && book.craftable_only && statuses[i].craftable == 0) continue;
        list.visible.push_back(uint16_t(i));
    }
    if (!view.dreamer)
        std::stable_sort(list.visible.begin(), list.visible.end(), [&](uint16_t a, uint16_t b) {
            const bool ma = statuses[a].craftable > 0, mb = statuses[b].craftable > 0;
            if (ma != mb) return ma;
            return statuses[a].station_ready && !statuses[b].station_ready;
        });
    return list;
}

std::optional<RecipePick> recipe_book(RecipeBookState& book, UiContext& ctx, const Rect& panel, float s,
                                      const InventoryView& view, const ItemIconAtlas& atlas,
                                      const InventoryInput& input, std::vector<Zone>& zones,
                                      std::optional<std::vector<TooltipLine>>& tooltip) {
    const auto cat = game::recipe_catalogue();
    const std::vector<RecipeStatus> statuses = recipe_statuses(view);
    const RecipeList list = recipe_list(book, view, statuses);
    const bool dreamer = view.dreamer;
    const float x0 = panel.x0, y0 = panel.y0;
    const auto R = [&](float ax, float ay, float bx, float by) {
        return Rect{x0 + ax * s, y0 + ay * s, x0 + bx * s, y0 + by * s};
    };
    const auto P = [&](float ax, float ay) { return ImVec2{x0 + ax * s, y0 + ay * s}; };
    const auto over = [&](const Rect& r) { return input.pointer && r.contains(*input.pointer); };
    const Painter p = Painter::root(ctx);
    const size_t n = list.visible.size();

    // Panel, header band, title and count chip.
    p.fill_rect(panel.moved(0, 5 * s), book_round_r(8 * s), kPanelShadow);
    paint_chamfered_rect(p, panel, 8 * s, kPanel, {1.5f * s, kPanelEdge});
    paint_chamfered_rect(p, R(0, 0, 330, 42), 8 * s, kOrange, {2.5f * s, kInk});
    const Font title{Family::MorrowfenDisplay, 26 * s};
    paint_fitted_text(p, P(16.5f, 23), 256, translate("recipes.title"), title, 150 * s, kInk);
    paint_fitted_text(p, P(15, 21), 256, translate("recipes.title"), title, 150 * s, kCream);
    const uint64_t tab = std::min<uint64_t>(book.tab, 7);
    std::string chip = translate(kTabs[tab].key);
    if (!dreamer)
        chip += " · " + tr_args("recipes.count",
                                {{"n", std::to_string(list.ready)}, {"m", std::to_string(list.total)}});
    const Font chip_font = book_body_font(12, s);
    const float w = std::min(text_size(ctx, chip_font, chip).x + 16 * s, 150 * s);
    const Rect chip_r{x0 + 318 * s - w, y0 + 10 * s, x0 + 318 * s, y0 + 32 * s};
    p.fill_rect(chip_r, book_round_r(11 * s), kCream);
    p.stroke_rect(chip_r, book_round_r(11 * s), 2 * s, kInk, StrokeSide::Middle);
    paint_fitted_text(p, chip_r.center(), 257, chip, chip_font, w - 12 * s, kInk);

    // Category tabs.
    for (size_t i = 0; i < 8; ++i) {
        const float tx = 12 + 38.625f * float(i);
        const Rect r = R(tx, 50, tx + 35.625f, 84);
        const bool chosen = i == tab, hovered = over(r);
        p.fill_rect(r.moved(0, 3 * s), book_round_r(5 * s), kInk);
        p.fill_rect(r, book_round_r(5 * s), chosen ? kOrange : hovered ? kTabHover : kTab);
        p.stroke_rect(r, book_round_r(5 * s), 2 * s,
                      chosen    ? kInk
                      : hovered ? kCream
                                : kHudEdgeColor,
                      StrokeSide::Middle);
        paint_item_icon(p, atlas, r.center(), 0.66f * s, kTabs[i].icon, chosen || hovered ? 1.0f : 0.8f);
        zones.push_back({{ZoneKind::BookTab, uint8_t(i)}, r});
        if (hovered) tooltip = std::vector<TooltipLine>{{translate(kTabs[i].key), kHudWhite, true}};
    }

    // Search box, its entry, the clear button and the ready-only toggle.
    const float W = dreamer ? 306 : 190;
    const Rect box = R(12, 93, 12 + W, 119);
    p.fill_rect(box, book_round_r(6 * s), kCream);
    p.stroke_rect(box, book_round_r(6 * s), 2 * s, book.search_focused ? kOrange : kInk, StrokeSide::Middle);
    p.circle_stroke(P(25, 105), 4.6f * s, 1.8f * s, kInk);
    p.segment({P(25, 105).x + 3.3f * s, P(25, 105).y + 3.3f * s},
              {P(25, 105).x + 7 * s, P(25, 105).y + 7 * s}, 2.2f * s, kInk);
    const std::string before = book.search;
    const Rect entry = R(36, 95, 12 + W - (book.search.empty() ? 6 : 21), 117);
    book.search_focused =
        search_entry(ctx, entry, book.search, {Family::Proportional, std::max(13 * s, 9.0f)},
                     book.focus_request, book.release_focus);
    book.focus_request = book.release_focus = false;
    if (book.search != before) book.scroll = 0, book.selected = 0;
    if (!book.search.empty()) {
        const Rect r = Rect::centered(P(12 + W - 12, 106), 18 * s, 18 * s);
        const Rgba c = over(r) ? kOrange : kInk;
        const ImVec2 m = r.center();
        p.segment({m.x - 4 * s, m.y - 4 * s}, {m.x + 4 * s, m.y + 4 * s}, 2 * s, c);
        p.segment({m.x - 4 * s, m.y + 4 * s}, {m.x + 4 * s, m.y - 4 * s}, 2 * s, c);
        zones.push_back({{ZoneKind::BookClearSearch}, r});
    }
    if (!dreamer) {
        const Rect r = R(210, 93, 318, 119);
        const bool on = book.craftable_only;
        p.fill_rect(r, book_round_r(6 * s), on ? kToggleOn : kTab);
        p.stroke_rect(r, book_round_r(6 * s), 2 * s,
                      on        ? kGreen
                      : over(r) ? kCream
                                : kHudEdgeColor,
                      StrokeSide::Middle);
        const Rect b = Rect::centered(P(223, 106), 13 * s, 13 * s);
        p.fill_rect(b, book_round_r(3 * s), on ? kGreen : kWell);
        p.stroke_rect(b, book_round_r(3 * s), 1.6f * s, kInk, StrokeSide::Middle);
        if (on) {
            const ImVec2 pts[] = {{b.x0 + 2.5f * s, b.center().y},
                                  {b.center().x - 0.5f * s, b.y1 - 3 * s},
                                  {b.x1 - 2.5f * s, b.y0 + 3 * s}};
            p.polyline(pts, false, 2 * s, kInk);
        }
        paint_fitted_text(p, {b.x1 + 6 * s, b.center().y}, 256, translate("recipes.craftable"),
                          book_body_font(12, s), r.x1 - 10 * s - (b.x1 + 6 * s), kHudWhite);
        zones.push_back({{ZoneKind::BookCraftableOnly}, r});
    }

    // Wheel, selection and keys.
    const Rect area = R(8, 126, 322, 490);
    if (input.pointer && area.contains(*input.pointer))
        for (const InventoryEvent& e : input.events) {
            if (e.type != InventoryEvent::Type::Wheel) continue;
            book.scroll -= e.wheel_unit == 0   ? e.wheel / s
                           : e.wheel_unit == 1 ? e.wheel * 45.0f
                                               : e.wheel * 364.0f;
        }
    book.selected = n == 0 ? 0 : std::min<uint64_t>(book.selected, n - 1);
    std::optional<RecipePick> pick;
    if (book.search_focused)
        for (const InventoryEvent& e : input.events) {
            if (e.type != InventoryEvent::Type::Key) continue;
            if (e.key == InventoryKey::Down)
                book.selected = n == 0 ? 0 : std::min<uint64_t>(book.selected + 1, n - 1);
            else if (e.key == InventoryKey::Up)
                book.selected = book.selected > 0 ? book.selected - 1 : 0;
            else if (e.key == InventoryKey::Enter) {
                if (book.selected < n)
                    pick = RecipePick{e.shift, list.visible[book.selected],
                                      statuses[list.visible[book.selected]].craftable};
                book.focus_request = true;
            } else {
                continue;
            }
            const float sel = float(book.selected);
            book.scroll =
                std::min(std::max(book.scroll, kRowPitch * sel + kRowPitch - kListHeight), kRowPitch * sel);
        }
    const float max_scroll = std::max(kRowPitch * float(n) - kListHeight, 0.0f);
    book.scroll = std::clamp(book.scroll, 0.0f, max_scroll);

    // Rows.
    book.hovered.reset();
    const bool scrolls = kRowPitch * float(n) > kListHeight;
    const float right = scrolls ? 312 : 322;
    const Painter clipped = p.with_clip(area);
    for (size_t j = 0; j < n; ++j) {
        const float top = 128 + kRowPitch * float(j) - book.scroll;
        if (top + 54 < 126 || top > 490) continue;
        const uint16_t idx = list.visible[j];
        const game::CatalogueRecipe& r = cat[idx];
        const RecipeStatus& st = statuses[idx];
        const bool makeable = dreamer || st.craftable > 0;
        const Rect row = R(8, top, right, top + 54);
        const Rect seen = row.intersect(area);
        const bool hovered = input.pointer && seen.contains(*input.pointer);
        const bool keyed = book.search_focused && j == book.selected;
        clipped.fill_rect(row.moved(0, 3 * s), book_round_r(6 * s), kRowShadow);
        clipped.fill_rect(row, book_round_r(6 * s), makeable ? kRowMakeable : kRow);
        clipped.stroke_rect(row, book_round_r(6 * s), keyed || hovered ? 2.2f * s : 1.4f * s,
                            keyed      ? kOrange
                            : hovered  ? kCream
                            : makeable ? kMakeableEdge
                                       : kHudEdgeColor,
                            StrokeSide::Middle);
        const Rect well = R(14, top + 5, 58, top + 49);
        clipped.fill_rect(well, book_round_r(5 * s), kIconWell);
        clipped.stroke_rect(well, book_round_r(5 * s), 2 * s, kInk, StrokeSide::Middle);
        if (r.output != game::kEmptyHand)
            paint_item_icon(clipped, atlas, well.center(), 1.08f * s, r.output, makeable ? 1.0f : 0.55f);
        if (r.amount > 1) {
            const std::string badge = "×" + std::to_string(r.amount);
            const Font f = book_body_font(12, s);
            const ImVec2 size = text_size(ctx, f, badge);
            const ImVec2 at = P(56, top + 49);
            clipped.text({at.x - size.x, at.y - size.y}, f, opaque(0, 0, 0), badge);
            clipped.text({at.x - size.x - s, at.y - size.y - s}, f, kHudWhite, badge);
        }
        const bool ready = dreamer || st.station_ready;
        const Rect badge = R(right - 32, top + 5, right - 6, top + 27);
        clipped.fill_rect(badge, book_round_r(5 * s), kWell);
        clipped.stroke_rect(badge, book_round_r(5 * s), 1.6f * s, ready ? kGreen : kRed, StrokeSide::Middle);
        paint_station_icon(clipped, atlas, badge.center(), 19 * s, r.station, kHudWhite);
        const std::string name = row_name(r);
        paint_fitted_text(clipped, P(66, top + 6), 0, name, book_body_font(13.5f, s), (right - 8 - 96) * s,
                          makeable ? kHudWhite : kHudMuted);
        // Ingredient chips along one line; a "…" where the next would not fit.
        float cx = 66;
        for (size_t k = 0; k < r.ingredients.size(); ++k) {
            const game::Ingredient& ing = r.ingredients[k];
            const std::string label = dreamer ? "×" + std::to_string(ing.amount)
                                              : std::to_string(std::min<uint16_t>(st.have[k], 999)) + "/" +
                                                    std::to_string(ing.amount);
            const Font f = book_body_font(11.5f, s);
            const float cw = text_size(ctx, f, label).x / s + 30;
            if (cx + cw > right - 6) {
                paint_fitted_text(clipped, P(cx, top + 38), 256, "…", book_body_font(12, s), 1e9f, kHudMuted);
                break;
            }
            const Rect c = R(cx, top + 28, cx + cw, top + 48);
            clipped.fill_rect(c, book_round_r(4 * s), kChip);
            paint_item_icon(clipped, atlas, P(cx + 11, top + 38), 0.5f * s, shown_item(ing, k, input.time),
                            1.0f);
            paint_fitted_text(clipped, P(cx + 22, top + 38), 256, label, f, 1e9f,
                              dreamer                   ? kHudMuted
                              : st.have[k] < ing.amount ? kRed
                                                        : kGreen);
            if (input.pointer && c.contains(*input.pointer) && area.contains(*input.pointer)) {
                std::string head = std::to_string(ing.amount) + " × ";
                for (size_t a = 0; a < ing.items.size(); ++a)
                    head += (a ? " / " : "") + game::translated_item_name(ing.items[a]);
                std::vector<TooltipLine> lines{{head, kHudWhite, true}};
                if (r.kind == game::RecipeKind::Smelt && k == 1)
                    lines.push_back({translate("recipes.tip.fuel"), kHudMuted});
                tooltip = std::move(lines);
            }
            cx += cw + 5;
        }
        if (hovered) {
            book.hovered = idx;
            if (!tooltip) {
                std::vector<TooltipLine> lines;
                lines.push_back(
                    {r.amount < 2 ? name : name + " ×" + std::to_string(r.amount), kHudWhite, true});
                const char* place = r.station == 0 ? "recipes.place.hand"
                                    : r.station == 1
                                        ? (ready ? "recipes.place.workbench" : "recipes.place.need_workbench")
                                        : (ready ? "recipes.place.furnace" : "recipes.place.need_furnace");
                lines.push_back({translate(place), ready ? kGreen : kRed});
                if (!dreamer) {
                    std::string missing;
                    for (size_t k = 0; k < std::min(r.ingredients.size(), st.have.size()); ++k) {
                        if (st.have[k] >= r.ingredients[k].amount) continue;
                        if (!missing.empty()) missing += ", ";
                        missing += std::to_string(r.ingredients[k].amount - st.have[k]) + " × " +
                                   game::translated_item_name(r.ingredients[k].items.front());
                    }
                    if (!missing.empty())
                        lines.push_back({tr_args("recipes.tip.missing", {{"list", missing}}), kRed});
                }
                std::string usage;
                if (dreamer)
                    usage = translate("recipes.tip.dreamer");
                else if (r.kind == game::RecipeKind::Repair)
                    usage = translate("recipes.tip.repair");
                else if (r.kind == game::RecipeKind::Smelt)
                    usage = translate("recipes.tip.smelt");
                else if (st.craftable < 2)
                    usage = translate("recipes.tip.craft");
                else
                    usage = tr_args("recipes.tip.craft_many",
                                    {{"n", std::to_string(std::min<uint16_t>(st.craftable, 64))}});
                lines.push_back({usage, kHudMuted});
                tooltip = std::move(lines);
            }
        }
        if (seen.height() > 4 * s)
            zones.push_back({{ZoneKind::BookRecipe, 0, idx, int32_t(st.craftable)}, seen});
    }

    if (n == 0)
        paint_fitted_text(p, area.center(), 257, translate("recipes.empty"), book_body_font(13, s), 1e9f,
                          kHudMuted);
    if (scrolls) {
        p.fill_rect(R(316, 128, 321, 488), book_round_r(3 * s), kWell);
        const float thumb = std::max(kListHeight / (kRowPitch * float(n)) * 360.0f, 18.0f);
        const float ty = 128 + (max_scroll > 0 ? book.scroll / max_scroll : 0.0f) * (360 - thumb);
        p.fill_rect(R(316, ty, 321, ty + thumb), book_round_r(3 * s), kOrange);
    }
    paint_fitted_text(p, P(14, 508), 256,
                      translate(dreamer ? "recipes.hint.dreamer" : "recipes.hint.survival"),
                      book_body_font(11.5f, s), 302 * s, kHudMuted);
    return pick;
}

}  // namespace mf::ui
