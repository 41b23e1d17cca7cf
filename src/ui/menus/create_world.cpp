// World creation: the dialog, its option pages and the one-line summary of a world's options.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include "base/text.h"
#include "imgui_internal.h"
#include "ui/menus/brand.h"
#include "ui/menus/menus.h"
#include "ui/menus/pieces.h"
#include "ui/pictures/menu_art.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/text_rows.h"
#include "world/climate/ext_biomes.h"
#include "world/seeds/options_json.h"

namespace mf::ui {
namespace {

using world::Difficulty;
using world::GeneratorOptions;
using world::OreAbundance;
using world::StartTime;
using world::WorldType;

// The world type's saved name, which its art and texts are keyed by; a byte past the types reads
// as the first, "default".
std::string type_name(WorldType t) {
    constexpr auto kNames = world::json_names(base::json::Tag<WorldType>{});
    const auto k = static_cast<std::size_t>(t);
    return std::string(k < kNames.size() ? kNames[k] : kNames[0]);
}

struct Preset {
    const char* name;
    bool dreamer;
    WorldType type;
    bool structures, hostile, day_cycle, weather, starter_kit, cities;
    Difficulty difficulty;
    OreAbundance ores;
    StartTime start;
};
constexpr std::array<Preset, 6> kPresets{{
    {"classic", false, WorldType::Default, true, true, true, true, false, true, Difficulty::Normal,
     OreAbundance::Normal, StartTime::Default},
    {"creative_flat", true, WorldType::Flat, false, false, true, false, false, false, Difficulty::Normal,
     OreAbundance::Normal, StartTime::Noon},
    {"peaceful_islands", false, WorldType::Islands, true, false, true, true, true, true, Difficulty::Easy,
     OreAbundance::Normal, StartTime::Default},
    {"hardcore", false, WorldType::Default, true, true, true, true, false, true, Difficulty::Hard,
     OreAbundance::Rare, StartTime::Night},
    {"endless_sunset", false, WorldType::Default, true, true, false, false, false, true, Difficulty::Normal,
     OreAbundance::Normal, StartTime::Sunset},
    {"treasure", false, WorldType::Default, true, true, true, true, true, true, Difficulty::Normal,
     OreAbundance::Rich, StartTime::Default},
}};

GeneratorOptions preset_options(const Preset& p) {
    GeneratorOptions o;
    o.world_type = p.type;
    o.hell = o.space = o.caves = true;
    o.structures = p.structures;
    o.hostile_creatures = p.hostile;
    o.day_cycle = p.day_cycle;
    o.weather = p.weather;
    o.starter_kit = p.starter_kit;
    o.cities = p.cities;
    o.difficulty = p.difficulty;
    o.ores = p.ores;
    o.start_time = p.start;
    return o;
}

// The new-world options: the "classic" preset.
GeneratorOptions default_options() {
    return preset_options(kPresets[0]);
}

size_t utf8_length(std::string_view s) {
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// The first `n` characters of `s`.
std::string utf8_prefix(std::string_view s, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((uint8_t(s[i]) & 0xC0) != 0x80) {
            if (count == n) return std::string(s.substr(0, i));
            ++count;
        }
    }
    return std::string(s);
}

std::string_view trim_spaces(std::string_view s) {
    s = base::trim_blank(s);
    // The no-break and ideographic spaces count too.
    for (std::string_view ws : {"\u00A0", "\u3000", "\u2007", "\u202F"}) {
        while (s.starts_with(ws))
            s.remove_prefix(ws.size());
        while (s.ends_with(ws))
            s.remove_suffix(ws.size());
    }
    return s;
}

int char_limit_filter(ImGuiInputTextCallbackData* data) {
    const size_t limit = *static_cast<size_t*>(data->UserData);
    return utf8_length(std::string_view(data->Buf ? data->Buf : "")) >= limit ? 1 : 0;
}

struct FieldBuffer {
    char bytes[256] = {};
};

}  // namespace

// A single-line text field placed in `r`, bound to `text`, at most `limit` characters; answers
// whether it holds the keyboard focus.
bool text_field(UiContext& ctx, const Rect& r, std::string_view id_text, std::string& text, size_t limit,
                std::string_view hint, Font font, bool request_focus) {
    const Id id = make_id(id_text);
    auto buf = temp_get<FieldBuffer>(ctx, id);
    if (!buf) {
        buf = std::make_shared<FieldBuffer>();
        temp_set(ctx, id, buf);
    }
    std::strncpy(buf->bytes, text.c_str(), sizeof buf->bytes - 1);
    ImFont* f = pick_font(ctx, font);
    ImGui::SetCursorScreenPos({r.x0, r.center().y - font.size / 2});
    ImGui::PushFont(f);
    ImGui::SetWindowFontScale(font.size / f->FontSize);
    ImGui::PushItemWidth(r.width());
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImVec4(106 / 153.0f, 112 / 153.0f, 138 / 153.0f, 0.6f));
    if (request_focus) ImGui::SetKeyboardFocusHere();
    const std::string label = "##" + std::string(id_text);
    const std::string hint_text(hint);
    ImGui::InputTextWithHint(label.c_str(), hint_text.c_str(), buf->bytes, sizeof buf->bytes,
                             ImGuiInputTextFlags_CallbackCharFilter, char_limit_filter, &limit);
    const bool focused = ImGui::IsItemActive();
    ImGui::PopStyleColor();
    ImGui::PopItemWidth();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
    text = buf->bytes;
    return focused;
}

