#include "game/effects/effects.h"

#include <algorithm>

#include "game/core/events.h"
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

void take_thrown_effects(EffectsState& effects, const ShipEffectsThrown& thrown) {
    const size_t gone = effects.debris.size() - std::min(thrown.debris_kept, effects.debris.size());
    effects.debris.erase(effects.debris.begin(), effects.debris.begin() + static_cast<std::ptrdiff_t>(gone));
    effects.debris.insert(effects.debris.end(), thrown.debris.begin(), thrown.debris.end());
    effects.splash.droplets.insert(effects.splash.droplets.end(), thrown.droplets.begin(),
                                   thrown.droplets.end());
    effects.splash.counter = thrown.splash_counter;
}

}  // namespace mf::game
