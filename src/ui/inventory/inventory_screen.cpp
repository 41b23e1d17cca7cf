#include "ui/inventory/inventory_screen.h"

#include <SDL_scancode.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/items/items_view.h"
#include "game/records/items/item_names.h"
#include "ui/hud/hud_paint.h"
#include "ui/inventory/inventory_lists.h"
#include "ui/inventory/inventory_tooltips.h"
#include "ui/inventory/recipe_book.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

constexpr Rgba kHeadFill = opaque(48, 63, 63);
constexpr double kDoubleClick = 0.32;
constexpr double kTrashArm = 0.4;

Font screen_body_font(float k, float s) {
    return {Family::MorrowfenBody, std::max(k * s, 9.0f)};
}

Radii round_r(float v) {
    return Radii::all(std::clamp(std::round(v), 0.0f, 255.0f));
}

// Letters that may start a search: ASCII letters, and alphabetic characters from U+00AA on (the
// Latin, Greek and Cyrillic letter blocks; symbols and punctuation there are not letters).
bool starts_search(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (c < 0xAA) return false;
    if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    if (c <= 0x24F) return true;
    return (c >= 0x370 && c <= 0x3FF && c != 0x37E && c != 0x387) || (c >= 0x400 && c <= 0x52F) ||
           (c >= 0x1E00 && c <= 0x1FFF) || c >= 0x3040;
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

size_t utf8_chars(std::string_view s) {
    return code_points(s).size();
}

void pop_last_char(std::string& s) {
    while (!s.empty()) {
        const auto c = uint8_t(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) return;
    }
}

game::SlotClick slot_click(ClickKind k) {
    return game::SlotClick(uint64_t(k));
}

// Everything one frame of the screen works with.
struct Frame {
    UiContext& ctx;
    Painter p;
    InventoryState& st;
    const InventoryView& v;
    const ItemIconAtlas& atlas;
    std::vector<UiAction>& actions;
    std::optional<ImVec2> pointer;
    double time = 0.0;
    float s = 1.0f;
    Rect screen, pack, left;
    bool library = false;
    Rgba accent;
    std::vector<Zone> zones;
    std::optional<std::vector<TooltipLine>> book_tooltip;

    ImVec2 P(float x, float y) const { return {pack.x0 + x * s, pack.y0 + y * s}; }
    Rect R(float x, float y, float w, float h) const {
        return Rect::from_size(pack.x0 + x * s, pack.y0 + y * s, w * s, h * s);
    }
    bool over(const Rect& r) const { return pointer && r.contains(*pointer); }
    void button(ZoneRef ref, const Rect& r) { zones.push_back({ref, r}); }
    void slot(ZoneRef ref, const Rect& r, game::Stack stack, bool highlight = false) {
        zones.push_back({ref, r, true, stack, highlight});
    }
    const Zone* zone_at(ImVec2 at) const {
        for (const Zone& z : zones)
            if (z.rect.contains(at)) return &z;
        return nullptr;
    }
    std::vector<const Zone*> slot_zones() const {
        std::vector<const Zone*> out;
        for (const Zone& z : zones)
            if (z.slot) out.push_back(&z);
        return out;
    }
    // The pack column, and the left column in the wide layout.
    bool in_columns(ImVec2 at) const { return pack.contains(at) || (!library && left.contains(at)); }
};

void heading(Frame& f, float x, float y, std::string_view key) {
    f.p.text(f.P(x, y), screen_body_font(14, f.s), kHudWhite, translate(key));
}

// A chamfered button with a centred label.
void label_button(Frame& f, const Rect& r, Rgba fill, Rgba edge, float edge_w, std::string_view label,
                  float k = 12) {
    paint_chamfered_rect(f.p, r, 4 * f.s, fill, {edge_w, edge});
    paint_fitted_text(f.p, r.center(), 257, label, screen_body_font(k, f.s), r.width() - 6 * f.s, kHudWhite);
}

// ---- header -------------------------------------------------------------------------------

void paint_header(Frame& f) {
    const float s = f.s;
    const std::string title =
        translate(f.v.furnace                                    ? "inventory.title.furnace"
                  : !f.v.dreamer && (f.v.stations_near & 1) != 0 ? "inventory.title.workbench"
                  : f.library                                    ? "inventory.title.library"
                                                                 : "inventory.title.inventory");
    const Rect t = paint_fitted_text(f.p, f.P(21, 31), 256, title, {Family::MorrowfenDisplay, 32 * s},
                                     330 * s, kHudWhite);
    const std::string mode = translate(f.v.dreamer ? "inventory.mode.dreamer" : "inventory.mode.survival");
    const Font mf = screen_body_font(12.5f, s);
    const float bw = std::min(text_size(f.ctx, mf, mode).x + 20 * s, 150 * s);
    const Rect badge = Rect::from_size(t.x1 + 12 * s, f.pack.y0 + 19 * s, bw, 23 * s);
    const auto dim = [](uint8_t c) { return uint8_t(std::clamp(float(c) * 0.22f + 0.5f, 0.0f, 255.0f)); };
    f.p.fill_rect(badge, round_r(11.5f * s), at_alpha(dim(f.accent.r), dim(f.accent.g), dim(f.accent.b), 56));
    f.p.stroke_rect(badge, round_r(11.5f * s), 1.6f * s, f.accent, StrokeSide::Middle);
    paint_fitted_text(f.p, badge.center(), 257, mode, mf, bw, f.accent);

    if (f.st.flash_at && f.time - *f.st.flash_at < 0.5) {
        const float k = float(1.0 - 2.0 * (f.time - *f.st.flash_at));
        paint_chamfered_rect(f.p, f.pack, 8 * s, at_alpha(214, 64, 44, uint8_t(k * 120)),
                             {2.5f * s, at_alpha(246, 127, 106, uint8_t(k * 255))});
    }

    // Trash: a bin with its lid; red while pointed at.
    const Rect trash = f.R(482, 15, 28, 28);
    const bool hot = f.over(trash);
    paint_chamfered_rect(f.p, trash, 4 * s, hot ? opaque(92, 42, 36) : kHeadFill,
                         {s, hot ? kHudRed : kHudEdgeColor});
    const Rgba ink = hot ? kHudWhite : kHudMuted;
    const ImVec2 c = trash.center();
    const float w = 1.3f * s;
    f.p.segment({c.x - 7 * s, c.y - 6 * s}, {c.x + 7 * s, c.y - 6 * s}, w, ink);
    f.p.segment({c.x - 2.5f * s, c.y - 8.5f * s}, {c.x + 2.5f * s, c.y - 8.5f * s}, w, ink);
    const ImVec2 bin[] = {{c.x - 5.5f * s, c.y - 4 * s},
                          {c.x + 5.5f * s, c.y - 4 * s},
                          {c.x + 4.5f * s, c.y + 8 * s},
                          {c.x - 4.5f * s, c.y + 8 * s}};
    f.p.polyline(bin, true, w, ink);
    f.button({ZoneKind::Trash}, trash);

    const Rect close = f.R(518, 15, 28, 28);
    paint_chamfered_rect(f.p, close, 4 * s, kHeadFill, {s, kHudEdgeColor});
    const ImVec2 m = close.center();
    f.p.segment({m.x - 6 * s, m.y - 6 * s}, {m.x + 6 * s, m.y + 6 * s}, 1.4f * s, kHudWhite);
    f.p.segment({m.x - 6 * s, m.y + 6 * s}, {m.x + 6 * s, m.y - 6 * s}, 1.4f * s, kHudWhite);
    f.button({ZoneKind::Close}, close);

    // Search field.
    const Rect search = f.R(21, 66, 330, 26);
    paint_chamfered_rect(f.p, search, 4 * s, f.st.search_active ? opaque(20, 33, 35) : opaque(27, 40, 42),
                         {f.st.search_active ? 1.6f * s : s, f.st.search_active ? f.accent : kHudEdgeColor});
    const Font sf = screen_body_font(13, s);
    if (f.st.query.empty() && !f.st.search_active) {
        paint_fitted_text(f.p, {search.x0 + 8 * s, search.center().y}, 256,
                          translate("inventory.search_hint"), sf, search.width() - 16 * s,
                          at_alpha(142, 156, 158, 204));
    } else {
        std::string shown = f.st.query;
        if (f.st.search_active && std::fmod(2.0 * f.time, 1.0) < 0.6) shown += "|";
        paint_fitted_text(f.p, {search.x0 + 8 * s, search.center().y}, 256, shown, sf,
                          search.width() - 30 * s, opaque(236, 240, 238));
    }
    if (!f.st.query.empty())
        paint_fitted_text(f.p, {search.x1 - 9 * s, search.center().y}, 257, "×", sf, 20 * s, kHudMuted);
    f.button({ZoneKind::Search}, search);

    const Rect sort = f.R(357, 66, 126, 26);
    const bool sort_hot = f.over(sort);
    label_button(f, sort, sort_hot ? opaque(48, 70, 70) : opaque(34, 49, 50),
                 sort_hot ? f.accent : kHudEdgeColor, s,
                 tr_args("inventory.sort_label", {{"order", sort_order_label(pack_sort_order())}}) + "  ⇅");
    f.button({ZoneKind::Sort}, sort);

    const uint64_t n = f.v.dreamer ? 8 : 7;
    const float tw = (524.0f - 5.0f * float(n - 1)) / float(n);
    for (uint64_t j = 0; j < n; ++j) {
        const Rect r = f.R(21 + float(j) * (tw + 5), 99, tw, 25);
        const bool chosen = f.st.tab == j;
        const std::string label = j == 0   ? translate("inventory.tab.all")
                                  : j == 7 ? translate("inventory.tab.backpack")
                                           : item_group_label(ItemGroup(j - 1));
        label_button(f, r, chosen ? opaque(40, 79, 81) : opaque(28, 41, 43),
                     chosen ? f.accent : kHudEdgeColor, s, label);
        f.button({ZoneKind::Tab, 0, 0, 0, j}, r);
    }
}

// ---- grids --------------------------------------------------------------------------------

void empty_cell(Frame& f, const Rect& r) {
    f.zones.push_back({{ZoneKind::None}, r, true, {}, false});
}

void backpack_and_hotbar(Frame& f) {
    const std::vector<game::Slot> stored = stored_items(f.v.dreamer, f.v.reserve_totals, f.st);
    const uint64_t pages = (stored.size() + 26) / 27;
    f.st.page = std::min(f.st.page, pages);
    heading(f, 21, 242, f.st.page == 0 ? "inventory.backpack" : "inventory.stored");
    if (pages > 0) {
        const uint64_t target = (f.st.page + 1) % (pages + 1);
        const Rect r = f.R(390, 241, 146, 21);
        label_button(f, r, opaque(41, 59, 60), kHudEdgeColor, f.s,
                     target == 0 ? translate("inventory.back_to_backpack")
                                 : tr_args("inventory.stored_page",
                                           {{"n", std::to_string(target)}, {"m", std::to_string(pages)}}));
        f.button({ZoneKind::PageButton, 0, 0, 0, target}, r);
    }
    for (uint64_t i = 0; i < 27; ++i) {
        const Rect r = f.R(21 + float(i % 9) * 58, 264 + float(i / 9) * 52, 54, 49);
        if (f.st.page == 0) {
            f.slot({ZoneKind::PackSlot, 0, 0, 0, 9 + i}, r, f.v.pack.at(9 + i));
        } else if (const uint64_t k = 27 * (f.st.page - 1) + i; k < stored.size()) {
            f.slot({ZoneKind::ReserveItem, 0, stored[k]}, r, {stored[k], f.v.reserve_totals[stored[k]]});
        } else {
            empty_cell(f, r);
        }
    }
    heading(f, 21, 424, "inventory.hotbar");
    paint_fitted_text(f.p, f.P(544, 433), 258, "1–9", screen_body_font(11, f.s), 60 * f.s, kHudMuted);
    for (uint64_t i = 0; i < 9; ++i)
        f.slot({ZoneKind::PackSlot, 0, 0, 0, i}, f.R(21 + float(i) * 58, 447, 54, 46), f.v.pack.at(i),
               i == f.v.selected_hotbar);
}

void library_view(Frame& f) {
    std::vector<game::Slot> items = library_items(f.st);
    sort_library_items(items, pack_sort_order(), f.v.pack_totals, f.v.gain_stamps);
    const DreamerCatalogues& cats = game_dreamer_catalogues();
    std::vector<DreamerEntry> entries;
    if (f.st.tab == 0 || f.st.tab == 6) entries = search_dreamer_catalog(cats, f.st.query);
    const size_t count = items.size() + entries.size();
    paint_fitted_text(f.p, f.P(544, 79), 2, fmt::format("{} / {}", count, 500 + dreamer_catalog(cats).size()),
                      screen_body_font(12, f.s), 200 * f.s, kHudMuted);
    if (count == 0)
        paint_fitted_text(f.p, f.P(283, 240), 257, translate("inventory.no_match_search"),
                          screen_body_font(14, f.s), 500 * f.s, kHudMuted);
    const uint64_t rows = (count + 8) / 9;
    f.st.scroll = std::min<uint64_t>(f.st.scroll, rows > 4 ? rows - 4 : 0);
    for (uint64_t k = 0; k < 36; ++k) {
        const Rect r = f.R(21 + float(k % 9) * 58, 139 + float(k / 9) * 55, 54, 51);
        const uint64_t e = 9 * f.st.scroll + k;
        if (e < items.size()) {
            f.slot({ZoneKind::LibraryItem, 0, items[e]}, r, {items[e], 1});
        } else if (e < count) {
            const DreamerEntry d = entries[e - items.size()];
            f.slot({ZoneKind::CatalogueEntry, 0, d.kind, int32_t(d.index)}, r, {});
        } else {
            empty_cell(f, r);
        }
    }
    if (rows >= 5) {
        f.p.text(f.P(23, 372 - 7), screen_body_font(12, f.s), kHudMuted,
                 tr_args("inventory.rows", {{"a", std::to_string(f.st.scroll + 1)},
                                            {"b", std::to_string(f.st.scroll + 4)},
                                            {"n", std::to_string(rows)}}));
        const Rect prev = f.R(402, 361, 65, 24), next = f.R(474, 361, 65, 24);
        label_button(f, prev, opaque(30, 45, 46), kHudEdgeColor, f.s, translate("inventory.previous"));
        label_button(f, next, opaque(30, 45, 46), kHudEdgeColor, f.s, translate("inventory.next"));
        f.button({ZoneKind::Pager, 0, 0, -1}, prev);
        f.button({ZoneKind::Pager, 0, 0, 1}, next);
    }
}

// ---- crafting, stations and furnace ---------------------------------------------------------

void crafting_panel(Frame& f) {
    const float s = f.s, W = f.v.dreamer ? 27 : 39;
    heading(f, 21, 132, "inventory.crafting");
    for (uint64_t k = 0; k < 4; ++k)
        f.slot({ZoneKind::PackSlot, 0, 0, 0, 36 + k},
               f.R(21 + float(k % 2) * (W + 3), 153 + float(k / 2) * (W + 3), W, W), f.v.pack.at(36 + k));
    const float ay = 153 + W, ax0 = 2 * (W + 3) + 36, ax1 = 2 * (W + 3) + 51;
    f.p.segment(f.P(ax0, ay), f.P(ax1, ay), 2 * s, kHudMuted);
    f.p.segment(f.P(ax1 - 4.5f, ay - 4.5f), f.P(ax1, ay), 2 * s, kHudMuted);
    f.p.segment(f.P(ax1 - 4.5f, ay + 4.5f), f.P(ax1, ay), 2 * s, kHudMuted);
    const auto recipe = game::match_crafting_grid(f.v.pack);
    const game::Stack result = recipe ? game::Stack{recipe->output, recipe->made} : game::Stack{};
    f.slot({ZoneKind::CraftResult}, f.R(2 * W + 72, 153 + 0.4f * W, 1.18f * W, 1.18f * W), result,
           recipe.has_value());

    heading(f, 214, 132, "inventory.stations");
    const float bh = f.v.dreamer ? 24 : 30;
    static constexpr const char* kStations[] = {"recipes.station.hand", "recipes.station.workbench",
                                                "recipes.station.furnace"};
    for (uint8_t m = 0; m < 3; ++m) {
        const Rect r = f.R(214 + 112.667f * m, 154, 106.667f, bh);
        const bool lit = m == 0 || (f.v.stations_near & (1 << (m - 1))) != 0;
        paint_chamfered_rect(f.p, r, 4 * s, lit ? opaque(46, 70, 54) : opaque(28, 41, 43),
                             {s, lit ? opaque(120, 170, 90) : kHudEdgeColor});
        const float icon = 0.72f * r.height();
        paint_station_icon(f.p, f.atlas, {r.x0 + 4 * s + icon / 2, r.center().y}, icon, m,
                           lit ? kHudWhite : kHudMuted);
        paint_fitted_text(f.p, {r.x0 + 8 * s + icon, r.center().y}, 256, translate(kStations[m]),
                          screen_body_font(12, s), r.x1 - (r.x0 + 10 * s + icon),
                          lit ? kHudWhite : kHudMuted);
    }
    std::string status;
    Rgba color = kHudMuted;
    if (!recipe) {
        const bool empty = std::all_of(f.v.pack.crafting.begin(), f.v.pack.crafting.end(),
                                       [](const game::Stack& c) { return c.empty(); });
        status = translate(empty ? "inventory.pick_recipe" : "inventory.no_match");
    } else {
        status = tr_args("inventory.ready", {{"item", game::translated_item_name(recipe->output)},
                                             {"n", std::to_string(recipe->made)}});
        color = opaque(136, 242, 3);
    }
    f.p.text(f.P(214, f.v.dreamer ? 184 : 194), screen_body_font(12, s), color, status, 332 * s);
}

void furnace_panel(Frame& f) {
    const game::FurnaceView& fv = *f.v.furnace;
    const float s = f.s;
    f.p.text(f.P(21, 132), screen_body_font(14, s), kHudWhite,
             game::translated_item_name(game::item::Furnace));
    const Rect in = f.R(150, 134, 40, 40), fuel = f.R(150, 200, 40, 40), out = f.R(300, 160, 48, 48);
    const auto flash = [&](const Rect& r, float t) {
        if (t < 0.7f)
            f.p.fill_rect(r.shrunk(-3 * s), round_r(4 * s),
                          at_alpha(255, 150, 50, uint8_t((1 - t / 0.7f) * 120)));
    };
    flash(in, fv.input_flash);
    flash(fuel, fv.fuel_flash);
    f.slot({ZoneKind::FurnaceSlot, 0}, in, fv.input);
    f.slot({ZoneKind::FurnaceSlot, 1}, fuel, fv.fuel);
    f.slot({ZoneKind::FurnaceSlot, 2}, out, fv.output, !fv.output.empty());

    const Rect box{f.P(146, 176).x, f.P(146, 176).y, f.P(194, 198).x, f.P(194, 198).y};
    f.p.fill_rect(box, round_r(3 * s), opaque(20, 24, 24));
    const float g = std::clamp((fv.heat - 60.0f) / 900.0f, 0.0f, 1.0f);
    if (g > 0.02f)
        f.p.fill_rect(box, round_r(3 * s),
                      at_alpha(uint8_t(150 + 100 * g), uint8_t(40 + 80 * g), 20, uint8_t(90 + 165 * g)));
    if (fv.fuel_left > 0.0f) {
        const int flames = int(std::round(4 * fv.flame)) + 3;
        for (int k = 0; k < flames; ++k) {
            const float t = float(f.time);
            const float h = box.height() * (0.65f * fv.flame + 0.35f) * (0.45f * g + 0.55f) *
                            (0.6f * std::sqrt(fv.fuel_left) + 0.4f) *
                            (0.7f + 0.3f * std::sin((k + 8.3f) * t + 2.3f * k));
            const float cx = box.x0 + box.width() * (float(k) + 0.5f) / float(flames);
            const float half = box.width() / float(flames) / 2;
            const float sway = 2 * s * std::sin(float(k) + 5 * t);
            const ImVec2 outer[] = {{cx - half, box.y1}, {cx + half, box.y1}, {cx + sway, box.y1 - h}};
            f.p.convex(outer, opaque(236, 110, 40));
            const ImVec2 inner[] = {
                {cx - 0.55f * half, box.y1}, {cx + 0.55f * half, box.y1}, {cx + sway, box.y1 - 0.55f * h}};
            f.p.convex(inner, opaque(255, 214, 120));
        }
    }
    if (fv.burning != game::kEmptyCell && fv.burning != game::kEmptyHand) {
        f.p.circle(box.center(), 10 * s, at_alpha(255, 160, 60, uint8_t(80 + 175 * fv.fuel_left) / 3));
        paint_item_icon(f.p, f.atlas, box.center(),
                        0.75f * (0.65f * fv.fuel_left + 0.35f) * 22 * s / 36 * 1.6f, fv.burning, 1.0f);
    }
    // Progress arrow from the input to the output.
    const ImVec2 a0 = f.P(200, 184), a1 = f.P(290, 184);
    f.p.segment(a0, a1, 4 * s, opaque(40, 52, 54));
    f.p.segment(a0, {a0.x + (a1.x - a0.x) * std::clamp(fv.cook, 0.0f, 1.0f), a1.y}, 4 * s, kHudAmber);
    const Rgba head = fv.cook > 0.97f ? opaque(229, 214, 172) : opaque(40, 52, 54);
    const ImVec2 tip[] = {{a1.x, a1.y - 7 * s}, {a1.x + 8 * s, a1.y}, {a1.x, a1.y + 7 * s}};
    f.p.convex(tip, head);
    // Heat.
    const Rect plate = f.R(200, 212, 90, 22);
    f.p.fill_rect(plate, round_r(4 * s), opaque(24, 33, 34));
    paint_fitted_text(f.p, plate.center(), 257, fmt::format("{:.0f} °C", std::floor(fv.heat)),
                      screen_body_font(12, s), plate.width(), kHudWhite);
    const float fill = std::clamp(fv.heat / 1300.0f, 0.0f, 1.0f);
    const Rect bar = f.R(200, 238, 90, 5);
    f.p.fill_rect(bar, round_r(2 * s), opaque(30, 34, 40));
    if (fill > 0.03f)
        f.p.fill_rect({bar.x0, bar.y0, bar.x0 + bar.width() * fill, bar.y1}, round_r(2 * s),
                      opaque(uint8_t(200 + 55 * fill), uint8_t(170 - 100 * fill), 60));
    f.p.text(f.P(21, 156), screen_body_font(12, s), kHudMuted, translate("inventory.furnace.input"));
    f.p.text(f.P(21, 222), screen_body_font(12, s), kHudMuted, translate("inventory.furnace.fuel"));
    const std::vector<TooltipLine> status = furnace_status(fv, f.accent);
    float y = 154;
    for (const TooltipLine& line : status) {
        const ImVec2 at = f.P(372, y);
        const Font font = screen_body_font(12, s);
        f.p.text(at, font, line.color, line.text, 174 * s);
        y += text_size(f.ctx, font, line.text, 174 * s).y / s + 6;
    }
}

// ---- slot cells, held stack ----------------------------------------------------------------

void paint_cells(Frame& f) {
    const float s = f.s;
    const bool filtering = !f.library && ((f.st.tab >= 1 && f.st.tab <= 6) || !trim_text(f.st.query).empty());
    const DreamerCatalogues& cats = game_dreamer_catalogues();
    uint64_t c = 0;
    for (const Zone& z : f.zones) {
        if (!z.slot) continue;
        const Rect& r = z.rect;
        const bool marked = f.st.spread_button != 255 ? z.ref.kind == ZoneKind::PackSlot &&
                                                            ((f.st.spread_mask >> (z.ref.index % 64)) & 1)
                            : f.st.cursor_shown ? c == f.st.cursor
                                                : f.over(r);
        f.p.fill_rect(r, round_r(3 * s), opaque(29, 44, 45));
        if (z.highlight)
            f.p.stroke_rect(r, round_r(3 * s), 1.8f * s, kHudAmber, StrokeSide::Inside);
        else if (marked)
            f.p.stroke_rect(r, round_r(3 * s), 1.8f * s, kHudWhite, StrokeSide::Inside);
        else
            f.p.stroke_rect(r, round_r(3 * s), s, opaque(104, 121, 121), StrokeSide::Inside);
        if (marked) f.p.fill_rect(r.shrunk(3 * s), round_r(2 * s), {19, 20, 19, 22});
        f.p.segment({r.x0 + 2 * s, r.y0 + 2 * s}, {r.x0 + 2 * s, r.y1 - 2 * s}, 2 * s, {12, 21, 22, 220});
        f.p.segment({r.x0 + 2 * s, r.y0 + 2 * s}, {r.x1 - 2 * s, r.y0 + 2 * s}, 2 * s, {12, 21, 22, 220});
        const float side = 0.87f * r.height();
        if (z.ref.kind == ZoneKind::CatalogueEntry) {
            const std::string name = dreamer_icon_name(cats, {z.ref.item, uint16_t(z.ref.value)});
            if (const auto icon = model_icon(name))
                paint_item_icon(f.p, f.atlas, r.center(), side / 36, *icon, 1.0f);
        } else if (!z.stack.empty() && z.stack.item != game::kEmptyHand) {
            paint_item_icon(f.p, f.atlas, r.center(), side / 36, z.stack.item, 1.0f);
        }
        if (!z.stack.empty() && z.stack.amount >= 2) {
            const std::string n = std::to_string(z.stack.amount);
            const Font font = screen_body_font(12, s);
            const ImVec2 size = text_size(f.ctx, font, n);
            f.p.text({r.x1 - size.x - 3 * s + s, r.y1 - size.y - 1 * s + s}, font, opaque(0, 0, 0), n);
            f.p.text({r.x1 - size.x - 3 * s, r.y1 - size.y - 1 * s}, font, kHudWhite, n);
        }
        if (filtering && !z.stack.empty()) {
            if (item_matches_filter(f.st, z.stack.item))
                f.p.stroke_rect(r, round_r(3 * s), 2 * s, f.accent, StrokeSide::Inside);
            else
                f.p.fill_rect(r, round_r(3 * s), {10, 16, 18, 190});
        }
        if (z.ref.kind == ZoneKind::PackSlot && z.ref.index < 9)
            f.p.text({r.x0 + 4 * s, r.y0 + 2 * s}, screen_body_font(9.5f, s), kHudMuted,
                     std::to_string(z.ref.index + 1));
        ++c;
    }
}

void paint_held_or_tooltip(Frame& f) {
    if (!f.pointer) return;
    const ImVec2 m = *f.pointer;
    if (!f.v.pack.cursor.empty()) {
        const ImVec2 c{m.x + 9 * f.s + 20 * f.s, m.y + 14 * f.s};
        if (f.v.pack.cursor.item != game::kEmptyHand)
            paint_item_icon(f.p, f.atlas, c, 1.1f * f.s, f.v.pack.cursor.item, 1.0f);
        if (f.v.pack.cursor.amount >= 2)
            f.p.text({c.x + 8 * f.s, c.y + 6 * f.s}, screen_body_font(12, f.s), kHudWhite,
                     std::to_string(f.v.pack.cursor.amount));
        return;
    }
    std::vector<TooltipLine> lines;
    if (const Zone* z = f.zone_at(m)) lines = zone_tooltip(*z, f.v, f.library, f.accent);
    if (lines.empty() && f.book_tooltip) lines = *f.book_tooltip;
    if (!lines.empty()) paint_tooltip(f.p, f.screen, m, f.s, lines);
}

// ---- events -------------------------------------------------------------------------------

void press(Frame& f, const InventoryEvent& e, bool shift) {
    InventoryState& st = f.st;
    st.press = {};
    st.press_button = 255;
    st.spread_button = 255;
    const Zone* z = f.zone_at(e.pos);
    if (z && z->ref.kind == ZoneKind::Search) {
        if (!st.query.empty() && e.pos.x >= z->rect.x1 - 24 * f.s) {
            st.query.clear();
            st.scroll = 0;
        }
        st.search_active = true;
        return;
    }
    st.search_active = false;
    if (!z || z->ref.kind == ZoneKind::None) {
        if (f.in_columns(e.pos)) return;
        if (e.button == 0) f.actions.push_back(action::Inventory{game::inv::DropCursor{true}});
        if (e.button == 1) f.actions.push_back(action::Inventory{game::inv::DropCursor{false}});
        return;
    }
    if (z->ref.kind == ZoneKind::Trash) {
        if (e.button != 0) return;
        if (!f.v.pack.cursor.empty()) {
            f.actions.push_back(action::Inventory{game::inv::TrashCursor{}});
            st.trash_armed = false;
        } else if (st.trash_armed && f.time - st.trash_armed_at < kTrashArm) {
            f.actions.push_back(action::Inventory{game::inv::TrashAll{}});
            st.flash_at = f.time;
            st.trash_armed = false;
        } else {
            st.trash_armed = true;
            st.trash_armed_at = f.time;
        }
        return;
    }
    ClickKind click;
    if (e.button == 0 && shift)
        click = ClickKind::Shift;
    else if (e.button == 0)
        click = st.last_click.kind != ZoneKind::None && same_zone(st.last_click, z->ref) &&
                        f.time - st.last_click_at < kDoubleClick
                    ? ClickKind::Double
                    : ClickKind::Primary;
    else if (e.button == 1)
        click = ClickKind::Secondary;
    else
        return;
    if (e.button == 0) {
        st.last_click = z->ref;
        st.last_click_at = f.time;
    }
    const bool plain = click == ClickKind::Primary || click == ClickKind::Secondary;
    const game::Stack& held = f.v.pack.cursor;
    if (plain && z->ref.kind == ZoneKind::PackSlot && !held.empty() && z->ref.index < 64) {
        const game::Stack& at = f.v.pack.at(z->ref.index);
        if (at.empty() || at.item == held.item) {
            st.spread_start = z->ref.index;
            st.spread_mask = uint64_t(1) << (z->ref.index % 64);
            st.spread_button = e.button;
            return;
        }
    }
    apply_zone_click(st, z->ref, click, 0, f.actions);
    if (plain && (z->ref.kind == ZoneKind::PackSlot || z->ref.kind == ZoneKind::LibraryItem ||
                  z->ref.kind == ZoneKind::CraftResult || z->ref.kind == ZoneKind::FurnaceSlot)) {
        st.press = z->ref;
        st.press_button = e.button;
    }
}

void release(Frame& f, const InventoryEvent& e) {
    InventoryState& st = f.st;
    const ZoneRef pressed = st.press;
    const uint8_t pressed_button = st.press_button;
    const uint8_t spread_button = st.spread_button;
    st.press = {};
    st.press_button = 255;
    st.spread_button = 255;
    if (spread_button != 255) {
        if (spread_button != e.button) return;
        // The slot under the release was reached by the pointer, whether or not a move said so.
        if (const Zone* z = f.zone_at(e.pos); z && z->ref.kind == ZoneKind::PackSlot)
            st.spread_mask |= uint64_t(1) << (z->ref.index % 64);
        if (std::popcount(st.spread_mask) >= 2)
            f.actions.push_back(action::Inventory{game::inv::Spread{e.button == 1, st.spread_mask}});
        else
            apply_zone_click(st, {ZoneKind::PackSlot, 0, 0, 0, st.spread_start},
                             e.button == 1 ? ClickKind::Secondary : ClickKind::Primary, 0, f.actions);
        st.spread_mask = 0;
        return;
    }
    if (pressed_button == 255 || pressed_button != e.button) return;
    const Zone* z = f.zone_at(e.pos);
    if (!z || z->ref.kind == ZoneKind::None) {
        if (!f.in_columns(e.pos)) f.actions.push_back(action::Inventory{game::inv::DropCursor{true}});
        return;
    }
    if (z->ref.kind == ZoneKind::Trash) {
        f.actions.push_back(action::Inventory{game::inv::TrashCursor{}});
        return;
    }
    if ((z->ref.kind == ZoneKind::PackSlot || z->ref.kind == ZoneKind::FurnaceSlot) &&
        !same_zone(z->ref, pressed))
        apply_zone_click(st, z->ref, e.button == 1 ? ClickKind::Secondary : ClickKind::Primary, 0, f.actions);
}

void key(Frame& f, const InventoryEvent& e) {
    InventoryState& st = f.st;
    if (st.search_active) {
        if (e.key == InventoryKey::Enter || e.key == InventoryKey::Tab) {
            st.search_active = false;
        } else if (e.key == InventoryKey::Backspace) {
            if (e.ctrl)
                st.query.clear();
            else
                pop_last_char(st.query);
            st.scroll = 0;
        }
        return;
    }
    if (e.key == InventoryKey::F && e.ctrl) {
        st.search_active = true;
        return;
    }
    if (e.repeat) return;
    const auto slots = f.slot_zones();
    const uint64_t last = slots.empty() ? 0 : slots.size() - 1;
    switch (e.key) {
        case InventoryKey::Down:
            st.cursor = std::min(st.cursor + 9, last);
            break;
        case InventoryKey::Up:
            st.cursor = st.cursor >= 9 ? st.cursor - 9 : 0;
            break;
        case InventoryKey::Right:
            st.cursor = std::min(st.cursor + 1, last);
            break;
        case InventoryKey::Left:
            st.cursor = st.cursor >= 1 ? st.cursor - 1 : 0;
            break;
        case InventoryKey::Enter:
            if (st.cursor < slots.size() && slots[st.cursor]->ref.kind != ZoneKind::None)
                apply_zone_click(st, slots[st.cursor]->ref, ClickKind::Primary, 0, f.actions);
            return;
        case InventoryKey::Digit:
            if (e.digit >= 1 && e.digit <= 9 && st.cursor < slots.size() &&
                slots[st.cursor]->ref.kind != ZoneKind::None)
                apply_zone_click(st, slots[st.cursor]->ref, ClickKind::Hotbar, e.digit - 1, f.actions);
            return;
        default:
            return;
    }
    st.cursor_shown = true;
}

void text(Frame& f, const InventoryEvent& e) {
    InventoryState& st = f.st;
    const std::vector<char32_t> cps = code_points(e.text);
    if (cps.empty()) return;
    if (!st.search_active) {
        if (!starts_search(cps.front())) return;
        st.search_active = true;
    }
    for (char32_t c : cps) {
        if (is_control(c) || utf8_chars(st.query) >= 32) continue;
        append_utf8(st.query, c);
        st.scroll = 0;
    }
}

void handle_events(Frame& f, const InventoryInput& input) {
    InventoryState& st = f.st;
    bool shift = false;
    for (const InventoryEvent& e : input.events) {
        switch (e.type) {
            case InventoryEvent::Type::Text:
                if (!st.recipe_book.search_focused) text(f, e);
                break;
            case InventoryEvent::Type::Key:
                shift = e.shift;
                if (!st.recipe_book.search_focused) key(f, e);
                break;
            case InventoryEvent::Type::Moved: {
                const auto slots = f.slot_zones();
                for (size_t i = 0; i < slots.size(); ++i)
                    if (slots[i]->rect.contains(e.pos)) {
                        st.cursor = i;
                        break;
                    }
                if (st.spread_button != 255)
                    for (const Zone* z : slots)
                        if (z->ref.kind == ZoneKind::PackSlot && z->rect.contains(e.pos))
                            st.spread_mask |= uint64_t(1) << (z->ref.index % 64);
                st.cursor_shown = false;
                break;
            }
            case InventoryEvent::Type::Wheel: {
                if (!f.library || e.wheel == 0.0f) break;
                const float rows = e.wheel_unit == 2   ? e.wheel * 4
                                   : e.wheel_unit == 1 ? e.wheel
                                                       : e.wheel / (55 * f.s);
                st.wheel_carry += rows;
                const float r = std::trunc(st.wheel_carry);
                st.wheel_carry -= r;
                if (r > 0)
                    st.scroll = st.scroll > uint64_t(r) ? st.scroll - uint64_t(r) : 0;
                else
                    st.scroll += uint64_t(-r);
                st.cursor_shown = false;
                break;
            }
            case InventoryEvent::Type::Press:
                press(f, e, e.shift || shift);
                break;
            case InventoryEvent::Type::Release:
                release(f, e);
                break;
        }
    }
}

// The toolkit's input of this frame as events: typed text, keys, button presses and releases,
// the pointer's move, then the wheel.
InventoryInput toolkit_input(const UiContext& ctx) {
    InventoryInput in;
    in.time = ctx.time;
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsMousePosValid(&io.MousePos)) in.pointer = io.MousePos;
    using T = InventoryEvent::Type;
    if (!io.InputQueueCharacters.empty()) {
        std::string typed;
        for (ImWchar c : io.InputQueueCharacters)
            append_utf8(typed, char32_t(c));
        InventoryEvent e{T::Text};
        e.text = std::move(typed);
        in.events.push_back(std::move(e));
    }
    // Keys by their physical place (the toolkit's key array is indexed by scancode).
    struct KeyRow {
        int code;
        InventoryKey key;
        uint8_t digit;
    };
    static constexpr KeyRow kKeys[] = {
        {SDL_SCANCODE_UP, InventoryKey::Up, 0},        {SDL_SCANCODE_DOWN, InventoryKey::Down, 0},
        {SDL_SCANCODE_LEFT, InventoryKey::Left, 0},    {SDL_SCANCODE_RIGHT, InventoryKey::Right, 0},
        {SDL_SCANCODE_RETURN, InventoryKey::Enter, 0}, {SDL_SCANCODE_KP_ENTER, InventoryKey::Enter, 0},
        {SDL_SCANCODE_TAB, InventoryKey::Tab, 0},      {SDL_SCANCODE_BACKSPACE, InventoryKey::Backspace, 0},
        {SDL_SCANCODE_F, InventoryKey::F, 0},          {SDL_SCANCODE_1, InventoryKey::Digit, 1},
        {SDL_SCANCODE_2, InventoryKey::Digit, 2},      {SDL_SCANCODE_3, InventoryKey::Digit, 3},
        {SDL_SCANCODE_4, InventoryKey::Digit, 4},      {SDL_SCANCODE_5, InventoryKey::Digit, 5},
        {SDL_SCANCODE_6, InventoryKey::Digit, 6},      {SDL_SCANCODE_7, InventoryKey::Digit, 7},
        {SDL_SCANCODE_8, InventoryKey::Digit, 8},      {SDL_SCANCODE_9, InventoryKey::Digit, 9},
    };
    for (const KeyRow& k : kKeys) {
        const bool fresh = ImGui::IsKeyPressed(k.code, false);
        if (!fresh && !ImGui::IsKeyPressed(k.code, true)) continue;
        InventoryEvent e{T::Key};
        e.key = k.key;
        e.digit = k.digit;
        e.repeat = !fresh;
        e.ctrl = io.KeyCtrl || io.KeySuper;
        e.shift = io.KeyShift;
        in.events.push_back(e);
    }
    for (uint8_t b = 0; b < 3; ++b) {
        if (!in.pointer) break;
        if (ImGui::IsMouseClicked(b)) {
            InventoryEvent e{T::Press};
            e.button = b;
            e.shift = io.KeyShift;
            e.pos = *in.pointer;
            in.events.push_back(e);
        }
    }
    for (uint8_t b = 0; b < 3; ++b) {
        if (!in.pointer) break;
        if (ImGui::IsMouseReleased(b)) {
            InventoryEvent e{T::Release};
            e.button = b;
            e.pos = *in.pointer;
            in.events.push_back(e);
        }
    }
    // The pointer's move last: the toolkit shows a release one frame late, and a move made after
    // letting go must not stretch a drag-spread.
    if (in.pointer && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0)) {
        InventoryEvent e{T::Moved};
        e.pos = *in.pointer;
        in.events.push_back(e);
    }
    if (io.MouseWheel != 0.0f) {
        InventoryEvent e{T::Wheel};
        e.wheel = io.MouseWheel;
        e.wheel_unit = 1;
        in.events.push_back(e);
    }
    return in;
}

}  // namespace

