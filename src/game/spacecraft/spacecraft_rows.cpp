// The spacecraft's rows of the tick.
#include <cmath>
#include <glm/geometric.hpp>
#include <span>
#include <utility>
#include <vector>

#include "game/core/decks.h"
#include "game/core/player.h"
#include "game/core/stage.h"
#include "game/core/reach/strike_services.h"
#include "game/core/camera/zoom_wheel.h"
#include "game/records/text.h"
#include "game/spacecraft/flight/craft_edits.h"
#include "game/spacecraft/flight/rocket_flight.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/craft_stage.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/spacecraft/play/spacecraft_decks.h"
#include "game/spacecraft/spacecraft_state.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// A rocket blast on the player: thrown and hurt within 34 outside it, killed inside it; a paired
// finish spares the player outside and only throws them up inside. The hurt and the fall reach
// the shield, a rowed boat, the hands and the aim at once, and the blast reads back whether they
// felled the player.
void rocket_blast_on_player(Player& p, Events& events, Services& services, glm::vec3 centre, bool inside) {
    const bool paired = p.paired_finish.has_value();
    if (p.mode == GameMode::Normal && p.health > 0.0f) {
        if (!inside && !paired) {
            const glm::vec3 off = p.position - centre;
            const float d = glm::length(off);
            if (d < 34.0f) {
                const float inv = 1.0f / d;
                const glm::vec3 knock = std::isfinite(inv) && inv > 0.0f
                                            ? off * inv * 8.0f + glm::vec3(0.0f, 4.0f, 0.0f)
                                            : glm::vec3(0.0f, 12.0f, 0.0f);
                services.avatar.hurt((1.0f - d / 34.0f) * 1.1f, knock);
                if (p.health > 0.0f) p.velocity += knock;
            }
        } else if (inside && !paired) {
            push_chat_line(events, translate_key("chat.rocket.aboard_blew_up"));
            p.health = 0.0f;
            services.avatar.fall(0.0f, 0.0f);
            // Knocked down where the blast caught the player.
            services.avatar.knocked_down();
            p.velocity = {0.0f, 6.0f, 0.0f};
        } else if (inside) {
            // A paired finish under way holds the player: only thrown up, neither hurt nor killed.
            p.velocity = {0.0f, 6.0f, 0.0f};
        }
    }
    if (inside && (p.mode == GameMode::Dreamer || !(p.health > 0.0f))) p.velocity = {0.0f, 6.0f, 0.0f};
}

// The rockets' flight; an explosion drains the destruction's queues into the game and then meets
// the player. Then the rockets go to the avatar as decks after every other frame, in rocket order,
// in place of the last tick's (the crafts' decks may follow those).
void rockets_stage(SpacecraftState& spacecraft, TickContext& tick) {
    Services& services = tick.services;
    const RocketBlastHooks hooks{[&services] { services.aftermath.drain_destruction(); },
                                 [&](glm::vec3 centre, bool inside) {
                                     rocket_blast_on_player(tick.player, tick.events, services, centre,
                                                            inside);
                                 }};
    advance_rockets(spacecraft, tick.player, tick.events, services.destruction, tick.clock, tick.world,
                    rocket_sky(tick.world.kind()), hooks);
    const size_t last_decks = spacecraft.rocket_decks;
    post_notice(tick.events, RocketDecks{rocket_decks(spacecraft, tick.player.position), last_decks});
}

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
            smoke.puffs.push_back({centre, radius, kBreakUpPuffs});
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
    if (on_foot(tick.views, carried::Seat) && std::exchange(tick.input.craft_key, 0))
        post_notice(tick.events, CraftKey{});
}

// At a craft's controls the pilot sits in the seat, moving with the craft, and the player's other
// stages wait: the tick goes on to the aim. The use key leaves the controls.
Flow pilot_stage(SpacecraftState& spacecraft, TickContext& tick) {
    return pilot_craft(spacecraft, tick.player, tick.events, tick.world, tick.input) ? Flow::SkipToAim
                                                                                     : Flow::Next;
}

// At a rocket's helm the player pilots it, burning the fuel of the pack in use. Letting go of the
// helm ends the tick; seated at the controls the body stills and the helm claims the player: the
// beasts hunt, then the tick ends.
Flow rocket_helm_stage(SpacecraftState& spacecraft, TickContext& tick) {
    const bool airless = tick.world.kind() == world::WorldKind::Moon;
    if (!pilot_rocket(spacecraft, tick.player, tick.events, tick.services.pack.contents(), tick.input,
                      tick.clock, tick.views.seat_drop, airless, tick.world))
        return Flow::Next;
    if (!spacecraft.rocket) return Flow::End;
    post_notice(tick.events, AtRocketControls{});
    tick.claim = Claim::RocketHelm;
    return Flow::Next;
}

// clang-format off
constexpr TickRow kSpacecraftRows[] = {
    row<rockets_stage>("advance_rockets", "advance_orbit"),
    row<crafts_stage>("advance_crafts", "apply_ship_edits"),
    row<craft_edits_stage>("apply_craft_edits", "advance_crafts"),
    row<craft_input_stage>("craft_input", "helm_input"),
    row<pilot_stage>("pilot_craft", "lean_figure"),
    under(kUnclaimed, row<rocket_helm_stage>("pilot_rocket", "ride_vehicle")),
};
// clang-format on

}  // namespace

extern constexpr std::span<const TickRow> spacecraft_rows = kSpacecraftRows;

}  // namespace mf::game
