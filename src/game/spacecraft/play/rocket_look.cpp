#include "game/spacecraft/play/rocket_look.h"

namespace mf::game {

std::optional<RocketPick> pick_rocket(const SpacecraftState& spacecraft, const ViewRay& look) {
    return pick_rocket_along(spacecraft, look.head, look.origin, look.direction);
}

}  // namespace mf::game
