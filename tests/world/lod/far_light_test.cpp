#include "world/lod/far_light.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "world/lod/material_tiles.h"

namespace mf::world {
namespace {

using base::json::Value;

double light_value(const Value& o, std::string_view key) {
    const Value* v = o.find(key);
    EXPECT_NE(v, nullptr) << key;
    if (!v) return -1.0;
    if (const auto* d = std::get_if<double>(&v->data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<int64_t>(&v->data)) return static_cast<double>(*i);
    ADD_FAILURE() << key << " is not a number";
    return -1.0;
}

const float kGrey128 = std::pow(128.0f / 255.0f, 2.2f);

// A private folder for the atlases a test writes.
struct AtlasFolder {
    std::filesystem::path dir;
    AtlasFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mf-tiles-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    ~AtlasFolder() { std::filesystem::remove_all(dir); }

    // Writes a w × h image of `channels` (3 or 4) bytes per pixel, each pixel `pixel(x, y)`.
    template <class F>
    std::filesystem::path write(const std::string& name, uint32_t w, uint32_t h, uint32_t channels, F pixel) {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(w) * h * channels);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const std::array<uint8_t, 4> p = pixel(x, y);
                for (uint32_t c = 0; c < channels; ++c)
                    bytes[(y * w + x) * channels + c] = p[c];
            }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = w;
        image.height = h;
        image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        const std::filesystem::path path = dir / name;
        EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr), 0);
        return path;
    }
};

// Tiles are squares of the image width stacked downwards; a partial tile at the bottom is
// dropped, alpha is skipped and each entry is the mean linear colour of its own rows only.
TEST(MaterialTiles, MeanLinearColourOfEachStackedTile) {
    AtlasFolder folder;
    // Tile 0 white, tile 1 grey 128 with its left half black, tile 2 pure blue; rows past 48 red.
    const auto stripes = [](uint32_t x, uint32_t y) -> std::array<uint8_t, 4> {
        if (y < 16) return {255, 255, 255, 255};
        if (y < 32)
            return x < 8 ? std::array<uint8_t, 4>{0, 0, 0, 255} : std::array<uint8_t, 4>{128, 128, 128, 255};
        if (y < 48) return {0, 0, 255, 255};
        return {255, 0, 0, 255};
    };
    for (const uint32_t h : {48u, 50u, 63u}) {
        const auto tiles =
            load_material_tiles(folder.write("rgb" + std::to_string(h) + ".png", 16, h, 3, stripes));
        ASSERT_EQ(tiles.size(), 3u) << h;
        EXPECT_FLOAT_EQ(tiles[0].red, 1.0f);
        EXPECT_FLOAT_EQ(tiles[0].blue, 1.0f);
        EXPECT_NEAR(tiles[1].green, kGrey128 / 2.0f, 1e-6f);
        EXPECT_NEAR(kGrey128, 0.2195f, 1e-4f);
        EXPECT_FLOAT_EQ(tiles[2].red, 0.0f);
        EXPECT_FLOAT_EQ(tiles[2].blue, 1.0f);
    }
    // Transparent red counts as red.
    const auto rgba = load_material_tiles(folder.write("rgba.png", 8, 8, 4, [](uint32_t, uint32_t) {
        return std::array<uint8_t, 4>{255, 0, 0, 0};
    }));
    ASSERT_EQ(rgba.size(), 1u);
    EXPECT_FLOAT_EQ(rgba[0].red, 1.0f);
    EXPECT_FLOAT_EQ(rgba[0].green, 0.0f);
}

// No file, a file that is no PNG, a truncated PNG and an image shorter than one tile give an
// empty table.
TEST(MaterialTiles, UnreadableAtlasGivesNoTiles) {
    AtlasFolder folder;
    const auto grey = [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{128, 128, 128, 255}; };
    EXPECT_TRUE(load_material_tiles(folder.dir / "missing.png").empty());
    const std::filesystem::path junk = folder.dir / "junk.png";
    std::ofstream(junk) << "not an image";
    EXPECT_TRUE(load_material_tiles(junk).empty());
    const std::filesystem::path whole = folder.write("whole.png", 16, 32, 3, grey);
    ASSERT_EQ(load_material_tiles(whole).size(), 2u);
    std::filesystem::resize_file(whole, std::filesystem::file_size(whole) / 2);
    EXPECT_TRUE(load_material_tiles(whole).empty());
    EXPECT_TRUE(load_material_tiles(folder.write("short.png", 16, 15, 3, grey)).empty());
}

