#include "gpu/frame/texture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "rendu/lavapipe.h"
#include "base/switches.h"
#include "gpu/frame/surface_codes.h"
#include "gpu/texgen/texgen.h"
#include "rendu/bc7.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "world/core/block.h"
#include "world/mesh/fixture_instances.h"

namespace mf::gpu {
namespace {

std::vector<uint8_t> png_of(uint32_t w, uint32_t h, uint32_t format, const void* pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr));
    out.resize(size);
    return out;
}

std::vector<uint8_t> rgba_png(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
    return png_of(w, h, PNG_FORMAT_RGBA, rgba.data());
}

TEST(TextureStrips, MipLevelsAverageInLinearLight) {
    // Black and white side by side: the mean light is 0.5, which sRGB encodes as 188, not 128.
    const std::vector<uint8_t> px = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 1};
    const auto png = rgba_png(2, 2, px);
    const std::span<const uint8_t> strips[] = {png};
    auto array = load_png_page_array(strips, 2, 1);
    ASSERT_TRUE(array) << array.error().chain();
    ASSERT_EQ(array->bytes.size(), 20u);  // 2 × 2 then 1 × 1
    ASSERT_EQ(array->regions.size(), 2u);
    EXPECT_EQ(array->regions[1].bufferOffset, 16u);
    EXPECT_EQ(array->regions[1].imageSubresource.mipLevel, 1u);
    EXPECT_EQ(array->regions[1].imageExtent.width, 1u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(array->bytes[16 + c], 188) << c;
    EXPECT_EQ(array->bytes[19], (255 + 255 + 0 + 1) >> 2);  // alpha: truncating integer mean
}

TEST(TextureStrips, PagesAreSlicedInOrderWithFullChains) {
    // Two 4 × 4 pages per strip, two strips: every page a flat colour naming its position.
    auto strip = [](uint8_t tag) {
        std::vector<uint8_t> px;
        for (int page = 0; page < 2; ++page)
            for (int i = 0; i < 16; ++i)
                px.insert(px.end(), {uint8_t(tag + page), 7, 9, 200});
        return rgba_png(4, 8, px);
    };
    const auto a = strip(10), b = strip(20);
    const std::span<const uint8_t> strips[] = {a, b};
    auto array = load_png_page_array(strips, 4, 2);
    ASSERT_TRUE(array) << array.error().chain();
    ASSERT_EQ(array->regions.size(), 4u * 3u);
    EXPECT_EQ(array->bytes.size(), 4u * (16 + 4 + 1) * 4);
    const uint8_t tags[] = {10, 11, 20, 21};
    for (uint32_t i = 0; i < array->regions.size(); ++i) {
        const auto& r = array->regions[i];
        EXPECT_EQ(r.imageSubresource.baseArrayLayer, i / 3);
        EXPECT_EQ(r.imageSubresource.mipLevel, i % 3);
        EXPECT_EQ(r.imageExtent.width, 4u >> (i % 3));
        // A flat page stays flat down its chain.
        EXPECT_EQ(array->bytes[r.bufferOffset], tags[i / 3]);
        EXPECT_EQ(array->bytes[r.bufferOffset + 3], 200);
    }
}

TEST(TextureStrips, RejectsAnythingButExactRgbOrRgbaStrips) {
    const std::string error = "Unexpected Morrowfen texture array format";
    std::vector<uint8_t> rgba(4 * 4 * 4, 50);
    std::vector<uint8_t> grey(4 * 4, 50);
    std::vector<uint16_t> deep(4 * 4 * 4, 5000);
    const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        std::vector<uint8_t> png;
        uint32_t edge, count;
    };
    const Case cases[] = {
        {"wrong width", png_of(4, 4, PNG_FORMAT_RGBA, rgba.data()), 2, 2},
        {"wrong height", png_of(4, 4, PNG_FORMAT_RGBA, rgba.data()), 4, 2},
        {"grey", png_of(4, 4, PNG_FORMAT_GRAY, grey.data()), 4, 1},
        {"16-bit", png_of(4, 4, PNG_FORMAT_LINEAR_RGB_ALPHA, deep.data()), 4, 1},
        {"not a PNG", garbage, 4, 1},
    };
    for (const auto& c : cases) {
        auto r = decode_page_strip(c.png, c.edge, c.count);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().context(), error) << c.what;
    }
    // RGB is accepted and gets opaque alpha.
    std::vector<uint8_t> rgb(4 * 4 * 3, 77);
    auto r = decode_page_strip(png_of(4, 4, PNG_FORMAT_RGB, rgb.data()), 4, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[5], 0xFF4D4D4Du);
}

TEST(TextureStrips, EmbeddedStripsHaveTheArrayShapes) {
    const std::span<const uint8_t> strips[] = {embedded_material_strip(0), embedded_material_strip(1)};
    auto array = load_png_page_array(strips, kMaterialPageEdge, kMaterialPagesPerStrip);
    ASSERT_TRUE(array) << array.error().chain();
    EXPECT_EQ(array->regions.size(), 254u * 8u);
    EXPECT_EQ(array->regions.back().imageSubresource.baseArrayLayer, 253u);
    EXPECT_EQ(array->regions.back().imageSubresource.mipLevel, 7u);
    EXPECT_EQ(array->bytes.size(), 254u * 4u * 21845u);  // 128² + 64² + … + 1 pixels

    auto height = png_strip_height(embedded_tree_strip());
    ASSERT_TRUE(height);
    // 36 tree pages and the card atlas.
    EXPECT_EQ(*height / kTreePageEdge, 37u);
    EXPECT_EQ(*height, 9472u);
}

