#include "world/gen/structures/landmarks.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "base/num.h"
#include "world/climate/islands.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using B = Block;

constexpr int32_t kPrescanMargin = 18;

uint64_t rotl(uint64_t v, int k) {
    return std::rotl(v, k & 63);
}

int32_t ceil_i(float v) {
    return base::saturating_cast<int32_t>(std::ceil(v));
}
int32_t landmark_floor_i(float v) {
    return base::saturating_cast<int32_t>(std::floor(v));
}
int32_t trunc_i(float v) {
    return base::saturating_cast<int32_t>(v);
}
float f(int32_t v) {
    return static_cast<float>(v);
}

// The values every shape receives.
struct Landmark {
    const BiomeLandmark& rec;
    int32_t cx, cz, ground;
    uint64_t h, h17;
    BlockSink& sink;

    B p1() const { return static_cast<B>(rec.param1); }
    B p2() const { return static_cast<B>(rec.param2); }
    B p3() const { return static_cast<B>(rec.param3); }
    void stamp(int32_t x, int32_t y, int32_t z, B b) const {
        if (y > 1021) return;
        sink.put(x, y, z, b);
    }
    uint64_t cell_hash(int32_t x, int32_t y, int32_t z) const {
        return mix((widen(x) * K1) ^ (widen(z) * K2) ^ (widen(y) * K3) ^ h17);
    }
};

void crystal_cluster(const Landmark& l) {
    static constexpr int32_t kSat[6][3] = {{1, 0, 1},   {-1, 0, 1}, {1, 0, -1},
                                           {-1, 0, -1}, {2, 0, 0},  {-2, 0, 0}};
    const int32_t t = static_cast<int32_t>(rotl(l.h, 20) % 10);
    const int32_t n = t + 4;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t y = l.ground + i;
        l.stamp(l.cx, y, l.cz, i < t + 2 ? l.p1() : l.p2());
        if (t >= 5 && i < ((t + 4) >> 1)) {
            l.stamp(l.cx + 1, y, l.cz, l.p1());
            l.stamp(l.cx, y, l.cz + 1, l.p1());
            l.stamp(l.cx + 1, y, l.cz + 1, l.p1());
        }
    }
    const uint64_t m = static_cast<uint64_t>(((t + 4) >> 1) + 1);
    const int32_t count = static_cast<int32_t>((l.h17 >> 55) & 3) + 1;
    for (int32_t j = 0; j < count; ++j) {
        const auto& d = kSat[rotl(l.h17, 5 * j + 11) % 6];
        const int32_t L = static_cast<int32_t>(rotl(l.h17, 7 * j + 13) % m);
        const int32_t half = (L + 2) >> 1;
        for (int32_t k = 0; k <= L + 1; ++k) {
            const bool out = k > half;
            l.stamp(l.cx + d[0] + (out ? d[0] / 2 : 0), l.ground + d[1] + k + (out ? d[1] / 2 : 0),
                    l.cz + d[2] + (out ? d[2] / 2 : 0), k == L + 1 ? l.p2() : l.p1());
        }
    }
}

