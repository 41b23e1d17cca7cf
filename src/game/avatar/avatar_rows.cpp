// The avatar's rows of the tick.
#include <span>

#include "game/avatar/avatar_state.h"
#include "game/avatar/fall/fallen.h"
#include "game/core/stage.h"
#include "game/core/strike_services.h"

namespace mf::game {
namespace {

// Death in a vacuum, the burn of re-entry and the frost of a frozen body. A rocket's cabin (the
// spacecraft's word) holds air; the fall stops the hands and clears the aim beside the body's own.
void orbit_stage(AvatarState& avatar, TickContext& tick) {
    AvatarControls& answers = tick.services.avatar;
    advance_orbit(tick.player, avatar, tick.events, tick.world, tick.views.in_rocket_cabin,
                  [&answers](float dir_x, float dir_z) { answers.fall(dir_x, dir_z); });
}

constexpr TickRow kAvatarRows[] = {
    row<orbit_stage>("advance_orbit", "advance_space"),
};

}  // namespace

extern constexpr std::span<const TickRow> avatar_rows = kAvatarRows;

}  // namespace mf::game
