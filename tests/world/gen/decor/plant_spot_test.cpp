// The flower spots: the ground and headroom a flower needs, the columns it keeps out of (tree
// trunks, ground props, flora props) and the flora footprints that cover columns; the grass
// tufts of surface columns and the blades they are made of.
#include "world/gen/decor/plant_spot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "base/hash.h"
#include "world/biomes/flora_catalogue.h"
#include "world/core/noise.h"
#include "world/gen/decor/flora_tiles.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/gen/trees/tree_layout.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kSpotSeed = 0x9a11'5907;

// A few blocks around one column; every other cell is Air.
struct SpotBlocks {
    std::map<std::array<int32_t, 3>, Block> cells;
    PlantBlocks reader() const {
        return [this](const BlockPos& p) {
            const auto it = cells.find({p.x, p.y, p.z});
            return it == cells.end() ? Block::Air : it->second;
        };
    }
};

// Clear of trunks, props and tree crowns, so that only the blocks decide.
bool column_is_clear(int32_t x, int32_t z) {
    const TreeCover cover = tree_cover_at(kSpotSeed, x, z);
    return !cover.blocked && !cover.shaded && !ground_props_near(kSpotSeed, x, z) &&
           !flora_prop_covers(kSpotSeed, x, z);
}

// The first clear column east of (x, z) where a flower on `ground` at level `y` is accepted.
std::optional<int32_t> accepted_column(int32_t x, int32_t z, int32_t y, Block ground) {
    for (int32_t dx = 0; dx < 400; ++dx) {
        if (!column_is_clear(x + dx, z)) continue;
        SpotBlocks b;
        b.cells[{x + dx, y - 1, z}] = ground;
        if (check_plant_spot(kSpotSeed, {x + dx, y, z}, b.reader()).kind != 2) return x + dx;
    }
    return std::nullopt;
}

TEST(PlantSpot, GroundLevelAndHeadroom) {
    register_world_kind(kSpotSeed, WorldKind::Biomes);
    const auto sand = accepted_column(3000, 3000, 5, Block::Sand);
    ASSERT_TRUE(sand) << "some shore column takes a flower";
    const auto grass = accepted_column(3000, 3100, 40, Block::Grass);
    ASSERT_TRUE(grass);
    struct Case {
        const char* what;
        int32_t x, y, z;
        std::map<int32_t, Block> blocks;  // by height above the cell (−1 is the ground)
        bool accepted;
        bool shore, shaded;
    } const cases[] = {
        {"sand at level 5", *sand, 5, 3000, {{-1, Block::Sand}}, true, true, false},
        {"sand at level 6", *sand, 6, 3000, {{-1, Block::Sand}}, false, false, false},
        {"grass", *grass, 40, 3100, {{-1, Block::Grass}}, true, false, false},
        {"stone ground", *grass, 40, 3100, {{-1, Block::Stone}}, false, false, false},
        {"the cell is taken", *grass, 40, 3100, {{-1, Block::Grass}, {0, Block::Dirt}}, false, false, false},
        {"leaves two above", *grass, 40, 3100, {{-1, Block::Grass}, {2, Block::Leaves}}, true, false, true},
        {"stone two above", *grass, 40, 3100, {{-1, Block::Grass}, {2, Block::Stone}}, false, false, false},
        {"stone seven above", *grass, 40, 3100, {{-1, Block::Grass}, {7, Block::Stone}}, false, false, false},
        {"stone eight above", *grass, 40, 3100, {{-1, Block::Grass}, {8, Block::Stone}}, true, false, false},
    };
    for (const Case& c : cases) {
        SpotBlocks b;
        for (const auto& [dy, block] : c.blocks)
            b.cells[{c.x, c.y + dy, c.z}] = block;
        const PlantSpot s = check_plant_spot(kSpotSeed, {c.x, c.y, c.z}, b.reader());
        EXPECT_EQ(s.kind != 2, c.accepted) << c.what;
        if (!c.accepted) continue;
        EXPECT_EQ(s.shore, c.shore) << c.what;
        EXPECT_EQ(s.shaded, c.shaded) << c.what;
        EXPECT_GE(s.x, float(c.x) + 0.22f) << c.what;
        EXPECT_LE(s.x, float(c.x) + 0.78f) << c.what;
        EXPECT_FLOAT_EQ(s.y, float(c.y) + 0.006f) << c.what;
    }
    // A block right above a flower leaves it with no size.
    SpotBlocks low;
    low.cells[{*grass, 39, 3100}] = Block::Grass;
    low.cells[{*grass, 41, 3100}] = Block::Leaves;
    const PlantSpot under = check_plant_spot(kSpotSeed, {*grass, 40, 3100}, low.reader());
    EXPECT_EQ(under.kind, 0u);
    EXPECT_EQ(under.size, 0.0f);
}

