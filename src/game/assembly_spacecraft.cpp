// The spacecraft's rows of the tick.
#include "game/core/world_probes.h"
#include "game/game.h"
#include "game/spacecraft/craft_edits.h"
#include "game/spacecraft/craft_stage.h"
#include "game/tick_rows.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

Flow crafts_stage(Game& game, world::World& world, FrameInput& input) {
    const CraftSky sky{false, world.kind() == world::WorldKind::Moon};
    const auto bursts = advance_crafts(game.spacecraft, game.player, game.avatar.air_supply, game.events,
                                       game.clock, world, sky, pilot_controls(input));
    for (const CraftDebrisBurst& b : bursts)
        spawn_debris_burst(game.effects, b.point, b.seed, {0.45f, 0.4f, 0.35f, 1.0f}, 10);
    return Flow::Next;
}

Flow craft_edits_stage(Game& game, world::World& world, FrameInput&) {
    apply_craft_edits(game.spacecraft.edits, world);
    return Flow::Next;
}

constexpr TickRow kSpacecraftRows[] = {
    {"advance_rockets", kNotBuilt, "rockets"},
    {"advance_crafts", crafts_stage, "spacecraft (break-up, flames and craft debris)"},
    {"apply_craft_edits", craft_edits_stage},
};

}  // namespace

std::span<const TickRow> spacecraft_rows() {
    return kSpacecraftRows;
}

}  // namespace mf::game
