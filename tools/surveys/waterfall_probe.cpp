#include "surveys/waterfall_probe.h"

#include <cmath>
#include <optional>

#include "base/num.h"
#include "world/gen/waters/crevasse_falls.h"
#include "world/water/waterfall_sites.h"

namespace mf::world {

namespace {

ProbedFall probed(uint8_t state, const Waterfall& f) {
    return ProbedFall{state,
                      f,
                      {f.top_x, static_cast<float>(f.top_level), f.top_z},
                      static_cast<float>(f.top_level - f.bottom_level),
                      2.0f * f.half_width};
}

}  // namespace

WaterfallProbe waterfall_probe_sample(uint64_t seed, float x, float z, int32_t half) {
    WaterfallProbe out;
    if (const WaterfallSite river = nearest_river_node(seed, x, z); river.found)
        out.river = probed(0, river.fall);
    const auto crossings = crevasse_river_crossings(seed, base::saturating_cast<int32_t>(std::floor(x)),
                                                    base::saturating_cast<int32_t>(std::floor(z)), half);
    for (std::size_t k = 0; k < crossings.size() && k < 8; ++k) {
        const int32_t ci = base::floor_div(crossings[k].first, 24),
                      cj = base::floor_div(crossings[k].second, 24);
        std::optional<Waterfall> best;
        const auto score = [](const Waterfall& f) {
            return static_cast<float>(f.top_level - f.bottom_level) * 100.0f + f.half_width;
        };
        for (int32_t j = cj - 1; j <= cj + 1; ++j) {
            for (int32_t i = ci - 1; i <= ci + 1; ++i) {
                const float x0 = static_cast<float>(24 * i), z0 = static_cast<float>(24 * j);
                for (const Waterfall& f : crevasse_waterfalls_in_rect(seed, x0, z0, x0 + 24.0f, z0 + 24.0f))
                    if (!best || score(f) > score(*best)) best = f;
            }
        }
        if (best) {
            out.crevasse = probed(1, *best);
            break;
        }
    }
    return out;
}

}  // namespace mf::world
