#include "world/water/waterfall_sites.h"

#include <algorithm>
#include <cmath>

#include "world/core/smooth_mode.h"
#include "world/core/thread_modes.h"
#include "world/seeds/world_kind.h"
#include "world/water/rivers.h"

namespace mf::world {

WaterfallSite nearest_node_of(std::span<const Waterfall> nodes, float x, float z) {
    WaterfallSite site;
    for (const Waterfall& f : nodes) {
        const float dx = x - f.top_x, dz = z - f.top_z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (!site.found || d < site.distance) site = {true, f, d};
    }
    return site;
}

WaterfallSite nearest_river_node(uint64_t seed, float x, float z) {
    const auto region = river_region_at(seed, x, z);
    if (!region) return {};
    const SharedRiverNetwork net =
        no_wait_rivers() ? try_river_network(seed, *region) : river_network(seed, *region);
    if (!net) return {};
    return nearest_node_of(net->waterfalls, x, z);
}

float waterfall_loudness_of(const WaterfallSite& site, float x, float y, float z) {
    if (!site.found) return 0.0f;
    const Waterfall& f = site.fall;
    const auto drop = static_cast<float>(f.top_level - f.bottom_level);
    const float s = std::max(std::sqrt(f.half_width / 3.0f) * std::sqrt(drop / 20.0f), 0.35f);
    const float s15 = std::min(s, 1.5f);
    const float s1 = std::min(s, 1.0f);
    const float mid = static_cast<float>(f.top_level + f.bottom_level) / 2.0f;
    const float dx = x - f.top_x, dy = y - mid, dz = z - f.top_z;
    const float d = std::max(site.distance, 0.9f * std::sqrt(dx * dx + dy * dy + dz * dz));
    const float near = 6.0f + 6.0f * s15;
    const float far = 60.0f + 90.0f * s1;
    const float a = std::pow(near / std::max(d, near), 1.2f);
    const float fade = std::clamp((d - 0.6f * far) / (0.4f * far), 0.0f, 1.0f);
    return std::clamp((1.0f - fade) * a * s1, 0.0f, 1.0f);
}

float waterfall_loudness(uint64_t seed, float x, float y, float z) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return 0.0f;
    WaterfallSite site;
    if (fluids_enabled()) {
        const ScopedThreadMode no_wait(ThreadMode::NoWaitRivers);
        site = nearest_river_node(seed, x, z);
    } else {
        site = nearest_river_node(seed, x, z);
    }
    // Relief falls join the choice once the relief code offers its nearest fall.
    return waterfall_loudness_of(site, x, y, z);
}

}  // namespace mf::world
