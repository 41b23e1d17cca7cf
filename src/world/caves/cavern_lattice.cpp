#include "world/caves/cavern_lattice.h"

#include <cmath>

#include "base/panic.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"

namespace mf::world {
namespace {

// The twelve edge directions, chosen by the corner hash modulo 12.
constexpr int8_t kGradients[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                      {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                      {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};

float corner(uint64_t seed, int32_t a, int32_t b, int32_t c, float u, float v, float w) {
    const int8_t* g = kGradients[hash3(seed, a, b, c, 0) % 12];
    return static_cast<float>(g[0]) * u + static_cast<float>(g[1]) * v + static_cast<float>(g[2]) * w;
}

float lerp(float a, float b, float t) {
    return a + t * (b - a);
}

}  // namespace

float noise_fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float gradient_noise_slice(uint64_t seed, int32_t a, int32_t b, int32_t c, float u, float v, float w,
                           float fu, float fw, int j) {
    const int32_t bj = b + j;
    const float vj = v - static_cast<float>(j);
    const float c00 = corner(seed, a, bj, c, u, vj, w);
    const float c10 = corner(seed, a + 1, bj, c, u - 1.0f, vj, w);
    const float c01 = corner(seed, a, bj, c + 1, u, vj, w - 1.0f);
    const float c11 = corner(seed, a + 1, bj, c + 1, u - 1.0f, vj, w - 1.0f);
    return lerp(lerp(c00, c10, fu), lerp(c01, c11, fu), fw);
}

float gradient_noise(uint64_t seed, float x, float y, float z) {
    const float fa = std::floor(x);
    const float fb = std::floor(y);
    const float fc = std::floor(z);
    const auto a = static_cast<int32_t>(fa);
    const auto b = static_cast<int32_t>(fb);
    const auto c = static_cast<int32_t>(fc);
    const float u = x - fa;
    const float v = y - fb;
    const float w = z - fc;
    const float fu = noise_fade(u);
    const float fw = noise_fade(w);
    const float s0 = gradient_noise_slice(seed, a, b, c, u, v, w, fu, fw, 0);
    const float s1 = gradient_noise_slice(seed, a, b, c, u, v, w, fu, fw, 1);
    return lerp(s0, s1, noise_fade(v));
}

HellCavernLattice hell_cavern_lattice(uint64_t seed, std::array<int32_t, 3> origin,
                                      std::array<int32_t, 3> size) {
    HellCavernLattice l;
    l.x_cell = origin[0] >> 2;
    l.y_cell = origin[1] >> 2;
    l.z_cell = origin[2] >> 2;
    l.count_x = ((origin[0] + size[0] - 1) >> 2) - l.x_cell + 2;
    l.count_y = ((origin[1] + size[1] - 1) >> 2) - l.y_cell + 2;
    l.count_z = ((origin[2] + size[2] - 1) >> 2) - l.z_cell + 2;
    l.points.reserve(static_cast<std::size_t>(l.count_x) * static_cast<std::size_t>(l.count_y) *
                     static_cast<std::size_t>(l.count_z));
    const uint64_t s1 = seed ^ 0x4E11CA5E0001ull;
    const uint64_t s2 = seed ^ 0x4E11CA5E0002ull;
    const uint64_t s3 = seed ^ 0x4E11CA5E0003ull;
    for (int32_t j = 0; j < l.count_y; ++j) {
        const auto Y = static_cast<float>(4 * (l.y_cell + j));
        for (int32_t k = 0; k < l.count_z; ++k) {
            const auto Z = static_cast<float>(4 * (l.z_cell + k));
            for (int32_t i = 0; i < l.count_x; ++i) {
                const auto X = static_cast<float>(4 * (l.x_cell + i));
                const float n1 = gradient_noise(s1, X / 34.0f, Y / 17.0f, Z / 34.0f);
                // A rotated grid, so the second field's cells do not line up with the first's.
                const float n2 = gradient_noise(s2, (0.8f * X - 0.6f * Z) / 30.0f, Y / 15.0f,
                                                (0.6f * X + 0.8f * Z) / 30.0f);
                const float n3 = gradient_noise(s3, X / 58.0f, Y / 30.0f, Z / 58.0f);
                l.points.push_back({n1, n2, n3});
            }
        }
    }
    return l;
}

bool hell_cavern_open(const HellCavernLattice& l, int32_t x, int32_t y, int32_t z) {
    const int32_t i = (x >> 2) - l.x_cell;
    const int32_t j = (y >> 2) - l.y_cell;
    const int32_t k = (z >> 2) - l.z_cell;
    if (i < 0 || j < 0 || k < 0 || i + 1 >= l.count_x || j + 1 >= l.count_y || k + 1 >= l.count_z)
        mf::panic("Hell cavern test outside its lattice");
    const float fx = static_cast<float>(x & 3) * 0.25f;
    const float fy = static_cast<float>(y & 3) * 0.25f;
    const float fz = static_cast<float>(z & 3) * 0.25f;
    auto field = [&](int f) {
        auto at = [&](int32_t di, int32_t dj, int32_t dk) { return l.at(i + di, j + dj, k + dk)[f]; };
        auto level = [&](int32_t dj) {
            return lerp(lerp(at(0, dj, 0), at(1, dj, 0), fx), lerp(at(0, dj, 1), at(1, dj, 1), fx), fz);
        };
        return lerp(level(0), level(1), fy);
    };
    // The second field is read only near the first one's zero line.
    if (std::fabs(field(0)) < 0.085f && std::fabs(field(1)) < 0.085f) return true;
    return field(2) > 0.4f;
}

}  // namespace mf::world
