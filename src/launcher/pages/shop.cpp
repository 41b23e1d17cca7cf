// The cosmetics side of the home page: the rules that show an item (rarity colour, name and
// description in the player's language, owned, equipped), the featured card of the home tab, and
// the shop tab with its slot chips, item grid and detail panel, whose button equips through the
// service.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "launcher/look/paint.h"
#include "launcher/look/widgets.h"
#include "launcher/pages/home.h"
#include "launcher/service/messages.h"
#include "ui/menus/brand.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

ui::Radii shop_round(float r) {
    return ui::Radii::all(std::clamp(std::round(r), 0.0f, 255.0f));
}

// c moved 45 % of the way to Ink.
ui::Rgba toward_ink(ui::Rgba c) {
    const auto ch = [](uint8_t a, uint8_t b) {
        return uint8_t(std::lround(a + (float(b) - float(a)) * 0.45f));
    };
    return ui::opaque(ch(c.r, kInk.r), ch(c.g, kInk.g), ch(c.b, kInk.b));
}

void item_icon(LauncherState& state, const ui::Painter& p, const CatalogueItem& item, const ui::Rect& box,
               float cube) {
    if (auto tex = icon_texture(state.icons, "item_" + item.id, item.icone)) {
        p.image(*tex, box, {}, {0, 0}, {1, 1}, ui::kWhite);
        return;
    }
    paint_block_icon(p, box.center().x, box.center().y, cube,
                     rarity_colour(state.link.account.catalogue, item.rarete));
}

// One catalogue item: its icon on a box tinted by its rarity, a badge when new, its name, and
// whether it is worn or owned; an Ember outline when selected.
void item_tile(LauncherState& state, ui::UiContext& ctx, const ui::Painter& p, const ui::Rect& r,
               const CatalogueItem& item, bool hovered, bool selected, float s) {
    const ui::Rgba c = rarity_colour(state.link.account.catalogue, item.rarete);
    p.fill_rect(r.moved(0, 4 * s), shop_round(12 * s), kShadow);
    p.fill_rect(r, shop_round(12 * s), hovered ? kIndigo : kInk);
    const float box_h = std::max(r.height() - 74 * s, 20 * s);
    const ui::Rect box{r.x0 + 10 * s, r.y0 + 10 * s, r.x1 - 10 * s, r.y0 + 10 * s + box_h};
    p.fill_rect(box, shop_round(10 * s), toward_ink(c));
    const float side = std::min(box.width(), box.height()) - 16 * s;
    item_icon(state, p, item, ui::Rect::centered(box.center(), side, side), 0.25f * side);
    if (item.nouveau) {
        const std::string badge = ui::translate("launcher.new");
        const ui::Font f = strong_font(11 * s);
        const ImVec2 size = ui::text_size(ctx, f, badge);
        const ui::Rect b =
            ui::Rect::from_size(box.x0 + 6 * s, box.y0 + 6 * s, size.x + 12 * s, size.y + 4 * s);
        p.fill_rect(b, shop_round(6 * s), ui::opaque(136, 242, 3));
        p.text({b.x0 + 6 * s, b.y0 + 2 * s}, f, kNavy, badge);
    }
    const ui::Font name_font = strong_font(14 * s);
    const float wrap = r.width() - 20 * s;
    p.text({r.x0 + 10 * s, box.y1 + 8 * s}, name_font, kCream,
           ui::truncate_text(ctx, name_font, item_name(item, state.news_language), wrap, 1));
    const auto& profile = state.link.account.profile;
    if (item_equipped(profile, item))
        p.text({r.x0 + 10 * s, box.y1 + 30 * s}, body_font(12 * s), ui::opaque(136, 242, 3),
               ui::translate("launcher.equipped"));
    else if (item_owned(profile, item))
        p.text({r.x0 + 10 * s, box.y1 + 30 * s}, body_font(12 * s), kSky, ui::translate("launcher.owned"));
    if (selected) p.stroke_rect(r, shop_round(12 * s), 3 * s, kOrange, ui::StrokeSide::Middle);
}

