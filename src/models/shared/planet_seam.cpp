#include "models/shared/planet_seam.h"

#include <algorithm>
#include <cmath>

namespace mf::models {

namespace {
float fold(float c, float p) {
    float u = std::fmod(c + p / 2.0f, p);
    if (u < 0.0f) u += std::abs(p);
    return u - p / 2.0f;
}
float weight(float w, float p) {
    const float t = std::clamp((p / 2.0f - w) / 192.0f, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
}  // namespace

float planet_height_wrapped(int32_t period, float x, float z, uint8_t kind, uint64_t seed,
                            const PlanetHeightFn& planet_height) {
    const float p = float(period);
    const float wx = fold(x, p), wz = fold(z, p);
    const float sx = weight(wx, p), sz = weight(wz, p);
    auto h = [&](float a, float b) { return planet_height(kind, seed, a, b); };
    const float here = h(wx, wz);
    const float row = sx < 1.0f ? sx * here + (1.0f - sx) * h(wx - p, wz) : here;
    if (!(sz < 1.0f)) return row;
    const float second = sx < 1.0f ? sx * h(wx, wz - p) + (1.0f - sx) * h(wx - p, wz - p) : h(wx, wz - p);
    return sz * row + (1.0f - sz) * second;
}

}  // namespace mf::models