// The far tree cards read their pictures from the atlas page after the tree pages: a tree in each
// picture cell standing on the cell's lower edge and clear of its other edges (so no neighbour
// bleeds into a card), the snow-laden conifers white in places, the maple row in its own colours,
// the empty rows clear; the embedded strip is what the painter paints.
TEST(TextureGenerator, TheCardAtlasHoldsATreeInEachPictureCell) {
    const auto strip = texgen::paint_tree_strip();
    ASSERT_EQ(strip.pages, texgen::kCardAtlasLayer + 1);
    ASSERT_EQ(strip.rgba.size(), size_t(texgen::kTreeEdge) * texgen::kTreeEdge * 4 * strip.pages);
    const auto png = texgen::encode_png_rgba(strip.edge, strip.edge * strip.pages, strip.rgba);
    const auto embedded = embedded_tree_strip();
    EXPECT_TRUE(std::equal(png.begin(), png.end(), embedded.begin(), embedded.end()));

    const uint32_t e = texgen::kTreeEdge, cw = e / texgen::kCardColumns, ch = e / texgen::kCardRows;
    ASSERT_EQ(cw, 64u);
    ASSERT_EQ(ch, 32u);
    const uint8_t* page = strip.rgba.data() + size_t(texgen::kCardAtlasLayer) * e * e * 4;
    for (uint32_t row = 0; row < texgen::kCardRows; ++row) {
        for (uint32_t column = 0; column < texgen::kCardColumns; ++column) {
            uint32_t solid = 0, ground = 0, edges = 0, white = 0, warm = 0;
            for (uint32_t y = 0; y < ch; ++y)
                for (uint32_t x = 0; x < cw; ++x) {
                    const uint8_t* p = page + (size_t(row * ch + y) * e + column * cw + x) * 4;
                    if (p[3] == 0) continue;
                    EXPECT_EQ(p[3], 255);
                    ++solid;
                    ground += y == ch - 1;
                    edges += x == 0 || x == cw - 1 || y == 0;
                    // Snow is bluish white; birch bark is a warmer white.
                    white += p[0] > 200 && p[1] > 200 && p[2] > 200 && p[2] >= p[0];
                    warm += p[0] > p[1] + 40;
                }
            const auto at = ::testing::Message() << "row " << row << " column " << column;
            if (row >= texgen::kCardPictureRows) {
                EXPECT_EQ(solid, 0u) << at;
                continue;
            }
            EXPECT_GT(solid, cw * ch / 8) << at;
            EXPECT_LT(solid, cw * ch * 3 / 4) << at;
            EXPECT_GT(ground, 0u) << at;
            EXPECT_EQ(edges, 0u) << at;
            EXPECT_EQ(white > 20, row == 4) << at << " white " << white;
            if (row == 3 && column != 2) EXPECT_GT(warm, solid / 2) << at;
            if (row < 3) EXPECT_EQ(warm, 0u) << at;
        }
    }
}

// The 36 tree pages before the atlas are all painted: each shows opaque texels of more than one
// colour (a page left out would read as clear black on every tree that uses it).
TEST(TextureGenerator, EveryTreePageIsPainted) {
    const auto strip = texgen::paint_tree_strip();
    ASSERT_EQ(texgen::kTreePages, 36u);
    const size_t texels = size_t(texgen::kTreeEdge) * texgen::kTreeEdge;
    for (uint32_t k = 0; k < texgen::kTreePages; ++k) {
        const uint8_t* page = strip.rgba.data() + k * texels * 4;
        size_t opaque = 0;
        std::set<uint32_t> colours;
        for (size_t i = 0; i < texels; ++i) {
            const uint8_t* p = page + i * 4;
            if (p[3] != 255) continue;
            ++opaque;
            colours.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        }
        EXPECT_GT(opaque, texels / 8) << "tree page " << k;
        EXPECT_GT(colours.size(), 1u) << "tree page " << k;
    }
}

