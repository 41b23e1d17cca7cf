#include "ui/map/map_markers.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "imgui_internal.h"
#include "ui/hud/hud_paint.h"
#include "ui/hud/menu_button.h"
#include "ui/menus/menus.h"
#include "ui/root.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

constexpr std::array<std::string_view, 24> kIconOrder = {
    "home",  "camp",   "campfire", "chest",    "cave",   "mine",    "forest", "peak",
    "water", "farm",   "hunt",     "danger",   "battle", "flag",    "star",   "ruin",
    "tower", "bridge", "boat",     "mushroom", "flower", "crystal", "sign",   "heart"};

size_t icon_rank(std::string_view name) {
    const auto it = std::find(kIconOrder.begin(), kIconOrder.end(), name);
    return size_t(it - kIconOrder.begin());
}

uint8_t srgb_byte(float linear) {
    const float v = linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return uint8_t(std::clamp(std::lround(v * 255.0f), 0l, 255l));
}

// HSV (h, s, v) in 0..1 as linear light.
Rgba hsv_tile_colour(float h, float s, float v) {
    const float h6 = h * 6.0f;
    const int sector = int(h6) % 6;
    const float f = h6 - std::floor(h6);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    float r = v, g = t, b = p;
    switch (sector) {
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            break;
    }
    return opaque(srgb_byte(r), srgb_byte(g), srgb_byte(b));
}

// The first code point of a UTF-8 text.
size_t first_char_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto c = uint8_t(s[0]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, s.size());
}

bool is_space_at(std::string_view s, size_t i, size_t& length) {
    const auto c = uint8_t(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        length = 1;
        return true;
    }
    // U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
    static constexpr std::array<std::string_view, 19> kSpaces = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    for (std::string_view sp : kSpaces)
        if (s.substr(i, sp.size()) == sp) {
            length = sp.size();
            return true;
        }
    return false;
}

std::string whole_number(float v) {
    return fmt::format("{:.0f}", std::nearbyint(v));
}

}  // namespace

bool marker_icon_less(std::string_view a, std::string_view b) {
    const size_t ra = icon_rank(a), rb = icon_rank(b);
    // string_view compares its bytes as unsigned chars, then the shorter first.
    return ra != rb ? ra < rb : a < b;
}

MarkerIconSet map_icon_entries(std::span<const std::string_view> names) {
    MarkerIconSet set;
    set.names.reserve(names.size());
    set.textures.reserve(names.size());
    for (std::string_view n : names) {
        set.names.emplace_back(n);
        set.textures.emplace_back();
    }
    return set;
}

MarkerIconSet marker_icon_set(const std::map<std::string, Texture, std::less<>>& loaded) {
    if (loaded.empty()) return map_icon_entries(kIconOrder);
    MarkerIconSet set;
    std::vector<std::pair<std::string, Texture>> rows(loaded.begin(), loaded.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return marker_icon_less(a.first, b.first); });
    for (auto& [name, texture] : rows) {
        set.names.push_back(name);
        set.textures.push_back(texture);
    }
    return set;
}

std::optional<size_t> marker_icon_index(std::span<const std::string> names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return size_t(it - names.begin());
}

std::optional<Texture> heart_icon_texture(const MarkerIconSet& icons) {
    const auto i = marker_icon_index(icons.names, "heart");
    if (!i || *i >= icons.textures.size() || !icons.textures[*i]) return std::nullopt;
    return icons.textures[*i];
}

void paint_marker_icon(const MarkerIconSet& icons, const Painter& p, size_t index, const Rect& r) {
    if (index >= icons.names.size()) return;
    if (index < icons.textures.size() && icons.textures[index]) {
        p.image(icons.textures[index], r, {}, {0, 0}, {1, 1}, kWhite);
        return;
    }
    const float h = float(index) * 0.137f;
    const Rgba colour = hsv_tile_colour(h - std::floor(h), 0.55f, 0.75f);
    const Rect tile = r.shrunk(0.14f * r.width());
    p.fill_rect(tile, Radii::all(2), colour);
    p.stroke_rect(tile, Radii::all(2), 1.5f, {0, 0, 0, 200}, StrokeSide::Inside);
    const std::string& name = icons.names[index];
    std::string letter = name.empty() ? "?" : name.substr(0, first_char_length(name));
    if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z') letter[0] = char(letter[0] - 'a' + 'A');
    const Font font{Family::MorrowfenBody, std::max(0.6f * tile.height(), 9.0f)};
    const ImVec2 size = text_size(p.ctx(), font, letter);
    p.text(align_rect(tile.center(), {1, 1}, size).min(), font, kHudText, letter);
}

