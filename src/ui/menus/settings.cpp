#include "ui/menus/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imgui_internal.h"
#include "save/languages.h"
#include "save/settings.h"
#include "ui/menus/brand.h"
#include "ui/menus/pieces.h"
#include "ui/toolkit/text.h"
#include "world/core/detail_level.h"
#include "world/core/view_range.h"

namespace mf::ui {
namespace {

// A tab body: the painter (with the tab's fade), its top-left corner, right edge and width.
struct TabArea {
    const Painter& p;
    float left, top, right, width, s;
};

float settings_unit(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

uint8_t settings_radius(float r) {
    return uint8_t(std::clamp(std::round(r), 0.0f, 255.0f));
}

bool settings_key_pressed(ImGuiKey_ key) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true);
}

void push_settings_click(std::vector<UiAction>& actions) {
    actions.push_back(action::Click{});
}

// A label and its hint under it, both cut to `width`.
void settings_label_and_hint(const TabArea& a, float x, float y, std::string_view label,
                             std::string_view hint, float width) {
    anchored_text(a.p, {x, y}, {0, 2}, label, strong(16, a.s), kCream, width);
    anchored_text(a.p, {x, y + 4 * a.s}, {0, 0}, hint, body(12.5f, a.s), kMist, width);
}

// ---- Audio ----

struct SliderMemory {
    bool held = false;
    bool dragging = false;
};

// One volume slider over (x0, y − 18)–(x1, y + 18); edits `value` and appends its clicks.
void volume_slider(UiContext& ctx, const TabArea& a, int row, float x0, float x1, float y, uint8_t& value,
                   std::vector<UiAction>& actions) {
    const float s = a.s;
    const Id id = id_with(id_with(make_id("tovalin.slider"), "volume"), int64_t(row));
    const Rect r = Rect{x0, y - 18 * s, x1, y + 18 * s}.intersect(a.p.clip());
    bool hovered = false, held = false, pressed = false;
    const ImRect bb(r.min(), r.max());
    ImGui::ItemSize(bb);
    if (r.width() > 0 && r.height() > 0 && ImGui::ItemAdd(bb, id)) {
        // A held slider stays the toolkit's active item over the frames of its drag.
        ImGui::KeepAliveID(id);
        pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    }
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    auto memory = temp_get<SliderMemory>(ctx, id);
    if (!memory) {
        memory = std::make_shared<SliderMemory>();
        temp_set(ctx, id, memory);
    }
    const ImGuiIO& io = ImGui::GetIO();
    // A drag: the button held since an earlier frame with the pointer moved since the press.
    const bool dragging = held && memory->held && io.MouseDragMaxDistanceSqr[0] > 0.0f;
    const bool drag_ended = memory->dragging && !dragging;
    memory->held = held;
    memory->dragging = dragging;
    const bool focused = ImGui::GetFocusID() == id;

    const float len = x1 - x0;
    int v = value;
    const float px = io.MousePos.x;
    if ((held || pressed) && ImGui::IsMousePosValid() && std::isfinite(px) && len > 0)
        v = int(std::round(settings_unit((px - x0) / len) * 100.0f));
    if (focused)
        v += 5 *
             (int(settings_key_pressed(ImGuiKey_RightArrow)) - int(settings_key_pressed(ImGuiKey_LeftArrow)));
    v = std::clamp(v, 0, 100);
    const bool changed = v != value;
    value = uint8_t(v);
    // A drag clicks once, at its end; a press or a key step that moves the value clicks at once.
    if ((changed && !dragging) || (!changed && drag_ended)) push_settings_click(actions);

    const bool active = focused || hovered || held;
    const Painter& p = a.p;
    const Radii rad = Radii::all(float(settings_radius(7 * s)));
    p.fill_rect({x0, y - 7 * s + 3 * s, x1, y + 7 * s + 3 * s}, rad, kNavy);
    p.fill_rect({x0, y - 7 * s, x1, y + 7 * s}, rad, kIndigo);
    const float f = x0 + float(std::min<int>(value, 100)) * len / 100.0f;
    if (f > x0 + 1.0f)
        p.fill_rect({x0, y - 7 * s, std::max(f, x0 + 14 * s), y + 7 * s}, rad, active ? kGold : kOrange);
    p.stroke_rect({x0, y - 7 * s, x1, y + 7 * s}, rad, 2 * s, kNavy, StrokeSide::Inside);
    voxel_cube(p, {f, y}, (active ? 0.55f * 26 : 0.55f * 23) * s, active ? kYellow : kCream);
}

void audio_tab(UiContext& ctx, const TabArea& a, save::Settings& settings, std::vector<UiAction>& actions) {
    const float s = a.s;
    paint_section_heading(a.p, {a.left, a.top}, translate("settings.audio.volume"), s);
    const float lw = std::min(0.42f * a.width, 340 * s);
    const float x0 = a.left + lw, x1 = a.right - 90 * s;
    struct Row {
        const char* key;
        uint8_t save::Settings::*field;
    };
    static constexpr Row rows[] = {{"master", &save::Settings::master_volume},
                                   {"effects", &save::Settings::effects_volume},
                                   {"ambience", &save::Settings::ambience_volume},
                                   {"music", &save::Settings::music_volume}};
    for (int i = 0; i < 4; ++i) {
        const float y = a.top + (64 + 74 * float(i)) * s;
        const std::string key = std::string("settings.audio.") + rows[i].key;
        settings_label_and_hint(a, a.left, y, translate(key), translate(key + "_hint"), lw - 16 * s);
        uint8_t& value = settings.*rows[i].field;
        volume_slider(ctx, a, i, x0, x1, y, value, actions);
        if (value != 0)
            anchored_text(a.p, {a.right, y}, {2, 1}, fmt::format("{}%", value), display(20, s), kCream,
                          90 * s);
        else
            anchored_text(a.p, {a.right, y}, {2, 1}, translate("settings.audio.muted"), display(20, s), kMist,
                          90 * s);
    }
}

// ---- Graphics ----

// Chip i of a row of preset chips `width` wide, `y` below the tab's top.
Response preset_chip(UiContext& ctx, const TabArea& a, size_t i, float width, float y, std::string_view id,
                     std::string_view key, bool chosen) {
    const Rect r = Rect::from_size(a.left + float(i) * (width + 6 * a.s), a.top + y * a.s, width, 40 * a.s);
    return brand_chip(ctx, r, key_id(id, int64_t(i)), translate("settings.preset." + std::string(key)),
                      chosen, a.s);
}

void graphics_tab(UiContext& ctx, const TabArea& a, save::Settings& settings,
                  std::vector<UiAction>& actions) {
    const float s = a.s, left = a.left, top = a.top, W = a.width;
    const float column = W - 174 * s;
    const Painter& p = a.p;
    auto title = [&](float y, std::string_view key) {
        settings_label_and_hint(a, left, top + y * s, translate(key), translate(std::string(key) + "_hint"),
                                column);
    };
    title(30, "settings.graphics.view");
    const size_t view = world::nearest_view_preset(settings.view_distance);
    const float cw = (W - 216 * s) / 8;
    for (size_t i = 0; i < world::kViewPresets.size(); ++i) {
        const world::ViewPreset& preset = world::kViewPresets[i];
        const Response resp = preset_chip(ctx, a, i, cw, 58, "view", preset.key, i == view);
        const std::string note = view_memory_note(preset.radius);
        hover_text(resp, note.empty() ? view_metres_text(preset.radius)
                                      : view_metres_text(preset.radius) + " · " + note);
        if (resp.clicked && i != view) {
            settings.view_distance = preset.radius;
            push_settings_click(actions);
            actions.push_back(action::SetViewDistance{preset.radius});
        }
    }
    anchored_text(p, {left, top + 114 * s}, {0, 0}, view_line(settings.view_distance), strong(13, s), kSky,
                  column);
    if (const std::string note = view_memory_note(settings.view_distance); !note.empty())
        anchored_text(p, {left, top + 136 * s}, {0, 0}, note, body(12, s), kMist, column);

    title(170, "settings.graphics.detail");
    const size_t detail = world::clamp_detail_level(settings.detail_distance);
    const float dw = (W - 204 * s) / 6;
    for (size_t i = 0; i < world::kDetailPresets.size(); ++i) {
        const world::DetailPreset& preset = world::kDetailPresets[i];
        const Response resp = preset_chip(ctx, a, i, dw, 198, "detail", preset.key, i == detail);
        hover_text(resp, fmt::format("×{:.1f}", preset.factor));
        if (resp.clicked && i != detail) {
            settings.detail_distance = uint8_t(i);
            push_settings_click(actions);
            actions.push_back(action::SetDetail{uint8_t(i)});
        }
    }
    anchored_text(p, {left, top + 254 * s}, {0, 0}, detail_line(settings.detail_distance), strong(13, s),
                  kSky, column);
    const float h = wrapped_text(p, {left, top + 282 * s}, translate("settings.graphics.cost"), body(12, s),
                                 kMist, column);
    wrapped_text(p, {left, top + 288 * s + h}, translate("settings.graphics.f3"), body(12, s), kMist, column);

    // The streamed disc around the player's chunk, cut at 24 chunks.
    const Rect square{a.right - 150 * s, top + 20 * s, a.right, top + 170 * s};
    p.fill_rect(square, Radii::all(float(settings_radius(10 * s))), kNavy);
    p.stroke_rect(square, Radii::all(float(settings_radius(10 * s))), 2 * s, kIndigo, StrokeSide::Inside);
    const float pitch = 136 * s / 49;
    const float side = std::max(pitch - s, 1.0f);
    for (int32_t dz = -24; dz <= 24; ++dz)
        for (int32_t dx = -24; dx <= 24; ++dx) {
            const float x = square.x0 + 7 * s + float(dx + 24) * pitch;
            const float y = square.y0 + 7 * s + float(dz + 24) * pitch;
            p.fill_rect(Rect::from_size(x, y, side, side), {},
                        view_preview_color(dx, dz, settings.view_distance));
        }
}

// ---- Controls ----

constexpr KeyHelpRow kMovement[] = {{"move", "WASD / ZQSD"}, {"look", "mouse"},  {"sprint", "Shift"},
                                    {"jump", "Space"},       {"crouch", "Ctrl"}, {"hang", "hang_keys"}};
constexpr KeyHelpRow kCombat[] = {
    {"combo", "left_click"}, {"guard", "right_click"}, {"heavy", "Q / A"}, {"throw", "P"}};
constexpr KeyHelpRow kSurvival[] = {{"slot", "1–9"},        {"inventory", "E"},       {"mine", "hold_left"},
                                    {"use", "right_click"}, {"place", "right_click"}, {"craft", "C"},
                                    {"respawn", "Enter"}};
constexpr KeyHelpRow kWorldKeys[] = {{"camera", "F5"},        {"map", "M"},
                                     {"chat", "T / /"},       {"flight", "Space ×2"},
                                     {"boost", "hold_shift"}, {"pause", "Esc"}};
constexpr KeyHelpTable kKeyHelp[] = {
    {"movement", kMovement}, {"combat", kCombat}, {"survival", kSurvival}, {"world", kWorldKeys}};

void controls_tab(const TabArea& a) {
    const float s = a.s;
    const float cw = (a.width - 40 * s) / 2;
    float x[2] = {a.left, a.left + cw + 40 * s};
    float y[2] = {a.top, a.top};
    for (size_t t = 0; t < std::size(kKeyHelp); ++t) {
        const size_t c = t < 2 ? 0 : 1;
        const KeyHelpTable& table = kKeyHelp[t];
        paint_section_heading(a.p, {x[c], y[c]}, translate("settings.controls." + std::string(table.name)),
                              s);
        for (size_t k = 0; k < table.rows.size(); ++k) {
            const float row_y = y[c] + (34 + 25 * float(k)) * s;
            const float kw = key_cap(a.p, {x[c] + cw, row_y}, key_help_text(table.rows[k].key), s);
            const std::string label = translate("settings.controls." + std::string(table.rows[k].action));
            const float aw = cw - kw - 12 * s;
            Font font = body(13.5f, s);
            const float g = text_size(a.p.ctx(), font, label).x;
            // Too wide: the label shrinks to fit, down to 62 % of its size (nor below 8 points).
            if (g > aw && g > 0)
                font.size =
                    std::max(std::min(font.size, std::max(0.62f * font.size, 8.0f)), font.size * aw / g);
            const std::string line = truncate_text(a.p.ctx(), font, label, std::max(aw, 1.0f), 1);
            const ImVec2 size = text_size(a.p.ctx(), font, line);
            a.p.text({x[c], row_y - size.y / 2}, font, kCream, line);
        }
        y[c] += (25 * float(table.rows.size()) + 54) * s;
    }
}

// ---- Game ----

void game_tab(const TabArea& a) {
    const float s = a.s, left = a.left, top = a.top;
    paint_section_heading(a.p, {left, top}, translate("settings.game.presentation"), s);
    settings_label_and_hint(a, left + 12 * s, top + 58 * s, translate("settings.game.bodies"),
                            translate("settings.game.bodies_hint"), a.width - 24 * s);
    paint_section_heading(a.p, {left, top + 110 * s}, translate("settings.game.chat"), s);
    static constexpr std::pair<const char*, const char*> rows[] = {
        {"mode", "/gc dreamer"}, {"weather", "/weather rain"}, {"time", "/time sunset"}};
    for (size_t k = 0; k < std::size(rows); ++k) {
        const float y = top + (170 + 58 * float(k)) * s;
        const std::string key = std::string("settings.game.") + rows[k].first;
        settings_label_and_hint(a, left + 12 * s, y, translate(key), translate(key + "_hint"),
                                a.width - 180 * s);
        key_cap(a.p, {a.right, y}, rows[k].second, s);
    }
}

// ---- Language ----

void language_tab(UiContext& ctx, const TabArea& a, save::Settings& settings,
                  std::vector<UiAction>& actions) {
    const float s = a.s, left = a.left, top = a.top, W = a.width;
    const Painter& p = a.p;
    paint_section_heading(p, {left, top}, translate("settings.language.title"), s);
    wrapped_text(p, {left, top + 26 * s}, translate("settings.language.hint"), body(13, s), kMist, W);
    const float tw = (W - 42 * s) / 4;
    for (size_t i = 0; i < save::kLanguages.size(); ++i) {
        const save::LanguageRow& row = save::kLanguages[i];
        const bool selected = settings.language == row.code;
        const Rect tile = Rect::from_size(left + float(i % 4) * (tw + 14 * s),
                                          top + (70 + float(i / 4) * 100) * s, tw, 86 * s);
        const HotResponse h = hot_response(ctx, tile, id_with(make_id("tovalin.lang"), row.code), true);
        const float t = settings_unit(h.hot);
        const Rgba fill = selected ? mix(kOrange, kGold, t) : mix(kIndigo, opaque(40, 54, 136), t);
        const Rgba edge = selected ? opaque(212, 57, 2) : kNavy;
        const Rect face = raised_button_body(p, tile, fill, edge, h.hot, h.held, s);
        const Rect flag = Rect::centered({face.x0 + 46 * s, face.center().y}, 54 * s, 36 * s);
        paint_flag(p.with_clip(flag.intersect(p.clip())), flag, row.code);
        p.stroke_rect(flag, Radii::all(float(settings_radius(3 * s))), 2 * s, kNavy, StrokeSide::Outside);
        anchored_text(p, {flag.x1 + 14 * s, face.center().y}, {0, 1}, row.name, display(20, s), kCream,
                      face.x1 - flag.x1 - 20 * s);
        if (h.response.clicked && !selected) {
            if (const auto code = save::canonical_language_code(row.code)) {
                settings.language = std::string(*code);
                set_language(*code);
                push_settings_click(actions);
            }
        }
    }
}

char32_t settings_upper_of(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    // Latin Extended-A pairs: upper even, lower odd; between them two runs the other way round.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
}

}  // namespace

