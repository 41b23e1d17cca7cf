// The flower spots: the ground and headroom a flower needs, the columns it keeps out of (tree
// trunks, ground props, flora props) and the flora footprints that cover columns.
#include "world/gen/plant_spot.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "world/biomes/flora_catalogue.h"
#include "world/gen/flora_tiles.h"
#include "world/gen/ground_prop_placement.h"
#include "world/gen/tree_layout.h"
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

}  // namespace
}  // namespace mf::world
