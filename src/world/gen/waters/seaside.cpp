#include "world/gen/waters/seaside.h"

#include <array>
#include <bit>
#include <cmath>

#include "base/num.h"
#include "world/gen/column/column_cache.h"
#include "world/water/coast.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

int32_t height_at(uint64_t seed, float x, float z) {
    return sample_column_cached(seed, static_cast<int32_t>(std::floor(x)),
                                static_cast<int32_t>(std::floor(z)))
        .height;
}

}  // namespace

SailingLane sailing_lane_of_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t h = hash2(seed, cx, cz, 0x5A11);
    if (h % 3 == 0) return {};
    SailingLane lane;
    lane.centre_x = static_cast<float>(kSailingLaneCell * cx) + 60.0f + 168.0f * unit(h, 40);
    lane.centre_z = static_cast<float>(kSailingLaneCell * cz) + 60.0f + 168.0f * unit(h, 23);
    lane.radius = 22.0f + 40.0f * unit(h, 11);
    // The whole circle, centre included, lies over open water.
    if (height_at(seed, lane.centre_x, lane.centre_z) > 0) return {};
    for (int k = 0; k < 16; ++k) {
        const float a = static_cast<float>(k) / 16.0f * base::kTwoPi;
        if (height_at(seed, lane.centre_x + lane.radius * std::cos(a),
                      lane.centre_z + lane.radius * std::sin(a)) > 0)
            return {};
    }
    const float rate = 2.0f + 1.6f * unit(h, 3);
    lane.rate = (h & 1) != 0 ? -rate : rate;
    lane.phase = 6.28f * unit(std::rotl(h, 3), 0);
    lane.found = 1;
    return lane;
}

GullRoost gull_roost_of_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t h = hash2(seed, cx, cz, 0x5A12);
    if (h % 5 == 0) return {};
    for (const int r : {3, 10, 17, 24, 31, 38}) {
        const uint64_t f = std::rotl(h, r);
        const int32_t x = kGullRoostCell * cx + static_cast<int32_t>(f % 144);
        const int32_t z = kGullRoostCell * cz + static_cast<int32_t>((f >> 20) % 144);
        const Column c = sample_column_cached(seed, x, z);
        if (!is_cliff_rock(c) || c.height < 9) continue;
        return GullRoost{1,
                         h,
                         static_cast<float>(x) + 0.5f,
                         c.height,
                         static_cast<float>(z) + 0.5f,
                         4 + static_cast<int32_t>((h >> 40) & 3)};
    }
    return {};
}

std::optional<models::GullSite> seaside_spawn(uint64_t seed, int32_t cx, int32_t cz) {
    const SailingLane lane = sailing_lane_of_cell(seed, cx, cz);
    if (lane.found == 0) return std::nullopt;
    return models::GullSite{lane.centre_x, lane.centre_z, lane.radius, lane.rate, lane.phase};
}

std::optional<models::GullPerch> seaside_perch(uint64_t seed, int32_t cx, int32_t cz) {
    const GullRoost roost = gull_roost_of_cell(seed, cx, cz);
    if (roost.found == 0) return std::nullopt;
    return models::GullPerch{roost.hash, glm::vec3(roost.x, float(roost.height), roost.z),
                             uint32_t(roost.birds)};
}

}  // namespace mf::world
