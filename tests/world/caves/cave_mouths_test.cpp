// Cave mouth records against the hashes that lay them out, and mouths applied to columns.
#include "world/caves/cave_mouths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_generator.h"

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
        EXPECT_LE(unit_float(H), 0.42f);
        const float r = 2.6f + 1.3f * unit(H, 25);
        const float hf = (0.9f + 0.2f * unit(H, 21)) * r;
        const std::array<float, 2> p0{80.0f * f.cx + 10.0f + 60.0f * unit(H, 33),
                                      80.0f * f.cz + 10.0f + 60.0f * unit(H, 29)};
        ASSERT_FALSE(m.tunnels.empty() && !m.pit);
        if (!m.tunnels.empty()) {
            EXPECT_FLOAT_EQ(m.tunnels[0].radius, r);
            EXPECT_FLOAT_EQ(m.tunnels[0].height, hf);
        }
        if (m.pit) {
            ++pits;
            const MouthPit& pit = *m.pit;
            EXPECT_EQ(pit.centre, p0);
            EXPECT_LE(unit(H, 5), 0.35f);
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
            const float rho = 6.0f + 6.0f * unit(K, 23);
            EXPECT_FLOAT_EQ(c.radius, rho);
            EXPECT_FLOAT_EQ(c.height, 4.5f + 4.0f * unit(K, 19));
            ASSERT_GE(m.tunnels.size(), 2u);
            const MouthTunnel& turned = m.tunnels[1];
            const float dx = turned.end[0] - turned.start[0], dz = turned.end[2] - turned.start[2];
            const float len = std::hypot(dx, dz);
            EXPECT_NEAR(len, 12.0f + 18.0f * unit(K, 31), 1e-3f);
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
            const float l3 = 20.0f + 22.0f * unit(K, 7);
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
            EXPECT_NEAR(turn, 0.8f + 0.8f * unit(K, 11), 2e-3f);
            // The turned tunnel turns by 0.35 to 0.95 one way, the branch back the other way.
            const MouthTunnel& first = m.tunnels[0];
            const float fx = first.end[0] - first.start[0], fz = first.end[2] - first.start[2];
            const float flen = std::hypot(fx, fz);
            EXPECT_NEAR(std::acos(std::clamp((fx * dx + fz * dz) / (flen * len), -1.0f, 1.0f)),
                        0.35f + 0.6f * unit(K, 35), 2e-3f);
            const float sign = unit(K, 39) < 0.5f ? -1.0f : 1.0f;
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
            if (unit_float(H) > 0.42f || unit(H, 5) > 0.35f) continue;
            const std::array<float, 2> p0{80.0f * cx + 10.0f + 60.0f * unit(H, 33),
                                          80.0f * cz + 10.0f + 60.0f * unit(H, 29)};
            CaveColumnCache memo{.columns = {}, .seed = kMouthSeed};
            if (!keyed_cell_lookup(memo, p0[0], p0[1])) continue;
            const float h0 = memo.height(p0[0], p0[1]);
            const float gx = (memo.height(p0[0] + 5.0f, p0[1]) - memo.height(p0[0] - 5.0f, p0[1])) / 10.0f;
            const float gz = (memo.height(p0[0], p0[1] + 5.0f) - memo.height(p0[0], p0[1] - 5.0f)) / 10.0f;
            if (std::sqrt(gx * gx + gz * gz) >= 0.14f || h0 < 21.0f) continue;
            const float floor = std::round(std::max(h0 - 12.0f - 20.0f * unit(H, 1), 6.0f));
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
            EXPECT_LE(unit_float(H), 0.5f);
            ASSERT_EQ(m->tunnels.size(), 1u);
            EXPECT_TRUE(m->chambers.empty());
            EXPECT_FALSE(m->pit);
            const MouthTunnel& t = m->tunnels[0];
            EXPECT_FLOAT_EQ(t.radius, 3.3f + 0.8f * unit(H, 25));
            const float hf = 3.6f + 0.6f * unit(H, 21);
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
            std::vector<std::array<float, 4>> want;  // mouths by their boxes (the memo may rebuild one)
            for (int32_t dz = -2; dz <= 2; ++dz)
                for (int32_t dx = -2; dx <= 2; ++dx)
                    if (const SharedCaveMouth m = cave_mouth_of_cell(kMouthSeed, cx + dx, cz + dz);
                        m && touches(*m, x0, z0))
                        want.push_back(m->bounds);
            const int32_t gx = base::floor_div(80 * cx + 40, 288), gz = base::floor_div(80 * cz + 40, 288);
            for (int32_t dz = -1; dz <= 1; ++dz)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (const SharedCaveMouth m = through_tunnel_of_cell(kMouthSeed, gx + dx, gz + dz);
                        m && touches(*m, x0, z0))
                        want.push_back(m->bounds);
            std::vector<std::array<float, 4>> got;
            for (const SharedCaveMouth& m : *cave_mouths_touching(kMouthSeed, cx, cz))
                got.push_back(m->bounds);
            EXPECT_EQ(got, want) << "cell " << cx << ", " << cz;
            listed += static_cast<int>(got.size());
        }
    }
    EXPECT_GT(listed, 0);
}