TEST(TextureGenerator, SameBytesEveryTimeAndAsEmbedded) {
    const auto a = texgen::paint_material_strip(0), b = texgen::paint_material_strip(0);
    EXPECT_EQ(a.rgba, b.rgba);
    // What the build embedded is what the painter paints now.
    const auto png = texgen::encode_png_rgba(a.edge, a.edge * a.pages, a.rgba);
    const auto embedded = embedded_material_strip(0);
    EXPECT_TRUE(std::equal(png.begin(), png.end(), embedded.begin(), embedded.end()));
    const auto normals = texgen::paint_material_strip(1);
    const auto png1 = texgen::encode_png_rgba(normals.edge, normals.edge * normals.pages, normals.rgba);
    const auto embedded1 = embedded_material_strip(1);
    EXPECT_TRUE(std::equal(png1.begin(), png1.end(), embedded1.begin(), embedded1.end()));

    const auto p = texgen::paint_figure_piece(texgen::FigurePiece::SeaLife, kFigureDetailEdge,
                                              texgen::FigureSheet::Detail);
    EXPECT_EQ(p, texgen::paint_figure_piece(texgen::FigurePiece::SeaLife, kFigureDetailEdge,
                                            texgen::FigureSheet::Detail));
    EXPECT_EQ(p.size(), 4u * 349'552u);
    EXPECT_EQ(bc7_page_size(1024), 1'398'128u);
    EXPECT_EQ(bc7_page_size(512), 349'552u);
    // Every block is one our decoder reads.
    std::span<const rendu::Bc7Block> blocks(reinterpret_cast<const rendu::Bc7Block*>(p.data()),
                                            p.size() / 16);
    EXPECT_TRUE(rendu::decode_bc7_image(blocks.first(512 * 512 / 16), 512));
}

// Wheat, gulls, torches and lanterns read the ambiance page, the player's figure and the beasts
// the animated pages, the surface props (bushes, logs, rocks) the surface-prop pages, the loose
// props (pebbles, logs, stumps, ruins) the last base pages, the energy weapons the energy pages, and all
// carry their colours in their vertex shades: the page must not tint them (a torch stick turned
// green, the player's coat and face blue on a coloured page).
TEST(TextureGenerator, ThePagesOfVertexColouredModelsAreNearWhite) {
    // The first and last animated, surface-prop and last base pages, and the one ambiance page.
    const std::pair<texgen::FigurePiece, uint32_t> pages[] = {
        {texgen::FigurePiece::Ambiance, 0},
        {texgen::FigurePiece::Animated, 0},
        {texgen::FigurePiece::Animated, 137},
        {texgen::FigurePiece::SurfaceProps, 0},
        {texgen::FigurePiece::SurfaceProps, 5},
        {texgen::FigurePiece::Base2, 0},
        {texgen::FigurePiece::Base2, 7},
        {texgen::FigurePiece::Energy, 0},
        {texgen::FigurePiece::Energy, texgen::figure_piece_pages(texgen::FigurePiece::Energy) - 1},
    };
    for (const auto& [piece, page] : pages) {
        std::vector<uint8_t> p(texgen::bc7_page_bytes(kFigureDetailEdge));
        texgen::paint_figure_page(piece, page, kFigureDetailEdge, texgen::FigureSheet::Colour, p.data());
        std::span<const rendu::Bc7Block> blocks(reinterpret_cast<const rendu::Bc7Block*>(p.data()),
                                                p.size() / 16);
        const auto level0 = rendu::decode_bc7_image(blocks.first(512 * 512 / 16), 512);
        ASSERT_TRUE(level0);
        int off = 0;
        // Opaque: BC7 keeps alpha to 254.
        for (const rendu::Pixel& px : *level0)
            off += px[0] != px[1] || px[1] != px[2] || px[0] < 230 || px[3] < 250;
        EXPECT_EQ(off, 0) << int(piece) << " page " << page;
    }
}

// The woodland's loose stones and tools carry their colours in their vertex shades too, on pages of
// light grey grain: no hue of their own (a checker of colours made the stones a tinted lump), light
// enough that the colours show, yet not flat.
TEST(TextureGenerator, TheStoneAndToolPagesAreGreyGrain) {
    for (const uint32_t page : {2u, 3u}) {
        std::vector<uint8_t> p(texgen::bc7_page_bytes(kFigureDetailEdge));
        texgen::paint_figure_page(texgen::FigurePiece::Base1, page, kFigureDetailEdge,
                                  texgen::FigureSheet::Colour, p.data());
        std::span<const rendu::Bc7Block> blocks(reinterpret_cast<const rendu::Bc7Block*>(p.data()),
                                                p.size() / 16);
        const auto level0 = rendu::decode_bc7_image(blocks.first(512 * 512 / 16), 512);
        ASSERT_TRUE(level0);
        int tinted = 0, lo = 255, hi = 0;
        for (const rendu::Pixel& px : *level0) {
            tinted += px[0] != px[1] || px[1] != px[2] || px[3] < 250;
            lo = std::min(lo, int(px[0]));
            hi = std::max(hi, int(px[0]));
        }
        EXPECT_EQ(tinted, 0) << "page " << page;
        EXPECT_GE(lo, 165) << "page " << page;
        EXPECT_GT(hi - lo, 10) << "page " << page;
    }
}

TEST(TextureGenerator, BlockFacesReadTheirOwnPages) {
    using world::Block;
    struct Case {
        Block block;
        int axis, sign;
        const char* label;
    };
    const Case cases[] = {
        {Block::Grass, 1, 1, "Grass top"}, {Block::Dirt, 0, 1, "Dirt"},       {Block::Stone, 0, 1, "Stone"},
        {Block::Sand, 1, 1, "Sand"},       {Block::Water, 1, 1, "Water"},     {Block::Log, 0, 1, "Log side"},
        {Block::Log, 1, 1, "Log top"},     {Block::Planks, 0, 1, "Planks"},   {Block::Leaves, 0, 1, "Leaves"},
        {Block::Snow, 1, 1, "Snow"},       {Block::IronOre, 0, 1, "IronOre"}, {Block::Lava, 1, 1, "Lava"},
        {Block::Grass, 0, 1, "Dirt"},  // grass sides read the dirt page
    };
    for (const auto& c : cases) {
        const uint32_t tile = world::block_face_tile(c.block, c.axis, c.sign);
        const auto page = material_page(tile, c.axis == 1, 0, false);
        ASSERT_TRUE(page) << c.label;
        EXPECT_NE(texgen::material_page_label(*page).find(c.label), std::string::npos)
            << c.label << " reads page " << *page << ": " << texgen::material_page_label(*page);
    }
}

// Each program piece fills its layer window with the page count the window is laid out for, and
// paints that many whole pages at any edge, the same bytes however its pages are shared out
// between the painting threads.
TEST(TextureGenerator, PiecesPaintTheirWindowsPageCounts) {
    using texgen::FigurePiece;
    const std::pair<FigurePiece, uint32_t> pieces[] = {
        {FigurePiece::Base0, 6},        {FigurePiece::Base1, 4},           {FigurePiece::Base2, 8},
        {FigurePiece::Animated, 138},   {FigurePiece::SurfaceProps, 6},    {FigurePiece::Cave, 15},
        {FigurePiece::UnderwaterDecor, 8}, {FigurePiece::Ambiance, 1},     {FigurePiece::Flora, 47},
        {FigurePiece::SeaLife, 4},      {FigurePiece::Energy, 7},
    };
    ASSERT_EQ(std::size(pieces), size_t(texgen::kFigurePieceCount));
    constexpr uint32_t edge = 8;  // levels 8, 4, 2, 1: 4 + 1 + 1 + 1 blocks
    constexpr size_t page_bytes = 7 * 16;
    for (const auto& [piece, pages] : pieces) {
        EXPECT_EQ(texgen::figure_piece_pages(piece), pages) << int(piece);
        for (const auto sheet : {texgen::FigureSheet::Colour, texgen::FigureSheet::Detail}) {
            const auto bytes = texgen::paint_figure_piece(piece, edge, sheet);
            ASSERT_EQ(bytes.size(), pages * page_bytes) << int(piece);
            std::vector<uint8_t> one(page_bytes);
            for (uint32_t k = 0; k < pages; ++k) {
                texgen::paint_figure_page(piece, k, edge, sheet, one.data());
                EXPECT_TRUE(std::equal(one.begin(), one.end(), bytes.begin() + k * page_bytes))
                    << int(piece) << " page " << k << " sheet " << int(sheet);
            }
        }
    }
}

// A figure page holds its levels from its edge down to 1 × 1, max(t / 4, 1)² mode-6 blocks each
// (levels 2 and 1 still one block), and writes nothing past them.
TEST(TextureGenerator, FigurePagesHoldEveryLevelDownToOneTexel) {
    const std::pair<uint32_t, uint64_t> sizes[] = {
        {1, 16},       {2, 32},         {4, 48},          {8, 112},          {16, 368},
        {64, 5'488},   {128, 21'872},   {512, 349'552},   {1024, 1'398'128},
    };
    constexpr uint8_t kUnwritten = 0xAB;  // not a mode-6 first byte
    for (const auto& [edge, bytes] : sizes) {
        EXPECT_EQ(texgen::bc7_page_bytes(edge), bytes) << edge;
        if (edge > 512) continue;
        // A coloured page, a near-white one and a grain page, both sheets.
        const std::pair<texgen::FigurePiece, uint32_t> pages[] = {
            {texgen::FigurePiece::Cave, 14}, {texgen::FigurePiece::Ambiance, 0}, {texgen::FigurePiece::Base1, 3}};
        for (const auto& [piece, page] : pages)
            for (const auto sheet : {texgen::FigureSheet::Colour, texgen::FigureSheet::Detail}) {
                const auto at = ::testing::Message()
                                << "edge " << edge << " piece " << int(piece) << " sheet " << int(sheet);
                std::vector<uint8_t> out(bytes + 64, kUnwritten);
                texgen::paint_figure_page(piece, page, edge, sheet, out.data());
                EXPECT_TRUE(std::all_of(out.begin() + bytes, out.end(), [](uint8_t b) { return b == kUnwritten; }))
                    << at;
                const auto* blocks = reinterpret_cast<const rendu::Bc7Block*>(out.data());
                uint64_t offset = 0;
                for (uint32_t t = edge;; t /= 2) {
                    const uint64_t n = uint64_t(std::max<uint32_t>(t / 4, 1)) * std::max<uint32_t>(t / 4, 1);
                    const auto level = rendu::decode_bc7_image({blocks + offset, n}, t);
                    ASSERT_TRUE(level) << at << " level " << t << ": " << level.error();
                    // The colour sheet is opaque, the detail sheet carries alpha 0.
                    const bool detail = sheet == texgen::FigureSheet::Detail;
                    EXPECT_TRUE(std::all_of(level->begin(), level->end(), [&](const rendu::Pixel& p) {
                        return detail ? p[3] < 4 : p[3] > 250;
                    })) << at << " level " << t;
                    offset += n;
                    if (t == 1) break;
                }
                EXPECT_EQ(offset * 16, bytes) << at;
            }
    }
}

// The second material strip holds the normal map of each page of the first, stored so that the
// sampled, sRGB-decoded value v reads as 2v − 1: where the relief (alpha) is flat the normal points
// straight out of the page, (188, 188, 255), and on a slope it leans away from the higher side,
// with the neighbours of the page's edge texels taken across the opposite edge (pages tile).
TEST(TextureGenerator, NormalPagesAreTheReliefOfTheirColourPages) {
    const auto colour = texgen::paint_material_strip(0), normals = texgen::paint_material_strip(1);
    ASSERT_EQ(normals.edge, 128u);
    ASSERT_EQ(normals.pages, 127u);
    ASSERT_EQ(normals.rgba.size(), size_t(128) * 128 * 4 * 127);
    ASSERT_EQ(colour.rgba.size(), normals.rgba.size());
    std::array<float, 256> linear{};
    for (int c = 0; c < 256; ++c) {
        const float v = float(c) / 255.0f;
        linear[size_t(c)] = v < 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    }
    const int e = 128;
    const size_t page_bytes = size_t(e) * e * 4;
    uint32_t sloped = 0;
    for (uint32_t k = 0; k < 127; ++k) {
        const uint8_t* relief = colour.rgba.data() + k * page_bytes;
        const uint8_t* normal = normals.rgba.data() + k * page_bytes;
        auto h = [&](int x, int y) { return int(relief[(size_t((y + e) % e) * e + size_t((x + e) % e)) * 4 + 3]); };
        // Leaning away from the higher side: never toward it (beyond a byte's rounding), and
        // plainly away from a step of a sixteenth of the relief or more.
        auto leans = [](int step, float n) {
            if (step * n > 0 && std::fabs(n) > 0.01f) return false;
            return std::abs(step) < 16 || step * n < 0;
        };
        uint32_t flat_off = 0, unit_off = 0, lean_off = 0, opaque_off = 0;
        for (int y = 0; y < e; ++y)
            for (int x = 0; x < e; ++x) {
                const uint8_t* p = normal + (size_t(y) * e + x) * 4;
                const float nx = 2 * linear[p[0]] - 1, ny = 2 * linear[p[1]] - 1, nz = 2 * linear[p[2]] - 1;
                const int dx = h(x + 1, y) - h(x - 1, y), dy = h(x, y + 1) - h(x, y - 1);
                opaque_off += p[3] != 255;
                if (dx == 0 && dy == 0) {
                    flat_off += p[0] != 188 || p[1] != 188 || p[2] != 255;
                    continue;
                }
                ++sloped;
                unit_off += std::fabs(std::sqrt(nx * nx + ny * ny + nz * nz) - 1.0f) > 0.03f || nz <= 0.0f;
                lean_off += !leans(dx, nx) || !leans(dy, ny);
            }
        EXPECT_EQ(flat_off, 0u) << "page " << k;
        EXPECT_EQ(unit_off, 0u) << "page " << k;
        EXPECT_EQ(lean_off, 0u) << "page " << k;
        EXPECT_EQ(opaque_off, 0u) << "page " << k;
    }
    EXPECT_GT(sloped, 0u) << "some relief to lean on";
}

// The model pipelines of one page path (and of the flame path) and the plant and grass pipelines
// leave the steps that glow against the exposure out: no code that glows may reach them.
TEST(SurfaceCodes, CodesThatGlowTakeThePlainModelPathAndAreNoPlants) {
    const uint32_t glowing[] = {world::block_face_tile(world::Block::Lava, 1, 1), world::kShineSurface,
                                world::kLightTile};
    for (const uint32_t code : glowing) {
        for (const ShapeMarks marks :
             {ShapeMarks::Figure, ShapeMarks::TreePage, ShapeMarks::LevelMark, ShapeMarks::Mixed})
            EXPECT_EQ(model_pages_of(code, marks, world::kFlameSurface), ModelPages::Plain) << code;
        for (const PlantRun& run : kPlantRuns)
            EXPECT_FALSE(code >= run.first && code <= run.last) << code;
    }
}

// A part marked as showing a block tile takes the block tile path whatever its code (block tiles
// reuse model codes: glass 14, the lamp glow 26, the shines 38-40) and whatever the sky light
// stamped into bits 16-23; an unmarked part the path of its code.
TEST(SurfaceCodes, TheBlockTileMarkNotTheCodeChoosesTheBlockTilePath) {
    struct Case {
        uint32_t code;
        ModelPages unmarked;
    };
    const Case cases[] = {
        {1, ModelPages::Plain},          {14, ModelPages::Plain},        {26, ModelPages::Plain},
        {38, ModelPages::Plain},         {world::kFlameSurface, ModelPages::Flame},
        {80, ModelPages::Figure},        {120, ModelPages::Figure},      {527, ModelPages::Legion},
    };
    for (const Case& c : cases) {
        for (const uint32_t light : {0u, 0x7Fu << 16, 0xFFu << 16}) {
            EXPECT_EQ(part_pages_of(c.code | light | models::kBlockTileMaterial, ShapeMarks::Figure,
                                    world::kFlameSurface),
                      ModelPages::BlockTile)
                << c.code;
            EXPECT_EQ(part_pages_of(c.code | light, ShapeMarks::Figure, world::kFlameSurface), c.unmarked) << c.code;
        }
    }
    // On animated pages too the mark decides; unmarked, the tree marks do.
    EXPECT_EQ(part_pages_of(176 | models::kBlockTileMaterial, ShapeMarks::TreePage, world::kFlameSurface),
              ModelPages::BlockTile);
    EXPECT_EQ(part_pages_of(176, ShapeMarks::TreePage, world::kFlameSurface), ModelPages::TreePage);
    // The mark lies above the code and the sky light byte.
    EXPECT_EQ(models::kBlockTileMaterial & 0xFFFFFFu, 0u);
}

TEST(TextureBc7, EncodedBlocksDecodeCloseToTheSource) {
    struct Case {
        const char* what;
        int tolerance;
        std::array<uint8_t, 64> px;
    };
    std::vector<Case> cases;
    Case flat{"flat", 1, {}};
    for (int k = 0; k < 16; ++k)
        std::memcpy(&flat.px[4 * k], std::array<uint8_t, 4>{93, 140, 37, 255}.data(), 4);
    cases.push_back(flat);
    Case ramp{"ramp", 6, {}};
    for (int k = 0; k < 16; ++k) {
        const uint8_t v = uint8_t(255 - 15 * k);  // bright anchor: the endpoints must swap
        std::memcpy(&ramp.px[4 * k], std::array<uint8_t, 4>{v, uint8_t(v / 2), 20, uint8_t(255 - v)}.data(),
                    4);
    }
    cases.push_back(ramp);
    Case two{"two colours", 2, {}};
    for (int k = 0; k < 16; ++k) {
        const std::array<uint8_t, 4> c =
            (k % 3 == 0) ? std::array<uint8_t, 4>{10, 20, 30, 0} : std::array<uint8_t, 4>{210, 220, 230, 255};
        std::memcpy(&two.px[4 * k], c.data(), 4);
    }
    cases.push_back(two);
    // The painter's one-colour shortcut gives the same block as the general encoder.
    for (std::array<uint8_t, 4> colour : {std::array<uint8_t, 4>{0, 0, 0, 0},
                                          {255, 255, 255, 255},
                                          {1, 2, 3, 4},
                                          {93, 140, 37, 255},
                                          {255, 1, 255, 1},
                                          {128, 129, 131, 0}}) {
        std::array<uint8_t, 64> tile{};
        for (int k = 0; k < 16; ++k)
            std::memcpy(&tile[4 * k], colour.data(), 4);
        EXPECT_EQ(texgen::encode_bc7_flat(colour), texgen::encode_bc7_block(tile)) << int(colour[0]);
    }
    for (const auto& c : cases) {
        const auto block = texgen::encode_bc7_block(c.px);
        auto decoded = rendu::decode_bc7_mode6_block(block);
        ASSERT_TRUE(decoded) << c.what << ": " << decoded.error();
        for (int k = 0; k < 16; ++k)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(int((*decoded)[k][ch]), int(c.px[4 * k + ch]), c.tolerance) << c.what << " " << k;
    }
}

// ---- Figure layers --------------------------------------------------------------------------

// Edge-4 pages (48 bytes) tagged with their piece and index, so every layer can be traced.
constexpr uint32_t kEdge = 4;
std::vector<uint8_t> piece(uint8_t tag, uint32_t pages) {
    std::vector<uint8_t> out;
    for (uint32_t p = 0; p < pages; ++p) {
        std::vector<uint8_t> page(bc7_page_size(kEdge), tag);
        page[1] = uint8_t(p);
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

struct Pieces {
    std::vector<uint8_t> b0 = piece(1, 6), b1 = piece(2, 4), b2 = piece(3, 8), animated = piece(4, 138),
                         surface = piece(5, 6), cave = piece(6, 15), under = piece(7, 8),
                         ambiance = piece(8, 1), flora = piece(9, 47), sea = piece(10, 4),
                         energy = piece(11, 7);
    rendu::Result<std::vector<uint8_t>> build() const {
        return build_figure_pages(kEdge, FigurePieces{{b0, b1, b2}, animated, surface, cave, under},
                                  BuiltInFigurePieces{ambiance, flora, sea, energy});
    }
};

std::pair<int, int> layer_tag(const std::vector<uint8_t>& bytes, uint32_t layer) {
    const size_t at = size_t(layer) * bc7_page_size(kEdge);
    return {bytes[at], bytes[at + 1]};
}

TEST(FigurePages, LayersLandInTheirWindows) {
    auto built = Pieces{}.build();
    ASSERT_TRUE(built) << built.error().chain();
    ASSERT_EQ(built->size() / bc7_page_size(kEdge), 255u);
    const std::pair<uint32_t, std::pair<int, int>> expected[] = {
        {0, {1, 0}},   {6, {2, 0}},    {17, {3, 7}},    {18, {4, 0}},  {39, {4, 21}},  {40, {5, 0}},
        {46, {1, 0}},  {47, {1, 0}},   {48, {6, 0}},    {62, {6, 14}}, {63, {7, 0}},   {71, {8, 0}},
        {72, {1, 0}},  {75, {9, 0}},   {121, {9, 46}},  {122, {1, 0}}, {127, {10, 0}}, {131, {11, 0}},
        {138, {1, 0}}, {139, {4, 22}}, {254, {4, 137}},
    };
    for (const auto& [layer, tag] : expected)
        EXPECT_EQ(layer_tag(*built, layer), tag) << "layer " << layer;
    // The surface codes find the pieces they name.
    EXPECT_EQ(layer_tag(*built, model_surface_layer(240).layer), (std::pair{5, 0}));
    EXPECT_EQ(layer_tag(*built, model_surface_layer(200).layer), (std::pair{6, 0}));
    EXPECT_EQ(layer_tag(*built, model_surface_layer(430).layer), (std::pair{4, 22 + 64}));
    // The woodland's stones and tools read the grain pages of the second base piece.
    EXPECT_EQ(layer_tag(*built, model_surface_layer(128).layer), (std::pair{2, 2}));
    EXPECT_EQ(layer_tag(*built, model_surface_layer(134).layer), (std::pair{2, 3}));
}

TEST(FigurePages, OverrunsNameTheirWindow) {
    struct Case {
        const char* what;
        void (*change)(Pieces&);
        std::string message;
    };
    const Case cases[] = {
        {"short base", [](Pieces& p) { p.b2 = piece(3, 7); },
         "the animated pages must start at layer 18 to spill into layer 139"},
        {"base past 40", [](Pieces& p) { p.b2 = piece(3, 31), p.animated.clear(); },
         "41 model layers overrun the surface prop pages at layer 40"},
        {"surface props", [](Pieces& p) { p.surface = piece(5, 9); },
         "49 figure layers overlap the cave props at layer 48: move CAVE_FIRST_LAYER and opaque.frag"},
        {"cave", [](Pieces& p) { p.cave = piece(6, 16); },
         "64 figure layers: the cave pages overrun materials 200-229 (layer 63)"},
        {"underwater", [](Pieces& p) { p.under = piece(7, 9); },
         "72 figure layers: the underwater decor overruns layer 70"},
        {"ambiance", [](Pieces& p) { p.ambiance = piece(8, 5); },
         "the ambiance pages overrun materials 251-254 (layer 76)"},
        {"flora", [](Pieces& p) { p.flora = piece(9, 53); },
         "the flora pages overrun materials 320-371 (layer 128)"},
        {"sea life", [](Pieces& p) { p.sea = piece(10, 5); },
         "the sea life pages overrun materials 400-407 (layer 132)"},
        {"energy", [](Pieces& p) { p.energy = piece(11, 9); },
         "the energy pages overrun materials 410-425 (layer 140)"},
        {"later animated", [](Pieces& p) { p.animated = piece(4, 22 + 129); },
         "the later animated ranges hold 128 pages (materials 256-319, then 430-493)"},
    };
    for (const auto& c : cases) {
        Pieces p;
        c.change(p);
        auto built = p.build();
        ASSERT_FALSE(built) << c.what;
        EXPECT_EQ(built.error().context(), c.message) << c.what;
    }
    // Exactly filled windows are fine: 128 later animated pages.
    Pieces full;
    full.animated = piece(4, 22 + 128);
    auto built = full.build();
    ASSERT_TRUE(built) << built.error().chain();
    EXPECT_EQ(built->size() / bc7_page_size(kEdge), 139u + 128u);
}

TEST(FigurePages, ProgramPagesFillAllLayers) {
    std::array<uint64_t, texgen::kFigurePieceCount> counts{};
    for (int i = 0; i < texgen::kFigurePieceCount; ++i)
        counts[size_t(i)] = texgen::figure_piece_pages(static_cast<texgen::FigurePiece>(i));
    auto plan = figure_layer_plan(counts);
    ASSERT_TRUE(plan) << plan.error().chain();
    EXPECT_EQ(plan->size(), size_t(kFigureLayers));
}

// ---- On the GPU -----------------------------------------------------------------------------

class TextureGpu : public rendu_test::LavapipeTest {};

TEST_F(TextureGpu, MaterialAndTreeArraysUpload) {
    const std::span<const uint8_t> strips[] = {embedded_material_strip(0), embedded_material_strip(1)};
    auto pages = load_png_page_array(strips, kMaterialPageEdge, kMaterialPagesPerStrip);
    ASSERT_TRUE(pages);
    auto material = create_sampled_array(ctx(), kMaterialPageEdge, 254, VK_FORMAT_R8G8B8A8_SRGB, pages->bytes,
                                         pages->regions);
    ASSERT_TRUE(material) << material.error().chain();
    EXPECT_NE(material->sampler, VK_NULL_HANDLE);

    const std::span<const uint8_t> tree[] = {embedded_tree_strip()};
    // The tree pages and, after them, the card atlas.
    constexpr uint32_t tree_layers = texgen::kTreePages + 1;
    auto tree_pages = load_png_page_array(tree, kTreePageEdge, tree_layers);
    ASSERT_TRUE(tree_pages);
    auto trees = create_sampled_array(ctx(), kTreePageEdge, tree_layers, VK_FORMAT_R8G8B8A8_SRGB,
                                      tree_pages->bytes, tree_pages->regions);
    ASSERT_TRUE(trees) << trees.error().chain();
    destroy_sampled_array(ctx(), *material);
    destroy_sampled_array(ctx(), *trees);
}

TEST_F(TextureGpu, ModelMaterialCompressedOrDecoded) {
    // Sixteen real pages at edge 16, through both paths.
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 64> tile{};
    for (int page = 0; page < 16; ++page) {
        for (uint32_t t = 16;; t /= 2) {
            for (uint32_t b = 0; b < std::max<uint32_t>(t / 4, 1) * std::max<uint32_t>(t / 4, 1); ++b) {
                tile.fill(uint8_t(page * 10 + b));
                const auto block = texgen::encode_bc7_block(tile);
                bytes.insert(bytes.end(), block.begin(), block.end());
            }
            if (t == 1) break;
        }
    }
    for (const char* setting : {"1", "0"}) {
        const base::ScopedSwitch env(base::Switch::TexturesGpu, setting);
        auto array = load_model_material(ctx(), bytes, 16, VK_FORMAT_BC7_SRGB_BLOCK, VK_FORMAT_R8G8B8A8_SRGB);
        ASSERT_TRUE(array) << setting << ": " << array.error().chain();
        destroy_sampled_array(ctx(), *array);
    }
    bytes.push_back(0);
    auto longer = load_model_material(ctx(), bytes, 16, VK_FORMAT_BC7_SRGB_BLOCK, VK_FORMAT_R8G8B8A8_SRGB);
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error().context(), "Unexpected model material length");
}

// Pages are painted side by side: every asked layer is written exactly once, in both forms, and
// a page that does not decode fails the whole paint.
TEST_F(TextureGpu, PaintingWritesEveryAskedLayerOnce) {
    std::array<uint8_t, 64> tile{};
    tile.fill(90);
    const auto block = texgen::encode_bc7_block(tile);
    for (const bool decoded : {false, true}) {
        auto array = create_material_array(ctx(), 40, 16,
                                           decoded ? VK_FORMAT_R8G8B8A8_SRGB : VK_FORMAT_BC7_SRGB_BLOCK);
        ASSERT_TRUE(array) << array.error().chain();
        std::vector<uint32_t> asked;
        for (uint32_t layer = 3; layer < 40; layer += 2)
            asked.push_back(layer);
        std::mutex lock;
        std::vector<uint32_t> written;
        auto painted =
            paint_material_layers(ctx(), *array, 16, decoded, asked, [&](uint32_t layer, uint8_t* out) {
                for (uint32_t t = 16, at = 0;; t /= 2) {
                    for (uint32_t b = 0; b < std::max<uint32_t>(t / 4, 1) * std::max<uint32_t>(t / 4, 1);
                         ++b, at += 16)
                        std::memcpy(out + at, block.data(), 16);
                    if (t == 1) break;
                }
                std::lock_guard guard(lock);
                written.push_back(layer);
            });
        ASSERT_TRUE(painted) << decoded << ": " << painted.error().chain();
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, asked) << decoded;
        destroy_sampled_array(ctx(), *array);
    }
    auto array = create_material_array(ctx(), 4, 16, VK_FORMAT_R8G8B8A8_SRGB);
    ASSERT_TRUE(array);
    const std::vector<uint32_t> all{0, 1, 2, 3};
    auto broken = paint_material_layers(ctx(), *array, 16, true, all, [](uint32_t, uint8_t* out) {
        std::memset(out, 0, bc7_page_size(16));  // no mode bit set: a reserved BC7 block
    });
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().chain(), "Invalid model material block");
    destroy_sampled_array(ctx(), *array);
}

TEST_F(TextureGpu, OnlyExactlyZeroTurnsTheCompressedUploadOff) {
    ASSERT_TRUE(model_material_compressed(ctx(), VK_FORMAT_BC7_SRGB_BLOCK)) << "lavapipe samples BC7";
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true}, {"", true}, {"00", true}, {"false", true}, {"1", true}, {"0", false}};
    for (const auto& [value, compressed] : cases) {
        const base::ScopedSwitch env(base::Switch::TexturesGpu, value);
        EXPECT_EQ(model_material_compressed(ctx(), VK_FORMAT_BC7_UNORM_BLOCK), compressed)
            << value.value_or("unset");
    }
}

