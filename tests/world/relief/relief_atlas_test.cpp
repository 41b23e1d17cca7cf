#include "world/relief/relief_atlas.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/panic.h"

namespace mf::world {
namespace {

std::vector<std::byte> png_bytes(uint32_t width, uint32_t height, int depth, int colour) {
    std::vector<std::byte> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<std::byte>*>(png_get_io_ptr(p));
            for (png_size_t i = 0; i < n; ++i)
                o->push_back(static_cast<std::byte>(data[i]));
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t channels = colour == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<uint8_t> row(width * channels * (depth / 8));
    for (uint32_t y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<uint8_t>(y * 16 + i);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string manifest(const std::vector<std::string>& archetypes, const std::string& extra = "") {
    std::string s = R"({"tile": 4, "columns": 2, "texel_m": 2.0, "bits": 8)" + extra + R"(, "tiles": [)";
    for (size_t i = 0; i < archetypes.size(); ++i) {
        if (i) s += ", ";
        s += R"({"id": ")" + archetypes[i] + "_0" + std::to_string(i) + R"(", "archetype": ")" +
             archetypes[i] + "\"}";
    }
    return s + "]}";
}

TEST(ReliefManifest, ReadsStrictly) {
    struct Case {
        std::string text;
        bool overworld_ok;
        bool free_text_ok;
    };
    const Case cases[] = {
        {manifest({"alpine", "volcanic"}), true, true},
        {manifest({"alpine"}, R"(, "source": "ours")"), true, true},
        // A repeated key and a missing one.
        {manifest({"alpine"}, R"(, "tile": 4)"), false, false},
        {R"({"tile": 4, "columns": 2, "tiles": []})", false, false},
        {R"({"tile": 4, "columns": 2, "texel_m": 2.0, "tiles": [{"id": "a_00"}]})", false, false},
        {R"({"tile": 4, "columns": 2, "texel_m": 2.0, "tiles": [{"id": "a", "id": "b", "archetype": "hills"}]})",
         false, false},
        {R"({"tile": -4, "columns": 2, "texel_m": 2.0, "tiles": []})", false, false},
        // A Moon landform is no overworld archetype.
        {manifest({"mare"}), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_relief_manifest(c.text).has_value(), c.overworld_ok) << c.text;
        EXPECT_EQ(read_relief_manifest_text(c.text).has_value(), c.free_text_ok) << c.text;
    }
    const auto mare = read_relief_manifest(manifest({"mare"}));
    ASSERT_FALSE(mare);
    const std::string message = mare.error().chain();
    EXPECT_NE(message.find("mare"), std::string::npos) << message;
    EXPECT_NE(message.find("lakebasin"), std::string::npos) << message;
}

TEST(ReliefAtlas, LoadsTilesAndGroups) {
    const std::vector<std::byte> png = png_bytes(8, 8, 8, PNG_COLOR_TYPE_GRAY);
    const auto atlas = load_relief_atlas(manifest({"alpine", "alpine", "volcanic"}), png);
    ASSERT_TRUE(atlas) << atlas.error().chain();
    EXPECT_EQ(atlas->tile_count, 3u);
    EXPECT_EQ(atlas->packed_at.size(), 4u);
    EXPECT_EQ(atlas->tile_groups[0], (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(atlas->tile_groups[3], (std::vector<uint16_t>{2}));
    EXPECT_TRUE(atlas->tile_groups[2].empty());
    // Image texel (x, y) is y * 16 + x; tile k sits at column k % 2, row k / 2 of 4 × 4 tiles.
    for (uint16_t k = 0; k < 3; ++k) {
        const uint8_t* texels = relief_tile_texels(*atlas, k);
        for (uint32_t v = 0; v < 4; ++v) {
            for (uint32_t u = 0; u < 4; ++u) {
                const uint32_t x = (k % 2u) * 4u + u, y = (k / 2u) * 4u + v;
                EXPECT_EQ(texels[v * 4 + u], static_cast<uint8_t>(y * 16 + x)) << k << " " << u << " " << v;
            }
        }
    }
    EXPECT_TRUE(check_relief_data(manifest({"alpine", "alpine", "volcanic"}), png));
    // Past the last tile is a fault of the caller, refused before any tile is read.
    for (const uint16_t past : {uint16_t(3), uint16_t(65535)}) {
        std::string refusal;
        try {
            relief_tile_texels(*atlas, past);
        } catch (const Panic& p) {
            refusal = p.message();
        }
        EXPECT_EQ(refusal, "relief tile " + std::to_string(past) + " past the atlas");
    }

    // A second atlas of 2 × 2 tiles cut from the same image: the caches keep the two apart.
    std::string small = manifest({"alpine", "alpine"});
    small.replace(small.find(R"("tile": 4)"), 9, R"("tile": 2)");
    const auto other = load_relief_atlas(small, png);
    ASSERT_TRUE(other) << other.error().chain();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(relief_tile_texels(*atlas, 1)[4 * 1 + 2], static_cast<uint8_t>(1 * 16 + 4 + 2));
        EXPECT_EQ(relief_tile_texels(*other, 1)[2 * 1 + 1], static_cast<uint8_t>(1 * 16 + 2 + 1));
    }
}

void put_u64_at(std::vector<std::byte>& bytes, size_t at, uint64_t v) {
    for (size_t i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<std::byte>(v >> (8 * i));
}

TEST(ReliefAtlas, PackedTilesReadBackAsTheImageLoaded) {
    const std::string three = manifest({"alpine", "alpine", "volcanic"});
    const auto loaded = load_relief_atlas(three, png_bytes(8, 8, 8, PNG_COLOR_TYPE_GRAY));
    ASSERT_TRUE(loaded) << loaded.error().chain();
    const std::vector<std::byte> bytes = relief_tiles_bytes(*loaded);
    // The magic, three numbers and four offsets before the packed tiles.
    ASSERT_EQ(bytes.size(), 8u + 3 * 8 + 4 * 8 + loaded->packed.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 8), "MFRTILE1");
    const auto read = read_relief_tiles(three, bytes);
    ASSERT_TRUE(read) << read.error().chain();
    EXPECT_EQ(read->packed.data(), bytes.data() + 64);  // read in place, not copied
    EXPECT_EQ(read->packed_at, loaded->packed_at);
    EXPECT_EQ(read->archetypes, loaded->archetypes);
    EXPECT_EQ(read->tile_groups, loaded->tile_groups);
    EXPECT_EQ(std::make_tuple(read->tile, read->columns, read->tile_count, read->texel_m),
              std::make_tuple(loaded->tile, loaded->columns, loaded->tile_count, loaded->texel_m));
    EXPECT_NE(read->serial, loaded->serial);
    for (uint16_t k = 0; k < 3; ++k) {
        const std::vector<uint8_t> want(relief_tile_texels(*loaded, k), relief_tile_texels(*loaded, k) + 16);
        const std::vector<uint8_t> got(relief_tile_texels(*read, k), relief_tile_texels(*read, k) + 16);
        EXPECT_EQ(got, want) << k;
    }
}

TEST(ReliefAtlas, RefusesPackedTilesThatDoNotMatch) {
    const std::string three = manifest({"alpine", "alpine", "volcanic"});
    const std::vector<std::byte> png = png_bytes(8, 8, 8, PNG_COLOR_TYPE_GRAY);
    const auto loaded = load_relief_atlas(three, png);
    ASSERT_TRUE(loaded) << loaded.error().chain();
    const std::vector<std::byte> good = relief_tiles_bytes(*loaded);
    // Tiles of 2 × 2 texels relabelled as tiles of 4 × 4: whole frames of the wrong size.
    std::string small = manifest({"alpine", "alpine"});
    small.replace(small.find(R"("tile": 4)"), 9, R"("tile": 2)");
    const auto two = load_relief_atlas(small, png);
    ASSERT_TRUE(two) << two.error().chain();
    std::vector<std::byte> relabelled = relief_tiles_bytes(*two);
    put_u64_at(relabelled, 8, 4);

    const auto changed = [&](auto change) {
        std::vector<std::byte> b = good;
        change(b);
        return b;
    };
    std::string three_in_rows_of_3 = three;
    three_in_rows_of_3.replace(three_in_rows_of_3.find(R"("columns": 2)"), 12, R"("columns": 3)");
    const uint64_t end0 = loaded->packed_at[1], end1 = loaded->packed_at[2];
    struct Case {
        std::string name;
        std::string manifest;
        std::vector<std::byte> tiles;
    };
    const Case cases[] = {
        {"empty", three, {}},
        {"header only", three, changed([](auto& b) { b.resize(40); })},
        {"other magic", three, changed([](auto& b) { b[7] = std::byte{'2'}; })},
        {"a byte short", three, changed([](auto& b) { b.pop_back(); })},
        {"a byte over", three, changed([](auto& b) { b.push_back(std::byte{0}); })},
        {"fewer tiles in the manifest", manifest({"alpine", "alpine"}), good},
        {"more tiles in the manifest", manifest({"alpine", "alpine", "volcanic", "hills"}), good},
        {"other columns", three_in_rows_of_3, good},
        {"first tile cut", three, changed([&](auto& b) { put_u64_at(b, 40, end0 - 1); })},
        {"tiles out of order", three, changed([&](auto& b) { put_u64_at(b, 40, end1 + 1); })},
        {"frames of other tiles", manifest({"alpine", "alpine"}), relabelled},
    };
    for (const Case& c : cases) {
        const auto read = read_relief_tiles(c.manifest, c.tiles);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error().chain().rfind("relief atlas tiles: ", 0), 0u)
            << c.name << ": " << read.error().chain();
    }
    EXPECT_TRUE(read_relief_tiles(three, good));
    // A broken manifest is refused as the image loader refuses it.
    const auto bad = read_relief_tiles(manifest({"mare"}), good);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().chain().rfind("relief manifest: ", 0), 0u) << bad.error().chain();
}

TEST(ReliefAtlas, RefusesBrokenImages) {
    const std::string three = manifest({"alpine", "alpine", "volcanic"});
    std::vector<std::byte> truncated = png_bytes(8, 8, 8, PNG_COLOR_TYPE_GRAY);
    truncated.resize(truncated.size() - 30);
    struct Case {
        std::string name;
        std::string manifest;
        std::vector<std::byte> png;
        std::string message;
    };
    const Case cases[] = {
        {"16-bit", three, png_bytes(8, 8, 16, PNG_COLOR_TYPE_GRAY), "relief atlas must be 8-bit grey"},
        {"colour", three, png_bytes(8, 8, 8, PNG_COLOR_TYPE_RGB), "relief atlas must be 8-bit grey"},
        {"short", three, png_bytes(8, 7, 8, PNG_COLOR_TYPE_GRAY), "relief atlas too small"},
        {"narrow", three, png_bytes(7, 16, 8, PNG_COLOR_TYPE_GRAY), "relief atlas too small"},
        {"no columns",
         R"({"tile": 4, "columns": 0, "texel_m": 2.0, "tiles": [{"id": "a", "archetype": "hills"}]})",
         png_bytes(8, 8, 8, PNG_COLOR_TYPE_GRAY), "relief atlas too small"},
        {"truncated", three, truncated, "relief atlas pixels"},
        {"not a PNG", three, std::vector<std::byte>(40, std::byte{7}), "relief atlas"},
        {"empty", three, {}, "relief atlas"},
        {"bad manifest", manifest({"mare"}), png_bytes(8, 8, 8, PNG_COLOR_TYPE_GRAY), "relief manifest"},
    };
    for (const Case& c : cases) {
        const auto atlas = load_relief_atlas(c.manifest, c.png);
        ASSERT_FALSE(atlas) << c.name;
        EXPECT_EQ(atlas.error().chain().rfind(c.message, 0), 0u) << c.name << ": " << atlas.error().chain();
        // The start-up check, which keeps no pixels, refuses the same images with the same words.
        const auto checked = check_relief_data(c.manifest, c.png);
        ASSERT_FALSE(checked) << c.name;
        EXPECT_EQ(checked.error().chain(), atlas.error().chain()) << c.name;
    }
}

TEST(ReliefAtlas, DecodingKeepsToItsMemoryLimit) {
    const std::vector<std::byte> png = png_bytes(64, 64, 8, PNG_COLOR_TYPE_GRAY);
    EXPECT_TRUE(decode_relief_atlas(png, 4096, 4, 2, 3, kMoonTexts));
    const auto over = decode_relief_atlas(png, 4095, 4, 2, 3, kMoonTexts);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().chain().rfind("moon relief atlas: ", 0), 0u) << over.error().chain();
}

TEST(ReliefAtlas, EmbeddedOverworldGroupsTheArchetypesInBlocks) {
    EXPECT_TRUE(check_relief_atlas());
    const ReliefAtlas& atlas = relief_atlas();
    EXPECT_EQ(atlas.tile_count, 668u);
    // Every tile unpacks to its square of the image, whichever order and thread asks.
    const EmbeddedRelief data = embedded_overworld_relief();
    const auto image = decode_relief_atlas(data.atlas, kOverworldAtlasLimit, 384, 8, 668, kOverworldTexts);
    ASSERT_TRUE(image) << image.error().chain();
    EXPECT_EQ(image->width, 3072u);
    EXPECT_EQ(image->pixels.size(), 99'090'432u);
    const auto tile_matches = [&](uint16_t k) {
        const uint8_t* texels = relief_tile_texels(atlas, k);
        const uint8_t* corner = image->pixels.data() + (k / 8u) * 384u * 3072u + (k % 8u) * 384u;
        for (uint32_t v = 0; v < 384; ++v) {
            if (std::memcmp(texels + v * 384u, corner + v * 3072u, 384) != 0) return false;
        }
        return true;
    };
    std::vector<uint16_t> order;
    for (uint16_t k = 0; k < 668; ++k)
        order.push_back(static_cast<uint16_t>((k * 317u) % 668u));  // jumps past every cache
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            for (size_t i = 0; i < order.size(); ++i) {
                const uint16_t k = order[(i + static_cast<size_t>(t) * 97u) % order.size()];
                if (!tile_matches(k) || !tile_matches(order[0])) ++wrong;
            }
        });
    }
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);
    std::vector<uint16_t> alpine(24);
    for (uint16_t k = 0; k < 24; ++k)
        alpine[k] = k;
    EXPECT_EQ(atlas.tile_groups[0], alpine);
    ASSERT_EQ(atlas.tile_groups[3].size(), 17u);
    EXPECT_EQ(atlas.tile_groups[3].front(), 651);
    EXPECT_EQ(atlas.tile_groups[3].back(), 667);
    std::set<uint16_t> all;
    for (const auto& group : atlas.tile_groups) {
        EXPECT_FALSE(group.empty());
        all.insert(group.begin(), group.end());
    }
    EXPECT_EQ(all.size(), 668u);
    EXPECT_EQ(*all.rbegin(), 667);

    EXPECT_EQ(relief_tile_label(0), "alpine alpine_00 (#0)");
    EXPECT_EQ(relief_tile_label(667), "volcanic volcanic_16 (#667)");
    EXPECT_EQ(relief_tile_label(668), "#668");
    EXPECT_EQ(archetype_name(0), "alpine");
    EXPECT_EQ(archetype_name(33), "lakebasin");
}

