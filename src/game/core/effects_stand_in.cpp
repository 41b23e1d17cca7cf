#include "game/core/effects_stand_in.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "game/core/events.h"
#include "game/core/stage.h"

namespace mf::game {
namespace {

// A stand-in's debris piece, which no real piece matches: a real one always has a life to live.
constexpr float kStandInLife = -1.0f;

}  // namespace

EffectsState effects_stand_in(const Views& views) {
    EffectsState fx;
    DebrisPiece held;
    held.initial_life = kStandInLife;
    fx.debris.assign(views.debris_count, held);
    fx.splash.droplets.resize(views.splash_droplets);
    fx.splash.counter = views.splash_counter;
    return fx;
}

void post_thrown_effects(Events& events, const EffectsState& fx, const Views& views) {
    const auto first_new = std::find_if(fx.debris.begin(), fx.debris.end(),
                                        [](const DebrisPiece& p) { return p.initial_life != kStandInLife; });
    ShipEffectsThrown thrown;
    thrown.debris_kept = static_cast<size_t>(first_new - fx.debris.begin());
    thrown.debris.assign(first_new, fx.debris.end());
    thrown.droplets.assign(fx.splash.droplets.begin() + static_cast<std::ptrdiff_t>(views.splash_droplets),
                           fx.splash.droplets.end());
    thrown.splash_counter = fx.splash.counter;
    if (thrown.debris_kept == views.debris_count && thrown.debris.empty() && thrown.droplets.empty() &&
        thrown.splash_counter == views.splash_counter)
        return;
    post_notice(events, std::move(thrown));
}

}  // namespace mf::game
