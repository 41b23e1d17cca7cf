// The spacecraft's rows of the tick.
#include <span>
#include <utility>
#include <vector>

#include "game/core/decks.h"
#include "game/core/stage.h"
#include "game/core/zoom_wheel.h"
#include "game/spacecraft/flight/craft_edits.h"
#include "game/spacecraft/play/craft_stage.h"
#include "game/spacecraft/play/spacecraft_decks.h"
#include "game/spacecraft/spacecraft_state.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// The crafts' flight. Where they hit something the effects throw dust and where they break up the
// smoke takes puffs; the air of a craft's cabin goes to the avatar, and the crafts near the player
// become the avatar's decks (after every other deck), the craft the player is in or on noted.
void crafts_stage(SpacecraftState& spacecraft, TickContext& tick) {
    const CraftSky sky{false, tick.world.kind() == world::WorldKind::Moon};
    float air = tick.views.air_supply;
    const CraftStageThrows thrown = advance_crafts(spacecraft, tick.player, air, tick.events, tick.clock,
                                                   tick.world, sky, pilot_controls(tick.input));
    if (!thrown.bursts.empty()) {
        DebrisBursts dust;
        for (const CraftDebrisBurst& b : thrown.bursts)
            dust.bursts.push_back({b.point, b.seed, {0.45f, 0.4f, 0.35f, 1.0f}, 10});
        post_notice(tick.events, std::move(dust));
    }
    if (!thrown.puffs.empty()) {
        SmokePuffs smoke;
        for (const auto& [centre, radius] : thrown.puffs)
            smoke.puffs.push_back({centre, radius, 3});
        post_notice(tick.events, std::move(smoke));
    }
    if (air != tick.views.air_supply) post_notice(tick.events, AirSupply{air});
    auto [decks, aboard] =
        craft_decks(spacecraft, tick.views.craft_deck_aboard, tick.player.position, tick.player.flying != 0);
    post_notice(tick.events, DecksPublished{DeckKind::Craft, std::move(decks), aboard});
}

void craft_edits_stage(SpacecraftState& spacecraft, TickContext& tick) {
    apply_craft_edits(spacecraft.edits, tick.world);
}

// The wheel on the craft's camera zoom while piloting. The craft key belongs to the items, unless
// the player sits in a vehicle, whose keys read it later in the tick to change seats.
void craft_input_stage(SpacecraftState& spacecraft, TickContext& tick) {
    if (spacecraft.craft_piloted)
        zoom_wheel(tick.views.selected_slot, tick.input, spacecraft.craft_zoom, 0.35f, 3.0f);
    if (!tick.views.in_vehicle_seat && std::exchange(tick.input.craft_key, 0))
        post_notice(tick.events, CraftKey{});
}

// clang-format off
constexpr TickRow kSpacecraftRows[] = {
    row<crafts_stage>("advance_crafts", "apply_ship_edits"),
    row<craft_edits_stage>("apply_craft_edits", "advance_crafts"),
    row<craft_input_stage>("craft_input", "helm_input"),
};
// clang-format on

}  // namespace

extern constexpr std::span<const TickRow> spacecraft_rows = kSpacecraftRows;

}  // namespace mf::game