void giant_mushroom(const Landmark& l) {
    static constexpr int32_t kThin[1][2] = {{0, 0}};
    static constexpr int32_t kThick[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const int32_t c = static_cast<int32_t>(rotl(l.h, 22) % 9);
    const int32_t H = c + 6;
    const bool thick = c >= 5;
    for (int32_t i = -2; i < H; ++i) {
        const int32_t y = l.ground + i;
        if (thick) {
            for (const auto& o : kThick)
                l.stamp(l.cx + o[0], y, l.cz + o[1], l.p1());
        } else {
            for (const auto& o : kThin)
                l.stamp(l.cx + o[0], y, l.cz + o[1], l.p1());
        }
    }
    const float r = f(H) * 0.32f + 2.6f;
    const float e = r * 0.55f;
    const int32_t R = ceil_i(r);
    const int32_t T = ceil_i(e);
    const float o = thick ? 1.0f : 0.5f;
    const float ax = f(l.cx) + o;
    const float az = f(l.cz) + o;
    const int32_t y0 = l.ground + H;
    for (int32_t dy = -2; dy <= T; ++dy) {
        const int32_t y = y0 + dy;
        const float vv = std::max(f(dy) / e, 0.0f);
        const float v = vv * vv;
        for (int32_t dz = -R; dz <= R; ++dz) {
            for (int32_t dx = -R; dx <= R; ++dx) {
                const int32_t x = l.cx + dx;
                const int32_t z = l.cz + dz;
                const float px = f(x) + 0.5f - ax;
                const float pz = f(z) + 0.5f - az;
                const float rho = std::sqrt(px * px + pz * pz) / r;
                if (rho * rho + v > 1.0f) continue;
                if (dy < 0 && rho < 0.78f) continue;
                const uint64_t q = l.cell_hash(x, y, z) % 100;
                B b = l.p2();
                if (dy > 0 && q < 8) b = l.p3();
                if (dy < 0 && q < 30) b = l.p3();
                l.stamp(x, y, z, b);
            }
        }
    }
}

void giant_skeleton(const Landmark& l) {
    const float theta = unit(l.h17, 29) * base::kPi;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const float L = unit(l.h17, 11) * 13.0f + 9.0f;
    const float Hh = unit(rotl(l.h, 58), 40) * 9.0f + 7.0f;
    const int32_t n = static_cast<int32_t>((l.h17 >> 11) & 3) + 3;
    const int32_t M = trunc_i(L * 4.0f);
    const float half = f(static_cast<int32_t>((l.h17 >> 11) & 3) + 2) * 0.5f;
    for (int32_t i = 0; i < n; ++i) {
        const float o = f(i) - half;
        const float k = f(i) * -0.1f + 1.0f;
        const float bx = (o * -s) * 3.5f + f(l.cx);
        const float bz = (c * o) * 3.5f + f(l.cz);
        for (int32_t j = 0; j <= M; ++j) {
            const float phi = (f(j) / f(M)) * base::kPi;
            const float a = (std::cos(phi) * L) * 0.5f;
            const int32_t X = landmark_floor_i(c * a + bx);
            const int32_t Y = landmark_floor_i((std::sin(phi) * Hh) * k + f(l.ground - 1));
            const int32_t Z = landmark_floor_i(a * s + bz);
            l.stamp(X, Y, Z, B::Bone);
            if (j % 3 == 0) l.stamp(X, Y - 1, Z, B::Bone);
        }
    }
    const float q = f(n) * 1.75f + 3.0f;
    const int32_t Q = trunc_i(q);
    for (int32_t t = -Q; t <= Q; ++t) {
        l.stamp(landmark_floor_i(f(l.cx) - s * f(t)), l.ground, landmark_floor_i(f(t) * c + f(l.cz)),
                B::Bone);
    }
    const float D = q + 2.0f;
    const int32_t xs = landmark_floor_i(f(l.cx) - s * D);
    const int32_t zs = landmark_floor_i(c * D + f(l.cz));
    const int32_t g = l.ground;
    static constexpr int32_t kSkull[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 0},
                                              {1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 2, 0}, {1, 2, 1}};
    for (const auto& p : kSkull)
        l.stamp(xs + p[0], g + p[1], zs + p[2], B::Bone);
}

void graveyard(const Landmark& l) {
    static constexpr B kHeadstones[4] = {B::Stone, B::Andesite, B::MossyStone, B::DarkStone};
    const int32_t A = static_cast<int32_t>(rotl(l.h, 20) % 3) + 2;
    const int32_t Bn = static_cast<int32_t>(rotl(l.h, 24) % 3) + 2;
    for (int32_t r = 0; r < Bn; ++r) {
        const int32_t z0 = l.cz + 3 * r - Bn;
        for (int32_t c = 0; c < A; ++c) {
            const int32_t x0 = l.cx + 3 * c - A;
            const uint64_t g = rotl(l.h17, 13 * r + 7 * c);
            if (unit(g, 40) < 0.2f) continue;
            const B stone = kHeadstones[g & 3];
            const int32_t e = static_cast<int32_t>((g >> 8) & 1);
            for (int32_t k = 0; k <= e; ++k)
                l.stamp(x0, l.ground + k, z0, stone);
            if ((g & 0x3000) == 0) {
                l.stamp(x0, l.ground + e + 1, z0, stone);
                l.stamp(x0 + 1, l.ground + e, z0, stone);
                l.stamp(x0 - 1, l.ground + e, z0, stone);
            }
            l.stamp(x0, l.ground - 1, z0 + 1, B::Podzol);
            l.stamp(x0, l.ground - 1, z0 + 2, (g >> 16) % 3 == 0 ? B::Gravel : B::Podzol);
        }
    }
}