// No flower grows where a tree trunk, a ground prop or a flora prop stands.
TEST(PlantSpot, KeepsOutOfTrunksAndProps) {
    register_world_kind(kSpotSeed, WorldKind::Biomes);
    struct Found {
        const char* what;
        std::optional<std::array<int32_t, 2>> column;
    };
    Found found[] = {{"trunk", {}}, {"ground prop", {}}, {"flora prop", {}}};
    for (int32_t z = -300; z < 300 && !(found[0].column && found[1].column && found[2].column); ++z) {
        for (int32_t x = -60; x < 60; ++x) {
            if (!found[0].column && tree_cover_at(kSpotSeed, x, z).blocked) found[0].column = {{x, z}};
            if (!found[1].column && ground_props_near(kSpotSeed, x, z)) found[1].column = {{x, z}};
            if (!found[2].column && flora_prop_covers(kSpotSeed, x, z)) found[2].column = {{x, z}};
        }
    }
    for (const Found& f : found) {
        ASSERT_TRUE(f.column) << "no " << f.what << " column found";
        const auto [x, z] = *f.column;
        for (const int32_t y : {5, 40}) {
            SpotBlocks b;
            b.cells[{x, y - 1, z}] = Block::Grass;
            EXPECT_EQ(check_plant_spot(kSpotSeed, {x, y, z}, b.reader()).kind, 2u) << f.what;
        }
    }
}

