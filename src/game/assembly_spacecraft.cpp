// The spacecraft's rows of the tick.
#include <chrono>

#include "diag/timing.h"
#include "game/game.h"
#include "game/spacecraft/craft_edits.h"
#include "game/spacecraft/craft_wreckage.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

Flow crafts_stage(Game& game, world::World& world, FrameInput&) {
    // The wreckage keeps a timer of its own inside the stage's.
    std::chrono::steady_clock::time_point wrecks = std::chrono::steady_clock::now();
    advance_craft_wreckage(game.spacecraft.wreckage, world, game.player.position);
    diag::mark_section(wrecks, "crafts_wrecks");
    return Flow::Next;
}

Flow craft_edits_stage(Game& game, world::World& world, FrameInput&) {
    apply_craft_edits(game.spacecraft.edits, world);
    return Flow::Next;
}

constexpr TickRow kSpacecraftRows[] = {
    {"advance_rockets", kNotBuilt, "rockets"},
    {"advance_crafts", crafts_stage, "spacecraft (the crafts near the player)"},
    {"apply_craft_edits", craft_edits_stage},
};

}  // namespace

std::span<const TickRow> spacecraft_rows() {
    return kSpacecraftRows;
}

}  // namespace mf::game