void runestone(const Landmark& l) {
    const int32_t H = static_cast<int32_t>(rotl(l.h, 22) % 5) + 4;
    const bool wide = unit(l.h17, 31) < 0.5f;
    for (int32_t i = 0; i < H; ++i) {
        l.stamp(l.cx, l.ground + i, l.cz, l.p1());
        if (wide) l.stamp(l.cx + 1, l.ground + i, l.cz, l.p1());
    }
    l.stamp(l.cx, l.ground + (H >> 1), l.cz, l.p2());
    l.stamp(l.cx, l.ground + H, l.cz, unit(l.h17, 27) < 0.5f ? l.p2() : l.p1());
}

void stone_circle(const Landmark& l) {
    const float rad = unit(l.h17, 37) * 3.0f + 5.0f;
    const int32_t N = static_cast<int32_t>(rotl(l.h, 24) % 5) + 7;
    for (int32_t k = 0; k < N; ++k) {
        const float alpha = (f(k) / f(N)) * base::kTwoPi;
        const int32_t dx = round_to_i32(std::cos(alpha) * rad);
        const int32_t dz = round_to_i32(std::sin(alpha) * rad);
        const int32_t m = static_cast<int32_t>(rotl(l.h17, k + 11) % 3) + 2;
        for (int32_t j = 0; j <= m; ++j)
            l.stamp(l.cx + dx, l.ground - 1 + j, l.cz + dz, l.p1());
    }
    l.stamp(l.cx, l.ground, l.cz, B::MossyStone);
    l.stamp(l.cx + 1, l.ground, l.cz, B::MossyStone);
    l.stamp(l.cx, l.ground, l.cz + 1, B::MossyStone);
    l.stamp(l.cx + 1, l.ground, l.cz + 1, B::MossyStone);
}

void floating_lanterns(const Landmark& l) {
    const int32_t n = static_cast<int32_t>(rotl(l.h, 20) % 3);
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t x = l.cx - 2 + static_cast<int32_t>(rotl(l.h17, 3 * i + 7) % 5);
        const int32_t y = l.ground + 2 + static_cast<int32_t>(rotl(l.h17, 5 * i + 19) % 5);
        const int32_t z = l.cz - 2 + static_cast<int32_t>(rotl(l.h17, 7 * i + 31) % 5);
        l.stamp(x, y, z, B::Lantern);
    }
}

// A disc of offsets dx² + dz² ≤ bound around the centre, rows along z then x.
template <class Fn>
void disc(int32_t R, float bound, Fn&& fn) {
    for (int32_t dz = -R; dz <= R; ++dz)
        for (int32_t dx = -R; dx <= R; ++dx)
            if (f(dx * dx + dz * dz) <= bound) fn(dx, dz);
}

void ice_spike(const Landmark& l) {
    const int32_t n = static_cast<int32_t>(rotl(l.h, 20) % 13) + 6;
    const float s = unit(l.h17, 33) * 1.2f + 1.0f;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t y = l.ground - 1 + i;
        const float r = (1.0f - f(i) / f(n)) * s + 0.3f;
        disc(ceil_i(r), r * r,
             [&](int32_t dx, int32_t dz) { l.stamp(l.cx + dx, y, l.cz + dz, B::PackedIce); });
    }
}

void hoodoo(const Landmark& l) {
    const int32_t k = static_cast<int32_t>(l.h17 >> 61);
    const bool thick = k >= 5;
    for (int32_t i = -1; i <= k + 4; ++i) {
        const B b = ((i / 2) % 2 != 0) ? l.p2() : l.p1();
        const int32_t y = l.ground + i;
        l.stamp(l.cx, y, l.cz, b);
        if (thick && i < k + 3) {
            l.stamp(l.cx + 1, y, l.cz, b);
            l.stamp(l.cx, y, l.cz + 1, b);
            l.stamp(l.cx + 1, y, l.cz + 1, b);
        }
    }
    const int32_t c = thick ? 2 : 1;
    const int32_t y = l.ground + k + 5;
    for (int32_t dz = -1; dz <= c; ++dz)
        for (int32_t dx = -1; dx <= c; ++dx)
            l.stamp(l.cx + dx, y, l.cz + dz, l.p3());
}

