#pragma once
// How far a view radius in chunks shows the world: the far distance that the horizon, the far
// terrain and the frame's far fade and haze reach, and the streamed distance where the fog
// closes in. The one table and the one fog formula: every reader takes them from here.
#include <cstdint>

namespace mf::world {

struct ViewRange {
    int32_t radius = 6;             // chunks
    float far_distance = 896.0f;    // blocks
    float view_distance = 139.92f;  // blocks: the loaded radius, (radius − 0.17) × 24

    friend bool operator==(const ViewRange&, const ViewRange&) = default;
};

// The far distance in blocks of a view radius: 672 below 5; 784, 896, 1120, 1344, 1696, 2048,
// 2560, 3072 for 5 to 12; 4096 for 13 and 14; 5120 for 15 and 16; 6400 for 17 to 20; 8192 above.
float far_distance_of(int32_t radius);
// The streamed view distance in blocks of a view radius, (radius − 0.17) × 24.
float view_distance_of(int32_t radius);
ViewRange view_range_of(int32_t radius);

}  // namespace mf::world