// Mesh tiles map onto atlas entries by ranges; a tile outside them, or past a short atlas, takes
// the colour of the reference block whose top shows it, else mid grey.
TEST(FarLight, TileAlbedoMapsTilesOntoAtlasEntries) {
    std::vector<TileColour> atlas(128);
    for (std::size_t i = 0; i < atlas.size(); ++i)
        atlas[i] = {static_cast<float>(i), 0.5f, 0.25f};
    struct Case {
        uint32_t tile;
        bool wall;
        int entry;  // -1 none
    };
    const Case cases[] = {{3, true, 2},     {3, false, 3},    {1, false, 1},    {31, true, 31},
                          {38, false, 66},  {40, false, 68},  {48, false, 69},  {59, false, 80},
                          {66, false, 57},  {68, false, 78},  {69, false, 77},  {89, false, 56},
                          {95, false, 62},  {96, false, 32},  {119, false, 55}, {248, false, 63},
                          {250, false, 65}, {0, false, -1},   {32, false, -1},  {47, false, -1},
                          {120, false, -1}, {251, false, -1}, {67, false, -1}};
    for (const Case& c : cases) {
        const auto got = tile_albedo(c.tile, c.wall, atlas);
        if (c.entry >= 0) {
            EXPECT_EQ(got[0], static_cast<float>(c.entry)) << c.tile;
            continue;
        }
        EXPECT_LT(got[0], 1.0f) << c.tile;  // a block colour or grey, never an atlas entry
    }
    // Without an atlas entry: the reference block's colour, or grey for a tile no block shows.
    const uint32_t grass_top = block_face_tile(Block::Grass, 1, 1);
    const uint32_t rgb = block_color(Block::Grass);
    const auto grass = tile_albedo(grass_top, false, std::span<const TileColour>{});
    EXPECT_FLOAT_EQ(grass[1], std::pow(static_cast<float>((rgb >> 8) & 255u) / 255.0f, 2.2f));
    const auto short_atlas = tile_albedo(grass_top, false, std::span(atlas).first(1));
    EXPECT_EQ(short_atlas, grass);
    const auto unknown = tile_albedo(251, false, atlas);
    for (float c : unknown)
        EXPECT_NEAR(c, 0.2195f, 1e-4f);
}

TEST(FarLight, ColourBins) {
    // Bin edges at (k / 4)^2.2: 0.0474, 0.2176, 0.5313.
    const std::pair<float, int32_t> cases[] = {{-0.5f, 0},  {0.0f, 0},   {0.047f, 0}, {0.048f, 1},
                                               {0.217f, 1}, {0.218f, 2}, {0.531f, 2}, {0.532f, 3},
                                               {1.0f, 3},   {7.0f, 3}};
    for (const auto& [c, bin] : cases)
        EXPECT_EQ(far_light_bin(c), bin) << c;
}

// The eight largest wall materials, equal areas in tile order, named after their block or "m"
// and the tile, with the mean ambient to three places.
TEST(FarLight, WallMaterialTopKeepsTheEightLargest) {
    std::map<uint32_t, WallMaterial> walls;
    for (uint32_t t = 200; t < 210; ++t)
        walls[t] = {static_cast<double>(t), 0.5 * t};
    walls[240] = {205.0, 205.0 * 0.12345};
    const uint32_t stone = block_face_tile(Block::Stone, 1, 1);
    walls[stone] = {1000.4, 600.0};
    const Value top = wall_material_top(walls);
    const auto* rows = top.as_array();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->size(), 8u);
    const auto row = [&](std::size_t i) { return *(*rows)[i].as_array(); };
    EXPECT_EQ(*row(0)[0].as_string(), "Stone");
    EXPECT_EQ(std::get<uint64_t>(row(0)[1].data), 1000u);
    EXPECT_EQ(std::get<double>(row(0)[2].data), 0.6);
    const std::vector<std::string> order{"m209", "m208", "m207", "m206", "m205", "m240", "m204"};
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(*row(i + 1)[0].as_string(), order[i]) << i;
    EXPECT_EQ(std::get<double>(row(6)[2].data), 0.123);
    EXPECT_EQ(std::get<double>(row(1)[2].data), 0.5);
}