void termite_mound(const Landmark& l) {
    const int32_t H = static_cast<int32_t>((l.h17 >> 61) & 3) + 3;
    for (int32_t i = 0; i < H; ++i) {
        const float r = (1.0f - f(i) / f(H)) * 1.6f + 0.2f;
        disc(ceil_i(r), r * r, [&](int32_t dx, int32_t dz) {
            l.stamp(l.cx + dx, l.ground + i, l.cz + dz, (dx + dz + i) % 3 == 0 ? B::RedSand : B::Clay);
        });
    }
}

void spire(const Landmark& l, uint8_t span, bool tall, float tall_scale, float tall_base) {
    const int32_t H = l.rec.param1 + static_cast<int32_t>(rotl(l.h, 20) % span);
    if (H <= 0) return;
    const float r0 = unit(l.h17, 33) * tall_scale + tall_base;
    for (int32_t i = -2; i < H; ++i) {
        const float r = ((f(std::max(i, 0)) / f(H)) * -0.35f + 1.0f) * r0;
        const B b = (tall && i == H - 1) ? B::Grass : l.p3();
        disc(ceil_i(r), r * r + 0.2f,
             [&](int32_t dx, int32_t dz) { l.stamp(l.cx + dx, l.ground + i, l.cz + dz, b); });
    }
    if (tall) {
        l.stamp(l.cx, l.ground + H, l.cz, B::Leaves);
        l.stamp(l.cx + 1, l.ground + H, l.cz, B::Leaves);
        l.stamp(l.cx, l.ground + H + 1, l.cz, B::Leaves);
    }
}

void lava_vent(const Landmark& l) {
    for (int32_t dz = -2; dz <= 2; ++dz) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const int32_t m = std::max(std::abs(dx), std::abs(dz));
            for (int32_t i = -1; i <= 2 - m; ++i)
                l.stamp(l.cx + dx, l.ground + i, l.cz + dz, (m == 0 && i == 2) ? B::Magma : B::Blackstone);
        }
    }
    l.stamp(l.cx, l.ground + 1, l.cz, B::Magma);
}

void standing_stones(const Landmark& l) {
    const int32_t d = 4 + static_cast<int32_t>(rotl(l.h, 20) % 3);
    const int32_t H = 4 + static_cast<int32_t>(rotl(l.h, 24) % 3);
    const int32_t half = H / 2;
    const bool along_x = unit(l.h17, 29) < 0.5f;
    const auto cell = [&](int32_t x, int32_t y, int32_t z) {
        l.stamp(x, y, z, l.cell_hash(x, y, z) % 10 < 3 ? l.p2() : l.p1());
    };
    const bool whole = unit(l.h17, 27) < 0.75f;
    const int32_t sx = along_x ? l.cx + d : l.cx;
    const int32_t sz = along_x ? l.cz : l.cz + d;
    for (int32_t i = -1; i < H; ++i) {
        cell(l.cx, l.ground + i, l.cz);
        if (whole || i < half) cell(sx, l.ground + i, sz);
    }
    if (unit(l.h17, 23) < 0.6f) {
        for (int32_t t = 0; t <= d; ++t) {
            if (along_x) {
                cell(l.cx + t, l.ground + H, l.cz);
            } else {
                cell(l.cx, l.ground + H, l.cz + t);
            }
        }
    }
    const int32_t w = static_cast<int32_t>((l.h17 >> 45) & 3) + 2;
    for (int32_t j = 0; j <= w; ++j) {
        const int32_t x = along_x ? l.cx - 1 + j : l.cx + 4;
        const int32_t z = along_x ? l.cz + 4 : l.cz - 1 + j;
        const int32_t top = static_cast<int32_t>(rotl(l.h17, j + 23) % 3);
        for (int32_t i = -1; i <= top; ++i)
            cell(x, l.ground + i, z);
    }
}

void calcite_posts(const Landmark& l) {
    const int32_t p = static_cast<int32_t>(rotl(l.h, 20) % 3) + 2;
    for (int32_t c = 0; c < p; ++c) {
        const int32_t px = l.cx - 2 + static_cast<int32_t>(rotl(l.h17, 5 * c + 7) % 5);
        const int32_t pz = l.cz - 2 + static_cast<int32_t>(rotl(l.h17, 3 * c + 13) % 5);
        l.stamp(px, l.ground, pz, B::Calcite);
        l.stamp(px, l.ground + 1, pz, B::Calcite);
        if (rotl(l.h17, c + 17) % 3 == 0) l.stamp(px, l.ground + 2, pz, B::Bone);
    }
    const uint64_t s = l.h17 ^ 0x4e6c2dfa4f91c4f9ull;
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (mix((widen(dx) * K1) ^ (widen(dz) * K2) ^ s) % 3 != 0)
                l.stamp(l.cx + dx, l.ground - 1, l.cz + dz, B::Calcite);
}

