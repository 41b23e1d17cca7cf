#include "world/core/segments.h"

#include <algorithm>
#include <cmath>

namespace mf::world {
namespace {

float cross(float ax, float az, float bx, float bz) {
    return ax * bz - az * bx;
}

// Distance from p to the segment s0–s1; NaN when the segment has no length (0 / 0).
float point_segment(float px, float pz, float s0x, float s0z, float s1x, float s1z) {
    const float dx = s1x - s0x, dz = s1z - s0z;
    const float t = std::clamp(((px - s0x) * dx + (pz - s0z) * dz) / (dx * dx + dz * dz), 0.0f, 1.0f);
    const float ex = px - (s0x + t * dx), ez = pz - (s0z + t * dz);
    return std::sqrt(ex * ex + ez * ez);
}

// The smaller of two distances, a NaN giving way to the other.
float least(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

}  // namespace

float segment_distance_2d(float ax, float az, float adx, float adz, float alen, float bx, float bz, float bdx,
                          float bdz, float blen) {
    const float a0x = ax - adx * alen / 2.0f, a0z = az - adz * alen / 2.0f;
    const float a1x = ax + adx * alen / 2.0f, a1z = az + adz * alen / 2.0f;
    const float b0x = bx - bdx * blen / 2.0f, b0z = bz - bdz * blen / 2.0f;
    const float b1x = bx + bdx * blen / 2.0f, b1z = bz + bdz * blen / 2.0f;
    const float eax = a1x - a0x, eaz = a1z - a0z, ebx = b1x - b0x, ebz = b1z - b0z;
    if (cross(eax, eaz, b0x - a0x, b0z - a0z) * cross(eax, eaz, b1x - a0x, b1z - a0z) < 0.0f &&
        cross(ebx, ebz, a0x - b0x, a0z - b0z) * cross(ebx, ebz, a1x - b0x, a1z - b0z) < 0.0f)
        return 0.0f;
    float d = point_segment(a0x, a0z, b0x, b0z, b1x, b1z);
    d = least(d, point_segment(a1x, a1z, b0x, b0z, b1x, b1z));
    d = least(d, point_segment(b0x, b0z, a0x, a0z, a1x, a1z));
    return least(d, point_segment(b1x, b1z, a0x, a0z, a1x, a1z));
}

}  // namespace mf::world
