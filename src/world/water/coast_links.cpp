#include "world/water/coast_links.h"

#include "world/climate/island_climate.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"

namespace mf::world {

LinkCircles sky_arch_link_circles(uint64_t seed) {
    struct Slot {
        uint64_t seed = 0;
        LinkCircles circles;
    };
    thread_local Slot slot;
    if (slot.circles && slot.seed == seed) return slot.circles;
    auto circles = std::make_shared<std::vector<LinkCircle>>();
    circles->reserve(4);
    for (const ExtremeFeature& f : extreme_relief_layout(seed).features) {
        if (f.kind != ExtremeKind::SkyArches) continue;
        if (climate_at(seed, f.centre_x, f.centre_z).temperature < 0.45f) continue;
        circles->push_back({f.centre_x, f.centre_z, f.radius});
    }
    slot = {seed, std::move(circles)};
    return slot.circles;
}

}  // namespace mf::world