// ---- Columns at one tunnel, chamber or pit of the seed, with the ground set by hand ----

// Whether `m` is the one mouth of the seed whose box holds the centre of column (x, z). Mouths
// are told apart by their boxes: the per-thread memo may build a cell's mouth afresh, as a new
// object equal to the one the caller holds.
bool only_mouth_at(int32_t x, int32_t z, const CaveMouth& m) {
    const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
    const CaveMouth* sole = nullptr;
    for (const SharedCaveMouth& o :
         *cave_mouths_touching(kMouthSeed, base::floor_div(x, 80), base::floor_div(z, 80))) {
        if (o->bounds[0] <= px && px <= o->bounds[2] && o->bounds[1] <= pz && pz <= o->bounds[3]) {
            if (sole) return false;
            sole = o.get();
        }
    }
    return sole && sole->bounds == m.bounds;
}

// A column of mouth land (Plains) at height `height`, dry, without a gap, of soil 3 on grass.
Column hand_column(int32_t height) {
    Column c;
    c.height = height;
    c.soil_depth = 3;
    c.biome.kind = BiomeKind::Plains;
    c.water_level = -60;
    c.terrain_class = 3;
    c.surface = Block::Grass;
    return c;
}

Column with_gap(Column c, int32_t bottom, int32_t top) {
    c.gap = {true, static_cast<int16_t>(bottom), static_cast<int16_t>(top)};
    return c;
}

Column mouthed(int32_t x, int32_t z, Column c) {
    apply_cave_mouths(kMouthSeed, x, z, c);
    return c;
}

// The block a column opened from above gets, by the column's own hash: Gravel, Stone, MossyStone
// and Andesite from 0, 0.45, 0.7 and 0.85 up.
Block opened_floor_block(int32_t x, int32_t z) {
    const float u = unit_float(hash2(kMouthSeed, x, z, 0x3007F100ull));
    if (u < 0.45f) return Block::Gravel;
    if (u < 0.7f) return Block::Stone;
    if (u < 0.85f) return Block::MossyStone;
    return Block::Andesite;
}

// A column on the level axis of a through tunnel, alone in the box of that one mouth.
struct AxisColumn {
    int32_t x = 0, z = 0;
    const MouthTunnel* tunnel = nullptr;
};

std::vector<AxisColumn> through_axis_columns() {
    std::vector<AxisColumn> out;
    for (int32_t cz = -5; cz < 5; ++cz) {
        for (int32_t cx = -5; cx < 5; ++cx) {
            const SharedCaveMouth m = through_tunnel_of_cell(kMouthSeed, cx, cz);
            if (!m) continue;
            const MouthTunnel& t = m->tunnels[0];
            // Columns whose centres lie within a tenth of a block of the axis.
            const float len = std::hypot(t.end[0] - t.start[0], t.end[2] - t.start[2]);
            for (float u = 10.0f; u < len - 10.0f; u += 0.25f) {
                const float x = t.start[0] + u * (t.end[0] - t.start[0]) / len;
                const float z = t.start[2] + u * (t.end[2] - t.start[2]) / len;
                const auto ix = static_cast<int32_t>(std::floor(x)), iz = static_cast<int32_t>(std::floor(z));
                if (std::hypot(ix + 0.5f - x, iz + 0.5f - z) > 0.1f) continue;
                if (!only_mouth_at(ix, iz, *m)) continue;
                if (!out.empty() && out.back().x == ix && out.back().z == iz) continue;
                out.push_back({ix, iz, &t});
            }
        }
    }
    return out;
}