// A flora prop covers the column of its centre and the columns inside 0.85 of its turned half
// size; floating plants and props on trunks cover nothing.
TEST(PlantSpot, FloraFootprintsCoverTheirColumns) {
    register_world_kind(kSpotSeed, WorldKind::Biomes);
    const auto& catalogue = flora_catalogue();
    int checked = 0;
    for (int32_t tz = -4; tz < 4; ++tz) {
        for (int32_t tx = -4; tx < 4; ++tx) {
            for (const FloraProp& p : *flora_props_in_tile(kSpotSeed, tx, tz)) {
                const FloraPropEntry& e = catalogue[p.entry];
                if (p.tree_key || e.layer == FloraLayer::Float) continue;
                const int32_t x = int32_t(std::floor(p.x)), z = int32_t(std::floor(p.z));
                EXPECT_TRUE(flora_prop_covers(kSpotSeed, x, z)) << e.id;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 50);
    // The covered columns of a tile are those of its props' footprints: the centre's column, and
    // those whose centres lie inside 0.85 of a prop's half size along its own turned axes.
    int beyond_centre = 0;
    for (int32_t tz = -4; tz < 4; ++tz) {
        for (int32_t tx = -4; tx < 4; ++tx) {
            const auto props = flora_props_in_tile(kSpotSeed, tx, tz);
            for (int32_t z = 12 * tz; z < 12 * tz + 12; ++z) {
                for (int32_t x = 12 * tx; x < 12 * tx + 12; ++x) {
                    bool inside = false, by_size = false;
                    for (const FloraProp& p : *props) {
                        const FloraPropEntry& e = catalogue[p.entry];
                        if (p.tree_key || e.layer == FloraLayer::Float) continue;
                        const float dx = float(x) + 0.5f - p.x, dz = float(z) + 0.5f - p.z;
                        const float along = dx * std::cos(p.yaw) - dz * std::sin(p.yaw);
                        const float across = dz * std::cos(p.yaw) + dx * std::sin(p.yaw);
                        const bool centre = std::fabs(dx) <= 0.5f && std::fabs(dz) <= 0.5f;
                        const bool size = std::fabs(along) <= 0.85f * p.scale * e.half_x &&
                                          std::fabs(across) <= 0.85f * p.scale * e.half_z;
                        inside = inside || centre || size;
                        by_size = by_size || (size && !centre);
                    }
                    beyond_centre += by_size;
                    ASSERT_EQ(flora_prop_covers(kSpotSeed, x, z), inside) << x << ", " << z;
                }
            }
        }
    }
    EXPECT_GT(beyond_centre, 20) << "props cover columns beyond their centre's";
    // The footprints are the props' own ground, not the whole tile.
    int covered = 0;
    for (int32_t z = -48; z < 48; ++z)
        for (int32_t x = -48; x < 48; ++x)
            covered += flora_prop_covers(kSpotSeed, x, z);
    EXPECT_GT(covered, checked / 2);
    EXPECT_LT(covered, 96 * 96 / 3);
    const uint64_t islands = kSpotSeed + 1;
    register_world_kind(islands, WorldKind::Islands);
    for (int32_t x = 0; x < 48; ++x)
        EXPECT_FALSE(flora_prop_covers(islands, x, 0)) << "flora covers only Biomes ground";
}

// A column hash with (h >> 10) mod 20 == b, own variant bits `own` and tuft fraction r24 / 2^24.
uint64_t tuft_hash(uint64_t b, uint64_t own, uint64_t r24) {
    const uint64_t high = (r24 << 33) | (own << 19);
    const uint64_t m = (high >> 10) % 20;
    return high | (((b + 20 - m) % 20) << 10);
}

TEST(PlantTufts, WhichColumnsStand) {
    // Along a row the tuft noise crosses one half many times: columns above it are "rich".
    struct Case {
        uint64_t b;
        float fertility;
        bool forced;
        bool on_rich, on_poor;
    };
    // clang-format off
    const Case cases[] = {
        {3, 0.0f, true, true, true},        // forced, whatever the noise
        {4, 0.0f, true, true, true},
        {5, 0.0f, true, false, false},      // forced only below 5
        {6, 0.56f, false, true, true},      // fertile enough without the noise
        {7, 0.56f, false, true, false},     // past 7 the noise must agree
        {14, 0.48f, false, true, false},
        {15, 0.48f, false, false, false},   // the noise rule stops at 14
        {0, 0.47f, false, false, false},    // fertility must pass 0.47
        {0, 0.55f, false, true, false},     // ... and 0.55 for the second rule
    };
    // clang-format on
    int rich = 0;
    for (int32_t x = 0; x < 300; ++x) {
        const bool is_rich = value_noise(kSpotSeed ^ 0x7f1a, 0.21f * float(x), 0.21f * 7.0f) > 0.5f;
        rich += is_rich ? 1 : 0;
        for (const Case& c : cases) {
            const uint64_t h = tuft_hash(c.b, 0, 0);
            EXPECT_EQ(plant_patch_at(kSpotSeed, x, 7, h, c.fertility, c.forced).has_value(),
                      is_rich ? c.on_rich : c.on_poor)
                << "x " << x << " b " << c.b << " f " << c.fertility;
        }
    }
    EXPECT_GT(rich, 60);
    EXPECT_LT(rich, 240);
}

TEST(PlantFlowers, OpenSpotsFlowerByTheirSpreadAndBloom) {
    // Spreads of 0.47 or less, or above 0.55, leave the tuft noise no say: only the hash, the
    // spread, the bloom and the flags decide.
    struct Case {
        const char* what;
        uint64_t b;
        float spread, bloom;
        bool shore, shaded;
        uint32_t kind;
        bool flowers;
    };
    // clang-format off
    const Case cases[] = {
        {"forced: middling spread, high bloom", 3, 0.40f, 0.70f, false, false, 0, true},
        {"forced at the lowest spread",         4, 0.32f, 0.65f, false, false, 0, true},
        {"spread too low to force",             3, 0.31f, 0.70f, false, false, 0, false},
        {"bloom too low to force",              3, 0.40f, 0.64f, false, false, 0, false},
        {"forcing needs a hash below 5",        5, 0.40f, 0.70f, false, false, 0, false},
        {"rich spread on a hash below 7",       6, 0.56f, 0.00f, false, false, 0, true},
        {"shore spots grow no flower",          3, 0.40f, 0.70f, true,  false, 0, false},
        {"shaded spots grow no flower",         3, 0.40f, 0.70f, false, true,  0, false},
        {"patch plants are not flowers",        3, 0.40f, 0.70f, false, false, 1, false},
    };
    // clang-format on
    for (int32_t x = 0; x < 40; ++x) {
        for (const Case& c : cases) {
            PlantSpot spot;
            spot.kind = c.kind;
            spot.hash = tuft_hash(c.b, 0, 0);
            spot.spread = c.spread;
            spot.bloom = c.bloom;
            spot.shore = c.shore;
            spot.shaded = c.shaded;
            const auto species = spot_flower(kSpotSeed, x, 7, spot);
            EXPECT_EQ(species.has_value(), c.flowers) << c.what << " at x " << x;
            if (species) EXPECT_EQ(species, plant_patch_at(kSpotSeed, x, 7, spot.hash, 1.0f, true));
        }
    }
}

TEST(PlantTufts, VariantsGatherInPatches) {
    // With r = 0 every column takes its patch's main variant; the patches are about six
    // blocks across, so most neighbours agree and a 60-block square holds several patches.
    const auto main_variant = [](int32_t x, int32_t z, uint64_t r24) {
        return *plant_patch_at(kSpotSeed, x, z, tuft_hash(0, 5, r24), 1.0f, false);
    };
    int same = 0, pairs = 0;
    std::array<int, 8> seen{};
    for (int32_t z = -30; z < 30; ++z)
        for (int32_t x = -30; x < 30; ++x) {
            const uint8_t v = main_variant(x, z, 0);
            ++seen[v];
            ++pairs;
            same += v == main_variant(x + 1, z, 0) ? 1 : 0;
        }
    EXPECT_GT(same, pairs * 3 / 4);
    EXPECT_LT(same, pairs * 19 / 20) << "patches much larger than six blocks";
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; }), 5);
    // The patch cell: the column moved by up to six blocks of noise, on a 6.5-block grid.
    for (const auto [x, z] : {std::pair{-29, 13}, std::pair{0, 0}, std::pair{17, -8}, std::pair{250, 301}}) {
        const float fx = float(x), fz = float(z);
        const auto cx = static_cast<int64_t>(
            std::floor((6.0f * value_noise(kSpotSeed ^ 0x3b1f, 0.13f * fx, 0.13f * fz) + fx) / 6.5f));
        const auto cz = static_cast<int64_t>(
            std::floor((6.0f * value_noise(kSpotSeed ^ 0x9e02, 0.13f * fx, 0.13f * fz) + fz) / 6.5f));
        const uint64_t k = base::splitmix64((static_cast<uint64_t>(cx) * 0x517cc1b727220a95ull) ^
                                            (static_cast<uint64_t>(cz) * 0x9e3779b97f4a7c15ull) ^ kSpotSeed ^
                                            0x4e6c2dfa4f9135f7ull);
        EXPECT_EQ(main_variant(x, z, 0), k & 7) << x << ", " << z;
    }

    // The second variant is the patch's too; only past 0.92 does the column pick its own.
    const auto r24 = [](double r) { return static_cast<uint64_t>(std::ceil(r * 16777216.0)); };
    int second_differs = 0;
    for (int32_t x = -30; x < 30; ++x) {
        const uint8_t first = main_variant(x, 4, r24(0.7399));
        const uint8_t second = main_variant(x, 4, r24(0.74));
        EXPECT_EQ(second, main_variant(x, 4, r24(0.9199)));
        second_differs += first != second ? 1 : 0;
        for (uint64_t own : {0u, 3u, 7u})
            EXPECT_EQ(*plant_patch_at(kSpotSeed, x, 4, tuft_hash(0, own, r24(0.92)), 1.0f, false), own);
    }
    EXPECT_GT(second_differs, 30);
}

