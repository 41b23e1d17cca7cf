#include "world/water/waves.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/core/vertex.h"

namespace mf::world {

bool WaveContext::open_at(int32_t x, int32_t z) const {
    const int32_t gx = x - origin_x;
    const int32_t gz = z - origin_z;
    if (gx < 0 || gz < 0 || gx >= size || gz >= size) return false;
    return open[static_cast<std::size_t>(gz * size + gx)] != 0;
}

namespace {

// Share of open columns in the 9 x 9 window around grid sample (i, k), 8 columns apart.
float wave_openness_sample(const WaveContext& c, int32_t i, int32_t k) {
    int32_t open = 0;
    for (int32_t dz = -4; dz <= 4; ++dz) {
        for (int32_t dx = -4; dx <= 4; ++dx) {
            open += c.open_at(c.origin_x + i * 8 + dx, c.origin_z + k * 8 + dz) ? 1 : 0;
        }
    }
    return static_cast<float>(open) / 81.0f;
}

}  // namespace

void prepare_waves(WaveContext& context) {
    context.openness.assign(25, 0.0f);
    for (int32_t k = 0; k < 5; ++k) {
        for (int32_t i = 0; i < 5; ++i)
            context.openness[static_cast<std::size_t>(k * 5 + i)] = wave_openness_sample(context, i, k);
    }
}

void wave_height_field(const WaveContext& context, std::span<MeshVertex> vertices) {
    for (auto& v : vertices) {
        const float gx = std::clamp((v.x - static_cast<float>(context.origin_x)) / 8.0f, 0.0f, 3.999f);
        const float gz = std::clamp((v.z - static_cast<float>(context.origin_z)) / 8.0f, 0.0f, 3.999f);
        const auto i = static_cast<int32_t>(gx);
        const auto k = static_cast<int32_t>(gz);
        const float fx = gx - static_cast<float>(i);
        const float fz = gz - static_cast<float>(k);
        auto sample = [&](int32_t si, int32_t sk) {
            const auto index = static_cast<std::size_t>(sk * 5 + si);
            return index < context.openness.size() ? context.openness[index]
                                                   : wave_openness_sample(context, si, sk);
        };
        const float a = sample(i, k);
        const float b = sample(i + 1, k);
        const float c = sample(i, k + 1);
        const float d = sample(i + 1, k + 1);
        const float top = a + (b - a) * fx;
        const float bottom = c + (d - c) * fx;
        const float openness = top + (bottom - top) * fz;
        v.u = std::round(openness * 512.0f) / 512.0f;

        const int32_t cx = base::floor_to<int32_t>(v.x);
        const int32_t cz = base::floor_to<int32_t>(v.z);
        float best = 4.0f;
        for (int32_t dz = -4; dz <= 4; ++dz) {
            for (int32_t dx = -4; dx <= 4; ++dx) {
                if (context.open_at(cx + dx, cz + dz)) continue;
                best = std::min(best, std::sqrt(static_cast<float>(dx * dx + dz * dz)));
            }
        }
        v.v = best;
    }
}

}  // namespace mf::world