// On a through tunnel's axis the open interval runs from its flat floor, 0.6 of its height below
// the centre line, to its round roof, the full height above it. An interval within three levels
// of the surface opens the column from above; one deeper becomes its open span or grows the span
// it overlaps.
TEST(CaveMouths, ColumnsOnATunnelAxisOpenByTheirDepth) {
    const std::vector<AxisColumn> axis = through_axis_columns();
    ASSERT_GE(axis.size(), 4u);
    int gravel = 0, stone = 0, mossy = 0, andesite = 0;
    for (const AxisColumn& p : axis) {
        SCOPED_TRACE(::testing::Message() << "column " << p.x << ", " << p.z);
        const MouthTunnel& t = *p.tunnel;
        const int32_t floor = static_cast<int32_t>(std::lround(t.start[1] - 0.6f * t.height));
        ASSERT_GE(floor, 6);
        // Deep under the ground the tunnel is the column's open span.
        const Column deep = mouthed(p.x, p.z, hand_column(floor + 200));
        ASSERT_TRUE(deep.gap.present);
        const int32_t a = deep.gap.gap_bottom, b = deep.gap.gap_top;
        EXPECT_EQ(a, floor);
        EXPECT_NEAR(static_cast<float>(b), t.start[1] + t.height, 1.0f);
        EXPECT_EQ(deep.height, floor + 200);
        EXPECT_EQ(deep.soil_depth, 3);
        EXPECT_EQ(deep.surface, Block::Grass);

        const Block opened = opened_floor_block(p.x, p.z);
        gravel += opened == Block::Gravel;
        stone += opened == Block::Stone;
        mossy += opened == Block::MossyStone;
        andesite += opened == Block::Andesite;
        struct Case {
            const char* what;
            Column ground;
            Column want;
        };
        const Column at4 = hand_column(b + 4);
        Column opened3 = hand_column(a);
        opened3.soil_depth = 0;
        opened3.surface = opened;
        Column river = at4;
        river.biome.kind = BiomeKind::River;
        Column wet = at4;
        wet.water_level = static_cast<int16_t>(b + 4);
        Column under = at4;
        under.water_level = static_cast<int16_t>(b + 5);
        Column trimmed = with_gap(opened3, a - 10, a - 3);
        Column kept2 = with_gap(opened3, a - 5, a - 3);
        const Case cases[] = {
            {"four levels under the surface: the open span", at4, with_gap(at4, a, b)},
            {"three levels under the surface: opened from above", hand_column(b + 3), opened3},
            {"the surface inside the interval: opened from above", hand_column(a + 1), opened3},
            {"the surface at the floor: unchanged", hand_column(a), hand_column(a)},
            {"a river column: unchanged", river, river},
            {"water at the surface: the open span", wet, with_gap(wet, a, b)},
            {"the surface under water: unchanged", under, under},
            {"a span ending at the floor grows", with_gap(at4, a - 6, a), with_gap(at4, a - 6, b)},
            {"a span ending below the floor stays", with_gap(at4, a - 6, a - 1), with_gap(at4, a - 6, a - 1)},
            {"a span starting at the roof grows", with_gap(at4, b, b + 2), with_gap(at4, a, b + 2)},
            {"a span starting over the roof stays", with_gap(at4, b + 1, b + 3), with_gap(at4, b + 1, b + 3)},
            {"a span inside the interval widens to it", with_gap(at4, a + 1, b - 1), with_gap(at4, a, b)},
            {"opening over a deep span cuts its top 3 under the floor",
             with_gap(hand_column(b + 3), a - 10, a - 1), trimmed},
            {"a cut span two levels tall stays", with_gap(hand_column(b + 3), a - 5, a - 1), kept2},
            {"a cut span one level tall goes", with_gap(hand_column(b + 3), a - 4, a - 1), opened3},
        };
        for (const Case& c : cases)
            EXPECT_EQ(mouthed(p.x, p.z, c.ground), c.want) << c.what;
    }
    // Over the axis the columns' own hashes give every floor block.
    EXPECT_GT(gravel, 0);
    EXPECT_GT(stone, 0);
    EXPECT_GT(mossy, 0);
    EXPECT_GT(andesite, 0);
}