TEST_F(TextureGpu, FarMapImageTakesItsMips) {
    for (bool eight : {true, false}) {
        auto image = create_far_map_image(ctx(), 8, 4, 2, 77, eight);
        ASSERT_TRUE(image) << image.error().chain();
        EXPECT_EQ(image->value, 77u);
        EXPECT_EQ(image->layers, 2u);
        const uint64_t bytes = 2 * (64 + 16 + 4 + 1) * (eight ? 4 : 8);
        auto staging = rendu::create_buffer(ctx(), bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, 6);
        ASSERT_TRUE(staging);
        ASSERT_TRUE(rendu::write_buffer_bytes(*staging, ctx(), std::vector<uint8_t>(bytes, 9)));
        auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            upload_texture_mips(ctx(), cmd, staging->buffer, *image, 8, 2);
        });
        EXPECT_TRUE(ran);
        rendu::destroy_buffer(*staging, ctx());
        vkDestroyImageView(ctx().device, image->view, nullptr);
        vkDestroyImage(ctx().device, image->image, nullptr);
        rendu::free_device_memory(ctx(), image->memory);
    }
}

}  // namespace
}  // namespace mf::gpu

// A CPU device filters without anisotropy: its rasteriser loops over a pixel's whole footprint,
// and an edge-on face held frames for seconds. Hardware takes its own maximum, at most 8.
TEST(TextureSamplers, AnisotropyIsOffOnCpuDevicesAndCappedAtEight) {
    struct Case {
        bool feature;
        float device_max;
        bool cpu;
        float expected;
    };
    const Case cases[] = {
        {true, 16.0f, false, 8.0f}, {true, 4.0f, false, 4.0f}, {false, 16.0f, false, 1.0f},
        {true, 16.0f, true, 1.0f},  {true, 2.0f, true, 1.0f},  {true, 0.5f, false, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mf::gpu::array_anisotropy(c.feature, c.device_max, c.cpu), c.expected)
            << c.feature << " " << c.device_max << " " << c.cpu;
}