TEST(PlantBlades, ShapeOfAStraightAndALeaningBlade) {
    MeshBuffers mesh;
    mesh.vertices.resize(3);  // a blade appends after what is there
    const PlantPoint b = {10.0f, 64.0f, -5.0f};
    add_plant_blade(mesh, b, {0.0f, 0.0f, 1.0f}, 0.8f, 0.1f, 0.0f, 3);
    ASSERT_EQ(mesh.vertices.size(), 10u);
    ASSERT_EQ(mesh.indices.size(), 15u);
    const std::array<uint32_t, 15> tris = {3, 4, 5, 4, 6, 5, 5, 6, 7, 6, 8, 7, 7, 8, 9};
    EXPECT_TRUE(std::equal(tris.begin(), tris.end(), mesh.indices.begin()));
    // Lean 0: rows straight above the base, tapering; side vector (-D.z, 0, D.x) = (-1, 0, 0).
    struct Row {
        float t, half, weight, u;
    };
    const Row rows[] = {{0.0f, 0.88f, 0.51f, 0.0f},    {0.0f, -0.88f, 0.51f, 1.0f},
                        {0.43f, 0.77f, 0.7035f, 0.0f}, {0.43f, -0.77f, 0.7035f, 1.0f},
                        {0.74f, 0.46f, 0.843f, 0.0f},  {0.74f, -0.46f, 0.843f, 1.0f},
                        {1.0f, 0.0f, 1.0f, 0.5f}};
    for (std::size_t i = 0; i < 7; ++i) {
        const MeshVertex& v = mesh.vertices[3 + i];
        EXPECT_FLOAT_EQ(v.x, 10.0f - rows[i].half * 0.1f) << i;
        EXPECT_FLOAT_EQ(v.y, 64.0f + rows[i].t * 0.8f) << i;
        EXPECT_FLOAT_EQ(v.z, -5.0f) << i;
        EXPECT_FLOAT_EQ(v.u, rows[i].u) << i;
        EXPECT_FLOAT_EQ(v.v, rows[i].t) << i;
        EXPECT_FLOAT_EQ(v.value, rows[i].weight) << i;
        EXPECT_EQ(v.tile, 3u);
        EXPECT_FLOAT_EQ(v.nx, 0.0f);
        EXPECT_FLOAT_EQ(v.ny, 0.25f / std::sqrt(1.0625f));
        EXPECT_FLOAT_EQ(v.nz, 1.0f / std::sqrt(1.0625f));
    }
    // A lean bends along D with the square of the height fraction.
    MeshBuffers lean;
    add_plant_blade(lean, b, {0.6f, 0.0f, 0.8f}, 1.0f, 0.2f, 0.5f, 3);
    EXPECT_FLOAT_EQ(lean.vertices[6].x, 10.0f + 0.3f);
    EXPECT_FLOAT_EQ(lean.vertices[6].y, 65.0f);
    EXPECT_FLOAT_EQ(lean.vertices[6].z, -5.0f + 0.4f);
    const float bend = 0.5f * 0.43f * 0.43f;
    EXPECT_NEAR(lean.vertices[2].x, 10.0f + 0.6f * bend - 0.77f * 0.2f * 0.8f, 1e-5f);
    EXPECT_NEAR(lean.vertices[2].z, -5.0f + 0.8f * bend + 0.77f * 0.2f * 0.6f, 1e-5f);
}

