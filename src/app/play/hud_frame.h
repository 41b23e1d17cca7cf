#pragma once
// The game's side of the HUD: the frame snapshot the interface reads, built from the live game
// each frame (status values, hotbar, aim, break progress, quicksand, the death and its cause).
#include <array>
#include <optional>
#include <string>

#include "game/items/items_view.h"
#include "game/records/axe_help.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "ui/hud/hud_panels.h"
#include "ui/root.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct Game;
}
namespace mf::save {
struct MapState;
}

namespace mf::app {

// Everything the HUD painter shows of the game in one frame, built fresh from the live game (it
// holds no references into it). The death text, the action prompt and the gun, furnace and
// quicksand panels are decided here; the rest is copied.
struct HudView {
    // Pack and bar: the pack of the current mode (a copy), the selected slot, the bar's items
    // (500 for an empty slot), per-item totals of the pack (with the reserve in Normal mode) and
    // of the reserve alone (held at 65535), the gain stamps (500, zero-padded) and the wood count.
    game::Pockets pack;
    uint8_t selected = 0;
    std::array<game::Slot, 9> bar_items{};
    std::array<uint16_t, game::kItemKinds> pack_totals{};
    std::array<uint16_t, game::kItemKinds> reserve_totals{};
    std::array<uint32_t, game::kItemKinds> gain_stamps{};
    uint16_t wood = 0;
    // The player.
    float health = 1.0f, stamina = 1.0f;
    game::GameMode mode = game::GameMode::Normal;
    uint8_t camera_mode = 0;
    bool flying = false;
    bool dead = false;       // health is 0
    bool finishing = false;  // a paired finishing move runs
    uint32_t kills = 0;
    bool fallen = false;
    float fall_progress = 1.0f;  // the collapse's share done (0..1); 1 when not fallen
    float since_fall = 0.0f;
    std::optional<std::string> death_text;
    std::optional<float> mining;  // the break's progress 0..1, none when idle
    std::optional<world::TreeWorkMarker> tree_marker;
    std::optional<game::AxeHelp> tutorial;  // the axe help, when open
    bool threat = false;
    // The aim label and the one action prompt.
    uint8_t aim_kind = 3;  // the aim's target kind: 0, 1 a body, 2 a block, other nothing
    uint8_t aim_state = 0;
    float aim_bar = 0.0f;
    std::string aim_text;
    std::optional<std::string> prompt;
    std::optional<std::string> weapon_hint;  // a held weapon's controls, when nothing is prompted
    // The panels.
    std::optional<ui::HudGun> gun;
    std::optional<game::FurnaceView> furnace;
    std::optional<ui::QuicksandView> quicksand;
};

// The view of the game for this frame; it changes nothing. A selected slot past the bar shows its
// last slot.
HudView build_hud_view(const game::Game& game);

// The HUD's and the death screen's fields of the snapshot, from the game's `HudView` and the few
// values the painter takes straight from the surroundings (breath, heat, the clock, the ride).
void fill_hud_snapshot(ui::FrameSnapshot& snapshot, const game::Game& game, const world::World& world);
// The navigation waypoint of the map's route, projected on `screen` from the player's eye, with
// the marker that sits on the route (closer than half a block); nothing without a route.
std::optional<ui::WaypointView> navigation_waypoint_view(const game::Game& game, const world::World& world,
                                                        const save::MapState& map, const ui::Rect& screen);
// The panels beside the HUD, after the interface root: the navigation waypoint, then the flight,
// ship, craft and vehicle cards and the energy reticle, each from what the game has of them.
void draw_game_panels(const ui::UiState& ui, ui::UiContext& ctx, const game::Game& game,
                      const world::World& world, const save::MapState* map);
// The hatchet objective card while the objective is open and the axe help is not, with the
// nearest target projected on `screen`.
std::optional<ui::HatchetObjectiveView> hatchet_objective_view(const game::Game& game,
                                                               const world::World& world,
                                                               const ui::Rect& screen);
// The cause of a fall as the death screen tells it, in the interface language.
std::string death_cause_text(const game::Game& game);

}  // namespace mf::app