// The items as tiles in rows inside a scrolling area; the id of the tile clicked this frame.
std::optional<std::string> shop_grid(LauncherState& state, ui::UiContext& ctx, const ui::Rect& area,
                                     const std::vector<const CatalogueItem*>& items, float tile_w,
                                     float tile_h, size_t columns, float s) {
    const ui::Id scroll_id = ui::make_id("tovalin.shop");
    auto scroll = ui::temp_get<float>(ctx, scroll_id);
    if (!scroll) {
        scroll = std::make_shared<float>(0.0f);
        ui::temp_set(ctx, scroll_id, scroll);
    }
    const size_t rows = (items.size() + columns - 1) / columns;
    const float total = float(rows) * (tile_h + 14 * s);
    if (area.contains(ImGui::GetIO().MousePos)) *scroll -= ctx.scroll_y;
    *scroll = std::clamp(*scroll, 0.0f, std::max(total - area.height(), 0.0f));
    std::optional<std::string> clicked;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    const bool inside = area.contains(pointer);
    const ui::Painter clipped = ui::Painter::root(ctx).with_clip(area);
    for (size_t k = 0; k < items.size(); ++k) {
        const ui::Rect tile =
            ui::Rect::from_size(area.x0 + float(k % columns) * (tile_w + 14 * s),
                                area.y0 + float(k / columns) * (tile_h + 14 * s) - *scroll, tile_w, tile_h);
        if (tile.y1 < area.y0 || tile.y0 > area.y1) continue;
        const ui::Response r =
            ui::hot_response(ctx, inside ? tile.intersect(area) : ui::Rect{},
                             ui::id_with(ui::make_id("tovalin.shop.tile"), items[k]->id), true)
                .response;
        item_tile(state, ctx, clipped, tile, *items[k], r.hovered, state.selected_item == items[k]->id, s);
        if (r.clicked) clicked = items[k]->id;
    }
    return clicked;
}

void detail_panel(LauncherState& state, ui::UiContext& ctx, const ui::Rect& panel, float s) {
    const ui::Painter p = ui::Painter::root(ctx);
    paint_panel(p, panel, s);
    const CatalogueItem* item =
        state.selected_item ? find_item(state.link.account.catalogue, *state.selected_item) : nullptr;
    if (!item) {
        centered_text(p, {panel.center().x, panel.center().y - 20 * s}, display_font(24 * s), kCream,
                      ui::translate("launcher.pick_item"));
        centered_text(p, {panel.center().x, panel.center().y + 12 * s}, body_font(15 * s), kMist,
                      ui::translate("launcher.pick_item_line"));
        return;
    }
    const float inner = 330 * s - 44 * s;
    const ui::Rgba c = rarity_colour(state.link.account.catalogue, item->rarete);
    const ui::Rect box = ui::Rect::from_size(panel.x0 + 22 * s, panel.y0 + 22 * s, inner,
                                             std::min(inner, 0.42f * panel.height()));
    p.fill_rect(box, shop_round(12 * s), toward_ink(c));
    const float side = std::min(box.width(), box.height()) - 16 * s;
    item_icon(state, p, *item, ui::Rect::centered(box.center(), side, side), 0.18f * box.height());
    float y = box.y1 + 16 * s;
    const ui::Font kind_font = strong_font(13 * s);
    const std::string kind =
        base::ascii_upper(item->rarete) + " \xC2\xB7 " + base::ascii_upper(slot_label(item->emplacement));
    p.text({box.x0, y}, kind_font, c, kind);
    y += ui::row_height(ctx, kind_font) + 22 * s;
    const ui::Font name_font = display_font(28 * s);
    const std::string name = item_name(*item, state.news_language);
    p.text({box.x0, y}, name_font, kCream, name, inner);
    y += ui::text_size(ctx, name_font, name, inner).y + 6 * s;
    const std::string description = item_description(*item, state.news_language);
    if (!description.empty()) p.text({box.x0, y}, body_font(14 * s), kMist, description, inner);
    const auto& profile = state.link.account.profile;
    if (!signed_in(state) || !item_owned(profile, *item)) return;
    const bool equipped = item_equipped(profile, *item);
    const bool enabled = !state.link.account.offline && !state.link.account.busy;
    const ui::Rect b = ui::Rect::from_size(box.x0, panel.y1 - 74 * s, inner, 54 * s);
    if (launcher_button(ctx, b, ui::translate(equipped ? "launcher.unequip" : "launcher.equip"),
                        equipped ? ButtonStyle::Dark : ButtonStyle::Blue, enabled, s)
            .clicked)
        equip_item(state, *item);
}

}  // namespace

