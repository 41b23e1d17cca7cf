// The avatar's rows of the tick.
#include <span>

#include "game/avatar/avatar_state.h"
#include "game/avatar/fall/fallen.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/view/input_steps.h"
#include "game/core/player_pose.h"
#include "game/core/stage.h"
#include "game/core/reach/strike_services.h"

namespace mf::game {
namespace {

// Death in a vacuum, the burn of re-entry and the frost of a frozen body. A rocket's cabin (the
// spacecraft's word) holds air; the fall stops the hands and clears the aim beside the body's own.
void orbit_stage(AvatarState& avatar, TickContext& tick) {
    AvatarControls& answers = tick.services.avatar;
    advance_orbit(tick.player, avatar, tick.events, tick.world, tick.views.in_rocket_cabin,
                  [&answers](float dir_x, float dir_z) { answers.fall(dir_x, dir_z); });
}

// The figure's lean on foot (no ride holds it still) and its tint from the climate around the
// player, which opens the player's stages.
void lean_stage(AvatarState& avatar, TickContext& tick) {
    const float exposure = climate_exposure(tick.views.temperature, avatar.chill);
    update_figure_lean(avatar.figure, tick.player, avatar, tick.views.figure_on_foot, exposure);
}

// The mouse look (unless the shell applied it) and the Dreamer's flight toggle, sounding at the
// hand.
void look_stage(AvatarState& avatar, TickContext& tick) {
    look_and_flight(tick.player, avatar, tick.events, tick.input, hand_point(tick.player));
}

constexpr TickRow kAvatarRows[] = {
    row<orbit_stage>("advance_orbit", "advance_space"),
    row<lean_stage>("lean_figure", "vehicle_input"),
    row<look_stage>("look_and_flight", "select_bar_slot"),
};

}  // namespace

extern constexpr std::span<const TickRow> avatar_rows = kAvatarRows;

}  // namespace mf::game