TEST(FarLight, TileRowsNameCountAndAverageEachTile) {
    uint32_t unshown = 0;
    while (std::any_of(kReferenceBlocks.begin(), kReferenceBlocks.end(),
                       [&](Block b) { return block_face_tile(b, 1, 1) == unshown; }))
        ++unshown;
    const uint32_t sand = block_face_tile(Block::Sand, 1, 1);
    const double nan = std::nan("");
    const std::vector<SurveyTile> tiles{
        {sand, 3.0, 2.0}, {unshown, 0.0, 0.0}, {sand, nan, 1.0}, {sand, 2.5, 1e300}};
    Value::Array rows;
    far_light_tile_rows(tiles, 8, rows);
    ASSERT_EQ(rows.size(), 4u);
    const auto cell = [&](std::size_t i, std::size_t k) -> const Value& { return (*rows[i].as_array())[k]; };
    EXPECT_EQ(*cell(0, 0).as_string(), "Sand");
    EXPECT_EQ(light_value(Value::Object{{"v", cell(0, 1)}}, "v"), 3.0);
    EXPECT_EQ(light_value(Value::Object{{"v", cell(0, 2)}}, "v"), 0.667);
    EXPECT_EQ(*cell(1, 0).as_string(), "m" + std::to_string(unshown));
    EXPECT_EQ(light_value(Value::Object{{"v", cell(1, 1)}}, "v"), 0.0);
    EXPECT_EQ(light_value(Value::Object{{"v", cell(1, 2)}}, "v"), 0.0);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(cell(2, 1).data));
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(cell(2, 2).data));
    // Halves round away from zero; a mean past the float range is still a finite double.
    EXPECT_EQ(light_value(Value::Object{{"v", cell(3, 1)}}, "v"), 3.0);
    // The limit cuts the list; 0 writes nothing and leaves what was there.
    far_light_tile_rows(tiles, 2, rows);
    EXPECT_EQ(rows.size(), 6u);
    far_light_tile_rows(tiles, 0, rows);
    EXPECT_EQ(rows.size(), 6u);
}

LightStats light_with(std::size_t cls, double area, double ambient_x_tint) {
    LightStats s;
    s.classes[cls].area = area;
    s.classes[cls].ambient = 0.8 * area;
    s.classes[cls].tint_lum = area;
    s.classes[cls].ambient_x_tint = ambient_x_tint;
    s.classes[cls].vao = 0.9 * area;
    s.classes[cls].sky = 0.7 * area;
    return s;
}

// far_over_near per class and level; the worst error only over levels 0..2 with both areas above
// 50; empty classes give zeros.
TEST(FarLight, FaceStatsCompareLevelsWithNear) {
    const LightStats near = light_with(0, 1000.0, 800.0);             // tops only, l = 0.8
    std::vector<LightStats> far{light_with(0, 900.0, 900.0 * 0.88),   // Q 1.1
                                light_with(0, 40.0, 40.0 * 0.0),      // area ≤ 50: ignored
                                light_with(0, 500.0, 500.0 * 0.6),    // Q 0.75
                                light_with(0, 500.0, 500.0 * 0.08)};  // level 3: ignored
    const Value doc = far_light_face_stats(3, -2, 4, near, far);
    EXPECT_EQ(light_value(doc, "chunks"), 64.0);
    EXPECT_EQ(light_value(doc, "worst_ratio_error_levels_0_2"), 0.25);
    const Value& tops = *doc.find("classes")->find("tops");
    EXPECT_EQ(light_value(tops, "near_area_m2"), 1000.0);
    EXPECT_EQ(light_value(tops, "near_ambient"), 0.8);
    EXPECT_EQ(light_value(*tops.find("far0"), "far_over_near"), 1.1);
    EXPECT_EQ(light_value(*tops.find("far0"), "ambient_x_tint"), 0.88);
    EXPECT_EQ(light_value(*tops.find("far2"), "far_over_near"), 0.75);
    EXPECT_EQ(light_value(*tops.find("far3"), "area"), 500.0);
    const Value& walls = *doc.find("classes")->find("walls");
    EXPECT_EQ(light_value(walls, "near_area_m2"), 0.0);
    EXPECT_EQ(light_value(walls, "near_ambient"), 0.0);
    EXPECT_EQ(light_value(*walls.find("far0"), "far_over_near"), 0.0);
    EXPECT_EQ(light_value(*walls.find("far0"), "area"), 0.0);
    EXPECT_TRUE(doc.find("wall_materials")->find("far0")->as_array());
    const Value lone = far_light_face_stats(0, 0, 1, near, {});
    EXPECT_TRUE(lone.find("wall_materials")->find("far0")->is_null());
    EXPECT_EQ(light_value(lone, "chunks"), 4.0);
}

