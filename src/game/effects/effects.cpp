#include "game/effects/effects.h"

#include <algorithm>

#include "game/records/tick_step.h"

namespace mf::game {

void advance_debris(EffectsState& effects) {
    for (DebrisPiece& piece : effects.debris) {
        piece.velocity.y = std::max(piece.velocity.y - 18.4f * kTick, -27.0f);
        piece.position += piece.velocity * kTick;
        piece.life -= kTick;
    }
    std::erase_if(effects.debris, [](const DebrisPiece& p) { return p.life <= 0.0f; });
}

}  // namespace mf::game
