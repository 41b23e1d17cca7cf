#pragma once
// The interface: the menus, the loading screen of a world opened from them, the pause menu and
// the inventory screen, and the actions they hand back to the shell.

#include <utility>

union SDL_Event;

namespace mf::gpu {
struct UiDrawList;
}

namespace mf::cosmetics {
struct Equipped;
}

namespace mf::app {

struct App;

// Fonts, style, pictures and the interface state, once the window's painter exists; the title
// screen shows unless a world is open already.
void open_interface(App& app);
// A world opened at start (without the menus): the interface leaves the title for play.
void interface_enter_play(App& app);
// A close whose save failed: play pauses and the cursor comes free for the failure dialog.
void interface_close_refused(App& app);
// A window event for the interface (pointer and keys while the cursor is free); true when taken.
bool interface_event(App& app, const SDL_Event& event);
// The Escape key: closes what is open, pauses, resumes or goes back a page.
void interface_escape(App& app);
// The window lost its focus: in play, the panels close and the pause menu opens.
void interface_focus_lost(App& app);
// The text of the key that opened the chat (T or "/") comes after the key, perhaps frames later
// when an input method holds it back: it belongs to the opening, not to the line. The first text
// before any other key is that one, whatever letter the keyboard's layout gives it.
class ChatOpeningText {
public:
    // The chat opened by a key that types (T, "/") or one that does not (Enter).
    void opened(bool key_types_text) { pending_ = key_types_text; }
    // Another key went down: the opening's text can no longer be on its way.
    void key_pressed() { pending_ = false; }
    // A text event: true when it is the opening key's own, to be dropped.
    bool swallow() { return std::exchange(pending_, false); }

private:
    bool pending_ = false;
};

// T, "/" or Enter while playing: opens the chat line (with "/" typed for the slash); true when it
// opened. `key_types_text` tells T and "/" (whose text event follows) from Enter.
bool interface_chat_key(App& app, bool with_slash, bool key_types_text = true);
// The inventory key: opens the inventory screen while playing, or closes it (and the open furnace).
void interface_inventory_key(App& app);
// The map key (M): opens the map screen while playing, or closes it; true when it did. While a gun
// with fire modes is held the key stays the gun's, and while the marker label has the keyboard it
// types.
bool interface_map_key(App& app);
// One step of a world load started from the menus (the loading screen shows meanwhile).
void advance_world_load(App& app);
// After the frame: the interface's sounds, its actions in order, and the requested world.
void apply_interface_requests(App& app);
// True while the interface shows a menu, the pause menu or a loading screen.
bool interface_covers_game(const App& app);
// True while the loading screen covers the window and waits for a new world's surroundings to be
// prepared: nothing on screen but the screen itself changes.
bool interface_waits_on_preparation(const App& app);
// What the player wears: the account link's worn set, which the chat changes and the scene draws
// (an empty set before the interface exists).
const cosmetics::Equipped& worn_set(const App& app);
// Lays out this frame's interface; its draw list, none without an interface.
const gpu::UiDrawList* paint_interface(App& app);

}  // namespace mf::app