bool same_zone(const ZoneRef& a, const ZoneRef& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case ZoneKind::PackSlot:
        case ZoneKind::PageButton:
        case ZoneKind::Tab:
            return a.index == b.index;
        case ZoneKind::LibraryItem:
        case ZoneKind::ReserveItem:
            return a.item == b.item;
        case ZoneKind::CatalogueEntry:
        case ZoneKind::BookRecipe:
            return a.item == b.item && a.value == b.value;
        case ZoneKind::Pager:
            return a.value == b.value;
        case ZoneKind::FurnaceSlot:
        case ZoneKind::BookTab:
            return a.sub == b.sub;
        default:
            return true;
    }
}

float inventory_scale(float W, float H) {
    return std::max(0.3f, std::min({(W - 24) / 908, (H - 24) / 526, std::clamp(H / 575, 0.82f, 1.46f)}));
}

void apply_zone_click(InventoryState& st, const ZoneRef& z, ClickKind click, uint64_t extra,
                      std::vector<UiAction>& actions) {
    const auto inv = [&](game::InventoryAction a) { actions.push_back(action::Inventory{a}); };
    switch (z.kind) {
        case ZoneKind::PackSlot:
            inv(game::inv::ClickSlot{z.index, slot_click(click), extra});
            break;
        case ZoneKind::LibraryItem:
            inv(game::inv::TakeFromLibrary{z.item, uint64_t(click), extra});
            break;
        case ZoneKind::CatalogueEntry:
            actions.push_back(action::Click{});
            if (z.item == 0)
                actions.push_back(action::SpawnVehicle{uint16_t(z.value)});
            else
                actions.push_back(action::SpawnCraft{uint16_t(z.value)});
            actions.push_back(action::CloseInventory{});
            break;
        case ZoneKind::ReserveItem:
            inv(game::inv::TakeFromReserve{z.item, uint64_t(click), extra});
            break;
        case ZoneKind::PageButton:
            if (st.page != z.index) actions.push_back(action::Click{});
            st.page = z.index;
            st.cursor = 0;
            break;
        case ZoneKind::CraftResult:
            inv(game::inv::TakeResult{click == ClickKind::Shift});
            break;
        case ZoneKind::Tab:
            if (st.tab != z.index) actions.push_back(action::Click{});
            st.tab = z.index;
            st.scroll = 0;
            st.cursor = 0;
            break;
        case ZoneKind::Close:
            actions.push_back(action::CloseInventory{});
            break;
        case ZoneKind::Pager:
            st.scroll = z.value < 0 ? (st.scroll >= uint64_t(-z.value) ? st.scroll - uint64_t(-z.value) : 0)
                                    : st.scroll + uint64_t(z.value);
            break;
        case ZoneKind::FurnaceSlot:
            inv(game::inv::ClickFurnaceSlot{z.sub, slot_click(click), extra});
            break;
        case ZoneKind::Search:
            st.search_active = true;
            break;
        case ZoneKind::BookTab:
            actions.push_back(action::Click{});
            st.recipe_book.tab = z.sub;
            st.recipe_book.selected = 0;
            st.recipe_book.scroll = 0;
            break;
        case ZoneKind::BookCraftableOnly:
            actions.push_back(action::Click{});
            st.recipe_book.craftable_only = !st.recipe_book.craftable_only;
            st.recipe_book.scroll = 0;
            break;
        case ZoneKind::BookClearSearch:
            actions.push_back(action::Click{});
            st.recipe_book.search.clear();
            st.recipe_book.scroll = 0;
            break;
        case ZoneKind::BookRecipe: {
            const auto cat = game::recipe_catalogue();
            if (z.item >= cat.size()) break;
            const game::CatalogueRecipe& r = cat[z.item];
            if (st.dreamer) {
                inv(game::inv::TakeFromLibrary{
                    r.output, uint64_t(click == ClickKind::Shift ? ClickKind::Shift : ClickKind::Primary),
                    0});
            } else if (r.kind != game::RecipeKind::Craft) {
                actions.push_back(action::Click{});
            } else if (click == ClickKind::Shift && z.value >= 1) {
                for (int32_t i = 0; i < std::min(z.value, 64); ++i) {
                    inv(game::inv::FillGrid{r.output});
                    inv(game::inv::TakeResult{true});
                }
            } else {
                inv(game::inv::FillGrid{r.output});
            }
            break;
        }
        case ZoneKind::Sort:
            pack_sort_order() = next_sort_order(pack_sort_order());
            actions.push_back(action::Click{});
            if (st.tab == 7 || st.page == 0) inv(game::inv::SortBag{pack_sort_order()});
            st.scroll = 0;
            break;
        default:
            break;
    }
}