// Tiles lie in rows of `columns` across an image wider than they need: a tile's texels are its
// square of the image, row by row, wherever its row and column put it.
TEST(ReliefAtlas, ATileIsCutFromItsRowAndColumn) {
    GreyImage image;
    image.width = 5;  // two 2-texel columns and a spare texel
    image.height = 4;
    for (uint64_t y = 0; y < image.height; ++y)
        for (uint64_t x = 0; x < image.width; ++x)
            image.pixels.push_back(static_cast<uint8_t>(10 * y + x));
    const std::vector<std::vector<uint8_t>> want{{0, 1, 10, 11}, {2, 3, 12, 13}, {20, 21, 30, 31}};
    for (uint64_t k = 0; k < want.size(); ++k) {
        const auto tile = relief_atlas_tile(image, 2, 2, k, kMoonTexts);
        ASSERT_TRUE(tile) << tile.error().chain();
        EXPECT_EQ(*tile, want[k]) << "tile " << k;
    }
    const auto beyond = relief_atlas_tile(image, 2, 2, 4, kHellTexts);
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().chain(), "hell relief atlas too small");
}

TEST(ReliefAtlas, EmbeddedMoonAndHellAtlasesLoad) {
    struct Case {
        EmbeddedRelief data;
        ReliefLoadTexts texts;
        size_t tiles;
        uint64_t height;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {embedded_moon_relief(), kMoonTexts, 48, 2304, {"complexcrater", "highlands", "mare", "rille"}},
        {embedded_hell_relief(),
         kHellTexts,
         80,
         3840,
         {"basalt", "chasm", "hellcliffs", "lavachannels", "spires"}},
    };
    for (const Case& c : cases) {
        const auto manifest = read_relief_manifest_text(c.data.manifest);
        ASSERT_TRUE(manifest) << manifest.error().chain();
        ASSERT_EQ(manifest->tiles.size(), c.tiles);
        std::set<std::string> names;
        for (const auto& e : manifest->tiles)
            names.insert(e.archetype);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(manifest->tiles.front().id, *c.names.begin() + "_00");
        const auto image = decode_relief_atlas(c.data.atlas, kBodyAtlasLimit, manifest->tile,
                                               manifest->columns, manifest->tiles.size(), c.texts);
        ASSERT_TRUE(image) << image.error().chain();
        EXPECT_EQ(image->width, 3072u);
        EXPECT_EQ(image->height, c.height);
    }
}

}  // namespace
}  // namespace mf::world
