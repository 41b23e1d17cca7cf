#pragma once
// The launcher in front of every game: once per frame while no world is open it takes in the
// background results (service replies, the browser sign-in), draws the rising-cube backdrop and
// the phase (splash, sign-in, home, update), lays the crash dialog and the toast over it, and
// says whether it still holds the screen.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/look/icon_cache.h"
#include "launcher/service/requests.h"
#include "launcher/service/sign_in.h"
#include "ui/toolkit/context.h"

namespace mf::launcher {

enum class Phase : uint8_t { Splash = 0, SignIn = 1, Home = 2, Update = 3, Done = 4 };

struct Toast {
    std::string text;
    double expires_at = 0;
    bool is_error = false;
};
inline constexpr double kToastSeconds = 3.8;

struct LauncherState {
    Phase phase = Phase::Splash;
    uint8_t tab = 0;
    std::optional<double> started_at;
    AccountCase account = account::SignedOut{};
    // Service link, token, profile, news, the crash report and the update (shared with the game's
    // start glue).
    AccountLink link;
    std::string news_language;
    std::optional<Toast> toast;
    std::optional<bool> crash_sent;  // none, failed (false) or sent (true)
    bool menu_open = false;
    // The home page's news carousel: the featured item, when it last changed, and when each
    // picture was first drawn (it fades in once).
    uint64_t news_index = 0;
    double news_switched_at = 0;
    std::map<std::string, double, std::less<>> image_first_seen;
    IconCache icons;
    // The shop's slot filter (none: every slot) and the item its detail panel shows.
    std::optional<std::string> slot_filter;
    std::optional<std::string> selected_item;
    bool play_requested = false;
    bool settings_requested = false;
    bool quit_requested = false;
};

void show_toast(LauncherState& state, std::string text, bool is_error, double now);

// The record at start: the splash, or done at once with TOVALIN_SKIP_LAUNCHER=1 (and no start-up
// work); checking when session.bin held a session.
LauncherState start_launcher(const std::string& language, bool skip);

// The page the launcher shows again when the player comes back to it (from the settings it opened,
// or from the pause menu): its home page for a signed-in player or one who chose to play offline,
// else its sign-in page.
Phase return_phase(const LauncherState& state);

// The splash's leaving rule: at least 2.6 s, longer while a stored session is being confirmed or
// a world is being prepared, never over 14 s.
bool splash_over(double elapsed, bool checking, bool preparing, float progress);

// The screen scale: min(width / 1280, height / 720) within 0.5 … 1.6.
float launcher_scale(const ui::Rect& screen);

// Applies the sign-in thread's outcome, when one came (or the thread ended without one).
void poll_sign_in(LauncherState& state);
// Applies the service messages waiting; then the sign-in outcome.
void take_launcher_messages(LauncherState& state, double now);

// One frame. True while the launcher holds the screen.
bool launcher_frame(LauncherState& state, ui::UiContext& ctx, bool preparing, float progress, double now,
                    std::string_view language);

// The sign-in page (drawn by launcher_frame in the sign-in phase).
void sign_in_screen(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s, double now);
// "Waiting for confirmation" with 1 … 3 dots and the time left.
std::string waiting_line(double started, double now);

// The crash report's dialog, drawn over the sign-in and home pages while a report is pending.
void crash_dialog(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s);
// Starts sending the pending report (tied to the account only when allowed and signed in).
void submit_crash_report(LauncherState& state);
// The summary as the dialog shows it: at most 420 characters, "…" after a longer one.
std::string crash_summary_text(std::string_view summary);
// Whether the attach-account row shows and the report may carry the token.
bool account_attachable(const LauncherState& state);
// Creates the brand data folder's "logs" and opens it.
void open_logs_folder();

}  // namespace mf::launcher