// At a chamber's middle the open interval runs from its floor to its full height above it; at a
// pit's centre a column without a tunnel under it drops to the pit floor, raised by the rough
// noise where that is above its middle.
TEST(CaveMouths, ChamberMiddlesAndPitCentresOpenAsTheirRecordsSay) {
    int chambers = 0, pits = 0, tunnel_pits = 0;
    for (int32_t cz = -12; cz < 12; ++cz) {
        for (int32_t cx = -12; cx < 12; ++cx) {
            const SharedCaveMouth m = cave_mouth_of_cell(kMouthSeed, cx, cz);
            if (!m) continue;
            for (const MouthChamber& ch : m->chambers) {
                const auto x = static_cast<int32_t>(std::floor(ch.centre[0]));
                const auto z = static_cast<int32_t>(std::floor(ch.centre[1]));
                if (!only_mouth_at(x, z, *m)) continue;
                SCOPED_TRACE(::testing::Message() << "chamber at " << x << ", " << z);
                ++chambers;
                const Column deep = mouthed(x, z, hand_column(400));
                ASSERT_TRUE(deep.gap.present);
                EXPECT_EQ(deep.gap.gap_bottom, std::max<int32_t>(std::lround(ch.floor), 5));
                EXPECT_NEAR(static_cast<float>(deep.gap.gap_top), ch.floor + ch.height, 1.0f);
                EXPECT_EQ(deep.height, 400);
            }
            if (m->pit) {
                const MouthPit& pit = *m->pit;
                const auto x = static_cast<int32_t>(std::floor(pit.centre[0]));
                const auto z = static_cast<int32_t>(std::floor(pit.centre[1]));
                if (!only_mouth_at(x, z, *m)) continue;
                SCOPED_TRACE(::testing::Message() << "pit at " << x << ", " << z);
                ++pits;
                const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
                const float rough =
                    (value_noise(kMouthSeed ^ 0x514C40ull, px / 3.5f, pz / 3.5f) - 0.5f) * 1.6f;
                // A tunnel leaving the bottom opens the raised floor down to the pit floor itself.
                const auto want = static_cast<int32_t>(
                    m->tunnels.empty() ? std::round(pit.floor + std::max(rough, 0.0f)) : pit.floor);
                tunnel_pits += !m->tunnels.empty();
                const Column got = mouthed(x, z, hand_column(400));
                EXPECT_EQ(got.height, want) << "rough " << rough;
                EXPECT_FALSE(got.gap.present);
                EXPECT_EQ(got.soil_depth, 0);
                EXPECT_EQ(got.surface, opened_floor_block(x, z));
                // Ground already at the pit floor stays as it is.
                const Column low = hand_column(static_cast<int32_t>(pit.floor));
                EXPECT_EQ(mouthed(x, z, low), low);
            }
        }
    }
    EXPECT_GT(chambers, 2);
    EXPECT_GT(pits, 2);
    EXPECT_GT(tunnel_pits, 0);
    EXPECT_LT(tunnel_pits, pits);
}

// Whether the centre of column (x, z) lies within `reach` of a tunnel's centre line or a chamber
// of the mouth, seen from above.
bool near_mouth_hollow(const CaveMouth& m, int32_t x, int32_t z, float reach) {
    const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
    for (const MouthTunnel& t : m.tunnels) {
        const float dx = t.end[0] - t.start[0], dz = t.end[2] - t.start[2];
        const float dd = std::max(dx * dx + dz * dz, 1e-6f);
        const float u = std::clamp(((px - t.start[0]) * dx + (pz - t.start[2]) * dz) / dd, 0.0f, 1.0f);
        if (std::hypot(px - t.start[0] - u * dx, pz - t.start[2] - u * dz) < t.radius + reach) return true;
    }
    for (const MouthChamber& c : m.chambers)
        if (std::hypot(px - c.centre[0], pz - c.centre[1]) < 1.2f * c.radius + reach) return true;
    return false;
}

