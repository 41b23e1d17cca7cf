#pragma once
// The interface root: the state the app keeps for the whole run, the actions the interface hands
// back each frame, the screen routing of `draw_ui` and the shared back step.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/items/items_view.h"
#include "save/worlds.h"
#include "ui/hud/axe_help.h"
#include "ui/hud/chat_line.h"
#include "ui/hud/hud.h"
#include "ui/inventory/inventory_view.h"
#include "ui/map/map_view.h"
#include "ui/menus/quit_dialog.h"
#include "ui/pictures/icons.h"
#include "ui/toolkit/context.h"
#include "world/seeds/world_kind.h"

namespace mf::save {
struct Settings;
}

namespace mf::ui {

enum class UiMode : uint8_t { Menus = 0, Playing = 1, Paused = 2 };
enum class MenuPage : uint8_t { Play = 0, Solo = 1, SettingsPage = 2, Worlds = 3, Create = 4 };

// Requests from the interface to the app, applied in order after the frame.
namespace action {
struct Resume {
    friend bool operator==(const Resume&, const Resume&) = default;
};
struct LeaveWorld {
    friend bool operator==(const LeaveWorld&, const LeaveWorld&) = default;
};
struct Click {
    friend bool operator==(const Click&, const Click&) = default;
};
struct Respawn {
    friend bool operator==(const Respawn&, const Respawn&) = default;
};
struct SetViewDistance {
    int32_t radius = 0;
    friend bool operator==(const SetViewDistance&, const SetViewDistance&) = default;
};
struct SetDetail {
    uint8_t index = 0;
    friend bool operator==(const SetDetail&, const SetDetail&) = default;
};
// An inventory screen request for the game's pack; the screen closing (with the open furnace);
// a Dreamer catalogue entry placed in front of the player; the mode switch.
struct Inventory {
    game::InventoryAction action;
    friend bool operator==(const Inventory&, const Inventory&) = default;
};
struct SpawnVehicle {
    uint16_t index = 0;
    friend bool operator==(const SpawnVehicle&, const SpawnVehicle&) = default;
};
struct SpawnCraft {
    uint16_t index = 0;
    friend bool operator==(const SpawnCraft&, const SpawnCraft&) = default;
};
struct CloseInventory {
    friend bool operator==(const CloseInventory&, const CloseInventory&) = default;
};
struct SetGameMode {
    bool dreamer = false;
    friend bool operator==(const SetGameMode&, const SetGameMode&) = default;
};
// The axe help's close button and its craft button (or C).
struct DismissAxeHelp {
    friend bool operator==(const DismissAxeHelp&, const DismissAxeHelp&) = default;
};
struct CraftHatchet {
    friend bool operator==(const CraftHatchet&, const CraftHatchet&) = default;
};
// A chat command's request for the game or the world.
struct Chat {
    game::ChatRequest request;
    friend bool operator==(const Chat&, const Chat&) = default;
};
// The player's answer to the dialog of a close whose save failed.
struct AnswerQuitFailure {
    QuitChoice choice = QuitChoice::Retry;
    friend bool operator==(const AnswerQuitFailure&, const AnswerQuitFailure&) = default;
};
}  // namespace action
using UiAction =
    std::variant<action::Resume, action::LeaveWorld, action::Click, action::Respawn, action::SetViewDistance,
                 action::SetDetail, action::Inventory, action::SpawnVehicle, action::SpawnCraft,
                 action::CloseInventory, action::SetGameMode, action::Chat, action::DismissAxeHelp,
                 action::CraftHatchet, action::AnswerQuitFailure>;
bool ui_action_eq(const UiAction& a, const UiAction& b);

// A new world as the creation dialog leaves it.
struct NewWorld {
    std::optional<uint64_t> seed;
    std::string name;
    world::GeneratorOptions options;
    bool dreamer = false;
    bool skip_pregen = false;
};
// `Open` with a saved world's key, or `New`.
struct OpenWorld {
    std::string key;
};
using WorldRequest = std::variant<OpenWorld, NewWorld>;

using save::WorldEntry;

// The creation dialog's form.
struct CreateWorldForm {
    std::string name;
    std::string seed_input;
    world::GeneratorOptions options;
    uint64_t tab = 0;
    float scroll = 0.0f;
    bool dreamer = false;
    bool skip_pregen = false;
};

// One trailing bar of the HUD.
struct BarTrail {
    float live = 0.0f;
    float trail = 0.0f;
    double hold_until = 0.0;
    double last_rise = -std::numeric_limits<double>::infinity();
    bool initialised = false;
};
struct BarTrails {
    BarTrail first;   // hold 0.45 s, least fall 0.35 per second
    BarTrail second;  // hold 0.2 s, least fall 0.6 per second
    double last_update = 0.0;
    bool low = false;  // the second bar's low latch
    double low_since = 0.0;
};

// The worlds' files, as the saves code offers them; the app fills it.
struct WorldFiles {
    std::function<std::vector<WorldEntry>(const std::filesystem::path&)> list;
    std::function<Result<void>(const std::filesystem::path&, std::string_view key, std::string_view name)>
        rename;
    std::function<Result<void>(const std::filesystem::path&, std::string_view key)> remove;
};

struct UiState {
    UiMode mode = UiMode::Menus;
    MenuPage page = MenuPage::Play;
    double page_changed_at = -std::numeric_limits<double>::infinity();
    std::optional<double> menus_opened_at;
    double now = 0.0;
    std::vector<std::string> ui_sounds;
    bool back_to_launcher = false;
    // The title's "quit?" question is open; the player asked to quit (the app saves and closes).
    bool confirm_quit = false;
    bool quit_requested = false;
    // A close whose save failed waits for the player's choice; its dialog covers every screen.
    std::optional<QuitFailure> quit_failure;
    bool reload_worlds = false;
    MenuPage settings_return_page = MenuPage::Play;
    bool settings_from_launcher = false;
    // The settings screen's tab (0..4, kept while the screen is closed) and when it last changed.
    uint8_t settings_tab = 0;
    double settings_tab_changed_at = -std::numeric_limits<double>::infinity();
    MenuPage creation_opened_from = MenuPage::Solo;
    std::vector<WorldEntry> worlds;
    std::optional<WorldRequest> pending_world;
    bool inventory_open = false;
    InventoryState inventory;
    // The chat line: its input while open, the lines sent before and the lines shown.
    bool chat_open = false;
    ChatInput chat_input;
    std::vector<std::string> chat_history;
    std::deque<ChatLogLine> chat_log;
    uint64_t chat_scroll = 0;
    bool map_open = false;
    // The place the map screens show (a `sky::Place`: the shell picks it by the world's kind), the
    // title key the space tab sets from it, and the zoom in screen points per block at scale 1, kept
    // in [0.04, 8].
    uint8_t map_place = 8;
    std::string map_title = "hud.map.title.overworld";
    float map_zoom = 1.2f;
    MapView map;
    SpaceMapState space_map;
    bool dead = false;
    // The axe help offers its craft button this frame: the HUD panels, the chat and the map stay
    // shut and the cursor stays free. Cleared at the start of each frame.
    bool craft_prompt = false;
    BarTrails bar_trails;