TEST(PlantBlades, SwayingMaterialsPackTheirOffsetAndWeight) {
    struct Decoded {
        int qx, qz, e;
    };
    const auto decode = [](float value) {
        const auto p = static_cast<uint32_t>(value - 2.0f);
        return Decoded{static_cast<int>(p / 512 / 128), static_cast<int>(p / 512 % 128),
                       static_cast<int>(p % 512)};
    };
    for (const uint32_t m : {20u, 21u, 23u, 25u, 26u, 43u, 44u, 45u}) {
        const bool sways = (m >= 21 && m <= 25) || m == 44;
        EXPECT_EQ(is_swaying_plant_material(m), sways) << m;
        MeshBuffers mesh;
        add_plant_blade(mesh, {0.5f, 10.0f, 0.5f}, {1.0f, 0.0f, 0.0f}, 1.0f, 0.25f, 0.0f, m);
        if (!sways) {
            EXPECT_FLOAT_EQ(mesh.vertices[0].value, 0.51f) << m;
            continue;
        }
        // Vertex 0 sits 0.88 * 0.25 to the side (+z): qz = 64 + round(14.08) = 78.
        const Decoded foot = decode(mesh.vertices[0].value);
        EXPECT_EQ(foot.qx, 64) << m;
        EXPECT_EQ(foot.qz, 78) << m;
        EXPECT_EQ(foot.e, 261) << m;  // round(511 * 0.51)
        const Decoded tip = decode(mesh.vertices[6].value);
        EXPECT_EQ(tip.qx, 64);
        EXPECT_EQ(tip.qz, 64);
        EXPECT_EQ(tip.e, 511);
    }
    // A tip three blocks out along x is clamped to 127, not wrapped; one three blocks back to 0.
    for (const float dir : {1.0f, -1.0f}) {
        MeshBuffers far;
        add_plant_blade(far, {0.0f, 0.0f, 0.0f}, {dir, 0.0f, 0.0f}, 1.0f, 0.1f, 3.0f, 22);
        EXPECT_EQ(decode(far.vertices[6].value).qx, dir > 0 ? 127 : 0);
        EXPECT_EQ(decode(far.vertices[6].value).qz, 64);
        EXPECT_EQ(decode(far.vertices[6].value).e, 511);
    }
}

}  // namespace
}  // namespace mf::world