ui::Rgba rarity_colour(const std::optional<Catalogue>& catalogue, std::string_view rarity) {
    if (!catalogue) return kMist;
    const auto it = catalogue->raretes.find(std::string(rarity));
    if (it == catalogue->raretes.end()) return kMist;
    const std::string& t = it->second;
    if (t.size() != 7 || t[0] != '#') return kMist;
    uint8_t v[3];
    for (size_t k = 0; k < 3; ++k) {
        const int hi = base::hex_digit(t[1 + 2 * k]), lo = base::hex_digit(t[2 + 2 * k]);
        if (hi < 0 || lo < 0) return kMist;
        v[k] = uint8_t(hi * 16 + lo);
    }
    return ui::opaque(v[0], v[1], v[2]);
}

std::string item_name(const CatalogueItem& item, std::string_view language) {
    if (auto it = item.nom.find(std::string(language)); it != item.nom.end()) return it->second;
    if (auto it = item.nom.find("en"); it != item.nom.end()) return it->second;
    return item.id;
}

std::string item_description(const CatalogueItem& item, std::string_view language) {
    if (auto it = item.description.find(std::string(language)); it != item.description.end())
        return it->second;
    if (auto it = item.description.find("en"); it != item.description.end()) return it->second;
    return {};
}

bool item_owned(const std::optional<Profile>& profile, const CatalogueItem& item) {
    if (!profile) return false;
    const auto& owned = profile->cosmetiques.possedes;
    return std::find(owned.begin(), owned.end(), item.id) != owned.end();
}

bool item_equipped(const std::optional<Profile>& profile, const CatalogueItem& item) {
    if (!profile) return false;
    const auto it = profile->cosmetiques.equipes.find(item.emplacement);
    return it != profile->cosmetiques.equipes.end() && it->second == item.id;
}

const CatalogueItem* find_item(const std::optional<Catalogue>& catalogue, std::string_view id) {
    if (!catalogue) return nullptr;
    for (const CatalogueItem& item : catalogue->objets)
        if (item.id == id) return &item;
    return nullptr;
}

std::vector<const CatalogueItem*> featured_items(const Catalogue& catalogue) {
    std::vector<const CatalogueItem*> out;
    const auto take = [&](auto&& wanted) {
        for (const CatalogueItem& item : catalogue.objets)
            if (out.size() < 4 && wanted(item)) out.push_back(&item);
    };
    take([](const CatalogueItem& i) { return i.vedette; });
    take([](const CatalogueItem& i) { return i.nouveau && !i.vedette; });
    take([](const CatalogueItem& i) { return !i.nouveau && !i.vedette; });
    return out;
}

std::vector<const CatalogueItem*> items_in_slot(const Catalogue& catalogue,
                                                const std::optional<std::string>& filter) {
    std::vector<const CatalogueItem*> out;
    for (const CatalogueItem& item : catalogue.objets)
        if (!filter || item.emplacement == *filter) out.push_back(&item);
    return out;
}

std::vector<SlotChip> slot_chips() {
    std::vector<SlotChip> out = {{std::nullopt, ui::translate("launcher.slot.all")}};
    for (std::string_view key : kShopSlots)
        out.push_back({std::string(key), slot_label(key)});
    return out;
}

float chip_row_factor(float room, float natural) {
    if (!(natural > 0)) return 1.0f;
    return std::clamp(room / natural, 0.0f, 1.0f);
}

bool equip_item(LauncherState& state, const CatalogueItem& item) {
    Account& a = state.link.account;
    if (!signed_in(state) || !item_owned(a.profile, item) || a.busy || a.offline) return false;
    a.busy = true;
    std::optional<std::string> id;
    if (!item_equipped(a.profile, item)) id = item.id;
    state.link.link.equip(*a.token, item.emplacement, std::move(id));
    return true;
}