// Up a pit's funnel, away from its tunnels, the ground lies at the flat floor plus the wall's rise
// of `slope` per block beyond the flat radius, roughened by the pit noise and never below the
// floor; the distance is that of the column's centre.
TEST(CaveMouths, PitWallsRiseFromTheFlatFloor) {
    int walls = 0, on_floor = 0;
    for (int32_t cz = -12; cz < 12; ++cz) {
        for (int32_t cx = -12; cx < 12; ++cx) {
            const SharedCaveMouth m = cave_mouth_of_cell(kMouthSeed, cx, cz);
            if (!m || !m->pit) continue;
            const MouthPit& pit = *m->pit;
            for (int ray = 0; ray < 8; ++ray) {
                const float a = 0.785398f * static_cast<float>(ray);
                for (float d = 0.0f; d < pit.radius; d += 1.0f) {
                    const auto x = static_cast<int32_t>(std::floor(pit.centre[0] + d * std::cos(a)));
                    const auto z = static_cast<int32_t>(std::floor(pit.centre[1] + d * std::sin(a)));
                    if (!only_mouth_at(x, z, *m) || near_mouth_hollow(*m, x, z, 1.0f)) continue;
                    const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
                    const float dist = std::hypot(px - pit.centre[0], pz - pit.centre[1]);
                    if (dist >= pit.radius) continue;
                    const float rough =
                        (value_noise(kMouthSeed ^ 0x514C40ull, px / 3.5f, pz / 3.5f) - 0.5f) * 1.6f;
                    const float rise = std::max(dist - pit.flat_radius, 0.0f) * pit.slope;
                    const auto want =
                        static_cast<int32_t>(std::round(pit.floor + std::max(rise + rough, 0.0f)));
                    const Column got = mouthed(x, z, hand_column(400));
                    EXPECT_EQ(got.height, want) << x << ", " << z << ": " << dist << " from the centre";
                    EXPECT_EQ(got.soil_depth, 0);
                    EXPECT_EQ(got.surface, opened_floor_block(x, z));
                    // Ground already at or under the funnel stays as it is.
                    const Column low = hand_column(want);
                    EXPECT_EQ(mouthed(x, z, low), low) << x << ", " << z;
                    ++walls;
                    on_floor += dist < pit.flat_radius;
                }
            }
        }
    }
    EXPECT_GT(walls, 100);
    EXPECT_GT(on_floor, 10);
}