void branch_coral(const Landmark& l) {
    static constexpr int32_t kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int32_t s = static_cast<int32_t>(rotl(l.h, 20) % 3);
    for (int32_t j = 0; j <= s; ++j)
        l.stamp(l.cx, l.ground + j, l.cz, l.p1());
    const int32_t top = l.ground + s;
    const int32_t b = static_cast<int32_t>(rotl(l.h, 24) % 3) + 2;
    for (int32_t c = 0; c < b; ++c) {
        const auto& step = kSteps[rotl(l.h17, 5 * c + 11) & 3];
        const int32_t L = static_cast<int32_t>(rotl(l.h17, 7 * c + 13) & 3) + 2;
        int32_t x = l.cx, y = top, z = l.cz;
        for (int32_t t = 0; t <= L; ++t) {
            if (t % 2 == 0) {
                x += step[0];
                z += step[1];
            }
            ++y;
            l.stamp(x, y, z, t % 3 == 2 ? l.p2() : l.p1());
        }
        l.stamp(x, y + 1, z, l.p2());
    }
}

void bamboo_clump(const Landmark& l) {
    const int32_t m = static_cast<int32_t>(rotl(l.h, 20) % 6) + 4;
    for (int32_t k = 0; k < m; ++k) {
        const int32_t x = l.cx - 2 + static_cast<int32_t>(rotl(l.h17, 3 * k + 7) % 5);
        const int32_t z = l.cz - 2 + static_cast<int32_t>(rotl(l.h17, 5 * k + 19) % 5);
        const int32_t o = static_cast<int32_t>(rotl(l.h17, 7 * k + 29) & 7);
        for (int32_t j = 0; j <= o + 5; ++j)
            l.stamp(x, l.ground + j, z, (j % 4 == 3 && j < o + 4) ? B::GoldLeaves : B::Leaves);
    }
}

void giant_tree(const Landmark& l) {
    const int32_t H = static_cast<int32_t>(rotl(l.h, 20) % 10) + l.rec.param1;
    const int32_t g = std::min(H, 1014 - l.ground);
    if (g < 12) return;
    for (int32_t y = l.ground - 1; y <= l.ground + g - 1; ++y) {
        l.stamp(l.cx, y, l.cz, l.p2());
        l.stamp(l.cx + 1, y, l.cz, l.p2());
        l.stamp(l.cx, y, l.cz + 1, l.p2());
        l.stamp(l.cx + 1, y, l.cz + 1, l.p2());
    }
    l.stamp(l.cx - 1, l.ground, l.cz, l.p2());
    l.stamp(l.cx + 2, l.ground, l.cz + 1, l.p2());
    l.stamp(l.cx + 1, l.ground, l.cz - 1, l.p2());
    l.stamp(l.cx, l.ground, l.cz + 2, l.p2());
    const bool domed = l.p3() == B::GoldLeaves;
    const int32_t D = domed ? g / 3 : g / 2;
    const float mid_x = f(l.cx) + 1.0f;
    const float mid_z = f(l.cz) + 1.0f;
    for (int32_t r = g - D; r <= g + 2; ++r) {
        const int32_t y = l.ground + r;
        const float w = f(r - (g - D)) / f(D + 3);
        float rho;
        if (domed) {
            const float u = 2.0f * w - 1.0f;
            rho = std::max(std::sqrt(1.0f - u * u), 0.3f) * 7.0f;
        } else {
            rho = (1.0f - w) * 5.0f + 1.0f;
        }
        const int32_t n = ceil_i(rho);
        for (int32_t z = l.cz - n - 1; z <= l.cz + n + 2; ++z) {
            for (int32_t x = l.cx - n - 1; x <= l.cx + n + 2; ++x) {
                const float ddx = f(x) + 0.5f - mid_x;
                const float ddz = f(z) + 0.5f - mid_z;
                const float d = std::sqrt(ddx * ddx + ddz * ddz);
                if (d > rho) continue;
                if (mix((widen(x) * K1) ^ (widen(z) * K2) ^ (widen(y) * K3) ^ l.h17) % 7 == 0) continue;
                if (r < g && d < 1.2f) continue;
                l.stamp(x, y, z, l.p3());
            }
        }
    }
}