std::string upper_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : code_points(text)) {
        if (c == 0xDF) {
            out += "SS";
            continue;
        }
        append_utf8(out, settings_upper_of(c));
    }
    return out;
}

void paint_section_heading(const Painter& p, ImVec2 at, std::string_view text, float s) {
    anchored_text(p, at, {0, 0}, upper_case(text), display(16, s), kGold, 420 * s);
}

bool in_view_disc(int32_t dx, int32_t dz, int32_t radius) {
    return int64_t(dx) * dx + int64_t(dz) * dz <= int64_t(radius) * (int64_t(radius) + 1);
}

Rgba view_preview_color(int32_t dx, int32_t dz, int32_t radius) {
    if (dx == 0 && dz == 0) return kOrange;
    if (!in_view_disc(dx, dz, radius)) return {8, 13, 15, 15};
    const float t = settings_unit(float(std::max(std::abs(dx), std::abs(dz))) / 25.0f * 0.7f);
    return mix(opaque(136, 242, 3), kIndigo, t);
}

std::string view_metres_text(int32_t radius) {
    return fmt::format("{:.0f} m", world::view_distance_of(radius));
}

std::string view_line(int32_t view_distance) {
    const std::string chunks = std::to_string(view_distance);
    const std::string km = fmt::format("{:.1f}", world::far_distance_of(view_distance) / 1000.0f);
    return tr_args("settings.graphics.view_line", {{"chunks", chunks}, {"km", km}});
}