TEST(FarLight, ColourReportComparesMeanColours) {
    ColourStats near, far;
    near.area = 100.0;
    near.red_sum = 50.0, near.green_sum = 25.0, near.blue_sum = 0.0;
    near.histogram[0] = 60.0, near.histogram[5] = 40.0;
    far.area = 200.0;
    far.red_sum = 120.0, far.green_sum = 40.0, far.blue_sum = 10.0;
    far.histogram[5] = 200.0;
    const Value r = far_light_colour_report(near, far);
    EXPECT_EQ(light_value(r, "near_area_m2"), 100.0);
    EXPECT_EQ(light_value(r, "worst_channel_error"), 0.2);  // red 0.6 / 0.5; blue not counted
    EXPECT_EQ(light_value(r, "histogram_intersection"), 0.4);
    const auto& srgb = *r.find("near_srgb")->as_array();
    EXPECT_EQ(std::get<uint64_t>(srgb[0].data), 186u);  // 0.5^(1/2.2) · 255
    EXPECT_EQ(std::get<uint64_t>(srgb[2].data), 0u);
    const double ln = 0.2126 * 0.5 + 0.7152 * 0.25, lf = 0.2126 * 0.6 + 0.7152 * 0.2 + 0.0722 * 0.05;
    EXPECT_EQ(light_value(r, "luminance_far_over_near"), std::round(lf / ln * 1000.0) / 1000.0);
    const Value empty = far_light_colour_report(ColourStats{}, ColourStats{});
    EXPECT_EQ(light_value(empty, "worst_channel_error"), 0.0);
    EXPECT_EQ(light_value(empty, "luminance_far_over_near"), 0.0);
}

// A real square: the near chunks and the finest far level cover about the same ground, tops
// dominate, and the far level's shade follows the near one.
TEST(FarLight, FarLevelsFollowTheNearChunksOfTheirSquare) {
    constexpr uint64_t seed = 0xFA7'0000'0001ull;
    const LightStats near = near_light_stats(seed, 0, 0, 1);
    const std::array<uint8_t, 2> levels{0, 2};
    const std::vector<LightStats> far = far_light_tile_stats(seed, 0, 0, 1, levels);
    ASSERT_EQ(far.size(), 2u);
    // 48 × 48 columns: at most one counted top each (trees and their crowns are left out).
    EXPECT_LE(near.classes[0].area, 48.0 * 48.0);
    EXPECT_GT(near.classes[0].area, 0.8 * 48.0 * 48.0);
    EXPECT_NEAR(far[0].classes[0].area / near.classes[0].area, 1.0, 0.1);
    EXPECT_NEAR(far[0].classes[1].area / near.classes[1].area, 1.0, 0.15);
    EXPECT_GT(far[1].classes[0].area, 0.0);
    EXPECT_LT(far[1].classes[0].area, far[0].classes[0].area);
    for (const LightStats* s : {&near, &far[0]}) {
        EXPECT_FALSE(s->biome_colours.empty());
        EXPECT_FALSE(s->wall_materials.empty());
        double biome_area = 0.0;
        for (const auto& [biome, c] : s->biome_colours)
            biome_area += c.area;
        EXPECT_NEAR(biome_area, s->classes[0].area + s->classes[1].area + s->classes[2].area,
                    1e-6 * biome_area);
    }
    const Value doc = far_light_face_stats(0, 0, 1, near, far);
    const Value& tops = *doc.find("classes")->find("tops");
    EXPECT_NEAR(light_value(*tops.find("far0"), "far_over_near"), 1.0, 0.05);
    EXPECT_LT(light_value(doc, "worst_ratio_error_levels_0_2"), 0.1);
}

// A triangle belongs to the square that holds its centroid, edges on the low side only: four
// squares of radius 1 around (0, 0), (2, 0), (0, 2) and (2, 2) count, between them, exactly the
// triangles of the square of radius 2 around (1, 1), walls standing on the shared lines included.
TEST(FarLight, NeighbouringSquaresShareNoTriangle) {
    constexpr uint64_t seed = 0xFA7'0000'0001ull;
    const std::array<uint8_t, 2> levels{0, 2};
    const std::vector<LightStats> whole = far_light_tile_stats(seed, 1, 1, 2, levels);
    std::array<std::array<double, 3>, 2> parts{};
    for (const auto [cx, cz] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) {
        const std::vector<LightStats> part = far_light_tile_stats(seed, cx, cz, 1, levels);
        for (std::size_t l = 0; l < 2; ++l)
            for (std::size_t c = 0; c < 3; ++c)
                parts[l][c] += part[l].classes[c].area;
    }
    for (std::size_t l = 0; l < 2; ++l) {
        EXPECT_GT(whole[l].classes[1].area, 0.0) << "walls at level " << int{levels[l]};
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(parts[l][c], whole[l].classes[c].area, 1e-6) << int{levels[l]} << " class " << c;
    }
}

}  // namespace
}  // namespace mf::world
