#pragma once
// The game's side of the HUD: the frame snapshot the interface reads, built from the live game
// each frame (status values, hotbar, aim, break progress, quicksand, the death and its cause).
#include "ui/root.h"

namespace mf::game {
struct Game;
}
namespace mf::world {
class World;
}
namespace mf::save {
struct MapState;
}

namespace mf::app {

// The HUD's and the death screen's fields of the snapshot.
void fill_hud_snapshot(ui::FrameSnapshot& snapshot, const game::Game& game, const world::World& world);
// The panels beside the HUD, after the interface root: the navigation waypoint, then the flight,
// ship, craft and vehicle cards and the energy reticle, each from what the game has of them.
void draw_game_panels(const ui::UiState& ui, ui::UiContext& ctx, const game::Game& game,
                      const world::World& world, const save::MapState* map);
// The cause of a fall as the death screen tells it, in the interface language.
std::string death_cause_text(const game::Game& game);

}  // namespace mf::app
