// The notices the effects take: the splashes, debris and droplets the other systems throw.
#include <span>

#include "game/core/notice_handlers.h"
#include "game/core/sight/world_probes.h"
#include "game/effects/effects.h"
#include "game/effects/water_drops.h"
#include "game/records/effects_state.h"

namespace mf::game {
namespace {

void take_splashes(EffectsState& effects, const SplashesThrown& n, NoticeContext& context) {
    throw_splashes(effects.splash, context.world, n);
}
void take_thrown(EffectsState& effects, const ShipEffectsThrown& n) {
    take_thrown_effects(effects, n);
}
void take_burst(EffectsState& effects, const DebrisBurst& n) {
    spawn_debris_burst(effects, n.at, n.seed, n.colour, n.count);
}
void take_bursts(EffectsState& effects, const DebrisBursts& n) {
    for (const DebrisBurst& b : n.bursts)
        take_burst(effects, b);
}

}  // namespace

extern constexpr std::span<const NoticeHandler> effects_notices =
    kNoticeList<take_splashes, take_thrown, take_bursts, take_burst>;

}  // namespace mf::game
