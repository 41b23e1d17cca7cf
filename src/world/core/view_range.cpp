#include "world/core/view_range.h"

#include <array>

namespace mf::world {

float far_distance_of(int32_t radius) {
    static constexpr std::array<float, 8> kFiveToTwelve = {784.0f,  896.0f,  1120.0f, 1344.0f,
                                                           1696.0f, 2048.0f, 2560.0f, 3072.0f};
    if (radius < 5) return 672.0f;
    if (radius <= 12) return kFiveToTwelve[static_cast<std::size_t>(radius - 5)];
    if (radius <= 14) return 4096.0f;
    if (radius <= 16) return 5120.0f;
    if (radius <= 20) return 6400.0f;
    return 8192.0f;
}

float view_distance_of(int32_t radius) {
    return (static_cast<float>(radius) - 0.17f) * 24.0f;
}

ViewRange view_range_of(int32_t radius) {
    return {radius, far_distance_of(radius), view_distance_of(radius)};
}

}  // namespace mf::world