void inventory_frame(InventoryState& st, UiContext& ctx, const Rect& screen, const InventoryView& v,
                     const ItemIconAtlas& atlas, const InventoryInput& input, std::vector<UiAction>& actions,
                     std::vector<Zone>* zones_out) {
    Frame f{ctx, Painter::root(ctx), st, v, atlas, actions};
    f.pointer = input.pointer;
    f.time = input.time;
    f.screen = screen;
    st.dreamer = v.dreamer;
    if (!st.dreamer && st.tab == 7) st.tab = 0;
    f.s = inventory_scale(screen.width(), screen.height());
    const float s = f.s;
    f.library = v.dreamer && st.tab != 7 && !v.furnace;
    const Rect panel = Rect::centered(screen.center(), 908 * s, 526 * s);
    if (f.library) {
        f.pack = Rect::centered(screen.center(), 566 * s, 526 * s);
    } else {
        f.left = Rect::from_size(panel.x0, panel.y0, 330 * s, 526 * s);
        f.pack = Rect::from_size(panel.x0 + 342 * s, panel.y0, 566 * s, 526 * s);
    }
    f.accent = v.dreamer ? kHudCyan : kHudAmber;
    f.zones.reserve(96);

    f.p.fill_rect(screen, {}, {2, 5, 7, 136});
    f.p.fill_rect(f.pack.moved(0, 5 * s), round_r(8 * s), {3, 8, 9, 174});
    paint_chamfered_rect(f.p, f.pack, 8 * s, {36, 50, 51, 253}, {1.5f * s, {144, 160, 152, 244}});
    paint_header(f);

    std::optional<RecipePick> pick;
    if (f.library) {
        st.recipe_book.hovered.reset();
        st.recipe_book.search_focused = false;
        library_view(f);
    } else {
        pick = recipe_book(st.recipe_book, ctx, f.left, s, v, atlas, input, f.zones, f.book_tooltip);
        if (v.furnace)
            furnace_panel(f);
        else
            crafting_panel(f);
        backpack_and_hotbar(f);
    }
    if (pick)
        apply_zone_click(st, {ZoneKind::BookRecipe, 0, pick->recipe, int32_t(pick->count)},
                         pick->all ? ClickKind::Shift : ClickKind::Primary, 0, actions);
    const size_t slot_count = f.slot_zones().size();
    st.cursor = slot_count == 0 ? 0 : std::min<uint64_t>(st.cursor, slot_count - 1);

    paint_cells(f);
    f.p.text(f.P(21, 509 - 7), screen_body_font(11.7f, s), kHudMuted, translate("inventory.help"), 530 * s);
    paint_held_or_tooltip(f);
    handle_events(f, input);
    if (zones_out) *zones_out = std::move(f.zones);
}