void remove_marker(save::MapState& map, size_t index) {
    if (index >= map.markers.size()) return;
    const save::Marker gone = map.markers[index];
    map.markers.erase(map.markers.begin() + std::ptrdiff_t(index));
    if (map.route) {
        const float dx = (*map.route)[0] - gone.x, dz = (*map.route)[1] - gone.z;
        if (std::sqrt(dx * dx + dz * dz) < 0.5f) map.route.reset();
    }
}

MarkerDialog edit_marker_dialog(const MapView& view, const save::MapState& map, size_t index) {
    const save::Marker& m = map.markers.at(index);
    return {index, m.label, {m.x, m.z}, marker_icon_index(view.icons.names, m.icon).value_or(0)};
}

MarkerDialog new_marker_dialog(const MapView& view, ImVec2 position) {
    return {std::nullopt, {}, position, view.last_icon};
}

std::string trim_label(std::string_view text) {
    size_t len = 0;
    while (!text.empty() && is_space_at(text, 0, len))
        text.remove_prefix(len);
    for (bool cut = true; cut && !text.empty();) {
        cut = false;
        for (size_t back = 1; back <= std::min<size_t>(3, text.size()); ++back)
            if (is_space_at(text, text.size() - back, len) && len == back) {
                text.remove_suffix(back);
                cut = true;
                break;
            }
    }
    return std::string(text);
}

std::optional<std::string_view> resolve_marker_dialog(MapView& view, save::MapState& map,
                                                      MarkerDialogRequest request) {
    if (!view.marker_dialog) return std::nullopt;
    MarkerDialog& d = *view.marker_dialog;
    if (request.navigate) {
        map.route = std::array<float, 2>{d.position.x, d.position.y};
        view.marker_dialog.reset();
        return "ui_click";
    }
    if (request.remove) {
        if (d.edit && *d.edit < map.markers.size()) remove_marker(map, *d.edit);
        view.marker_dialog.reset();
        return "ui_close";
    }
    if (request.place) {
        save::Marker m;
        m.x = d.position.x;
        m.z = d.position.y;
        m.icon = d.icon < view.icons.names.size() ? view.icons.names[d.icon] : std::string("flag");
        m.label = trim_label(d.label);
        view.last_icon = d.icon;
        if (d.edit && *d.edit < map.markers.size()) {
            map.markers[*d.edit] = std::move(m);
        } else {
            map.route = std::array<float, 2>{m.x, m.z};
            map.markers.push_back(std::move(m));
        }
        view.marker_dialog.reset();
        return "ui_click";
    }
    return std::nullopt;
}

