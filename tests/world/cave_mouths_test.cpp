// Cave mouth records against the hashes that lay them out, and mouths applied to columns.
#include "world/caves/cave_mouths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/num.h"
#include "world/caves/cave_hash.h"
#include "world/core/noise.h"
#include "world/gen/column_generator.h"

namespace mf::world {
namespace {

constexpr uint64_t kMouthSeed = 0xCA7E'5EED;  // never registered: a Biomes world

float mouth_rot(uint64_t h, int r) {
    return static_cast<float>(std::rotl(h, r) >> 40) * 5.9604645e-8f;
}

struct FoundMouth {
    int32_t cx, cz;
    SharedCaveMouth mouth;
};

std::vector<FoundMouth> mouth_cells(int32_t lo, int32_t hi) {
    std::vector<FoundMouth> out;
    for (int32_t cz = lo; cz < hi; ++cz)
        for (int32_t cx = lo; cx < hi; ++cx)
            if (SharedCaveMouth m = cave_mouth_of_cell(kMouthSeed, cx, cz))
                out.push_back({cx, cz, std::move(m)});
    return out;
}

// The radius and height of a cell's tunnels, its pit and its extension follow the cell's hash.
TEST(CaveMouths, RecordsFollowTheCellHash) {
    const auto found = mouth_cells(-6, 6);
    int pits = 0, chambers = 0, branches = 0;
    for (const FoundMouth& f : found) {
        SCOPED_TRACE(::testing::Message() << "cell " << f.cx << ", " << f.cz);
        const CaveMouth& m = *f.mouth;
        const uint64_t H = hash2(kMouthSeed, f.cx, f.cz, 0xCA7E3007ull);
        EXPECT_LE(hash_unit(H), 0.42f);
        const float r = 2.6f + 1.3f * hash_bits(H, 25);
        const float hf = (0.9f + 0.2f * hash_bits(H, 21)) * r;
        const std::array<float, 2> p0{80.0f * f.cx + 10.0f + 60.0f * hash_bits(H, 33),
                                      80.0f * f.cz + 10.0f + 60.0f * hash_bits(H, 29)};
        ASSERT_FALSE(m.tunnels.empty() && !m.pit);
        if (!m.tunnels.empty()) {
            EXPECT_FLOAT_EQ(m.tunnels[0].radius, r);
            EXPECT_FLOAT_EQ(m.tunnels[0].height, hf);
        }
        if (m.pit) {
            ++pits;
            const MouthPit& pit = *m.pit;
            EXPECT_EQ(pit.centre, p0);
            EXPECT_LE(hash_bits(H, 5), 0.35f);
            EXPECT_FLOAT_EQ(pit.flat_radius, 2.5f + 2.5f * mouth_rot(H, 43));
            EXPECT_FLOAT_EQ(pit.slope, 1.1f + 1.7f * mouth_rot(H, 47));
            EXPECT_EQ(pit.floor, std::round(pit.floor));
            EXPECT_GE(pit.floor, 6.0f);
            const float h0 =
                static_cast<float>(mouth_ground_column(kMouthSeed, static_cast<int32_t>(std::floor(p0[0])),
                                                       static_cast<int32_t>(std::floor(p0[1])))
                                       .height);
            EXPECT_GE(h0, 21.0f);
            EXPECT_GE(h0 - pit.floor, 9.0f);
            EXPECT_FLOAT_EQ(pit.radius, (h0 - pit.floor) / pit.slope + pit.flat_radius);
            if (!m.tunnels.empty()) {
                const MouthTunnel& t = m.tunnels[0];
                EXPECT_EQ(t.start[0], p0[0]);
                EXPECT_EQ(t.start[2], p0[1]);
                EXPECT_FLOAT_EQ(t.start[1], pit.floor + 0.6f * hf);
            }
        }
        // A chamber follows a full-length turned tunnel, whose end it stands beyond.
        for (const MouthChamber& c : m.chambers) {
            ++chambers;
            const uint64_t K = std::rotr(c.salt, 25);
            EXPECT_EQ(K, std::rotl(H, m.pit ? 37 : 31));
            const float rho = 6.0f + 6.0f * hash_bits(K, 23);
            EXPECT_FLOAT_EQ(c.radius, rho);
            EXPECT_FLOAT_EQ(c.height, 4.5f + 4.0f * hash_bits(K, 19));
            ASSERT_GE(m.tunnels.size(), 2u);
            const MouthTunnel& turned = m.tunnels[1];
            const float dx = turned.end[0] - turned.start[0], dz = turned.end[2] - turned.start[2];
            const float len = std::hypot(dx, dz);
            EXPECT_NEAR(len, 12.0f + 18.0f * hash_bits(K, 31), 1e-3f);
            EXPECT_NEAR(c.centre[0], turned.end[0] + 0.6f * rho * dx / len, 1e-3f);
            EXPECT_NEAR(c.centre[1], turned.end[2] + 0.6f * rho * dz / len, 1e-3f);
            EXPECT_FLOAT_EQ(c.floor, turned.end[1] - 0.6f * hf);
            if (m.tunnels.size() < 3) continue;
            ++branches;
            const MouthTunnel& branch = m.tunnels[2];
            EXPECT_FLOAT_EQ(branch.radius, 0.85f * r);
            EXPECT_FLOAT_EQ(branch.height, 0.9f * hf);
            EXPECT_FLOAT_EQ(branch.start[1], c.floor + 0.6f * hf);
            const float bx = branch.end[0] - branch.start[0], bz = branch.end[2] - branch.start[2];
            const float blen = std::hypot(bx, bz);
            const float l3 = 20.0f + 22.0f * hash_bits(K, 7);
            EXPECT_LE(blen, l3 + 1e-3f);
            EXPECT_GT(blen, 0.3f * l3 - 1e-3f);
            // It ends at a whole step of ceil(l3 / 3) along its full length, and falls on the way by
            // the same share of its drop: half its length, but no lower than 0.6 hf + 5.
            const float steps = std::ceil(l3 / 3.0f);
            const float share = blen / l3;
            EXPECT_NEAR(share * steps, std::round(share * steps), 2e-3f) << l3;
            const float drop = std::max(std::min(0.5f * l3, branch.start[1] - 5.0f - 0.6f * hf), 0.0f);
            EXPECT_NEAR(branch.end[1], branch.start[1] - share * drop, 2e-3f);
            // It starts three quarters of the chamber's radius out, turned back by 0.8 to 1.6.
            EXPECT_NEAR(std::hypot(branch.start[0] - c.centre[0], branch.start[2] - c.centre[1]), 0.75f * rho,
                        1e-3f);
            const float turn = std::acos(std::clamp((bx * dx + bz * dz) / (blen * len), -1.0f, 1.0f));
            EXPECT_NEAR(turn, 0.8f + 0.8f * hash_bits(K, 11), 2e-3f);
            // The turned tunnel turns by 0.35 to 0.95 one way, the branch back the other way.
            const MouthTunnel& first = m.tunnels[0];
            const float fx = first.end[0] - first.start[0], fz = first.end[2] - first.start[2];
            const float flen = std::hypot(fx, fz);
            EXPECT_NEAR(std::acos(std::clamp((fx * dx + fz * dz) / (flen * len), -1.0f, 1.0f)),
                        0.35f + 0.6f * hash_bits(K, 35), 2e-3f);
            const float sign = hash_bits(K, 39) < 0.5f ? -1.0f : 1.0f;
            EXPECT_GT(sign * (fx * dz - fz * dx), 0.0f);
            EXPECT_LT(sign * (dx * bz - dz * bx), 0.0f);
        }
        // The box holds every tunnel end, chamber and pit, widened by its reach, and nothing more.
        constexpr float inf = std::numeric_limits<float>::infinity();
        std::array<float, 4> box{inf, inf, -inf, -inf};
        const auto add = [&box](float x, float z, float w) {
            box = {std::min(box[0], x - w), std::min(box[1], z - w), std::max(box[2], x + w),
                   std::max(box[3], z + w)};
        };
        for (const MouthTunnel& t : m.tunnels) {
            add(t.start[0], t.start[2], t.radius + 1.0f);
            add(t.end[0], t.end[2], t.radius + 1.0f);
        }
        for (const MouthChamber& c : m.chambers)
            add(c.centre[0], c.centre[1], 1.2f * c.radius + 1.0f);
        if (m.pit) add(m.pit->centre[0], m.pit->centre[1], m.pit->radius + 2.0f);
        EXPECT_EQ(m.bounds, box);
    }
    EXPECT_GT(pits, 0);
    EXPECT_GT(chambers, 0);
    EXPECT_GT(branches, 0);
}

// On flat ground (slope under 0.14) a cell whose hash allows a pit has one exactly when the ring
// of eight points 2 blocks outside the funnel is mouth land within 9 blocks of the centre's height.
TEST(CaveMouths, PitsNeedTheirRing) {
    int pits = 0, refused = 0;
    for (int32_t cz = -24; cz < 24; ++cz) {
        for (int32_t cx = -24; cx < 24; ++cx) {
            const uint64_t H = hash2(kMouthSeed, cx, cz, 0xCA7E3007ull);
            if (hash_unit(H) > 0.42f || hash_bits(H, 5) > 0.35f) continue;
            const std::array<float, 2> p0{80.0f * cx + 10.0f + 60.0f * hash_bits(H, 33),
                                          80.0f * cz + 10.0f + 60.0f * hash_bits(H, 29)};
            CaveColumnCache memo{.columns = {}, .seed = kMouthSeed};
            if (!keyed_cell_lookup(memo, p0[0], p0[1])) continue;
            const float h0 = memo.height(p0[0], p0[1]);
            const float gx = (memo.height(p0[0] + 5.0f, p0[1]) - memo.height(p0[0] - 5.0f, p0[1])) / 10.0f;
            const float gz = (memo.height(p0[0], p0[1] + 5.0f) - memo.height(p0[0], p0[1] - 5.0f)) / 10.0f;
            if (std::sqrt(gx * gx + gz * gz) >= 0.14f || h0 < 21.0f) continue;
            const float floor = std::round(std::max(h0 - 12.0f - 20.0f * hash_bits(H, 1), 6.0f));
            if (h0 - floor < 9.0f) continue;
            const float R = (h0 - floor) / (1.1f + 1.7f * mouth_rot(H, 47)) + 2.5f + 2.5f * mouth_rot(H, 43);
            bool ring = true;
            for (int j = 0; j < 8; ++j) {
                const float a = 0.785f * static_cast<float>(j);
                const float x = p0[0] + (R + 2.0f) * std::cos(a), z = p0[1] + (R + 2.0f) * std::sin(a);
                ring = ring && keyed_cell_lookup(memo, x, z) && std::fabs(memo.height(x, z) - h0) < 9.0f;
            }
            const SharedCaveMouth m = cave_mouth_of_cell(kMouthSeed, cx, cz);
            EXPECT_EQ(m && m->pit, ring) << "cell " << cx << ", " << cz;
            (ring ? pits : refused) += 1;
        }
    }
    EXPECT_GT(pits, 0);
    EXPECT_GT(refused, 0);
}

// A through tunnel runs level at 0.6 of its height above a whole-numbered floor, from 4 blocks
// outside one exit to 4 outside the other, each exit the first 6-block step down to the floor.
TEST(CaveMouths, ThroughTunnelsEndAtTheFirstLowGround) {
    int found = 0;
    CaveColumnCache memo{.columns = {}, .seed = kMouthSeed};
    for (int32_t cz = -5; cz < 5; ++cz) {
        for (int32_t cx = -5; cx < 5; ++cx) {
            const SharedCaveMouth m = through_tunnel_of_cell(kMouthSeed, cx, cz);
            if (!m) continue;
            ++found;
            SCOPED_TRACE(::testing::Message() << "cell " << cx << ", " << cz);
            const uint64_t H = hash2(kMouthSeed, cx, cz, 0xC4CEB9FE1AFF0DE3ull);
            EXPECT_LE(hash_unit(H), 0.5f);
            ASSERT_EQ(m->tunnels.size(), 1u);
            EXPECT_TRUE(m->chambers.empty());
            EXPECT_FALSE(m->pit);
            const MouthTunnel& t = m->tunnels[0];
            EXPECT_FLOAT_EQ(t.radius, 3.3f + 0.8f * hash_bits(H, 25));
            const float hf = 3.6f + 0.6f * hash_bits(H, 21);
            EXPECT_FLOAT_EQ(t.height, hf);
            EXPECT_EQ(t.start[1], t.end[1]);
            const float floor = t.start[1] - 0.6f * hf;
            EXPECT_NEAR(floor, std::round(floor), 1e-4f);
            const float dx = t.end[0] - t.start[0], dz = t.end[2] - t.start[2];
            const float len = std::hypot(dx, dz);
            const std::array<float, 2> dir{dx / len, dz / len};
            // 8 blocks past the exits; the exits lie 40 to 420 apart in whole steps of 6.
            const float inner = len - 8.0f;
            EXPECT_NEAR(inner / 6.0f, std::round(inner / 6.0f), 1e-3f);
            EXPECT_GE(inner, 40.0f - 1e-3f);
            EXPECT_LE(inner, 420.0f + 1e-3f);
            const std::array<float, 2> a{t.start[0] + 4.0f * dir[0], t.start[2] + 4.0f * dir[1]};
            const std::array<float, 2> b{t.end[0] - 4.0f * dir[0], t.end[2] - 4.0f * dir[1]};
            for (const auto& [exit, step] : {std::pair{b, -1.0f}, std::pair{a, 1.0f}}) {
                EXPECT_LE(memo.height(exit[0], exit[1]), std::round(floor) + 1.0f);
                EXPECT_TRUE(keyed_cell_lookup(memo, exit[0], exit[1]));
                const float x = exit[0] + step * 6.0f * dir[0], z = exit[1] + step * 6.0f * dir[1];
                EXPECT_GT(memo.height(x, z), std::round(floor) + 1.0f) << "the step before the exit";
            }
        }
    }
    EXPECT_GT(found, 0);
}

// Each 80-block cell lists exactly the mouths of the 5 x 5 cells around it, and the through
// tunnels of the 3 x 3 288-block cells around it, whose boxes touch it.
TEST(CaveMouths, CellListsHoldWhatTouchesTheCell) {
    const auto touches = [](const CaveMouth& m, float x0, float z0) {
        return m.bounds[0] <= x0 + 80.0f && m.bounds[2] >= x0 && m.bounds[1] <= z0 + 80.0f &&
               m.bounds[3] >= z0;
    };
    int listed = 0;
    for (int32_t cz = -6; cz < 6; ++cz) {
        for (int32_t cx = -6; cx < 6; ++cx) {
            const float x0 = 80.0f * cx, z0 = 80.0f * cz;
            std::vector<const CaveMouth*> want;
            for (int32_t dz = -2; dz <= 2; ++dz)
                for (int32_t dx = -2; dx <= 2; ++dx)
                    if (const SharedCaveMouth m = cave_mouth_of_cell(kMouthSeed, cx + dx, cz + dz);
                        m && touches(*m, x0, z0))
                        want.push_back(m.get());
            const int32_t gx = base::floor_div(80 * cx + 40, 288), gz = base::floor_div(80 * cz + 40, 288);
            for (int32_t dz = -1; dz <= 1; ++dz)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (const SharedCaveMouth m = through_tunnel_of_cell(kMouthSeed, gx + dx, gz + dz);
                        m && touches(*m, x0, z0))
                        want.push_back(m.get());
            std::vector<const CaveMouth*> got;
            for (const SharedCaveMouth& m : *cave_mouths_touching(kMouthSeed, cx, cz))
                got.push_back(m.get());
            EXPECT_EQ(got, want) << "cell " << cx << ", " << cz;
            listed += static_cast<int>(got.size());
        }
    }
    EXPECT_GT(listed, 0);
}

// ---- Applying mouths to one column, step by step as the rules say ----

using MouthSpan = std::pair<int32_t, int32_t>;

void opened_from_above(int32_t x, int32_t z, int32_t h, Column& c) {
    c.height = h;
    if (c.gap.present) {
        c.gap.gap_top = static_cast<int16_t>(std::min<int32_t>(c.gap.gap_top, h - 3));
        if (!(c.gap.gap_top - c.gap.gap_bottom > 1)) c.gap = {};
    }
    c.soil_depth = 0;
    const float u = hash_unit(hash2(kMouthSeed, x, z, 0x3007F100ull));
    c.surface = u < 0.45f   ? Block::Gravel
                : u < 0.7f  ? Block::Stone
                : u < 0.85f ? Block::MossyStone
                            : Block::Andesite;
}

int32_t mouth_round(float v) {
    return static_cast<int32_t>(std::round(v));
}

Column mouths_applied(int32_t x, int32_t z, Column c) {
    if (static_cast<uint8_t>(c.biome.kind) < 4 || c.height < 6 || c.height < c.water_level) return c;
    const float px = x + 0.5f, pz = z + 0.5f;
    float lowest = std::numeric_limits<float>::infinity();
    std::vector<MouthSpan> spans;
    for (const SharedCaveMouth& mp :
         *cave_mouths_touching(kMouthSeed, base::floor_div(x, 80), base::floor_div(z, 80))) {
        const CaveMouth& m = *mp;
        if (!(m.bounds[0] <= px && px <= m.bounds[2] && m.bounds[1] <= pz && pz <= m.bounds[3])) continue;
        if (m.pit) {
            const float dist = std::hypot(px - m.pit->centre[0], pz - m.pit->centre[1]);
            if (dist < m.pit->radius) {
                const float rough =
                    (value_noise(kMouthSeed ^ 0x514C40ull, px / 3.5f, pz / 3.5f) - 0.5f) * 1.6f;
                lowest = std::min(
                    lowest, std::max(std::max(dist - m.pit->flat_radius, 0.0f) * m.pit->slope + rough, 0.0f) +
                                m.pit->floor);
            }
        }
        for (const MouthTunnel& t : m.tunnels) {
            const float ax = t.start[0], az = t.start[2], dx = t.end[0] - ax, dz = t.end[2] - az;
            const float r2 = t.radius * t.radius, dd = dx * dx + dz * dz;
            float t0 = 0.0f, t1 = 1.0f;
            if (dd < 0.0001f) {
                if ((px - ax) * (px - ax) + (pz - az) * (pz - az) > r2) continue;
            } else {
                const float tt = ((px - ax) * dx + (pz - az) * dz) / dd;
                const float ex = px - ax - tt * dx, ez = pz - az - tt * dz;
                const float e2 = ex * ex + ez * ez;
                if (e2 > r2) continue;
                const float w = std::sqrt((r2 - e2) / dd);
                t0 = std::max(tt - w, 0.0f);
                t1 = std::min(tt + w, 1.0f);
                if (t0 > t1) continue;
            }
            float lo = std::numeric_limits<float>::infinity(), hi = -lo;
            for (int k = 0; k <= 6; ++k) {
                const float tk = t0 + static_cast<float>(k) * (t1 - t0) / 6.0f;
                const float qx = px - (ax + tk * dx), qz = pz - (az + tk * dz);
                const float q2 = qx * qx + qz * qz;
                if (q2 > r2) continue;
                const float s = std::sqrt(1.0f - q2 / r2);
                const float yc = t.start[1] + tk * (t.end[1] - t.start[1]);
                lo = std::min(lo, yc - t.height * std::min(s, 0.6f));
                hi = std::max(hi, yc + t.height * s);
            }
            if (!(hi > lo)) continue;
            const int32_t a = std::max(mouth_round(lo), 5), b = mouth_round(hi);
            if (b - a >= 2) spans.push_back({a, b});
        }
        for (const MouthChamber& ch : m.chambers) {
            const float f = (value_noise(ch.salt ^ kMouthSeed, px / 6.0f, pz / 6.0f) - 0.5f) * 0.3f + 1.0f;
            const float d = std::hypot(px - ch.centre[0], pz - ch.centre[1]) * f;
            if (d >= ch.radius) continue;
            const float s = std::sqrt(1.0f - (d / ch.radius) * (d / ch.radius));
            const int32_t a = std::max(mouth_round(ch.floor + 2.0f * (1.0f - std::min(2.0f * s, 1.0f))), 5);
            const int32_t b = mouth_round(ch.floor + s * ch.height);
            if (b - a >= 2) spans.push_back({a, b});
        }
    }
    if (static_cast<float>(c.height) > lowest && mouth_round(lowest) < c.height)
        opened_from_above(x, z, mouth_round(lowest), c);
    std::sort(spans.begin(), spans.end());
    std::vector<MouthSpan> merged;
    for (const MouthSpan& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        const auto [a, b] = *it;
        if (a >= c.height) continue;
        if (b > c.height - 4) {
            opened_from_above(x, z, a, c);
            continue;
        }
        if (c.gap.present) {
            if (!(b < c.gap.gap_bottom || a > c.gap.gap_top)) {
                c.gap.gap_bottom = static_cast<int16_t>(std::min<int32_t>(a, c.gap.gap_bottom));
                c.gap.gap_top = static_cast<int16_t>(std::max<int32_t>(b, c.gap.gap_top));
            }
        } else {
            c.gap = {true, static_cast<int16_t>(a), static_cast<int16_t>(b)};
        }
        break;
    }
    return c;
}

TEST(CaveMouths, ColumnsOpenAsTheRulesSay) {
    const auto found = mouth_cells(-6, 6);
    ASSERT_FALSE(found.empty());
    int changed = 0, checked = 0;
    for (std::size_t n = 0; n < std::min<std::size_t>(found.size(), 8); ++n) {
        const CaveMouth& m = *found[n].mouth;
        for (float fz = std::floor(m.bounds[1]); fz <= m.bounds[3]; fz += 3.0f) {
            for (float fx = std::floor(m.bounds[0]); fx <= m.bounds[2]; fx += 3.0f) {
                const auto x = static_cast<int32_t>(fx), z = static_cast<int32_t>(fz);
                const Column ground = mouth_ground_column(kMouthSeed, x, z);
                Column got = ground;
                apply_cave_mouths(kMouthSeed, x, z, got);
                ASSERT_EQ(got, mouths_applied(x, z, ground)) << x << ", " << z;
                changed += !(got == ground);
                ++checked;
            }
        }
    }
    EXPECT_GT(changed, checked / 20);

    // Every column of a mouth where two spans of one column meet end to end (the upper one's
    // bottom one level above the lower one's top): they merge into one.
    const SharedCaveMouth touching = cave_mouth_of_cell(kMouthSeed, -14, -20);
    ASSERT_TRUE(touching);
    for (float fz = std::floor(touching->bounds[1]); fz <= touching->bounds[3]; fz += 1.0f) {
        for (float fx = std::floor(touching->bounds[0]); fx <= touching->bounds[2]; fx += 1.0f) {
            const auto x = static_cast<int32_t>(fx), z = static_cast<int32_t>(fz);
            const Column ground = mouth_ground_column(kMouthSeed, x, z);
            Column got = ground;
            apply_cave_mouths(kMouthSeed, x, z, got);
            ASSERT_EQ(got, mouths_applied(x, z, ground)) << x << ", " << z;
        }
    }
}

}  // namespace
}  // namespace mf::world