void featured_card(LauncherState& state, ui::UiContext& ctx, const ui::Rect& card, float s) {
    const ui::Painter p = ui::Painter::root(ctx);
    paint_panel(p, card, s);
    p.text({card.x0 + 22 * s, card.y0 + 18 * s}, display_font(22 * s), kCream,
           ui::translate("launcher.featured"));
    const auto& catalogue = state.link.account.catalogue;
    const std::vector<const CatalogueItem*> items =
        catalogue ? featured_items(*catalogue) : std::vector<const CatalogueItem*>{};
    if (items.empty()) {
        centered_text(
            p, card.center(), strong_font(15 * s), kMist,
            ui::translate(state.link.account.offline ? "launcher.shop_offline" : "launcher.loading"));
        return;
    }
    const float cw = (card.width() - 48 * s) / 2;
    const float ch = std::min((card.height() - 88 * s) / 2, 1.25f * cw);
    for (size_t k = 0; k < items.size(); ++k) {
        const ui::Rect cell = ui::Rect::from_size(card.x0 + 18 * s + float(k % 2) * (cw + 12 * s),
                                                  card.y0 + 58 * s + float(k / 2) * (ch + 12 * s), cw, ch);
        const ui::Response r =
            ui::hot_response(ctx, cell, ui::id_with(ui::make_id("tovalin.featured"), items[k]->id), true)
                .response;
        item_tile(state, ctx, p, cell, *items[k], r.hovered, false, s);
        if (r.clicked) {
            state.tab = 1;
            state.selected_item = items[k]->id;
        }
    }
}

void shop_tab(LauncherState& state, ui::UiContext& ctx, const ui::Rect& content, float s) {
    const ui::Painter p = ui::Painter::root(ctx);
    const ui::Font heading_font = display_font(40 * s);
    const std::string heading = ui::translate("launcher.tab.shop");
    p.text(content.min(), heading_font, kInk, heading);
    const float chips_x = content.x0 + ui::text_size(ctx, heading_font, heading).x + 20 * s;
    const std::vector<SlotChip> chips = slot_chips();
    float natural = 0;
    for (const SlotChip& c : chips)
        natural += ui::text_size(ctx, strong_font(14 * s), c.label).x + 34 * s;
    const float f = chip_row_factor(content.x1 - chips_x, natural);
    const ui::Font chip_font = strong_font(14 * s * f);
    float x = chips_x;
    for (const SlotChip& c : chips) {
        const ImVec2 size = ui::text_size(ctx, chip_font, c.label);
        const ui::Rect chip = ui::Rect::from_size(x, content.y0 + 6 * s, size.x + 26 * s * f, 34 * s * f);
        const ui::Response r =
            ui::hot_response(ctx, chip, ui::id_with(ui::make_id("tovalin.chip"), c.key.value_or("")), true)
                .response;
        const bool selected = c.key == state.slot_filter;
        p.fill_rect(chip, shop_round(17 * s),
                    selected    ? kOrange
                    : r.hovered ? kIndigo
                                : ui::Rgba{9, 15, 54, 216});
        p.text({chip.center().x - size.x / 2, chip.center().y - size.y / 2}, chip_font, kCream, c.label);
        if (r.clicked) state.slot_filter = c.key;
        x = chip.x1 + 8 * s * f;
    }

    const ui::Rect grid{content.x0, content.y0 + 56 * s, content.x1 - 350 * s, content.y1};
    const auto& catalogue = state.link.account.catalogue;
    const std::vector<const CatalogueItem*> items =
        catalogue ? items_in_slot(*catalogue, state.slot_filter) : std::vector<const CatalogueItem*>{};
    if (!items.empty()) {
        const float W = grid.width();
        const size_t columns = size_t(std::max(1.0f, std::floor((W + 14 * s) / (150 * s + 14 * s))));
        const float tile_w = (W - 8 * s - 14 * s * float(columns - 1)) / float(columns);
        if (auto clicked = shop_grid(state, ctx, grid, items, tile_w, 196 * s, columns, s);
            clicked && clicked != state.selected_item)
            state.selected_item = *clicked;
    } else {
        paint_panel(p, grid, s);
        const char* key = catalogue                    ? "launcher.shop_empty"
                          : state.link.account.offline ? "launcher.shop_needs_net"
                                                       : "launcher.shop_loading";
        centered_text(p, grid.center(), display_font(24 * s), kCream, ui::translate(key));
    }
    detail_panel(state, ctx, ui::Rect{content.x1 - 330 * s, content.y0 + 56 * s, content.x1, content.y1}, s);
}

}  // namespace mf::launcher
