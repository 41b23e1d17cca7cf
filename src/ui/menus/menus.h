#pragma once
// The menu screens: play, solo and pause pages with their page machine, the worlds list, world
// creation with its option pages, the world summary line and the loading screen.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/root.h"
#include "ui/toolkit/painter.h"

namespace mf::ui {

// Every menu page while no world is played, and the pause menu while one is paused.
void main_menus(UiState& ui, UiContext& ctx, bool loading, float progress, std::vector<UiAction>& actions,
                save::Settings* settings = nullptr);
float menu_scale(float width, float height);

void open_creation(UiState& ui, const WorldEntry* copy_from, MenuPage opened_from, double now);
void open_worlds_list(UiState& ui, double now);
void reload_worlds_list(UiState& ui);
// The world's thumbnail, loaded once per key and again when its file changed; none without one.
Texture world_thumbnail_texture(UiState& ui, UiContext& ctx, const WorldEntry& w);
// Its thumbnail, or the backdrop art, with a navy outline.
void world_thumbnail(UiState& ui, UiContext& ctx, const Painter& p, const WorldEntry& w, const Rect& r,
                     float s);

// A single-line text field in `r` bound to `text`, at most `limit` characters; answers whether it
// holds the keyboard focus.
bool text_field(UiContext& ctx, const Rect& r, std::string_view id_text, std::string& text, size_t limit,
                std::string_view hint, Font font, bool request_focus);

// World creation.
void create_world_menu(UiState& ui, UiContext& ctx, const Rect& panel, float s, bool input_blocked);
std::optional<uint64_t> seed_from_text(std::string_view text);
std::string random_seed_text();
// The preset the form matches, if any.
std::optional<size_t> matching_preset(const CreateWorldForm& form);
// World option pages; answers whether anything changed.
bool world_options_panel(CreateWorldForm& form, UiContext& ctx, const Rect& area, float s);
// The biome list the biome option cycles through.
std::vector<std::string> biome_choices();

// Worlds list.
void worlds_list_menu(UiState& ui, UiContext& ctx, const Rect& page, float s, double now, bool just_changed);
// Deletes the selected world's files; the failure text, if any.
std::optional<std::string> delete_world_files(UiState& ui, UiContext& ctx, const std::string& key);
std::string size_text(uint64_t bytes);

// World summary.
std::string world_summary(const world::GeneratorOptions& options);
std::string biome_label(std::string_view name);

// Loading screen.
struct LoadingView {
    std::string stage;
    std::string caption;
    std::string title;
    uint64_t tip_seed = 0;
    double elapsed = 0.0;
    float progress = 0.0f;
    float opacity = 1.0f;
};
void loading_screen(UiContext& ctx, const Rect& screen, const LoadingView& view);
std::string loading_stage_text(std::string_view stage, uint64_t done, uint64_t total);
// The tip shown at `elapsed` (1 … 10) and its opacity share.
int tip_number(uint64_t tip_seed, double elapsed);
float tip_opacity(double elapsed);

// The last-played text of a time stamp (0: never).
std::string format_last_played(uint64_t stamp);

}  // namespace mf::ui
