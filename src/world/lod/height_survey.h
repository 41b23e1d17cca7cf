#pragma once
// How high the land of a seed rises over the square −7000..7000: the share of it in mountain
// ranges and over each hundred metres, the ten highest separate summits, the extreme-relief
// landmarks, far-map heights against the real columns, and what the chunks at the spawn, the
// highest summit and three landmarks cost to generate and mesh. A probe report.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/json.h"

namespace mf::world {

struct Summit {
    int32_t height = 0, x = 0, z = 0;
};

// A high point of the land sampling: its column height and where it was sampled.
struct HighPoint {
    int32_t height = 0, x = 0, z = 0;
};

// Up to ten summits at least 800 blocks apart, highest first: each accepted point is refined to
// the highest column of the 22 × 22 columns 3 apart around it (`height_at` gives a column).
template <class HeightAt>
std::vector<Summit> pick_summits(std::vector<HighPoint> points, HeightAt height_at) {
    std::stable_sort(points.begin(), points.end(),
                     [](const HighPoint& a, const HighPoint& b) { return a.height > b.height; });
    std::vector<Summit> summits;
    for (const HighPoint& p : points) {
        if (summits.size() >= 10) break;
        const bool near = std::any_of(summits.begin(), summits.end(), [&](const Summit& s) {
            const int64_t dx = p.x - s.x, dz = p.z - s.z;
            return dx * dx + dz * dz < 640000;
        });
        if (near) continue;
        Summit best{height_at(p.x - 32, p.z - 32), p.x - 32, p.z - 32};
        for (int32_t oz = -32; oz <= 31; oz += 3) {
            for (int32_t ox = -32; ox <= 31; ox += 3) {
                const int32_t h = height_at(p.x + ox, p.z + oz);
                if (h > best.height) best = {h, p.x + ox, p.z + oz};
            }
        }
        summits.push_back(best);
    }
    return summits;
}

// The generation and meshing cost of chunk (cx, cz) (keys sorted).
base::json::Value chunk_cost(uint64_t seed, int32_t cx, int32_t cz);

// The report (keys sorted). Registers the seed as a Biomes world.
base::json::Value survey_heights(uint64_t seed);

}  // namespace mf::world