void inventory_screen(InventoryState& st, UiContext& ctx, const Rect& screen, const InventoryView& view,
                      const ItemIconAtlas& atlas, std::vector<UiAction>& actions) {
    inventory_frame(st, ctx, screen, view, atlas, toolkit_input(ctx), actions);
}

bool toggle_inventory(UiState& ui) {
    if (ui.inventory_open) {
        ui.inventory_open = false;
        ui.ui_sounds.push_back("ui_close");
        return false;
    }
    if (ui.mode != UiMode::Playing || ui.dead || ui.map_open || ui.chat_open) return false;
    ui.inventory_open = true;
    ui.ui_sounds.push_back("ui_open");
    return true;
}

bool inventory_search_has_keys(const UiState& ui, std::string_view unread_text) {
    if (!ui.inventory_open) return false;
    const InventoryState& inv = ui.inventory;
    if (inv.search_active || inv.recipe_book.search_focused) return true;
    const std::vector<char32_t> cps = code_points(unread_text);
    return !cps.empty() && starts_search(cps.front());
}

bool inventory_search_has_keys(const UiState& ui, const UiContext& ctx) {
    ImGui::SetCurrentContext(ctx.imgui);
    std::string typed;
    for (ImWchar c : ImGui::GetIO().InputQueueCharacters)
        append_utf8(typed, char32_t(c));
    return inventory_search_has_keys(ui, typed);
}

}  // namespace mf::ui
