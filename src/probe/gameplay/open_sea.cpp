#include "probe/gameplay/open_sea.h"

#include <cmath>

#include "base/num.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/surveys/river_survey.h"

namespace mf::probe {
namespace {

// 70·cos(k·π/4), 70·sin(k·π/4) as single-precision floats give them, residues kept.
constexpr std::array<std::array<float, 2>, 8> kRing{{{70.0f, 0.0f},
                                                     {49.497475f, 49.497475f},
                                                     {-0.0000030597971f, 70.0f},
                                                     {-49.497475f, 49.497475f},
                                                     {-70.0f, -0.0000061195942f},
                                                     {-49.497467f, -49.497482f},
                                                     {0.00000083474163f, -70.0f},
                                                     {49.49749f, -49.497456f}}};

constexpr std::array<float, 5> kDistances{30.0f, 60.0f, 100.0f, 150.0f, 200.0f};

}  // namespace

bool is_open_sea(uint64_t seed, std::array<float, 3> c) {
    for (const auto& [ox, oz] : kRing) {
        const auto x = base::saturating_cast<int32_t>(c[0] + ox);
        const auto z = base::saturating_cast<int32_t>(c[2] + oz);
        if (world::sample_column_cached(seed, x, z).height >= -1) return false;
    }
    return true;
}

std::optional<std::array<float, 3>> find_open_sea_spot(uint64_t seed, std::array<float, 3> reef) {
    std::optional<std::array<float, 3>> best;
    for (int b = 0; b < 24; ++b) {
        const float a = static_cast<float>(b) * base::kTwoPi / 24.0f;
        for (const float d : kDistances) {
            const std::array<float, 3> c{reef[0] + std::cos(a) * d, reef[1], reef[2] + std::sin(a) * d};
            if (!is_open_sea(seed, c)) continue;
            if (!best || world::compare_wave_openness(seed, c, *best) >= 0) best = c;
        }
    }
    return best;
}

}  // namespace mf::probe
