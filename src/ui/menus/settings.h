#pragma once
// The settings screen: one card with five tabs (audio, graphics, controls, game, language). It
// edits the live settings record and hands the shell the actions that apply the changes; it
// writes no file and talks to no mixer or renderer itself.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/root.h"
#include "ui/toolkit/painter.h"

namespace mf::save {
struct Settings;
}

namespace mf::ui {

enum class SettingsTab : uint8_t { Audio = 0, Graphics = 1, Controls = 2, Game = 3, Language = 4 };
inline constexpr std::array<std::string_view, 5> kSettingsTabKeys = {
    "settings.tab.audio", "settings.tab.graphics", "settings.tab.controls", "settings.tab.game",
    "settings.tab.language"};

// Draws the page for one frame in `area` at menu scale `s`; `appear` is the page transition 0..1.
void settings_menu(UiState& ui, UiContext& ctx, const Rect& area, float s, float appear, double now,
                   save::Settings& settings, std::vector<UiAction>& actions);

// A section title in upper case, orange, at most 420 wide.
void paint_section_heading(const Painter& p, ImVec2 at, std::string_view text, float s);
// Full upper case of the eight languages' letters ("ß" becomes "SS").
std::string upper_case(std::string_view text);

// The graphics chips are world::kViewPresets and world::kDetailPresets; the selected view chip
// is the preset nearest to the stored value.
// A view chip's hover text: the streamed distance of `radius` in whole metres, as the world
// loads it (world::view_distance_of).
std::string view_metres_text(int32_t radius);
// Whether the chunk at (dx, dz) from the player's is streamed at view radius `radius`.
bool in_view_disc(int32_t dx, int32_t dz, int32_t radius);
// The preview's cell colour of the chunk at (dx, dz) at view radius `radius`.
Rgba view_preview_color(int32_t dx, int32_t dz, int32_t radius);
// The view and detail lines under the chips.
std::string view_line(int32_t view_distance);
std::string detail_line(uint8_t detail_distance);

// The peak resident size in MiB over the first 90 s of a new world at each view preset
// (world::kViewPresets order), as measured like bench_startup's game_peak: software renderer,
// 1280 x 720, seed 12345, cold caches, on a quiet machine (load 3-8; a loaded one streams the far
// views slower, and from 16 on fills less of the view within the 90 s).
inline constexpr std::array<uint32_t, 8> kViewPeakMib = {677, 723, 807, 910, 953, 1082, 1176, 1300};
// What the view distance costs where its preset's peak passes 1 GiB ("about 1.2 GB of memory",
// the preset at or above the stored value); empty below.
std::string view_memory_note(int32_t view_distance);

// The controls tab's tables: each row's action label is "settings.controls." + action; a key text
// of only a–z and "_" is translated as "settings.key." + key, any other is shown as written.
struct KeyHelpRow {
    std::string_view action;
    std::string_view key;
};
struct KeyHelpTable {
    std::string_view name;
    std::span<const KeyHelpRow> rows;
};
std::span<const KeyHelpTable> key_help_tables();
std::string key_help_text(std::string_view key);

// The flag of a language code (its row's in save::kLanguages) painted over `r`; the first row's
// (English) for any unknown code.
void paint_flag(const Painter& p, const Rect& r, std::string_view code);

}  // namespace mf::ui
