#include "world/lod/far_voxel_tiles.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/hash.h"
#include "base/switches.h"
#include "world/damaged_files.h"
#include "support/scoped_env.h"
#include "world/core/block.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_layout.h"
#include "world/lod/face_light.h"
#include "world/lod/far_cache.h"
#include "world/lod/far_samples.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

namespace fs = std::filesystem;
using base::ScopedSwitch;
using base::Switch;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "mf-far-cache-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path = templ;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::span<const uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

uint32_t u32_at(const std::string& s, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
void set_u32(std::string& s, std::size_t at, uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A Biomes seed with a finite map of the smallest size: far out there is no land.
uint64_t finite_seed() {
    constexpr uint64_t seed = 0xFA7'0000'0001ull;
    GeneratorOptions options;
    options.map_limit = 128;
    if (!(*world_settings_of_seed(seed) == options)) register_world_settings(seed, options);
    return seed;
}

uint64_t cities_seed() {
    constexpr uint64_t seed = 0xC171'E500'0001ull;
    GeneratorOptions options;
    options.cities = true;
    if (!(*world_settings_of_seed(seed) == options)) register_world_settings(seed, options);
    return seed;
}

// ---- geometry ----

TEST(FarVoxelKeys, GeometryOfTheGrid) {
    EXPECT_EQ(far_tile_size(0), 64);
    EXPECT_EQ(far_tile_cell(0), 2);
    EXPECT_EQ(far_tile_size(5), 2048);
    EXPECT_EQ(far_tile_cell(5), 64);

    struct Case {
        FarVoxelKey key;
        int32_t wx, wz;
        std::optional<std::pair<int32_t, int32_t>> column;
    } cases[] = {
        // Level 0: column 0 starts two blocks before the origin, column 33 ends 66 after it.
        {{0, 0, 0}, -2, 0, std::pair{0, 1}},
        {{0, 0, 0}, -3, 0, std::nullopt},
        {{0, 0, 0}, 65, 65, std::pair{33, 33}},
        {{0, 0, 0}, 66, 0, std::nullopt},
        // Level 5: the origin falls in column 1.
        {{5, 1, -1}, 2048, -2048, std::pair{1, 1}},
        {{5, 1, -1}, 2047, -2049, std::pair{0, 0}},
        // A negative index: origin −64, world x −65 in column 0.
        {{0, -1, 0}, -65, 0, std::pair{0, 1}},
        {{0, -1, 0}, -64, 0, std::pair{1, 1}},
        {{0, -1, 0}, -67, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(far_grid_column(c.key, c.wx, c.wz), c.column)
            << int(c.key.lod) << " " << c.wx << " " << c.wz;
    EXPECT_EQ(far_voxel_tile_origin({0, -1, -1}), (std::array<int32_t, 2>{-64, -64}));

    const std::array<std::array<int32_t, 2>, 6> offsets = {
        {{0, 0}, {2, 0}, {2, 4}, {10, 4}, {10, 20}, {42, 20}}};
    for (uint8_t lod = 0; lod < 6; ++lod)
        EXPECT_EQ(far_sample_offset(lod), offsets[lod]) << int(lod);
}

TEST(FarVoxelKeys, UnboundedBiomesWorldsWrapTheirKeys) {
    const uint64_t biomes = 0xFA7'0000'0002ull;  // unregistered: Biomes, no map limit
    EXPECT_EQ(wrap_far_voxel_key(biomes, {0, 300, 0}), (FarVoxelKey{0, 44, 0}));
    EXPECT_EQ(wrap_far_voxel_key(biomes, {0, -129, 0}), (FarVoxelKey{0, 127, 0}));
    EXPECT_EQ(wrap_far_voxel_key(biomes, {0, 5, -3}), (FarVoxelKey{0, 5, -3}));
    // A map limit, or another kind: never wrapped.
    EXPECT_EQ(wrap_far_voxel_key(finite_seed(), {0, 300, 0}), (FarVoxelKey{0, 300, 0}));
    constexpr uint64_t islands = 0xFA7'0000'0003ull;
    register_world_kind(islands, WorldKind::Islands);
    EXPECT_EQ(wrap_far_voxel_key(islands, {0, 300, 0}), (FarVoxelKey{0, 300, 0}));
}

// ---- the column rules ----

TEST(FarVoxelColumns, TintAndDetailPacking) {
    const std::array<uint8_t, 3> ref = {100, 150, 200};
    const std::array<float, 3> same = {100, 150, 200};
    EXPECT_EQ(far_tint(same, ref, 1.0f), (std::array<uint8_t, 3>{128, 128, 128}));
    // Twice the reference's linear light is one step of 32 up.
    std::array<float, 3> twice{};
    for (int c = 0; c < 3; ++c)
        twice[c] = 255.0f * std::pow(2.0f * std::pow(ref[c] / 255.0f, 2.2f), 1.0f / 2.2f);
    const auto up = far_tint({twice[0], twice[1], 255.0f}, ref, 1.0f);
    EXPECT_EQ(up[0], 160);
    EXPECT_EQ(up[1], 160);
    EXPECT_EQ(far_tint({255, 0, 0}, ref, 0.0f), (std::array<uint8_t, 3>{128, 128, 128}));
    // Darker by half: 96; a black channel stops at the floor of the log.
    EXPECT_EQ(
        far_tint({255.0f * std::pow(0.5f * std::pow(100 / 255.0f, 2.2f), 1 / 2.2f), 150, 200}, ref, 1.0f)[0],
        96);

    struct Pack {
        FaceLight light;
        uint8_t byte;
    } packs[] = {
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0},
        {{0.00005f, 1.0f, 1.0f, 1.0f}, 0},
        {{1.0f, 0.07872f, 0.0f, 1.0f}, 5},
        {{2.0f, 2.5f, 0.0f, 0.0f}, 246},
        {{4.0f, 4.0f * (0.07872f + 0.92128f * 0.25f), 0.0f, 1.0f}, static_cast<uint8_t>(2 + 1 + 4 * 15)},
    };
    for (const Pack& p : packs) {
        std::array<FaceLight, 5> faces{};
        faces[2] = p.light;
        const auto bytes = pack_face_detail(faces);
        EXPECT_EQ(bytes[2], p.byte) << p.light.count << " " << p.light.sum_a;
        EXPECT_EQ(bytes[0], 0);
    }
}

FarColumnSample land(int32_t height, Block surface, uint32_t state = kSampleDry, int32_t fluid = 3,
                     bool lava = false) {
    FarColumnSample s;
    s.state = state;
    s.height = height;
    s.surface_block = surface;
    s.under_block = Block::Dirt;
    s.deep_block = Block::Stone;
    s.fluid_level = fluid;
    s.lava = lava;
    s.water = state == kSampleFluid && !lava && fluid > 3;  // the sea is neither
    return s;
}

TEST(FarVoxelColumns, LandColumnsFromTheirSamples) {
    const FarColumnSample out;  // outside the map
    const uint8_t grass = static_cast<uint8_t>(block_face_tile(Block::Grass, 1, 1));
    const uint8_t sand = static_cast<uint8_t>(block_face_tile(Block::Sand, 1, 1));
    struct Case {
        const char* what;
        std::vector<FarColumnSample> samples;
        bool quick;
        bool empty;
        int16_t height;
        uint8_t top_tile;
        int16_t water;
        uint8_t flags;
    } cases[] = {
        {"all outside", {out, out, out, out}, false, true, 0, 0, kNoWater, kFarEmpty},
        {"one usable of four",
         {out, land(9, Block::Grass), out, out},
         false,
         true,
         0,
         0,
         kNoWater,
         kFarEmpty},
        {"two usable: the higher is the median",
         {out, land(9, Block::Grass), land(12, Block::Sand), out},
         false,
         false,
         12,
         sand,
         kNoWater,
         0},
        {"tie of two, the median's block wins",
         {land(5, Block::Grass), land(8, Block::Sand), land(6, Block::Grass), land(9, Block::Sand)},
         false,
         false,
         8,
         sand,
         kNoWater,
         0},
        {"three of four win over the median",
         {land(5, Block::Grass), land(8, Block::Sand), land(6, Block::Grass), land(7, Block::Grass)},
         false,
         false,
         7,
         grass,
         kNoWater,
         0},
        {"two wet of four: wet, highest level",
         {land(1, Block::Sand, kSampleFluid, 12), land(2, Block::Sand, kSampleFluid, 14),
          land(5, Block::Sand), land(6, Block::Sand)},
         false,
         false,
         5,
         sand,
         14,
         kFarInlandWater},
        {"one wet of four: dry",
         {land(1, Block::Sand, kSampleFluid, 12), land(3, Block::Sand), land(5, Block::Sand),
          land(6, Block::Sand)},
         false,
         false,
         5,
         sand,
         kNoWater,
         0},
        {"lava wins over water",
         {land(1, Block::Sand, kSampleFluid, 12), land(2, Block::Sand, kSampleFluid, 14, true)},
         false,
         false,
         2,
         sand,
         14,
         kFarLava},
        {"the sea: wet, no flag",
         {land(-5, Block::Sand, kSampleFluid, 3), land(-4, Block::Sand, kSampleFluid, 3)},
         false,
         false,
         -4,
         sand,
         3,
         0},
        {"quick: one sample is enough", {land(4, Block::Grass)}, true, false, 4, grass, kNoWater, 0},
        {"quick: outside", {out}, true, true, 0, 0, kNoWater, kFarEmpty},
    };
    for (const Case& c : cases) {
        FarColumnSample median;
        const FarVoxelColumn col = far_land_column(c.samples, c.quick, median);
        EXPECT_EQ(col.flags, c.flags) << c.what;
        EXPECT_EQ(col.height, c.height) << c.what;
        EXPECT_EQ(col.top_tile, c.top_tile) << c.what;
        EXPECT_EQ(col.water, c.water) << c.what;
        EXPECT_EQ(median.state == kSampleOutside, c.empty) << c.what;
        if (c.empty) EXPECT_EQ(col, empty_far_column()) << c.what;
        if (!c.empty)
            EXPECT_EQ(col.deep_tile, static_cast<uint8_t>(block_face_tile(Block::Stone, 0, 1))) << c.what;
    }
}

// Column (i, j) samples the world at (GX + i · cell + px, GZ + j · cell + pz) and the three points
// one block east, south and south-east of it; a quick build takes the first point alone.
TEST(FarVoxelColumns, EachColumnReducesItsOwnSamplePoints) {
    const uint64_t seed = finite_seed();
    for (const FarVoxelKey key : {FarVoxelKey{0, 0, 0}, FarVoxelKey{0, -1, 0}, FarVoxelKey{1, 0, -1},
                                  FarVoxelKey{3, -1, -1}}) {
        const int32_t cell = far_tile_cell(key.lod);
        const auto [ox, oz] = far_voxel_tile_origin(key);
        const auto [px, pz] = far_sample_offset(key.lod);
        for (const bool quick : {true, false}) {
            if (!quick && key.lod <= 2)
                ASSERT_TRUE(far_voxel_structure_tops(seed, key).columns.empty())
                    << "structure tops would raise some columns";
            const FarVoxelTile tile = build_far_voxel_tile(seed, key, quick);
            std::size_t land = 0;
            for (int32_t j = 0; j < kFarTileColumns; ++j)
                for (int32_t i = 0; i < kFarTileColumns; ++i) {
                    const int32_t x = ox - cell + i * cell + px, z = oz - cell + j * cell + pz;
                    std::vector<FarColumnSample> samples{sample_far_column(seed, x, z)};
                    if (!quick)
                        for (const auto [dx, dz] : {std::pair{1, 0}, {0, 1}, {1, 1}})
                            samples.push_back(sample_far_column(seed, x + dx, z + dz));
                    FarColumnSample median;
                    FarVoxelColumn want = far_land_column(samples, quick, median);
                    FarVoxelColumn got = tile.columns[static_cast<std::size_t>(i + kFarTileColumns * j)];
                    // Face light and canopy are laid over the land column afterwards.
                    if (got.flags & kFarCanopy) continue;
                    want.face_detail = got.face_detail = {};
                    want.top_tint = got.top_tint;
                    ASSERT_EQ(got, want) << int{key.lod} << (quick ? " quick " : " full ") << i << " " << j;
                    land += (got.flags & kFarEmpty) ? 0 : 1;
                }
            EXPECT_GT(land, 0u) << int{key.lod};
        }
    }
}

TEST(FarVoxelColumns, TreeBoxes) {
    // A trunk at x = 4 is two blocks wide; its top is half a block past the crown base, rounded.
    const FarVoxelBox trunk = far_trunk_box(4.5, -2.5, 7, 10.2);
    EXPECT_EQ(trunk.min_x, 4);
    EXPECT_EQ(trunk.max_x, 6);
    EXPECT_EQ(trunk.min_z, -4);  // halves round away from zero: −3.5 to −4
    EXPECT_EQ(trunk.max_z, -2);
    EXPECT_EQ(trunk.min_y, 7);
    EXPECT_EQ(trunk.max_y, 11);
    EXPECT_EQ(trunk.side_tile, 6);
    // A level-1 layer of half-width 0.6 at x 10.5: h = 1, from 10 to 12.
    const FarVoxelBox layer = far_crown_layer(10.5, 10.5, 20.0, 20.0, 0.6, 2.0);
    EXPECT_EQ(layer.min_x, 10);
    EXPECT_EQ(layer.max_x, 12);
    // A layer whose rounded ends meet still covers one block.
    EXPECT_EQ(layer.min_y, 20);
    EXPECT_EQ(layer.max_y, 21);
    // Far out, coordinates saturate at the i16 range.
    const FarVoxelBox far = far_crown_layer(40000.5, -40000.5, 0.0, 5.0, 3.0, 1.0);
    EXPECT_EQ(far.min_x, 32767);
    EXPECT_EQ(far.max_x, 32767);
    EXPECT_EQ(far.min_z, -32768);
    EXPECT_EQ(far.max_z, -32767);
}

// Tiles of an unbounded Biomes world whose trees show all three crown shapes (three-tier and wide
// ones near (-3000, -4400)).
constexpr uint64_t kTreeBoxSeed = 12345;
constexpr FarVoxelKey kTreeBoxKeys[] = {{0, -48, -69}, {1, -24, -35}, {0, 1, 2}, {1, -3, 4}};

// Trees near a level-0 or level-1 tile become boxes, tree by tree in the order the tree cells give
// them: at level 0 the trunk, then the crown layers of the species' shape.
TEST(FarVoxelColumns, TreeBoxesFollowTheCrownShapeOfTheirSpecies) {
    struct Layer {
        double y0_of_z, y1_of_z, width_of_r;  // bottom and top as Y + k · Z, half-width k · r
    };
    const auto shape = [](uint8_t species) -> std::vector<Layer> {
        if (species >= 18 && species <= 21)
            return {{0.0, 0.36, 1.0}, {1.0 / 3.0, 0.6933334, 0.7}, {2.0 / 3.0, 1.0266666, 0.4}};
        if (species >= 4 && species <= 7) return {{0.0, 0.55, 0.9}, {0.5, -1.0, 0.5}};
        return {{0.0, 0.7, 0.85}, {0.6, -1.0, 0.55}};  // -1: up to the tree's top
    };
    const uint64_t seed = kTreeBoxSeed;
    register_world_kind(seed, WorldKind::Biomes);
    std::array<std::size_t, 3> shapes_seen{};
    for (const FarVoxelKey key : kTreeBoxKeys) {
        const int32_t cell = far_tile_cell(key.lod);
        const auto [ox, oz] = far_voxel_tile_origin(key);
        const int32_t gx = ox - cell, gz = oz - cell, span = kFarTileColumns * cell;
        std::vector<FarTileTree> trees;
        for (int32_t cz = base::floor_div(gz - 8, 11); cz <= base::floor_div(gz + span + 8, 11); ++cz)
            for (int32_t cx = base::floor_div(gx - 8, 11); cx <= base::floor_div(gx + span + 8, 11); ++cx)
                far_tile_trees(seed, cx, cz, trees);
        const double g = key.lod == 0 ? 1.0 : 2.0;
        std::vector<FarVoxelBox> want;
        for (const FarTileTree& t : trees) {
            const double cx = t.x + 0.5, cz = t.z + 0.5, H = t.height, trunk = t.trunk_height;
            const double Y = t.y + std::max(trunk, 1.5), Z = std::max(H - trunk, 2.0);
            if (key.lod == 0) want.push_back(far_trunk_box(cx, cz, t.y, Y));
            const bool tiers = t.species >= 18 && t.species <= 21;
            ++shapes_seen[tiers ? 2 : (t.species >= 4 && t.species <= 7) ? 1 : 0];
            for (const Layer& l : shape(t.species)) {
                const double y1 = l.y1_of_z < 0.0 ? t.y + H : Y + l.y1_of_z * Z;
                FarVoxelBox box = far_crown_layer(cx, cz, Y + l.y0_of_z * Z, y1, l.width_of_r * t.crown_radius, g);
                box.top_tile = tiers ? 96 : 8;
                box.side_tile = 8;
                want.push_back(box);
            }
        }
        const FarVoxelTile tile = build_far_voxel_tile(seed, key, false);
        ASSERT_EQ(tile.boxes.size(), want.size()) << int{key.lod};
        for (std::size_t k = 0; k < want.size(); ++k) {
            FarVoxelBox got = tile.boxes[k];
            got.tint = want[k].tint;  // the leaf tint of the tree's look
            EXPECT_EQ(got, want[k]) << int{key.lod} << " box " << k;
        }
    }
    for (std::size_t s = 0; s < 3; ++s)
        EXPECT_GT(shapes_seen[s], 0u) << "shape " << s;
}

TEST(FarVoxelColumns, ForestCanopyAtCoarseLevels) {
    // The forests of an unbounded Biomes world show as raised, leaf-topped columns at level 5. The
    // seed's kind is said here: another test may have opened seed 12345 as an Islands world.
    register_world_kind(12345, WorldKind::Biomes);
    const FarVoxelTile tile = build_far_voxel_tile(12345, {5, 0, 0}, false);
    EXPECT_TRUE(tile.boxes.empty());
    std::size_t canopy = 0;
    for (const FarVoxelColumn& c : tile.columns) {
        if (!(c.flags & kFarCanopy)) {
            EXPECT_EQ(c.face_detail, (std::array<uint8_t, 5>{})) << "no face light at level 5";
            continue;
        }
        ++canopy;
        EXPECT_FALSE(c.flags & kFarEmpty);
        EXPECT_GE(c.height, c.water) << "never over water";
        EXPECT_EQ(c.face_detail, (std::array<uint8_t, 5>{1, 1, 1, 1, 1}));
        EXPECT_EQ(c.side_tile, 8);
        EXPECT_EQ(c.under_tile, 8);
        EXPECT_EQ(c.deep_tile, 6);
        EXPECT_TRUE(c.top_tile == 8 ||
                    (c.top_tile == 96 && c.top_tint == std::array<uint8_t, 3>{128, 128, 128}));
    }
    EXPECT_GE(canopy, 20u);
}

TEST(FarVoxelColumns, ColumnsBeyondTheMapAreEmpty) {
    const uint64_t seed = finite_seed();
    // Far past the edge of a 128-block map: nothing at any level, full or quick.
    for (const FarVoxelKey key : {FarVoxelKey{0, 40, 40}, FarVoxelKey{3, -9, 6}}) {
        for (const bool quick : {false, true}) {
            const FarVoxelTile tile = build_far_voxel_tile(seed, key, quick);
            ASSERT_EQ(tile.columns.size(), kFarColumnCount);
            for (const FarVoxelColumn& c : tile.columns)
                ASSERT_EQ(c, empty_far_column());
            EXPECT_TRUE(tile.boxes.empty());
        }
    }
    const FarVoxelColumn e = empty_far_column();
    EXPECT_EQ(e.height, 0);
    EXPECT_EQ(e.water, -32768);
    EXPECT_EQ(e.flags, kFarEmpty);
    EXPECT_EQ(e.top_tint, (std::array<uint8_t, 3>{128, 128, 128}));
}

TEST(FarVoxelColumns, SamplesAndGrids) {
    EXPECT_EQ(solid_or_surface(Block::Grass, Block::Stone), Block::Stone);
    for (const Block thin : {Block::Air, Block::Water, Block::Torch, Block::Lava, Block::Ladder, Block::Root})
        EXPECT_EQ(solid_or_surface(Block::Sand, thin), Block::Sand) << int(thin);

    LodHeightGrid grid;
    grid.seed = finite_seed();
    grid.origin_x = 0;
    grid.origin_z = 0;
    grid.width = 6;
    grid.samples.resize(36);
    for (std::size_t i = 0; i < 36; ++i)
        grid.samples[i].height = static_cast<int32_t>(i);
    EXPECT_EQ(lod_grid_sample(grid, 5, 5).height, 35);
    EXPECT_EQ(lod_grid_sample(grid, 2, 1).height, 8);
    // Outside the grid: a direct sample, here of a column well inside the small map.
    EXPECT_EQ(lod_grid_sample(grid, 6, 0).height, direct_lod_sample(grid.seed, 6, 0).height);
    EXPECT_EQ(direct_lod_sample(grid.seed, 9000, 0).height, kOutsideHeight);
    EXPECT_EQ(sample_far_column(grid.seed, 9000, 0).state, kSampleOutside);
}

// ---- face light ----

// A grid of one height everywhere but the listed columns, wide enough that no sample leaves it.
LodHeightGrid flat_grid(int32_t height,
                        std::initializer_list<std::pair<std::pair<int32_t, int32_t>, int32_t>> bumps) {
    LodHeightGrid g;
    g.seed = finite_seed();
    g.origin_x = -10;
    g.origin_z = -10;
    g.width = 21;
    g.samples.assign(21 * 21, LodSample{height, 0, 0, 0});
    for (const auto& [at, h] : bumps)
        g.samples[static_cast<std::size_t>((at.first + 10) + (at.second + 10) * 21)].height = h;
    return g;
}

TEST(FarVoxelFaceLight, PlainsPillarsAndTrunks) {
    const OccluderMap none;
    {
        // A flat plain: one fully lit top face, no walls.
        ColumnFaces faces{};
        light_far_column(none, 0, 0, flat_grid(10, {}), faces);
        EXPECT_FLOAT_EQ(faces[0].count, 1.0f);
        EXPECT_FLOAT_EQ(faces[0].sum_a, 1.0f);
        EXPECT_FLOAT_EQ(faces[0].sum_b, 1.0f);
        EXPECT_FLOAT_EQ(faces[0].sum_exposure, 1.0f);
        for (int k = 1; k < 5; ++k)
            EXPECT_FLOAT_EQ(faces[k].count, 0.0f) << k;
        EXPECT_EQ(pack_face_detail(faces)[0], 2 + 3 + 4 * 61);
    }
    {
        // A pillar ten levels above everything within two: nine levels lit in one step per side,
        // the lowest measured on its own.
        ColumnFaces faces{};
        light_far_column(none, 0, 0, flat_grid(10, {{{0, 0}, 20}}), faces);
        for (int k = 1; k < 5; ++k) {
            EXPECT_GE(faces[k].count, 10.0f) << k;
            EXPECT_LE(faces[k].count, 10.0f) << k;
            EXPECT_GE(faces[k].sum_exposure, 9.0f) << k;
        }
    }
    {
        // A trunk column adds nothing; its neighbour sees it as solid up to the trunk top.
        OccluderMap trunks;
        trunks[{0, 0}] = 14;
        ColumnFaces on{}, beside{};
        light_far_column(trunks, 0, 0, flat_grid(10, {}), on);
        EXPECT_FLOAT_EQ(on[0].count, 0.0f);
        light_far_column(trunks, 1, 0, flat_grid(10, {}), beside);
        EXPECT_FLOAT_EQ(beside[0].count, 1.0f);
        EXPECT_LT(beside[0].sum_b, 1.0f) << "the trunk darkens the corners next to it";
    }
    {
        // A one-column pit: the bottom is still lit a little; a column beyond the map adds nothing.
        ColumnFaces pit{};
        light_far_column(none, 0, 0, flat_grid(10, {{{0, 0}, 4}}), pit);
        EXPECT_FLOAT_EQ(pit[0].count, 1.0f);
        ColumnFaces outside{};
        light_far_column(none, 0, 0, flat_grid(kOutsideHeight, {}), outside);
        EXPECT_FLOAT_EQ(outside[0].count, 0.0f);
    }
    {
        // A column on the map's edge, every neighbour beyond it: its walls reach down to the
        // world's floor, lit all the way (nothing stands beside them).
        ColumnFaces edge{};
        light_far_column(none, 0, 0, flat_grid(kOutsideHeight, {{{0, 0}, 10}}), edge);
        for (int k = 1; k < 5; ++k) {
            EXPECT_FLOAT_EQ(edge[k].count, float(10 - kMinY)) << k;
            EXPECT_GE(edge[k].sum_exposure, 0.9f * float(10 - kMinY)) << k;
        }
    }
}

// One wall corner between column (0, 0) and its lower neighbour (1, 0), at level 7: the column
// beside the neighbour is (1, -1) for b = -1; a = 1 also looks one level up.
TEST(FarVoxelFaceLight, WallCornerOcclusion) {
    struct Case {
        const char* what;
        LodSample side;
        std::optional<int32_t> raised;  // an occluder standing in the side column
        int32_t a;
        float value;
    };
    const Case cases[] = {
        {"all open", {5, 0, 0, 0}, {}, 1, 1.0f},
        {"only the diagonal", {10, 7, 8, 0}, {}, 1, 0.88f},
        {"raised below the top changes nothing", {10, 7, 8, 0}, 6, 1, 0.88f},
        {"raised above the top fills the gap", {10, 7, 8, 0}, 12, 1, 0.75f},
        {"the top level with a form occludes", {7, 0, 0, 1}, {}, 0, 0.75f},
        {"the top level without a form is open", {7, 0, 0, 0}, {}, 0, 1.0f},
        {"side and neighbour solid", {10, 0, 0, 0}, {}, 0, 0.62f},
    };
    for (const Case& c : cases) {
        LodHeightGrid g = flat_grid(10, {{{1, 0}, 5}});
        if (std::string_view(c.what) == "side and neighbour solid") g = flat_grid(10, {});
        g.samples[static_cast<std::size_t>((1 + 10) + (-1 + 10) * 21)] = c.side;
        OccluderMap occluders;
        if (c.raised) occluders[{1, -1}] = *c.raised;
        EXPECT_FLOAT_EQ(sample_lod_column(occluders, g, 0, 0, 1, 0, 7, -1, c.a), c.value) << c.what;
    }
}

// An inner column's side byte stays 0 only when the neighbour on that side had nothing to give
// before the fill. A neighbour's byte that differs from the next column's beyond it was its own
// (a filled one copies that next column's), so the column beside it cannot be left at 0.
TEST(FarVoxelFaceLight, UnmeasuredSidesTakeTheirNeighboursByte) {
    register_world_kind(12345, WorldKind::Biomes);
    constexpr std::array<std::array<int32_t, 2>, 4> kToward{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
    for (const FarVoxelKey key : {FarVoxelKey{0, 3, -2}, FarVoxelKey{1, -1, 2}, FarVoxelKey{2, 0, 1}}) {
        const FarVoxelTile tile = build_far_voxel_tile(12345, key, false);
        const auto at = [&](int32_t i, int32_t j) -> const FarVoxelColumn& {
            return tile.columns[static_cast<std::size_t>(i + kFarTileColumns * j)];
        };
        // Structure tops and canopy write their own bytes (all 1) after the fill.
        const auto laid_over = [&](int32_t i, int32_t j) { return at(i, j).face_detail[0] == 1; };
        std::array<std::size_t, 4> checked{};
        for (std::size_t side = 0; side < 4; ++side) {
            const auto [di, dj] = kToward[side];
            const std::size_t k = side + 1;
            for (int32_t j = 1; j <= 32; ++j)
                for (int32_t i = 1; i <= 32; ++i) {
                    const int32_t ni = i + di, nj = j + dj, mi = i + 2 * di, mj = j + 2 * dj;
                    const bool n_inner = ni >= 1 && ni <= 32 && nj >= 1 && nj <= 32;
                    if (n_inner && (mi < 0 || mi > 33 || mj < 0 || mj > 33)) continue;
                    if (laid_over(i, j) || laid_over(ni, nj) || (n_inner && laid_over(mi, mj))) continue;
                    const uint8_t own = at(ni, nj).face_detail[k];
                    if (own == 0 || (n_inner && own == at(mi, mj).face_detail[k])) continue;
                    ++checked[side];
                    EXPECT_NE(at(i, j).face_detail[k], 0)
                        << int{key.lod} << " side " << side << " column " << i << " " << j;
                }
        }
        for (std::size_t side = 0; side < 4; ++side)
            EXPECT_GT(checked[side], 20u) << int{key.lod} << " side " << side;
    }
}

// ---- tiles and their files ----

// A tile with every field in use, boxes included.
FarVoxelTile sample_tile(uint8_t lod, std::size_t boxes) {
    FarVoxelTile t;
    t.key = {lod, -1, -1};
    t.columns.resize(kFarColumnCount);
    for (std::size_t i = 0; i < kFarColumnCount; ++i) {
        FarVoxelColumn& c = t.columns[i];
        c.height = static_cast<int16_t>(static_cast<int>(i % 700) - 60);
        c.water = i % 3 ? kNoWater : static_cast<int16_t>(i % 40);
        c.top_tile = static_cast<uint8_t>(i);
        c.side_tile = static_cast<uint8_t>(i * 3);
        c.under_tile = static_cast<uint8_t>(i * 5);
        c.deep_tile = static_cast<uint8_t>(i * 7);
        c.top_tint = {static_cast<uint8_t>(i), 2, 3};
        c.side_tint = {4, static_cast<uint8_t>(i >> 2), 6};
        c.flags = static_cast<uint8_t>(i % 16);
        if (lod <= 2)
            for (std::size_t f = 0; f < 5; ++f)
                c.face_detail[f] = static_cast<uint8_t>((i * (f + 1)) % 250);
    }
    for (std::size_t k = 0; k < boxes; ++k)
        t.boxes.push_back({static_cast<int16_t>(-300 - k),
                           5,
                           -32768,
                           32767,
                           9,
                           static_cast<int16_t>(k),
                           8,
                           6,
                           {1, 2, static_cast<uint8_t>(k)}});
    return t;
}

TEST(FarVoxelFiles, RoundTripAndLayout) {
    EXPECT_EQ(far_tile_file_name({0, -1, -1}), "0_-1_-1.bin");
    EXPECT_EQ(far_tile_file_name({2, -5, 17}), "2_-5_17.bin");
    for (const uint8_t lod : {0, 1, 2, 3, 5}) {
        for (const std::size_t boxes : {0u, 3u}) {
            const FarVoxelTile tile = sample_tile(lod, boxes);
            const std::string bytes = encode_far_tile(tile);
            ASSERT_EQ(bytes.substr(0, 4), "MFFV");
            EXPECT_EQ(u32_at(bytes, 4), 4u);
            EXPECT_EQ(u32_at(bytes, 8), 1156u);
            EXPECT_EQ(u32_at(bytes, 12), boxes);
            const std::size_t boxes_end = 17356 + 17 * boxes;
            if (lod <= 2) {
                ASSERT_GE(bytes.size(), boxes_end + 4);
                EXPECT_EQ(bytes.size(), boxes_end + 4 + u32_at(bytes, boxes_end) + 8);
            } else {
                EXPECT_EQ(bytes.size(), boxes_end + 8);
            }
            const auto back = decode_far_tile(bytes_of(bytes), tile.key);
            ASSERT_TRUE(back) << int(lod);
            EXPECT_EQ(back->columns, tile.columns) << int(lod);
            EXPECT_EQ(back->boxes, tile.boxes);
            EXPECT_TRUE(back->from_cache);
            EXPECT_FALSE(back->quick);
            EXPECT_EQ(back->build_ms, 0.0f);
        }
    }
    // The stored column: height, water, four tiles, two tints, flags.
    const std::string bytes = encode_far_tile(sample_tile(4, 0));
    EXPECT_EQ(static_cast<uint8_t>(bytes[16]), static_cast<uint8_t>(-60 & 0xFF));
    EXPECT_EQ(static_cast<uint8_t>(bytes[17]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[16 + 15 + 2]), 0x00) << "water of column 1: none";
    EXPECT_EQ(static_cast<uint8_t>(bytes[16 + 15 + 3]), 0x80);
    EXPECT_EQ(static_cast<uint8_t>(bytes[16 + 15 + 14]), 1) << "flags of column 1";
    // Levels 3 and above read back without face detail.
    const auto coarse = decode_far_tile(bytes_of(bytes), {4, -1, -1});
    ASSERT_TRUE(coarse);
    for (const FarVoxelColumn& c : coarse->columns)
        ASSERT_EQ(c.face_detail, (std::array<uint8_t, 5>{}));
}

// A tile file's bytes before its checksum, followed by the checksum for `key`, as the writer
// ends a file: for files that only their structure makes wrong.
std::string far_sealed(std::string bytes, const FarVoxelKey& key) {
    const uint64_t sum = base::fnv1a64(bytes, base::fnv1a64(far_tile_file_name(key)));
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
    return bytes;
}
std::string far_unsealed(const std::string& file) {
    return file.substr(0, file.size() - 8);
}

TEST(FarVoxelFiles, DamagedFilesAreRejected) {
    const FarVoxelTile fine = sample_tile(1, 2);
    const std::string good = encode_far_tile(fine);
    ASSERT_TRUE(decode_far_tile(bytes_of(good), fine.key));
    // Every cut short of the whole file.
    for (std::size_t n = 0; n < good.size(); n += (n < 40 || n + 40 > good.size()) ? 1 : 997)
        ASSERT_FALSE(decode_far_tile(bytes_of(good.substr(0, n)), fine.key)) << n;
    std::string extra = good + '\0';
    EXPECT_FALSE(decode_far_tile(bytes_of(extra), fine.key));
    EXPECT_FALSE(decode_far_tile(bytes_of(far_sealed(far_unsealed(good) + '\0', fine.key)), fine.key));
    // A detail length one larger than the bytes that follow.
    std::string longer = far_unsealed(good);
    const std::size_t at = 17356 + 17 * 2;
    set_u32(longer, at, u32_at(longer, at) + 1);
    EXPECT_FALSE(decode_far_tile(bytes_of(far_sealed(longer, fine.key)), fine.key));
    // Header fields.
    for (const std::size_t field : {0u, 4u, 8u}) {
        std::string bad = far_unsealed(good);
        bad[field] ^= 1;
        EXPECT_FALSE(decode_far_tile(bytes_of(far_sealed(bad, fine.key)), fine.key)) << field;
    }
    // A level-4 file with one byte too many.
    const FarVoxelTile coarse = sample_tile(4, 1);
    EXPECT_TRUE(decode_far_tile(bytes_of(encode_far_tile(coarse)), coarse.key));
    EXPECT_FALSE(decode_far_tile(
        bytes_of(far_sealed(far_unsealed(encode_far_tile(coarse)) + 'x', coarse.key)), coarse.key));
    // A level-2 file whose frame decodes to 5779 bytes, or to 5781.
    for (const std::size_t size : {5779u, 5781u}) {
        const FarVoxelTile mid = sample_tile(2, 0);
        std::string bytes = encode_far_tile(mid).substr(0, 17356);
        const std::string planes(size, '\x07');
        std::string frame(ZSTD_compressBound(size), '\0');
        frame.resize(ZSTD_compress(frame.data(), frame.size(), planes.data(), planes.size(), 1));
        bytes.append(4, '\0');
        set_u32(bytes, 17356, static_cast<uint32_t>(frame.size()));
        bytes += frame;
        EXPECT_FALSE(decode_far_tile(bytes_of(far_sealed(bytes, mid.key)), mid.key)) << size;
    }
}

TEST(FarVoxelFiles, TilesGoThroughTheCacheFolder) {
    TempDir dir;
    const ScopedSwitch cache(Switch::FarCache, dir.path.string());
    const uint64_t seed = finite_seed();
    ASSERT_EQ(far_cache_dir(), dir.path);
    const std::string text = far_settings_text(seed);
    EXPECT_TRUE(text.starts_with(std::to_string(seed) + "|Biomes|{\"world_type\":")) << text;
    EXPECT_TRUE(text.ends_with("}|4")) << text;
    EXPECT_NE(text.find("\"map_limit\":128"), std::string::npos) << text;
    EXPECT_EQ(text.find("single_biome"), std::string::npos) << "left out when unset";
    const fs::path folder = far_settings_folder(dir.path, seed);
    EXPECT_EQ(folder.filename().string().size(), 16u);

    clear_far_tile_table();
    const FarVoxelKey key{3, 0, 0};
    const SharedFarTile built = far_voxel_tile(seed, key);
    EXPECT_FALSE(built->from_cache);
    ASSERT_TRUE(fs::exists(folder / "3_0_0.bin"));
    // The same call answers from memory; after the table is emptied, from the file.
    EXPECT_EQ(far_voxel_tile(seed, key), built);
    clear_far_tile_table();
    const SharedFarTile read = far_voxel_tile(seed, key);
    EXPECT_TRUE(read->from_cache);
    // Level 3 files carry no face detail: canopy columns read back without their 1s.
    std::vector<FarVoxelColumn> stored = built->columns;
    for (FarVoxelColumn& c : stored)
        c.face_detail = {};
    EXPECT_EQ(read->columns, stored);

    // A quick tile is never written and is replaced by the first full ask.
    const FarVoxelKey other{4, 1, 0};
    const SharedFarTile quick = far_voxel_tile(seed, other, true);
    EXPECT_TRUE(quick->quick);
    EXPECT_FALSE(fs::exists(folder / "4_1_0.bin"));
    const SharedFarTile full = far_voxel_tile(seed, other, false);
    EXPECT_FALSE(full->quick);
    EXPECT_TRUE(fs::exists(folder / "4_1_0.bin"));
    EXPECT_EQ(far_voxel_tile(seed, other, true), full) << "a quick ask takes the full tile";
    clear_far_tile_table();
}

// A tile file is read only from the folder of the generator that made it: the folder an older
// build named after the settings alone, and another generation's, hold valid files never trusted.
TEST(FarVoxelFiles, TilesOfAnotherGeneratorAreNeverRead) {
    TempDir dir;
    const ScopedSwitch cache(Switch::FarCache, dir.path.string());
    const uint64_t seed = finite_seed();
    const uint64_t own = world_generation_fingerprint();
    ASSERT_NE(own, 0u);
    EXPECT_EQ(far_settings_folder(dir.path, seed), far_settings_folder(dir.path, seed, own));

    const FarVoxelKey key{3, 0, 0};
    clear_far_tile_table();
    const SharedFarTile built = far_voxel_tile(seed, key);
    ASSERT_FALSE(built->from_cache);
    // The same valid file where an older build, and a generator one change away, would keep it.
    const fs::path older = dir.path / fmt::format("{:016x}", base::fnv1a64(far_settings_text(seed)));
    const fs::path other = far_settings_folder(dir.path, seed, own ^ 1);
    for (const fs::path& folder : {older, other}) {
        ASSERT_NE(folder, far_settings_folder(dir.path, seed));
        write_far_tile_file(folder, *built);
        ASSERT_TRUE(read_far_tile_file(folder, key)) << "the planted file is itself valid";
    }
    fs::remove_all(far_settings_folder(dir.path, seed));
    clear_far_tile_table();
    EXPECT_FALSE(far_voxel_tile(seed, key)->from_cache) << "built anew, not read from another generation";
    EXPECT_TRUE(fs::exists(far_settings_folder(dir.path, seed) / far_tile_file_name(key)));
    clear_far_tile_table();
}

TEST(FarVoxelFiles, AnEmptyCacheSettingWritesNothing) {
    TempDir dir;
    const test::ScopedEnv local("LOCALAPPDATA", dir.path.string());
    const ScopedSwitch cache(Switch::FarCache, "");
    EXPECT_FALSE(far_cache_dir());
    clear_far_tile_table();
    const SharedFarTile tile = far_voxel_tile(finite_seed(), {3, 0, 0});
    EXPECT_FALSE(tile->from_cache);
    EXPECT_EQ(far_tile_table_size(), 1u) << "kept in memory";
    EXPECT_TRUE(fs::is_empty(dir.path));
    clear_far_tile_table();
}

TEST(FarVoxelFiles, HeightReader) {
    const uint64_t seed = finite_seed();
    clear_far_tile_table();
    // Tile (0, 0) of level 3 covers the small map's middle: land there.
    const auto inside = far_voxel_height_at(seed, {3, 0, 0}, 5, 5);
    ASSERT_TRUE(inside);
    // One cell before the origin is column 0; one more is outside.
    const auto column = far_voxel_tile(seed, {3, 0, 0})->columns[static_cast<std::size_t>(0 + 34 * 1)];
    const auto before = far_voxel_height_at(seed, {3, 0, 0}, -16, 0);
    EXPECT_EQ(before.has_value(), !(column.flags & kFarEmpty));
    EXPECT_FALSE(far_voxel_height_at(seed, {3, 0, 0}, -17, 0));
    // Beyond the map: EMPTY, so none.
    EXPECT_FALSE(far_voxel_height_at(seed, {3, 40, 0}, 40 * 512 + 5, 5));
    clear_far_tile_table();
}

TEST(FarVoxelTable, KeepsTheMostRecentlyUsed) {
    const uint64_t seed = finite_seed();
    clear_far_tile_table();
    // Quick tiles beyond the map are cheap: 768 fill the table, and the 769th cuts it to 576.
    for (int32_t i = 0; i < 768; ++i)
        far_voxel_tile(seed, {6, 100 + i, 100}, true);
    EXPECT_EQ(far_tile_table_size(), 768u);
    // The first tile, looked up again, stays among the most recent.
    const SharedFarTile first = far_voxel_tile(seed, {6, 100, 100}, true);
    far_voxel_tile(seed, {6, 100 + 768, 100}, true);
    EXPECT_EQ(far_tile_table_size(), 576u);
    EXPECT_EQ(far_voxel_tile(seed, {6, 100, 100}, true), first);
    EXPECT_EQ(far_tile_table_size(), 576u);
    // The oldest ones went: asking again builds a new tile.
    const SharedFarTile second = far_voxel_tile(seed, {6, 101, 100}, true);
    EXPECT_EQ(far_tile_table_size(), 577u);
    (void)second;
    clear_far_tile_table();
}

// ---- the trim ----

void sparse_file(const fs::path& path, uint64_t size, int64_t mtime) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

TEST(FarVoxelTrim, KeepsTheLimitAndDeletesOldestFirst) {
    constexpr uint64_t MiB = 1 << 20;
    for (const bool over : {false, true}) {
        TempDir dir;
        const fs::path a = dir.path / "00000000000000aa", b = dir.path / "00000000000000bb";
        // 256 MiB in total, one byte more when `over`.
        sparse_file(a / "0_0_0.bin", 64 * MiB, 1000);  // oldest
        sparse_file(b / "0_1_0.bin", 32 * MiB, 2000);  // same time: the smaller goes first
        sparse_file(a / "0_2_0.bin", 48 * MiB, 2000);
        sparse_file(a / "1_0_0.bin", 16 * MiB, 3000);  // same time and size: path order
        sparse_file(b / "1_0_0.bin", 16 * MiB, 3000);
        sparse_file(b / "2_0_0.bin", 80 * MiB + (over ? 1 : 0), 4000);
        // Not ours: counted nowhere, never deleted.
        sparse_file(dir.path / "loose.bin", 900 * MiB, 1);
        sparse_file(dir.path / "not-a-hash" / "0_0_0.bin", 900 * MiB, 1);
        sparse_file(a / "deeper" / "0_0_0.bin", 900 * MiB, 1);
        sparse_file(a / "notes.txt", 900 * MiB, 1);
        trim_far_cache(dir.path);
        const bool kept_all = !over;
        EXPECT_EQ(fs::exists(a / "0_0_0.bin"), kept_all);
        EXPECT_EQ(fs::exists(b / "0_1_0.bin"), kept_all);
        // 64 + 32 gone: 160 MiB + 1 left, within 192 MiB.
        EXPECT_TRUE(fs::exists(a / "0_2_0.bin"));
        EXPECT_TRUE(fs::exists(a / "1_0_0.bin"));
        EXPECT_TRUE(fs::exists(b / "1_0_0.bin"));
        EXPECT_TRUE(fs::exists(b / "2_0_0.bin"));
        EXPECT_TRUE(fs::exists(dir.path / "loose.bin"));
        EXPECT_TRUE(fs::exists(dir.path / "not-a-hash" / "0_0_0.bin"));
        EXPECT_TRUE(fs::exists(a / "deeper" / "0_0_0.bin"));
        EXPECT_TRUE(fs::exists(a / "notes.txt"));
    }
    {
        // Ties decide the order: two equal times, the smaller first; equal sizes, by path.
        TempDir dir;
        const fs::path a = dir.path / "00000000000000aa", b = dir.path / "00000000000000bb";
        sparse_file(b / "0_0_0.bin", 100 * MiB, 500);
        sparse_file(a / "0_0_0.bin", 100 * MiB, 500);
        sparse_file(a / "0_0_1.bin", 57 * MiB, 500);
        trim_far_cache(dir.path);
        // 257 MiB: the 57 first (smaller), then a's 100 (path before b's): 100 left.
        EXPECT_FALSE(fs::exists(a / "0_0_1.bin"));
        EXPECT_FALSE(fs::exists(a / "0_0_0.bin"));
        EXPECT_TRUE(fs::exists(b / "0_0_0.bin"));
    }
}

// Only tile files are counted in a settings folder: a level, an x and a z, each a decimal number
// that may carry a minus sign, then ".bin" or ".tmp". Names with a part missing are left alone.
TEST(FarVoxelTrim, CountsOnlyNamesOfTileFiles) {
    constexpr uint64_t MiB = 1 << 20;
    TempDir dir;
    const fs::path a = dir.path / "00000000000000aa";
    // Tile files of 128 MiB + 1 in all, the newest.
    sparse_file(a / "-1_-2_3.bin", 64 * MiB, 5000);
    sparse_file(a / "4_5_-6.tmp", 64 * MiB + 1, 5000);
    // Large and old, but none of them a tile file.
    const char* const others[] = {"_0_0.bin", "0__0.bin", "0_0_.bin", "-_0_0.bin", "0_-_0.bin",
                                  "0_0_0.txt", "0_0_0.bin.old", "0_0.bin", "0_0_0_0.bin", "a_0_0.bin"};
    for (const char* name : others)
        sparse_file(a / name, 200 * MiB, 10);
    trim_far_cache(dir.path);
    for (const char* name : others)
        EXPECT_TRUE(fs::exists(a / name)) << name;
    EXPECT_TRUE(fs::exists(a / "-1_-2_3.bin"));
    EXPECT_TRUE(fs::exists(a / "4_5_-6.tmp"));

    // Twice as large, the tile files alone pass the limit: the older one goes.
    sparse_file(a / "7_8_9.bin", 128 * MiB, 100);
    trim_far_cache(dir.path);
    EXPECT_FALSE(fs::exists(a / "7_8_9.bin"));
    EXPECT_TRUE(fs::exists(a / "-1_-2_3.bin"));
    for (const char* name : others)
        EXPECT_TRUE(fs::exists(a / name)) << name;
}

// ---- structures ----

TEST(FarVoxelStructures, TheTownRaisesColouredColumns) {
    const uint64_t seed = cities_seed();
    ASSERT_TRUE(settlements_enabled(seed));
    const auto centre = settlement_centre(seed);
    ASSERT_TRUE(centre);
    const FarVoxelKey key{1, base::floor_div(centre->first, 128), base::floor_div(centre->second, 128)};
    const FarVoxelTile tile = build_far_voxel_tile(seed, key, false);
    const LodTileTarget tops = far_voxel_structure_tops(seed, key);
    std::size_t raised = 0, coloured = 0;
    for (const auto& [cell, top] : tops.columns) {
        const auto [i, j] = cell;
        if (i < 0 || i > 33 || j < 0 || j > 33) continue;
        const FarVoxelColumn& c = tile.columns[static_cast<std::size_t>(i + 34 * j)];
        if (c.flags & kFarEmpty) continue;
        EXPECT_GE(c.height, top.top) << i << " " << j;
        if (c.height == top.top && c.face_detail == std::array<uint8_t, 5>{1, 1, 1, 1, 1} &&
            c.water == kNoWater && !(c.flags & kFarCanopy)) {
            ++raised;
            if (c.top_tile == block_face_tile(top.block, 1, 1) &&
                c.side_tile == block_face_tile(top.block, 0, 1) && c.under_tile == c.side_tile)
                ++coloured;
        }
    }
    EXPECT_GE(raised, 40u);
    EXPECT_EQ(coloured, raised);
    // The same place in a world without towns has no such columns from a town.
    const FarVoxelTile plain = build_far_voxel_tile(0xC171'E500'0002ull, key, false);
    std::size_t plain_raised = 0;
    for (const FarVoxelColumn& c : plain.columns)
        if (c.face_detail == std::array<uint8_t, 5>{1, 1, 1, 1, 1} && !(c.flags & kFarCanopy)) ++plain_raised;
    EXPECT_LT(plain_raised, raised);
}

// ---- damaged files ----

std::string far_file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A damaged tile file is never read as a tile, with or without face detail: the decoder refuses
// it, and the cache builds the tile again and writes its file anew.
TEST(FarVoxelFiles, DamagedFilesAreRefusedAndTheTileIsBuiltAgain) {
    for (const uint8_t lod : {1, 4}) {
        const FarVoxelTile tile = sample_tile(lod, 3);
        const std::string good = encode_far_tile(tile);
        ASSERT_TRUE(decode_far_tile(bytes_of(good), tile.key));
        FarVoxelTile neighbour = tile;
        neighbour.key.x += 1;
        // Magic, version, column count and box count.
        for (const auto& d : test::damaged_files(good, 16, {0, 4, 8, 12}, encode_far_tile(neighbour)))
            EXPECT_FALSE(decode_far_tile(bytes_of(d.bytes), tile.key)) << int{lod} << ": " << d.what;
    }

    TempDir dir;
    const ScopedSwitch cache(Switch::FarCache, dir.path.string());
    const uint64_t seed = finite_seed();
    const FarVoxelKey key{1, 0, 0};
    clear_far_tile_table();
    const SharedFarTile built = far_voxel_tile(seed, key);
    ASSERT_FALSE(built->from_cache);
    const fs::path file = far_settings_folder(dir.path, seed) / far_tile_file_name(built->key);
    const std::string good = far_file_text(file);
    ASSERT_TRUE(decode_far_tile(bytes_of(good), built->key));
    FarVoxelTile neighbour = *built;
    neighbour.key.z += 1;
    auto damages = test::damaged_files(good, 16, {0, 4, 8, 12}, encode_far_tile(neighbour));
    // The same tile as the format before checksums wrote it.
    std::string older = far_unsealed(good);
    older[4] = 3;
    damages.push_back({"the file of the older format", older, true});
    for (const auto& d : damages) {
        EXPECT_FALSE(decode_far_tile(bytes_of(d.bytes), built->key)) << d.what;
        if (!d.through_loader) continue;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << d.bytes;
        clear_far_tile_table();
        const SharedFarTile again = far_voxel_tile(seed, key);
        EXPECT_FALSE(again->from_cache) << d.what;
        EXPECT_EQ(again->columns, built->columns) << d.what;
        EXPECT_EQ(again->boxes, built->boxes) << d.what;
        EXPECT_EQ(far_file_text(file), good) << d.what << ": rewritten";
    }
    clear_far_tile_table();
}

// ---- a writer killed at any instant ----

TEST(FarVoxelFiles, KillDuringWritesNeverLeavesATornTile) {
    TempDir dir;
    const fs::path folder = dir.path / "0123456789abcdef";
    const FarVoxelTile first = sample_tile(0, 40);
    FarVoxelTile second = sample_tile(0, 3);
    second.columns[77].height = 900;
    const auto start = std::chrono::steady_clock::now();
    write_far_tile_file(folder, first);
    const auto one = std::chrono::steady_clock::now() - start;
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(one).count() * 4 + 300;

    std::mt19937 random(4242);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                write_far_tile_file(folder, i % 2 ? first : second);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % span));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto read = read_far_tile_file(folder, first.key);
        ASSERT_TRUE(read) << "round " << round;
        EXPECT_TRUE(read->columns == first.columns || read->columns == second.columns) << round;
        EXPECT_TRUE(read->boxes == first.boxes || read->boxes == second.boxes) << round;
    }
    // The killed writers' temporaries are swept by the trim thread's sweep; none is a tile file.
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "0_-1_-1.bin" || name.starts_with(".0_-1_-1.bin.")) << name;
    }
}

}  // namespace
}  // namespace mf::world