void petrified_tree(const Landmark& l) {
    static constexpr B kStone[4] = {B::Andesite, B::Stone, B::Tuff, B::Granite};
    const B b = kStone[(l.h17 >> 61) & 3];
    if (unit(l.h17, 33) < 0.4f) {
        const int32_t n = static_cast<int32_t>((l.h17 >> 55) & 3) + 3;
        const bool along_x = unit(l.h17, 29) < 0.5f;
        for (int32_t i = 0; i <= n; ++i) {
            if (along_x) {
                l.stamp(l.cx + i, l.ground, l.cz, b);
            } else {
                l.stamp(l.cx, l.ground, l.cz + i, b);
            }
        }
        return;
    }
    const int32_t s = static_cast<int32_t>(rotl(l.h, 30) % 6);
    for (int32_t j = 0; j <= s + 2; ++j)
        l.stamp(l.cx, l.ground + j, l.cz, b);
    l.stamp(l.cx + 1, l.ground + s + 2, l.cz, b);
    l.stamp(l.cx - 1, l.ground + s + 1, l.cz, b);
}

void boulder(const Landmark& l) {
    const float rho = unit(l.h17, 37) * 1.6f + 1.4f;
    const int32_t n = ceil_i(rho);
    const float rr = rho * rho;
    for (int32_t dy = -1; dy <= n; ++dy) {
        const float q = f(dy * dy) * 1.6f;
        for (int32_t dz = -n; dz <= n; ++dz) {
            for (int32_t dx = -n; dx <= n; ++dx) {
                if (!(rr >= f(dx * dx + dz * dz) + q)) continue;
                const bool moss =
                    mix((widen(dx) * K1) ^ (widen(dz) * K2) ^ (widen(dy) * K3) ^ l.h17) % 5 == 0;
                l.stamp(l.cx + dx, l.ground + dy, l.cz + dz, moss ? B::MossyStone : l.p1());
            }
        }
    }
}

void lantern_post(const Landmark& l) {
    const int32_t P = 3 + static_cast<int32_t>((l.h17 >> 61) & 1);
    for (int32_t j = 0; j < P; ++j)
        l.stamp(l.cx, l.ground + j, l.cz, B::Log);
    l.stamp(l.cx, l.ground + P, l.cz, B::Lantern);
}

// The per-thread memo of island biomes on the 8-block grid.
struct LandmarkMemo {
    SeededCellMemo<Biome, kLandmarkMemoLimit> map;
    uint64_t misses = 0;
};
thread_local LandmarkMemo t_memo;

Biome landmark_biome_at(uint64_t seed, int32_t x, int32_t z) {
    return island_blend(seed, island_at(seed, f(x), f(z))).entries[0].biome;
}

}  // namespace

int32_t landmark_reach(uint8_t kind, uint8_t param2) {
    static constexpr int32_t kReach[20] = {4, 10, 18, 8, 4, 10, 4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 10, 8, 4, 4};
    if (kind == 10) return param2 >= 14 ? 5 : 4;
    return kReach[kind % 20];
}

Biome landmark_cache_closure(uint64_t seed, int32_t gx, int32_t gz) {
    LandmarkMemo& memo = t_memo;
    return memo.map.get({seed, gx, gz}, [&] {
        ++memo.misses;
        return landmark_biome_at(seed, 8 * gx, 8 * gz);
    });
}

uint64_t landmark_cache_misses() {
    return t_memo.misses;
}

