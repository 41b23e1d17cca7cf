// The ships' rows of the tick.
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "game/core/decks.h"
#include "game/core/effects_stand_in.h"
#include "game/core/stage.h"
#include "game/core/reach/strike_services.h"
#include "game/records/effects_state.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/boats/boat_tick.h"
#include "game/ships/sailing/ship_tick.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "world/stream/edits/game_edits.h"

namespace mf::game {
namespace {

void boats_stage(ShipsState& ships, TickContext& tick) {
    EffectsState fx = effects_stand_in(tick.views);
    advance_free_boats(ships, tick.events, fx, tick.clock, tick.player, tick.world);
    post_thrown_effects(tick.events, fx, tick.views);
}

// The ships step, then their hulls go to the avatar as the decks that lead its list, in ship order,
// with what their trouble threw into the world and the effects.
void ships_stage(ShipsState& ships, TickContext& tick) {
    // The avatar's footing says which deck carries the player; the helm keeps its own.
    if (!ships.helm) {
        const std::optional<uint32_t> deck = tick.views.ship_deck_aboard;
        ships.aboard = deck && *deck < ships.ships.size() ? deck : std::nullopt;
    }
    EffectsState fx = effects_stand_in(tick.views);
    std::vector<Notice>& notices = tick.events.notices;
    const size_t queued = notices.size();
    tick_ships(ships, tick.player, tick.events, fx, tick.clock, tick.world);
    // The decks are laid out before the avatar hears the footing the step told, as the frame the
    // player stood in keeps its place in the list first.
    std::vector<Notice> told(std::make_move_iterator(notices.begin() + static_cast<std::ptrdiff_t>(queued)),
                             std::make_move_iterator(notices.end()));
    notices.resize(queued);
    std::vector<MovingDeck> decks(ships.ships.size());
    fill_ship_decks(ships, tick.player.position, decks);
    post_notice(tick.events, ShipDecks{std::move(decks)});
    for (Notice& n : told)
        post_notice(tick.events, std::move(n));
    if (!ships.drops.empty()) post_notice(tick.events, ShipDrops{std::exchange(ships.drops, {})});
    post_thrown_effects(tick.events, fx, tick.views);
}

// Once the avatar has carried the player with its other frames, the ship aboard keeps the player's
// place on it; then the blocks the ships' trouble changed go into the world.
void ship_edits_stage(ShipsState& ships, TickContext& tick) {
    note_ship_berth(ships, tick.player.position);
    for (const auto& [cell, block] : std::exchange(ships.ship_edits, {}))
        world::set_block_by_game(tick.world, {cell.x, cell.y, cell.z}, block);
}

// The first of the player's stages: the camera key and the helm's zoom wheel, then the oars or the
// helm take the keys, and the tick goes on to the aim. The rower picks the hotbar slot and looks
// round first, so the boat's turn adds to the look of this stage; a seat that holds the player
// stops the walk.
Flow helm_stage(ShipsState& ships, TickContext& tick) {
    AvatarControls& avatar = tick.services.avatar;
    FrameInput& input = tick.input;
    avatar.helm_input(input, ships.at_helm != 0, tick.views.selected_slot, ships.ship_zoom);
    if (ships.riding_boat) {
        post_notice(tick.events, BarSlotPicked{input.select});
        avatar.look_and_flight(input);
        const RowKeys keys{input.move[0], input.move[1], input.chute_key != 0};
        EffectsState fx = effects_stand_in(tick.views);
        const RowOutcome rowed = row_boat(ships, tick.player, tick.events, fx, tick.clock, keys, tick.world);
        post_thrown_effects(tick.events, fx, tick.views);
        if (rowed != RowOutcome::NotRowing) post_notice(tick.events, SeatedStill{});
        if (rowed == RowOutcome::Rowing) return Flow::SkipToAim;
    }
    const HelmOutcome steered =
        steer_at_helm(ships, tick.player, tick.events, helm_keys(tick.input), tick.clock);
    if (steered == HelmOutcome::NotAtHelm) return Flow::Next;
    if (steered == HelmOutcome::Steered) post_notice(tick.events, SeatedStill{});
    return Flow::SkipToAim;
}

constexpr TickRow kShipsRows[] = {
    row<boats_stage>("advance_boats", "advance_crops"),
    row<ships_stage>("advance_ships", "advance_boats"),
    row<ship_edits_stage>("apply_ship_edits", "advance_ships"),
    row<helm_stage>("helm_input", "water_cues"),
};

}  // namespace

extern constexpr std::span<const TickRow> ships_rows = kShipsRows;

}  // namespace mf::game