std::string view_memory_note(int32_t view_distance) {
    const int32_t radius = world::view_preset_at_or_above(view_distance);
    for (size_t i = 0; i < world::kViewPresets.size(); ++i) {
        if (world::kViewPresets[i].radius != radius) continue;
        if (kViewPeakMib[i] <= 1024) return {};
        return tr_args("settings.graphics.view_memory",
                       {{"gb", fmt::format("{:.1f}", kViewPeakMib[i] / 1024.0)}});
    }
    return {};
}

std::string detail_line(uint8_t detail_distance) {
    const float m = world::detail_factor_of(detail_distance);
    const std::string grass = fmt::format("{:.0f}", m * 58.0f);
    const std::string trees = fmt::format("{:.0f}", m * 82.0f);
    return tr_args("settings.graphics.detail_line", {{"grass", grass}, {"trees", trees}});
}

std::span<const KeyHelpTable> key_help_tables() {
    return kKeyHelp;
}

std::string key_help_text(std::string_view key) {
    const bool message = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || c == '_';
    });
    return message ? translate("settings.key." + std::string(key)) : std::string(key);
}

void paint_flag(const Painter& p, const Rect& r, std::string_view code) {
    const save::LanguageRow* row = save::language_row(code);
    const save::LanguageFlag& flag = (row ? *row : save::kLanguages.front()).flag;
    Rgba c[3];
    for (size_t k = 0; k < 3; ++k)
        c[k] = opaque(flag.colours[k].r, flag.colours[k].g, flag.colours[k].b);
    const float w = r.width(), h = r.height();
    switch (flag.pattern) {
        case save::FlagPattern::VerticalThirds:
            for (int k = 0; k < 3; ++k)
                p.fill_rect(Rect::from_size(r.x0 + float(k) * w / 3, r.y0, w / 3 + 0.5f, h), {}, c[k]);
            break;
        case save::FlagPattern::HorizontalThirds:
            for (int k = 0; k < 3; ++k)
                p.fill_rect(Rect::from_size(r.x0, r.y0 + float(k) * h / 3, w, h / 3 + 0.5f), {}, c[k]);
            break;
        case save::FlagPattern::HorizontalHalves:
            p.fill_rect(r, {}, c[0]);
            p.fill_rect({r.x0, r.center().y, r.x1, r.y1}, {}, c[1]);
            break;
        case save::FlagPattern::MiddleBand:
            p.fill_rect(r, {}, c[0]);
            p.fill_rect({r.x0, r.y0 + h / 4, r.x1, r.y0 + 3 * h / 4}, {}, c[1]);
            break;
        case save::FlagPattern::SideBandDisc:
            p.fill_rect(r, {}, c[0]);
            p.fill_rect({r.x0, r.y0, r.x0 + 0.4f * w, r.y1}, {}, c[1]);
            p.circle({r.x0 + 0.4f * w, r.center().y}, 0.22f * h, c[2]);
            break;
        case save::FlagPattern::Crosses: {
            p.fill_rect(r, {}, c[0]);
            for (const auto& [a, b] :
                 {std::pair{r.min(), r.max()}, std::pair{ImVec2{r.x0, r.y1}, ImVec2{r.x1, r.y0}}}) {
                p.segment(a, b, 0.2f * h, c[1]);
                p.segment(a, b, 0.08f * h, c[2]);
            }
            const ImVec2 m = r.center();
            p.fill_rect({r.x0, m.y - 0.17f * h, r.x1, m.y + 0.17f * h}, {}, c[1]);
            p.fill_rect({m.x - 0.17f * h, r.y0, m.x + 0.17f * h, r.y1}, {}, c[1]);
            p.fill_rect({r.x0, m.y - 0.1f * h, r.x1, m.y + 0.1f * h}, {}, c[2]);
            p.fill_rect({m.x - 0.1f * h, r.y0, m.x + 0.1f * h, r.y1}, {}, c[2]);
            break;
        }
    }
}