std::optional<size_t> matching_preset(const CreateWorldForm& form) {
    for (size_t i = 0; i < kPresets.size(); ++i) {
        GeneratorOptions want = preset_options(kPresets[i]);
        if (form.options == want && form.dreamer == kPresets[i].dreamer) return i;
    }
    return std::nullopt;
}

std::optional<uint64_t> seed_from_text(std::string_view text) {
    const std::string_view t = trim_spaces(text);
    if (t.empty()) return std::nullopt;
    auto digits = [](std::string_view d) {
        return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::string_view u = t.starts_with('+') ? t.substr(1) : t;
    if (digits(u)) {
        uint64_t v = 0;
        const auto [end, ec] = std::from_chars(u.data(), u.data() + u.size(), v);
        if (ec == std::errc() && end == u.data() + u.size()) return v;
    }
    if (t.starts_with('-') || t.starts_with('+')) {
        std::string_view d = t.substr(1);
        if (digits(d)) {
            const bool negative = t.front() == '-';
            // Magnitudes up to 2^63 fit a signed 64-bit value when negative, 2^63 − 1 when not.
            uint64_t v = 0;
            const auto [end, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
            if (ec == std::errc() && end == d.data() + d.size() &&
                v <= (negative ? (uint64_t(1) << 63) : (uint64_t(1) << 63) - 1))
                return negative ? uint64_t(0) - v : v;
        }
    }
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : t) {
        h ^= uint8_t(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string random_seed_text() {
    static std::random_device device;
    const uint64_t v = (uint64_t(device()) << 32) ^ uint64_t(device());
    return std::to_string(v % 10'000'000'000ull);
}

void open_creation(UiState& ui, const WorldEntry* copy_from, MenuPage opened_from, double now) {
    CreateWorldForm f;
    if (copy_from) {
        f.name = tr_args("menu.create.recreated", {{"name", copy_from->meta.name}});
        f.seed_input = std::to_string(copy_from->seed);
        f.options = copy_from->meta.options;
        f.dreamer = copy_from->meta.mode == "dreamer";
    } else {
        f.name = translate("menu.create.default_name");
        f.options = default_options();
    }
    ui.create_form = std::move(f);
    ui.creation_opened_from = opened_from;
    ui.page = MenuPage::Create;
    ui.page_changed_at = now;
}

std::string biome_label(std::string_view name) {
    const std::string key = "menu.biome." + std::string(name);
    std::string t = translate(key);
    if (t != key) return t;
    std::string out(name);
    std::replace(out.begin(), out.end(), '-', ' ');
    return out;
}

std::string world_summary(const GeneratorOptions& o) {
    std::vector<std::string> parts;
    parts.push_back(translate(std::string("menu.create.type.") + type_name(o.world_type)));
    if (o.single_biome)
        parts.push_back(tr_args("menu.summary.only", {{"biome", biome_label(*o.single_biome)}}));
    const std::pair<bool, const char*> rows[] = {
        {!o.hell, "no_hell"},
        {!o.space, "no_space"},
        {!o.structures, "no_structures"},
        {!o.caves && o.world_type != WorldType::Flat, "no_caves"},
        {!o.hostile_creatures, "peaceful"},
        {!o.day_cycle, "endless_day"},
        {!o.weather, "clear_skies"},
        {o.difficulty == Difficulty::Easy, "easy"},
        {o.difficulty == Difficulty::Hard, "hard"},
        {o.ores == OreAbundance::Rare, "rare_ores"},
        {o.ores == OreAbundance::Rich, "rich_ores"},
        {o.starter_kit, "starter_kit"},
    };
    for (const auto& [shown, key] : rows)
        if (shown) parts.push_back(translate(std::string("menu.summary.") + key));
    if (o.map_limit) parts.push_back(tr_args("menu.summary.radius", {{"m", std::to_string(*o.map_limit)}}));
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "  ·  " : "") + parts[i];
    return out;
}

std::vector<std::string> biome_choices() {
    std::vector<std::string> list{
        "tundra", "taiga",    "crags",           "steppe", "birch-grove",     "autumn-forest", "cherry-grove",
        "forest", "plains",   "mushroom-fields", "swamp",  "salt-flats",      "savanna",       "volcanic",
        "desert", "dune-sea", "badlands",        "jungle", "tropical-island", "mangrove"};
    for (const world::ExtendedBiome& b : world::extended_biomes())
        list.push_back(b.slug);
    return list;
}

namespace {

// The option values the panel names its choices by: their saved names, in the order of their
// enumerations.
constexpr auto kOreValues = world::json_names(base::json::Tag<OreAbundance>{});
constexpr auto kDifficultyValues = world::json_names(base::json::Tag<Difficulty>{});
constexpr auto kStartTimeValues = world::json_names(base::json::Tag<StartTime>{});

struct Page {
    UiContext& ctx;
    const Painter& p;
    const Rect& area;
    float s;
    float x0, y0, W, L, C;
    bool changed = false;
};

void option_heading(Page& pg, float y, std::string_view key) {
    anchored_text(pg.p, {pg.x0, y}, {0, 0}, translate(key), strong(14.5f, pg.s), kCream, pg.C - 8 * pg.s);
}

// A row of chips right of the label column; a click on a chip other than `current` answers its index.
std::optional<size_t> choice_row(Page& pg, float y, std::string_view key,
                                 const std::vector<std::string>& labels,
                                 const std::vector<std::string>& hints, size_t current) {
    const float s = pg.s;
    const size_t n = labels.size();
    const float w = ((pg.area.x1 - pg.x0 - pg.C) - float(n - 1) * 6 * s) / float(n);
    std::optional<size_t> clicked;
    for (size_t i = 0; i < n; ++i) {
        const Rect r = Rect::from_size(pg.x0 + pg.C + float(i) * (w + 6 * s), y, w, 38 * s);
        if (r.y1 < pg.p.clip().y0 || r.y0 > pg.p.clip().y1) continue;
        const Response resp = brand_chip(pg.ctx, r, key_id(key, int64_t(i)), labels[i], i == current, s);
        if (i < hints.size()) hover_text(resp, hints[i]);
        if (resp.clicked && i != current) clicked = i;
    }
    if (clicked) pg.changed = true;
    return clicked;
}

void switch_row(Page& pg, const Rect& r, std::string_view key, std::string_view title, std::string_view line,
                bool& flag, bool enabled) {
    const Response resp =
        brand_switch(pg.ctx, pg.p, r, key, translate(title), translate(line), flag, enabled, pg.s);
    if (resp.clicked && enabled) pg.changed = true;
}

float terrain_page(Page& pg, CreateWorldForm& form) {
    const float s = pg.s;
    GeneratorOptions& o = form.options;
    const auto art = menu_art(pg.ctx);
    const float tw = (pg.W - 16 * s) / 3;
    for (int i = 0; i < 3; ++i) {
        const std::string name = type_name(WorldType(i));
        const Rect r = Rect::from_size(pg.x0 + float(i) * (tw + 8 * s), pg.y0, tw, 84 * s);
        if (r.y1 < pg.p.clip().y0 || r.y0 > pg.p.clip().y1) continue;
        const Response resp = brand_tile(pg.ctx, r, key_id("type", i), art->tile(std::string("type_") + name),
                                         translate(std::string("menu.create.type.") + name),
                                         translate(std::string("menu.create.type.") + name + "_hint"),
                                         int(o.world_type) == i, s);
        if (resp.clicked && int(o.world_type) != i) {
            o.world_type = WorldType(i);
            pg.changed = true;
        }
    }
    const bool is_default = o.world_type == WorldType::Default;
    // Biome arrows.
    const float r0 = pg.y0 + 94 * s;
    option_heading(pg, r0 + 10 * s, "menu.create.biome");
    const std::vector<std::string> biomes = biome_choices();
    size_t pos = 0;
    if (o.single_biome) {
        const auto it = std::find(biomes.begin(), biomes.end(), *o.single_biome);
        if (it != biomes.end()) pos = size_t(it - biomes.begin()) + 1;
    }
    const std::string value = !is_default ? translate("menu.create.biome_off")
                              : pos > 0   ? biome_label(biomes[pos - 1])
                                          : translate("menu.create.biome_all");
    const float ax0 = pg.x0 + pg.C, ax1 = pg.area.x1;
    anchored_text(pg.p, {(ax0 + ax1 - 44 * s) / 2, r0 + 17 * s}, {1, 1}, value, display(19, s),
                  is_default ? kCream : kMist, (ax1 - 44 * s) - ax0 - 16 * s);
    for (int step : {-1, 1}) {
        const Rect r =
            step < 0 ? Rect{ax0, r0, ax0 + 44 * s, r0 + 38 * s} : Rect{ax1 - 44 * s, r0, ax1, r0 + 38 * s};
        const HotResponse h =
            hot_response(pg.ctx, r, id_with(id_with(make_id("tovalin.button"), "biome"), step), is_default);
        const Rgba lit = mix(kIndigo, opaque(40, 54, 136), h.hot);
        const Rgba fill = is_default ? lit : mix(lit, kInk, 0.6f);
        const Rect face =
            raised_button_body(pg.p, r, fill, is_default ? kNavy : opaque(9, 15, 54), h.hot, h.held, s);
        const std::string glyph = step < 0 ? "‹" : "›";
        const Font gf = fit_font_to_width(
            pg.ctx, glyph,
            {Family::TovalinDisplay, std::max(std::clamp(0.44f * r.height(), 13.0f, 32.0f), 8.0f)},
            r.width() - 24 * s);
        pg.p.text(align_rect(face.center(), {1, 1}, text_size(pg.ctx, gf, glyph)).min(), gf,
                  is_default ? kCream : Rgba{127, 121, 105, 127}, glyph);
        if (is_default && h.response.clicked) {
            const size_t n = biomes.size() + 1;
            const size_t next = (pos + n + size_t(step + int(n))) % n;
            o.single_biome = next == 0 ? std::nullopt : std::optional<std::string>(biomes[next - 1]);
            pg.changed = true;
        }
    }
    // Map radius.
    const float r1 = r0 + 45 * s;
    option_heading(pg, r1 + 10 * s, "menu.create.map");
    static constexpr std::array<uint32_t, 4> radii{512, 1024, 2048, 4096};
    std::vector<std::string> labels{translate("menu.create.map_unlimited")};
    for (uint32_t r : radii)
        labels.push_back(std::to_string(r) + " m");
    size_t current = 0;
    if (o.map_limit)
        for (size_t k = 0; k < radii.size(); ++k)
            if (*o.map_limit == radii[k]) current = k + 1;
    if (auto c = choice_row(pg, r1, "map", labels, {translate("menu.create.map_hint")}, current))
        o.map_limit = *c == 0 ? std::nullopt : std::optional<uint32_t>(radii[*c - 1]);
    // Ores.
    const float r2 = r1 + 45 * s;
    option_heading(pg, r2 + 10 * s, "menu.create.ores");
    if (auto c = choice_row(pg, r2, "ores", option_labels(kOreValues, "menu.create.ores_"),
                            {translate("menu.create.ores_hint")}, size_t(o.ores)))
        o.ores = OreAbundance(*c);
    // Caves and structures, then cities.
    const float r3 = r2 + 46 * s;
    const bool flat = o.world_type == WorldType::Flat;
    switch_row(pg, Rect::from_size(pg.x0, r3, pg.L, 54 * s), "caves", "menu.create.caves",
               flat ? "menu.create.none_flat" : "menu.create.caves_hint", o.caves, !flat);
    switch_row(pg, Rect::from_size(pg.x0 + pg.L + 12 * s, r3, pg.L, 54 * s), "structures",
               "menu.create.structures", "menu.create.structures_hint", o.structures, true);
    const float r4 = r3 + 60 * s;
    switch_row(pg, Rect::from_size(pg.x0, r4, pg.W, 54 * s), "cities", "world.iles.cities",
               "menu.create.cities_hint", o.cities, is_default);
    return r4 + 60 * s;
}

float dimensions_page(Page& pg, CreateWorldForm& form) {
    const float s = pg.s;
    wrapped_text(pg.p, {pg.x0, pg.y0}, translate("menu.create.dimensions_intro"), body(13, s), kMist, pg.W);
    const auto art = menu_art(pg.ctx);
    const float top = pg.y0 + 40 * s;
    const std::pair<const char*, bool*> dims[] = {{"hell", &form.options.hell},
                                                  {"space", &form.options.space}};
    for (int i = 0; i < 2; ++i) {
        const std::string name = dims[i].first;
        bool& flag = *dims[i].second;
        const Rect r = Rect::from_size(pg.x0 + float(i) * (pg.L + 12 * s), top, pg.L, 120 * s);
        const std::string title =
            translate("menu.create." + name) + ": " + translate(flag ? "menu.on" : "menu.off");
        if (brand_tile(pg.ctx, r, key_id("dim", i), art->tile("opt_" + name), title,
                       translate("menu.create." + name + "_hint"), flag, s)
                .clicked) {
            flag = !flag;
            pg.changed = true;
        }
    }
    const float note = top + 132 * s;
    wrapped_text(pg.p, {pg.x0, note}, translate("menu.create.dimensions_note"), body(12, s),
                 at_alpha(141, 149, 184, 204), pg.W);
    return note + 40 * s;
}

float creatures_page(Page& pg, CreateWorldForm& form) {
    const float s = pg.s;
    GeneratorOptions& o = form.options;
    switch_row(pg, Rect::from_size(pg.x0, pg.y0, pg.W, 54 * s), "hostile", "menu.create.hostile",
               "menu.create.hostile_hint", o.hostile_creatures, true);
    const float d0 = pg.y0 + 66 * s;
    option_heading(pg, d0 + 10 * s, "menu.create.difficulty");
    const std::vector<std::string> labels = option_labels(kDifficultyValues, "menu.create.difficulty_");
    const std::vector<std::string> hints =
        option_labels(kDifficultyValues, "menu.create.difficulty_", "_hint");
    if (auto c = choice_row(pg, d0, "difficulty", labels, hints, size_t(o.difficulty)))
        o.difficulty = Difficulty(*c);
    anchored_text(pg.p, {pg.x0 + pg.C, d0 + 46 * s}, {0, 0}, hints[size_t(o.difficulty)], body(12, s), kSky,
                  pg.W - pg.C);
    const float k = d0 + 76 * s;
    switch_row(pg, Rect::from_size(pg.x0, k, pg.W, 54 * s), "kit", "menu.create.starter_kit",
               form.dreamer ? "menu.create.starter_kit_dreamer" : "menu.create.starter_kit_hint",
               o.starter_kit, !form.dreamer);
    return k + 60 * s;
}

float sky_page(Page& pg, CreateWorldForm& form) {
    const float s = pg.s;
    GeneratorOptions& o = form.options;
    switch_row(pg, Rect::from_size(pg.x0, pg.y0, pg.L, 54 * s), "day", "menu.create.day_cycle",
               "menu.create.day_cycle_hint", o.day_cycle, true);
    switch_row(pg, Rect::from_size(pg.x0 + pg.L + 12 * s, pg.y0, pg.L, 54 * s), "weather",
               "menu.create.weather", "menu.create.weather_hint", o.weather, true);
    const float t0 = pg.y0 + 70 * s;
    option_heading(pg, t0 + 10 * s, "menu.create.start_time");
    if (auto c = choice_row(pg, t0, "time", option_labels(kStartTimeValues, "menu.create.time_"), {},
                            size_t(o.start_time)))
        o.start_time = StartTime(*c);
    const float h =
        wrapped_text(pg.p, {pg.x0 + pg.C, t0 + 50 * s},
                     translate(o.day_cycle ? "menu.create.start_time_hint" : "menu.create.start_time_locked"),
                     body(12, s), kSky, 0.68f * pg.W);
    const float row = t0 + 50 * s + h + 12 * s;
    bool prepare = !form.skip_pregen;
    switch_row(pg, Rect::from_size(pg.x0, row, pg.W, 54 * s), "pregen", "menu.create.pregen",
               "menu.create.pregen_hint", prepare, true);
    form.skip_pregen = !prepare;
    return row + 60 * s;
}

}  // namespace

bool world_options_panel(CreateWorldForm& form, UiContext& ctx, const Rect& area, float s) {
    const Painter p = Painter::root(ctx).with_clip(area);
    if (area.contains(ImGui::GetIO().MousePos)) form.scroll -= ctx.scroll_y;
    ImGui::PushClipRect(area.min(), area.max(), true);
    Page pg{ctx,
            p,
            area,
            s,
            area.x0,
            area.y0 - form.scroll,
            area.width(),
            (area.width() - 12 * s) / 2,
            std::min(0.3f * area.width(), 190 * s)};
    float bottom = pg.y0;
    switch (form.tab) {
        case 0:
            bottom = terrain_page(pg, form);
            break;
        case 1:
            bottom = dimensions_page(pg, form);
            break;
        case 2:
            bottom = creatures_page(pg, form);
            break;
        default:
            bottom = sky_page(pg, form);
            break;
    }
    ImGui::PopClipRect();
    const float H = bottom - pg.y0;
    form.scroll = std::min(std::max(form.scroll, 0.0f), std::max(H - area.height(), 0.0f));
    return pg.changed;
}

void create_world_menu(UiState& ui, UiContext& ctx, const Rect& R, float s, bool input_blocked) {
    CreateWorldForm& form = ui.create_form;
    const Painter p = Painter::root(ctx);
    const Rect I{R.x0 + 24 * s, R.y0 + 20 * s, R.x1 - 24 * s, R.y1 - 20 * s};
    const auto art = menu_art(ctx);
    bool changed = false;

    const float hh = std::clamp(0.17f * I.height(), 70 * s, 120 * s);
    const Rect header{I.x0, I.y0, I.x1, I.y0 + hh};
    cover_fit_image(p, art->header_create, header, 14 * s, 1.0f, 0.5f, 0.42f, kWhite);
    p.stroke_rect(header, Radii::all(14 * s), 3 * s, kNavy, StrokeSide::Outside);
    const float hm = header.center().y;
    outlined_text(p, {I.x0 + 22 * s, hm - 10 * s}, {0, 1}, translate("menu.create.title"), display(42, s),
                  kCream, s);
    outlined_text(p, {I.x0 + 24 * s, hm + 24 * s}, {0, 1}, translate("menu.create.subtitle"), strong(14, s),
                  kCream, s);
    const Rect back{header.x1 - 14 * s - 170 * s, header.y0 + 14 * s, header.x1 - 14 * s, header.y0 + 60 * s};
    if (brand_button(ctx, back, "create.back", "‹  " + translate("menu.back"), BrandStyle::Muted, s)
            .clicked &&
        !input_blocked) {
        go_back(ui);
        return;
    }

    const float row_top = I.y1 - 54 * s;
    const float ctop = header.y1 + 16 * s, cbottom = row_top - 14 * s;
    const float W = std::min(0.34f * I.width(), 380 * s);
    // Left column: name, seed, mode.
    auto field_label = [&](float y, std::string_view key) {
        p.text({I.x0, y}, display(15, s), kGold, base::ascii_upper(translate(key)));
    };
    auto field_box = [&](const Rect& r, std::string_view id, std::string& text, size_t limit,
                         std::string_view hint) {
        const Id fid = make_id(std::string(id) + ".focus");
        const bool focused = ctx.animations.contains(fid) && ctx.animations[fid] > 0.5f;
        p.fill_rect(r.moved(0, 3 * s), Radii::all(10 * s), kNavy);
        p.fill_rect(r, Radii::all(10 * s), opaque(9, 14, 52));
        p.stroke_rect(r, Radii::all(10 * s), 2.5f * s, focused ? kOrange : Rgba{49, 77, 89, 89},
                      StrokeSide::Inside);
        const bool now_focused =
            text_field(ctx, r.shrunk(12 * s, 11 * s), id, text, limit, hint, body(16, s), false);
        ctx.animations[fid] = now_focused ? 1.0f : 0.0f;
    };
    field_label(ctop, "menu.create.name");
    const Rect name_box = Rect::from_size(I.x0, ctop + 20 * s, W, 42 * s);
    field_box(name_box, "tovalin.create.name", form.name, 48, translate("menu.create.default_name"));
    const float seed_label = name_box.y0 + 54 * s;
    field_label(seed_label, "menu.create.seed");
    const Rect seed_box = Rect::from_size(I.x0, seed_label + 20 * s, W - 130 * s, 42 * s);
    field_box(seed_box, "tovalin.create.seed", form.seed_input, 32, translate("menu.create.seed_random"));
    const Rect dice = Rect::from_size(seed_box.x1 + 10 * s, seed_box.y0 - 4 * s, 120 * s, 46 * s);
    const Response dr =
        brand_button(ctx, dice, "create.dice", translate("menu.create.randomise"), BrandStyle::Info, s);
    hover_text(dr, translate("menu.create.randomise_hint"));
    if (dr.clicked && !input_blocked) {
        form.seed_input = random_seed_text();
        changed = true;
    }
    const float mode_label = seed_box.y0 + 56 * s;
    field_label(mode_label, "menu.create.mode");
    const float first_tile = mode_label + 22 * s;
    const float th = std::clamp((cbottom - first_tile - 10 * s) / 2, 64 * s, 92 * s);
    for (int i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "survival" : "dreamer";
        const Rect r = Rect::from_size(I.x0, first_tile + float(i) * (th + 4 * s), W, th - 6 * s);
        if (brand_tile(ctx, r, key_id("mode", i), art->tile("mode_" + name), translate("menu.mode." + name),
                       translate("menu.create.mode_" + name), (i == 1) == form.dreamer, s)
                .clicked &&
            !input_blocked && (i == 1) != form.dreamer) {
            form.dreamer = i == 1;
            changed = true;
        }
    }

    // Right part: presets, tabs, option page.
    const float rx0 = I.x0 + W + 22 * s, rw = I.x1 - rx0;
    p.text({rx0, ctop}, display(15, s), kGold, base::ascii_upper(translate("menu.create.presets")));
    const std::optional<size_t> selected_preset = matching_preset(form);
    const float pw = (rw - 40 * s) / 6;
    for (size_t i = 0; i < kPresets.size(); ++i) {
        const Rect r = Rect::from_size(rx0 + float(i) * (pw + 8 * s), ctop + 22 * s, pw, 40 * s);
        const std::string name = kPresets[i].name;
        const Response resp = brand_chip(ctx, r, key_id("preset", int64_t(i)),
                                         translate("menu.preset." + name), selected_preset == i, s);
        hover_text(resp, translate("menu.preset." + name + "_hint"));
        if (resp.clicked && !input_blocked) {
            form.options = preset_options(kPresets[i]);
            form.dreamer = kPresets[i].dreamer;
            changed = true;
        }
    }
    const float tabs_top = ctop + 22 * s + 50 * s;
    const float tw = (rw - 24 * s) / 4;
    const char* tabs[] = {"terrain", "dimensions", "creatures", "sky"};
    for (int i = 0; i < 4; ++i) {
        const Rect r = Rect::from_size(rx0 + float(i) * (tw + 8 * s), tabs_top, tw, 42 * s);
        if (brand_chip(ctx, r, key_id("create.tab", i), translate(std::string("menu.create.tab.") + tabs[i]),
                       form.tab == uint64_t(i), s)
                .clicked &&
            !input_blocked) {
            form.tab = uint64_t(i);
            form.scroll = 0.0f;
            changed = true;
        }
    }
    const Rect options{rx0, tabs_top + 50 * s, I.x1, cbottom};
    p.fill_rect(options, Radii::all(std::round(12 * s)), {3, 5, 22, 140});
    p.stroke_rect(options, Radii::all(std::round(12 * s)), 1.5f * s, {16, 26, 30, 30}, StrokeSide::Inside);
    if (!input_blocked && world_options_panel(form, ctx, options.shrunk(12 * s), s)) changed = true;

    // Bottom row: summary, cancel, go.
    wrapped_text(p, {I.x0 + 4 * s, row_top + 6 * s}, world_summary(form.options), body(12, s), kMist,
                 (I.x1 - 450 * s) - I.x0 - 16 * s);
    const Rect cancel{I.x1 - 450 * s, row_top + 4 * s, I.x1 - 294 * s, I.y1};
    if (brand_button(ctx, cancel, "create.cancel", translate("menu.cancel"), BrandStyle::Muted, s).clicked &&
        !input_blocked) {
        if (changed) ui.ui_sounds.push_back("ui_click");
        ui.ui_sounds.push_back("ui_close");
        if (ui.creation_opened_from == MenuPage::Worlds) {
            open_worlds_list(ui, ui.now);
        } else {
            ui.reload_worlds = true;
            ui.page = MenuPage::Solo;
            ui.page_changed_at = ui.now;
        }
        return;
    }
    const Rect go{I.x1 - 280 * s, row_top, I.x1, I.y1};
    if (brand_button(ctx, go, "create.go", translate("menu.create.go"), BrandStyle::Primary, s).clicked &&
        !input_blocked) {
        NewWorld request;
        const std::string_view trimmed = trim_spaces(form.name);
        request.name = trimmed.empty() ? translate("menu.create.default_name") : utf8_prefix(trimmed, 48);
        request.options = form.options;
        if (request.options.world_type != WorldType::Default) request.options.single_biome.reset();
        request.seed = seed_from_text(form.seed_input);
        request.dreamer = form.dreamer;
        request.skip_pregen = form.skip_pregen;
        ui.pending_world = std::move(request);
        ui.ui_sounds.push_back("ui_close");
    }
    if (changed) ui.ui_sounds.push_back("ui_click");
}

}  // namespace mf::ui