void marker_dialog(UiState& ui, UiContext& ctx, const Rect& screen, float s, save::MapState& map) {
    MapView& view = ui.map;
    if (!view.marker_dialog) return;
    MarkerDialog& d = *view.marker_dialog;
    const bool editing = d.edit.has_value();
    const size_t n = view.icons.names.size();
    const size_t rows = std::max<size_t>(1, (n + 7) / 8);
    const float w = 462 * s, h = 150 * s + 52 * s * float(rows);
    const Rect panel = Rect::centered(screen.center(), w, h);
    const float L = panel.x0, T = panel.y0, R = panel.x1, B = panel.y1;
    const Painter p = Painter::root(ctx);

    // 1. The frame.
    paint_chamfered_rect(p, panel.moved(0, 8 * s), 12 * s, {0, 0, 0, 120}, {});
    paint_chamfered_rect(p, panel, 12 * s, {10, 18, 15, 246}, {1.0f, {93, 78, 50, 102}});
    p.segment({L + 24 * s, T}, {L + 96 * s, T}, 2 * s, opaque(232, 194, 124));
    const Font title_font{Family::MorrowfenSerif, 28 * s};
    p.text({L + 23 * s, T + 16 * s}, title_font, kHudText,
           translate(editing ? "hud.map.edit_marker" : "hud.map.new_marker"));
    const std::string where = "X " + whole_number(d.position.x) + "  Z " + whole_number(d.position.y);
    const Font small = hud_font(Family::Proportional, 12, s);
    p.text(align_rect({R - 23 * s, T + 30 * s}, {2, 1}, text_size(ctx, small, where)).min(), small,
           opaque(192, 186, 166), where);

    // 2. The icon grid.
    bool double_clicked = false;
    for (size_t i = 0; i < n; ++i) {
        const Rect cell = Rect::from_size(L + 23 * s + float(i % 8) * 52 * s,
                                          T + 58 * s + float(i / 8) * 52 * s, 46 * s, 46 * s);
        const HotResponse hr =
            hot_response(ctx, cell, id_with(make_id("morrowfen.map.icon"), int64_t(i)), true);
        const Response& r = hr.response;
        if (i == d.icon) {
            paint_chamfered_rect(p, cell, 5 * s, {64, 53, 34, 70}, {2.0f, opaque(232, 194, 124)});
        } else {
            paint_chamfered_rect(p, cell, 5 * s, at_alpha(255, 240, 210, r.hovered ? 26 : 10),
                                 {1.0f, r.hovered ? Rgba{150, 145, 131, 153} : Rgba{35, 29, 19, 38}});
        }
        paint_marker_icon(view.icons, p, i, cell.shrunk(4 * s));
        if (r.clicked) {
            d.icon = i;
            ui.ui_sounds.push_back("ui_click");
        }
        if (r.double_clicked) {
            d.icon = i;
            double_clicked = true;
        }
    }

    // 3. The label.
    const float Y = T + 64 * s + 52 * s * float(rows);
    paint_chamfered_rect(p, {L + 23 * s, Y, L + 209 * s, Y + 34 * s}, 6 * s, {12, 24, 29, 244},
                         {1.0f, {104, 87, 56, 115}});
    const bool has_focus = ImGui::GetActiveID() == ImGui::GetID("##morrowfen.map.label");
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(242 / 255.0f, 246 / 255.0f, 244 / 255.0f, 1.0f));
    text_field(ctx, {L + 32 * s, Y + 6 * s, L + 200 * s, Y + 28 * s}, "morrowfen.map.label", d.label,
               kMarkerLabelLimit, translate("hud.map.label_hint"), hud_font(Family::Proportional, 14, s),
               !has_focus);
    ImGui::PopStyleColor(2);

    // 4. Place.
    const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    MarkerDialogRequest request;
    request.place = menu_button(ctx, {L + 219 * s, Y, L + 337 * s, Y + 34 * s}, translate("hud.map.place"),
                                MenuButtonLook::Gold, s, 1.0f, std::nullopt)
                        .clicked ||
                    enter || double_clicked;

    // 5. Cancel or remove, and navigate.
    const bool second = menu_button(ctx, {L + 345 * s, Y, L + 439 * s, Y + 34 * s},
                                    translate(editing ? "hud.map.remove" : "hud.map.cancel"),
                                    MenuButtonLook::Bare, s, 1.0f, std::nullopt)
                            .clicked;
    if (second && !editing) {
        view.marker_dialog.reset();
        ui.ui_sounds.push_back("ui_close");
        return;
    }
    request.remove = second;
    if (editing)
        request.navigate =
            menu_button(ctx, {R - 141 * s, B - 34 * s, R - 23 * s, B - 8 * s}, translate("hud.map.navigate"),
                        MenuButtonLook::Gold, s, 1.0f, std::nullopt)
                .clicked;

    // 6. The key line.
    const Font keys = hud_font(Family::Proportional, 11.5f, s);
    const std::string key_line = translate("hud.map.dialog_keys");
    p.text(align_rect({L + 23 * s, B - 18 * s}, {0, 1}, text_size(ctx, keys, key_line)).min(), keys,
           {154, 149, 133, 204}, key_line);

    // The shield goes last, so the widgets above take the pointer first and the rest of the panel
    // keeps it from the map.
    const Rect shield = panel.intersect(p.clip());
    const ImRect bb(shield.min(), shield.max());
    const Id shield_id = make_id("morrowfen.map.dialog");
    if (ImGui::ItemAdd(bb, shield_id)) {
        bool hovered = false, held = false;
        ImGui::ButtonBehavior(bb, shield_id, &hovered, &held);
    }

    // 7. Resolve.
    if (const auto sound = resolve_marker_dialog(view, map, request)) ui.ui_sounds.emplace_back(*sound);
}

}  // namespace mf::ui