void draw_landmark(const BiomeLandmark& rec, int32_t cx, int32_t cz, int32_t ground, uint64_t h,
                   BlockSink& sink) {
    const Landmark l{rec, cx, cz, ground, h, rotl(h, 17), sink};
    const uint8_t span = rec.param2 > rec.param1 ? static_cast<uint8_t>(rec.param2 - rec.param1) : 1;
    const bool tall = rec.param2 >= 14;
    switch (rec.kind % 20) {
        case 0:
            crystal_cluster(l);
            break;
        case 1:
            giant_mushroom(l);
            break;
        case 2:
            giant_skeleton(l);
            break;
        case 3:
            graveyard(l);
            break;
        case 4:
            runestone(l);
            break;
        case 5:
            stone_circle(l);
            break;
        case 6:
            floating_lanterns(l);
            break;
        case 7:
            ice_spike(l);
            break;
        case 8:
            hoodoo(l);
            break;
        case 9:
            termite_mound(l);
            break;
        case 10:
            spire(l, span, tall, tall ? 1.2f : 0.6f, tall ? 1.8f : 0.5f);
            break;
        case 11:
            lava_vent(l);
            break;
        case 12:
            standing_stones(l);
            break;
        case 13:
            calcite_posts(l);
            break;
        case 14:
            branch_coral(l);
            break;
        case 15:
            bamboo_clump(l);
            break;
        case 16:
            giant_tree(l);
            break;
        case 17:
            petrified_tree(l);
            break;
        case 18:
            boulder(l);
            break;
        default:
            lantern_post(l);
            break;
    }
}

void stamp_biome_landmarks(uint64_t seed, BlockSink& sink) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return;
    const SinkBox& box = sink.box;
    using base::floor_div;

    std::vector<uint8_t> biomes;
    const int32_t pz0 = floor_div(box.z0 - kPrescanMargin, 8),
                  pz1 = floor_div(box.z1 + kPrescanMargin, 8) + 1;
    const int32_t px0 = floor_div(box.x0 - kPrescanMargin, 8),
                  px1 = floor_div(box.x1 + kPrescanMargin, 8) + 1;
    for (int32_t pz = pz0; pz <= pz1; ++pz) {
        for (int32_t px = px0; px <= px1; ++px) {
            const Biome b = landmark_cache_closure(seed, px, pz);
            if (b.kind == BiomeKind::Ext && std::find(biomes.begin(), biomes.end(), b.ext) == biomes.end())
                biomes.push_back(b.ext);
        }
    }
    std::sort(biomes.begin(), biomes.end());

    for (const uint8_t n : biomes) {
        const Biome self = Biome::extended(n);
        const auto& records = extended_biome(n).features;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const BiomeLandmark& rec = records[i];
            const int32_t R = landmark_reach(rec.kind, rec.param2);
            const int32_t s = rec.spacing < 4 ? 3 : rec.spacing;
            const uint64_t salt =
                static_cast<uint64_t>(i) ^ (uint64_t{n} << 8) ^ seed ^ 0x851bc9b2255fd94bull;
            const int32_t gz0 = floor_div(box.z0 - R, s), gz1 = floor_div(box.z1 + R, s) + 1;
            const int32_t gx0 = floor_div(box.x0 - R, s), gx1 = floor_div(box.x1 + R, s) + 1;
            for (int32_t gz = gz0; gz <= gz1; ++gz) {
                const uint64_t row = (widen(gz) * 0x9e3779b97f4a7c15ull) ^ salt;
                for (int32_t gx = gx0; gx <= gx1; ++gx) {
                    const uint64_t h = mix((widen(gx) * 0x517cc1b727220a95ull) ^ row);
                    if (static_cast<float>(h >> 40) * 5.9604645e-8f > rec.density) continue;
                    const int32_t cx = gx * s + static_cast<int32_t>(static_cast<uint32_t>(h >> 8)) % s;
                    const int32_t cz = gz * s + static_cast<int32_t>(static_cast<uint32_t>(h >> 24)) % s;
                    if (cz - R > box.z1 || cx + R < box.x0 || cx - R > box.x1 || cz + R < box.z0) continue;
                    if (landmark_biome_at(seed, cx, cz) != self) continue;
                    if (landmark_biome_at(seed, cx - R, cz - R) != self ||
                        landmark_biome_at(seed, cx + R, cz - R) != self ||
                        landmark_biome_at(seed, cx - R, cz + R) != self ||
                        landmark_biome_at(seed, cx + R, cz + R) != self)
                        continue;
                    const Column c = sample_column_cached(seed, cx, cz);
                    if (c.biome == self) {
                        if (rec.kind != 6 && c.height < std::max<int32_t>(c.water_level, 4)) continue;
                    } else if (rec.kind != 6 || c.height >= c.water_level) {
                        continue;
                    }
                    const int32_t ground = std::max<int32_t>(c.height, c.water_level);
                    draw_landmark(rec, cx, cz, ground, h, sink);
                }
            }
        }
    }
}

}  // namespace mf::world