    // Pictures kept for the run: the item icon sheet (its full-size and half-size parts), the
    // menu illustration and the map's marker icons by name.
    Texture item_icons_large;  // empty in the game: the large icons come from item_icon_bands
    Texture item_icons_small;
    LargeIconBands item_icon_bands;
    std::map<std::string, Texture, std::less<>> map_icons;

    // Worlds list.
    std::optional<std::string> selected_world;
    std::optional<std::string> rename_target;
    std::string rename_text;
    std::optional<std::string> world_status;
    // The account line of the title screen (signed in, offline), set by the shell each frame.
    std::optional<std::string> account_line;
    // Lines about worlds whose files were set aside as the list was read, kept for the run.
    std::vector<std::string> world_notices;
    bool confirm_delete = false;
    float worlds_scroll = 0.0f;
    std::map<std::string, std::pair<int64_t, Texture>> world_thumbnails;
    std::vector<std::string> deleted_worlds;
    std::optional<std::filesystem::path> saves_dir;
    WorldFiles world_files;

    // World creation.
    CreateWorldForm create_form;
};

// What draw_ui reads of the game each frame.
struct FrameSnapshot {
    bool dead = false;
    bool finisher = false;
    float health = 1.0f;
    float stamina = 1.0f;
    // Seconds since death and its cause, for the death screen.
    std::optional<float> since_death;
    std::optional<std::string> death_cause;
    bool dreamer = false;
    HudFrame hud;
    HudPictures pictures;
    bool menu_loading = false;
    float loading_progress = 0.0f;
    InventoryView inventory;
    std::optional<AxeHelpView> axe_help;
    // The hatchet objective while it is open and the axe help is not.
    std::optional<HatchetObjectiveView> hatchet_objective;
};

// The back step (Escape, back buttons). On the title screen it asks whether to quit.
void go_back(UiState& ui);
// The launcher's Settings: the title's settings page, whose way back leads to the launcher.
void open_settings_from_launcher(UiState& ui);
// Closes the inventory, map and chat input, and returns to play (dropping a pending return to the
// launcher).
void resume(UiState& ui);
// On losing the window's focus in play: the in-play panels close and the pause menu opens.
void pause_on_focus_loss(UiState& ui);
// The Escape key: nothing while a failed save's dialog asks; closes the first open of the quit
// question, inventory, chat input, marker editor, map; else go_back.
void escape(UiState& ui);

void update_bar_trails(BarTrails& trails, float first, float second, double now);

// The root of each frame's interface; answers the frame's actions. The settings screen edits
// `settings` in place (a stand-in record when none is given), the chat's "/wear" the player's worn
// set `worn` (a stand-in set for the frame when none is given).
std::vector<UiAction> draw_ui(UiState& ui, UiContext& ctx, const FrameSnapshot& snapshot,
                              save::Settings* settings = nullptr, cosmetics::Equipped* worn = nullptr);

}  // namespace mf::ui
