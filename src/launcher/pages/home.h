#pragma once
// The launcher's home page and its parts: the header with play, tabs, account chip and menu; the
// offline and update banners; the news carousel and the what's-new dialog; the welcome, profile
// and nickname cards; the featured cosmetics and the shop. Pages keep nothing between frames:
// what they remember lives in LauncherState.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/controller.h"
#include "launcher/service/records.h"
#include "launcher/update/update_manifest.h"
#include "ui/toolkit/painter.h"

namespace mf::launcher {

inline constexpr std::string_view kSeenNotesFile = "notes-vues.txt";
inline constexpr double kNewsTurnSeconds = 8.0;
inline constexpr double kPictureFadeSeconds = 0.45;

// The home page for one frame (the controller's home phase).
void launcher_screen(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s, double now);

// A token is held and the account is being checked or signed in.
bool signed_in(const LauncherState& state);
// Takes the player to the sign-in page.
void request_sign_in(LauncherState& state);
// The offline banner's RETRY: asks the service again for everything.
void retry_service(LauncherState& state);
// The nickname card stands in for every tab.
bool nickname_missing(const LauncherState& state);

enum class MenuAction : uint8_t { Settings, Site, Account, Console, Logs, SignOut, Quit };
struct MenuEntry {
    std::string key;
    MenuAction action;
};
// The account menu's entries: sign-out only while a token is held.
std::vector<MenuEntry> menu_entries(const LauncherState& state);
void run_menu_action(LauncherState& state, MenuAction action);

// The news carousel: the featured index turns every 8 s; `step` moves it by ±1 (wrapping), `pick`
// to an index; both restart the timer.
void turn_news(LauncherState& state, double now);
void step_news(LauncherState& state, int delta, double now);
// The opacity of a news picture drawn now, its first drawing remembered.
float picture_alpha(LauncherState& state, const std::string& key, double now);
void news_card(LauncherState& state, ui::UiContext& ctx, const ui::Rect& card, float s, double now);

// The what's-new dialog while the running version's notes wait; GOT IT remembers them.
void whats_new_dialog(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s);
// Writes the running version to notes-vues.txt (failures ignored) and drops the notes.
void acknowledge_notes(LauncherState& state);
// The notes box: the description, then one line per change with a rainbow dot, "…" when the
// next line would pass `bottom`. Returns the y after the last line drawn (that of the "…").
float draw_notes(const ui::Painter& p, const Notes& notes, float x, float y, float width, float bottom,
                 float s);

// The profile's statistics texts.
std::string win_rate_text(const Profile& profile);
std::string since_text(const Profile& profile);
std::string pseudo_text(const std::optional<Profile>& profile);
void welcome_card(LauncherState& state, ui::UiContext& ctx, const ui::Rect& card, float s);
void profile_tab(LauncherState& state, ui::UiContext& ctx, const ui::Rect& content, float s);
void nickname_card(LauncherState& state, ui::UiContext& ctx, const ui::Rect& content, float s);

// The nine slots in order: the profile's slot grid and the shop's chips.
inline constexpr std::string_view kShopSlots[] = {"skin", "chapeau", "trainee", "dos",  "familier",
                                                  "aura", "emote",   "cadre",   "titre"};
// "#rrggbb" in the catalogue's rarities, else Mist.
ui::Rgba rarity_colour(const std::optional<Catalogue>& catalogue, std::string_view rarity);
std::string item_name(const CatalogueItem& item, std::string_view language);
std::string item_description(const CatalogueItem& item, std::string_view language);
bool item_owned(const std::optional<Profile>& profile, const CatalogueItem& item);
bool item_equipped(const std::optional<Profile>& profile, const CatalogueItem& item);
const CatalogueItem* find_item(const std::optional<Catalogue>& catalogue, std::string_view id);
// Up to four: the featured items, then the new ones, then the others, each in catalogue order.
std::vector<const CatalogueItem*> featured_items(const Catalogue& catalogue);
std::vector<const CatalogueItem*> items_in_slot(const Catalogue& catalogue,
                                                const std::optional<std::string>& filter);
struct SlotChip {
    std::optional<std::string> key;  // none: all slots
    std::string label;
};
std::vector<SlotChip> slot_chips();
// How much the chip row shrinks to fit `room` when its natural width is `natural`: at most 1.
float chip_row_factor(float room, float natural);
void featured_card(LauncherState& state, ui::UiContext& ctx, const ui::Rect& card, float s);
void shop_tab(LauncherState& state, ui::UiContext& ctx, const ui::Rect& content, float s);
// Starts the equip (or unequip) of the item when allowed: signed in, owned, not busy, online.
bool equip_item(LauncherState& state, const CatalogueItem& item);

}  // namespace mf::launcher