void settings_menu(UiState& ui, UiContext& ctx, const Rect& area, float s, float appear, double now,
                   save::Settings& settings, std::vector<UiAction>& actions) {
    // Card and frame.
    auto side = [&](float room, float most) {
        const float v = std::min(room - 60 * s, most * s);
        return std::isnan(v) ? room : v;
    };
    const float cw = side(area.width(), 980), ch = side(area.height(), 600);
    const Rect card = Rect::centered({area.center().x, area.center().y + (1 - appear) * 24 * s}, cw, ch);
    const Painter root = Painter::root(ctx);
    const Painter p = std::isfinite(appear) ? root.with_opacity(settings_unit(appear)) : root;
    menu_panel(p, card, s);
    const Rect content = card.shrunk(30 * s, 24 * s);
    const float W = content.width();
    outlined_text(p, content.min(), {0, 0}, translate("settings.title"), display(40, s), kCream, s);

    const Rect back{content.x1 - 170 * s, content.y0 + 2 * s, content.x1, content.y0 + 48 * s};
    if (brand_button(ctx, back, "settings.back", "‹  " + translate("menu.back"), BrandStyle::Muted, s)
            .clicked) {
        go_back(ui);
        if (ui.page != MenuPage::SettingsPage) return;
    }

    // Page Down and Page Up step through the tabs, wrapping; held keys repeat.
    const int step =
        int(settings_key_pressed(ImGuiKey_PageDown)) - int(settings_key_pressed(ImGuiKey_PageUp));
    if (step != 0) {
        ui.settings_tab = uint8_t(((int(ui.settings_tab) + step) % 5 + 5) % 5);
        ui.settings_tab_changed_at = now;
        push_settings_click(actions);
    }
    const float chip_w = std::min((W - 40 * s) / 5, 170 * s);
    for (uint8_t i = 0; i < 5; ++i) {
        const Rect r =
            Rect::from_size(content.x0 + float(i) * (chip_w + 10 * s), content.y0 + 66 * s, chip_w, 44 * s);
        const Response resp = brand_chip(ctx, r, key_id("settings.tab", i), translate(kSettingsTabKeys[i]),
                                         ui.settings_tab == i, s);
        if (resp.clicked && now - ui.page_changed_at >= 0.05 && i != ui.settings_tab) {
            ui.settings_tab = i;
            ui.settings_tab_changed_at = now;
            push_settings_click(actions);
        }
    }
    ui.settings_tab = std::min<uint8_t>(ui.settings_tab, 4);

    // The new tab slides up 8 points and fades in over 0.2 s.
    const float k = 1.0f - settings_unit(float((now - ui.settings_tab_changed_at) / 0.2));
    const float e = std::isfinite(k) ? 1.0f - k * k * k : 1.0f;
    const float top = content.y0 + 132 * s + (1 - e) * 8 * s;
    const Rect well = Rect{content.x0, top, content.x1, content.y1}.shrunk(-10 * s);
    p.fill_rect(well, Radii::all(float(settings_radius(12 * s))), {3, 5, 22, 140});
    p.stroke_rect(well, Radii::all(float(settings_radius(12 * s))), 1.5f * s, {16, 26, 30, 30},
                  StrokeSide::Inside);

    const Painter body_painter = p.with_opacity(e);
    const TabArea a{body_painter, content.x0, top, content.x1, W, s};
    switch (SettingsTab(ui.settings_tab)) {
        case SettingsTab::Audio:
            audio_tab(ctx, a, settings, actions);
            break;
        case SettingsTab::Graphics:
            graphics_tab(ctx, a, settings, actions);
            break;
        case SettingsTab::Controls:
            controls_tab(a);
            break;
        case SettingsTab::Game:
            game_tab(a);
            break;
        case SettingsTab::Language:
            language_tab(ctx, a, settings, actions);
            break;
    }
}

}  // namespace mf::ui
