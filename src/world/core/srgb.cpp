#include "world/core/srgb.h"

#include <cmath>

namespace mf::world {

const std::array<float, 256>& srgb_to_linear() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const float v = static_cast<float>(b) / 255.0f;
            t[static_cast<size_t>(b)] = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        }
        return t;
    }();
    return table;
}

}  // namespace mf::world