// Across a chamber, away from its tunnels, the open interval runs from its floor, raised by up
// to 2 towards the outline where the height share s falls under a half, to s times its height;
// the outline noise stretches the distance by up to 15 % either way.
TEST(CaveMouths, ChambersOpenByTheirOutline) {
    int inside = 0, raised = 0;
    for (int32_t cz = -12; cz < 12; ++cz) {
        for (int32_t cx = -12; cx < 12; ++cx) {
            const SharedCaveMouth m = cave_mouth_of_cell(kMouthSeed, cx, cz);
            if (!m) continue;
            for (const MouthChamber& ch : m->chambers) {
                CaveMouth alone = *m;
                alone.chambers.clear();
                for (float dz = -ch.radius; dz <= ch.radius; dz += 1.0f) {
                    for (float dx = -ch.radius; dx <= ch.radius; dx += 1.0f) {
                        const auto x = static_cast<int32_t>(std::floor(ch.centre[0] + dx));
                        const auto z = static_cast<int32_t>(std::floor(ch.centre[1] + dz));
                        if (!only_mouth_at(x, z, *m) || near_mouth_hollow(alone, x, z, 1.0f)) continue;
                        const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
                        if (m->pit && std::hypot(px - m->pit->centre[0], pz - m->pit->centre[1]) <
                                          m->pit->radius + 1.0f)
                            continue;
                        const float f =
                            (value_noise(ch.salt ^ kMouthSeed, px / 6.0f, pz / 6.0f) - 0.5f) * 0.3f + 1.0f;
                        const float q = std::hypot(px - ch.centre[0], pz - ch.centre[1]) * f / ch.radius;
                        const Column got = mouthed(x, z, hand_column(400));
                        if (q >= 1.0f) {
                            EXPECT_EQ(got, hand_column(400)) << x << ", " << z << " outside the outline";
                            continue;
                        }
                        const float s = std::sqrt(1.0f - q * q);
                        const auto a = std::max(static_cast<int32_t>(std::round(
                                                    ch.floor + 2.0f * (1.0f - std::min(2.0f * s, 1.0f)))),
                                                5);
                        const auto b = static_cast<int32_t>(std::round(ch.floor + s * ch.height));
                        if (b - a < 2) {
                            EXPECT_EQ(got, hand_column(400)) << x << ", " << z << " under 2 levels tall";
                            continue;
                        }
                        ++inside;
                        raised += s < 0.5f;
                        EXPECT_EQ(got, with_gap(hand_column(400), a, b)) << x << ", " << z << ": s " << s;
                    }
                }
            }
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(raised, 10);
}

// ---- Hand-made mouths over one column ----

constexpr int32_t kHandX = 100, kHandZ = 200;  // the column; its centre is (100.5, 200.5)

// A tunnel of no length standing on the column's centre, whose open interval there runs from
// level `bottom` (0.6 of its height under its centre line) to `top` (its height above it).
MouthTunnel interval_tunnel(int32_t bottom, int32_t top) {
    const float h = static_cast<float>(top - bottom) / 1.6f;
    const float y = static_cast<float>(bottom) + 0.6f * h;
    const std::array<float, 3> p{kHandX + 0.5f, y, kHandZ + 0.5f};
    return {p, p, 3.0f, h};
}

std::vector<SharedCaveMouth> hand_mouths(std::vector<MouthTunnel> tunnels,
                                         std::vector<MouthChamber> chambers = {},
                                         std::optional<MouthPit> pit = {}) {
    auto m = std::make_shared<CaveMouth>();
    m->bounds = {kHandX - 20.0f, kHandZ - 20.0f, kHandX + 20.0f, kHandZ + 20.0f};
    m->tunnels = std::move(tunnels);
    m->chambers = std::move(chambers);
    m->pit = pit;
    return {m};
}

Column apply_listed(const std::vector<SharedCaveMouth>& list, Column c) {
    apply_cave_mouth_list(kMouthSeed, kHandX, kHandZ, list, c);
    return c;
}

Column opened_at(Column c, int32_t h) {
    c.height = h;
    c.soil_depth = 0;
    c.surface = opened_floor_block(kHandX, kHandZ);
    return c;
}

// Intervals merge when one starts at most one level above the one below; they count only from 2
// levels tall and never reach under level 5; the walk opens the column from the top while an
// interval comes within three levels of the surface, and the first deeper one settles the span.
TEST(CaveMouths, IntervalsMergeAndOpenTheColumnFromTheTop) {
    const Column deep = hand_column(100);
    struct Case {
        const char* what;
        std::vector<SharedCaveMouth> mouths;
        Column ground, want;
    };
    const MouthChamber chamber{{kHandX + 0.5f, kHandZ + 0.5f}, 0x51A7, 20.0f, 8.0f, 6.0f};
    const Case cases[] = {
        {"one level apart: merged", hand_mouths({interval_tunnel(10, 18), interval_tunnel(19, 25)}), deep,
         with_gap(deep, 10, 25)},
        {"two levels apart: the upper one", hand_mouths({interval_tunnel(10, 18), interval_tunnel(20, 25)}),
         deep, with_gap(deep, 20, 25)},
        {"overlapping: merged", hand_mouths({interval_tunnel(15, 22), interval_tunnel(10, 18)}), deep,
         with_gap(deep, 10, 22)},
        {"one level tall: ignored", hand_mouths({interval_tunnel(30, 31)}), deep, deep},
        {"two levels tall: the span", hand_mouths({interval_tunnel(30, 32)}), deep, with_gap(deep, 30, 32)},
        {"from under level 5: cut at 5", hand_mouths({interval_tunnel(2, 9)}), deep, with_gap(deep, 5, 9)},
        {"cut at 5 under 2 tall: ignored", hand_mouths({interval_tunnel(2, 6)}), deep, deep},
        {"the top one opens, the next is the span",
         hand_mouths({interval_tunnel(10, 18), interval_tunnel(40, 50)}), hand_column(53),
         with_gap(opened_at(hand_column(53), 40), 10, 18)},
        {"the top one four under: the span", hand_mouths({interval_tunnel(10, 18), interval_tunnel(40, 50)}),
         hand_column(54), with_gap(hand_column(54), 40, 50)},
        {"both open step by step", hand_mouths({interval_tunnel(30, 38), interval_tunnel(40, 50)}),
         hand_column(52), opened_at(hand_column(52), 30)},
        {"a deeper one not touching the span: dropped",
         hand_mouths({interval_tunnel(10, 18), interval_tunnel(30, 38)}), with_gap(deep, 50, 60),
         with_gap(deep, 50, 60)},
        {"the highest deep one only", hand_mouths({interval_tunnel(10, 18), interval_tunnel(30, 38)}), deep,
         with_gap(deep, 30, 38)},
        {"a chamber's middle: floor to full height", hand_mouths({}, {chamber}), deep,
         with_gap(deep, 20, 26)},
        {"outside the box: nothing",
         [] {
             auto list = hand_mouths({interval_tunnel(10, 18)});
             auto m = std::make_shared<CaveMouth>(*list[0]);
             m->bounds = {kHandX + 0.6f, kHandZ - 20.0f, kHandX + 20.0f, kHandZ + 20.0f};
             return std::vector<SharedCaveMouth>{m};
         }(),
         deep, deep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_listed(c.mouths, c.ground), c.want) << c.what;

    // A pit lowers the column first, to its floor raised by the rough noise where that is above
    // its middle; the spans then walk down from the lowered surface.
    const float px = kHandX + 0.5f, pz = kHandZ + 0.5f;
    const float rough = (value_noise(kMouthSeed ^ 0x514C40ull, px / 3.5f, pz / 3.5f) - 0.5f) * 1.6f;
    const auto pit_floor = static_cast<int32_t>(std::round(30.0f + std::max(rough, 0.0f)));
    const MouthPit pit{{px, pz}, 30.0f, 3.0f, 1.5f, 10.0f};
    const Case pits[] = {
        {"the pit alone", hand_mouths({}, {}, pit), deep, opened_at(deep, pit_floor)},
        {"ground a level over the floor", hand_mouths({}, {}, pit), hand_column(pit_floor + 1),
         opened_at(hand_column(pit_floor + 1), pit_floor)},
        {"ground at the pit floor", hand_mouths({}, {}, pit), hand_column(30), hand_column(30)},
        {"a tunnel under the floor opens it further", hand_mouths({interval_tunnel(20, 28)}, {}, pit), deep,
         opened_at(deep, 20)},
        {"a tunnel deep under the floor: the span", hand_mouths({interval_tunnel(10, 18)}, {}, pit), deep,
         with_gap(opened_at(deep, pit_floor), 10, 18)},
    };
    for (const Case& c : pits)
        EXPECT_EQ(apply_listed(c.mouths, c.ground), c.want) << c.what << ", rough " << rough;
    // A funnel floor at 30.7 rounds to 31: ground at 31 is already there, ground at 32 drops to it.
    const MouthPit high_pit{{px, pz}, 30.7f - std::max(rough, 0.0f), 3.0f, 1.5f, 10.0f};
    EXPECT_EQ(apply_listed(hand_mouths({}, {}, high_pit), hand_column(31)), hand_column(31));
    EXPECT_EQ(apply_listed(hand_mouths({}, {}, high_pit), hand_column(32)), opened_at(hand_column(32), 31));

    // A tunnel rising 10 over 10 blocks to its end at the column's centre: the seven samples of
    // the chord run from where the tunnel's edge crosses the column (its floor there at 15.33)
    // to its end, whose roof stands at 20.6 + 5.
    const MouthTunnel ramp{{px - 10.0f, 10.6f, pz}, {px, 20.6f, pz}, 3.0f, 5.0f};
    EXPECT_EQ(apply_listed(hand_mouths({ramp}), deep), with_gap(deep, 15, 26));
}

}  // namespace
}  // namespace mf::world
