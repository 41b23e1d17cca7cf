// The item icon image: the sheet, its half-size copy in bands, and the two-texture upload.
#include "ui/pictures/icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "game/records/items/slot.h"
#include "gpu/screen/ui_painter.h"
#include "ui/pictures/item_icons.h"
#include "ui/toolkit/fonts.h"

namespace mf::ui {
namespace {

constexpr uint32_t W = kIconSheetWidth;

void set(std::vector<uint8_t>& img, uint32_t x, uint32_t y, std::array<uint8_t, 4> rgba) {
    std::copy(rgba.begin(), rgba.end(), img.begin() + (size_t(y) * W + x) * 4);
}
std::array<uint8_t, 4> get(const std::vector<uint8_t>& img, uint32_t x, uint32_t y) {
    const size_t i = (size_t(y) * W + x) * 4;
    return {img[i], img[i + 1], img[i + 2], img[i + 3]};
}

TEST(ItemIconImage, HalfSizeAveragesByAlphaAndPlacesBandsSideBySide) {
    std::vector<uint8_t> sheet(size_t(W) * kIconSheetHeight * 4, 0);
    // Half-size pixel (0, 0): two opaque red, two transparent green pixels.
    set(sheet, 0, 0, {200, 0, 0, 255});
    set(sheet, 1, 0, {0, 255, 0, 0});
    set(sheet, 0, 1, {100, 0, 0, 255});
    set(sheet, 1, 1, {0, 255, 0, 0});
    // Half-size pixel (3, 2): four half-transparent blue pixels keep their colour.
    for (uint32_t y : {4u, 5u})
        for (uint32_t x : {6u, 7u})
            set(sheet, x, y, {10, 20, 240, 128});
    // Half-size row 50 (band 1, its row 2), column 5.
    for (uint32_t y : {100u, 101u})
        for (uint32_t x : {10u, 11u})
            set(sheet, x, y, {7, 8, 9, 255});
    // Half-size row 100 (band 2, its row 4), column 1.
    set(sheet, 2, 200, {50, 60, 70, 200});

    const std::vector<uint8_t> image = build_item_icon_image(sheet);
    ASSERT_EQ(image.size(), size_t(W) * kIconImageHeight * 4);
    EXPECT_EQ(get(image, 0, 0), (std::array<uint8_t, 4>{200, 0, 0, 255})) << "the sheet itself comes first";
    EXPECT_EQ(get(image, 0, kIconSheetHeight), (std::array<uint8_t, 4>{150, 0, 0, 127}));
    EXPECT_EQ(get(image, 3, kIconSheetHeight + 2), (std::array<uint8_t, 4>{10, 20, 240, 128}));
    // Band 1 lands in the right half beside band 0; band 2 starts the next 48 rows on the left.
    EXPECT_EQ(get(image, 288 + 5, kIconSheetHeight + 2), (std::array<uint8_t, 4>{7, 8, 9, 255}));
    EXPECT_EQ(get(image, 5, kIconSheetHeight + 50), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(get(image, 1, kIconSheetHeight + 48 + 4), (std::array<uint8_t, 4>{50, 60, 70, 50}));
    // A transparent cell stays transparent black, and the rows past the small icons stay empty.
    EXPECT_EQ(get(image, 40, kIconSheetHeight + 40), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(get(image, 0, 14'880), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(ItemIconImage, OurSheetHasIconsOnlyInTheirCells) {
    const std::vector<uint8_t> sheet = item_icon_sheet();
    ASSERT_EQ(sheet.size(), size_t(W) * kIconSheetHeight * 4);
    auto cell_alpha = [&](uint32_t cell) {
        const uint32_t x = (cell % 6) * kIconCell + kIconCell / 2, y = (cell / 6) * kIconCell + kIconCell / 2;
        return get(sheet, x, y)[3];
    };
    EXPECT_EQ(cell_alpha(0), 255);
    EXPECT_EQ(cell_alpha(499), 255);
    EXPECT_EQ(cell_alpha(500), 0);
    EXPECT_EQ(cell_alpha(504), 255);
    EXPECT_EQ(cell_alpha(504 + 235), 0);
}

TEST(ItemIconImage, BlockIconsShowTheirBlocksMaterial) {
    // A block item is a cube faced with its block's pages, not one flat colour; items of two
    // different blocks differ.
    const std::vector<uint8_t> sheet = item_icon_sheet();
    auto face_colours = [&](uint32_t cell) {
        std::set<std::array<uint8_t, 4>> colours;
        const uint32_t x0 = (cell % 6) * kIconCell, y0 = (cell / 6) * kIconCell;
        for (uint32_t y = y0 + 20; y < y0 + 40; ++y)
            for (uint32_t x = x0 + 38; x < x0 + 58; ++x)
                colours.insert(get(sheet, x, y));
        return colours;
    };
    const auto planks = face_colours(1), stone = face_colours(2);  // the kit's Planks and Stone
    EXPECT_GT(planks.size(), 20u);
    EXPECT_GT(stone.size(), 20u);
    EXPECT_NE(planks, stone);
}

// The opaque pixels of an icon's cell, by kind of colour.
struct IconColours {
    size_t opaque = 0, grey = 0, orange = 0, blue = 0;
    std::vector<bool> mask;
};
IconColours icon_colours(const std::vector<uint8_t>& sheet, uint32_t cell) {
    IconColours c;
    const uint32_t x0 = (cell % 6) * kIconCell, y0 = (cell / 6) * kIconCell;
    for (uint32_t y = y0; y < y0 + kIconCell; ++y)
        for (uint32_t x = x0; x < x0 + kIconCell; ++x) {
            const auto p = get(sheet, x, y);
            const bool solid = p[3] == 255;
            c.mask.push_back(solid);
            if (!solid) continue;
            ++c.opaque;
            const int r = p[0], g = p[1], b = p[2];
            c.grey += std::max({r, g, b}) - std::min({r, g, b}) < 24 && r > 90;
            c.orange += r > 200 && g > 70 && g < 170 && b < 80;
            c.blue += b > 160 && r < 110;
        }
    return c;
}

TEST(ItemIconImage, ItemsShowWhatTheyAre) {
    // Metals are grey, a bucket shows what it carries, and the tools, guns, ammunition and buckets
    // each have a picture of their own.
    const std::vector<uint8_t> sheet = item_icon_sheet();
    namespace it = game::item;
    const struct {
        game::Slot item;
        bool grey, orange, blue;
    } cases[] = {
        {it::IronIngot, true, false, false}, {it::IronNugget, true, false, false},
        {it::Bucket, true, false, false},    {it::WaterBucket, true, false, false},
        {it::LavaBucket, true, true, false}, {it::WaterBucket, true, false, true},
        {it::Diamond, false, false, false},  {it::EmberShard, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const IconColours k = icon_colours(sheet, c.item);
        ASSERT_GT(k.opaque, 400u);
        if (c.grey) EXPECT_GT(k.grey, k.opaque / 3);
        if (c.orange) EXPECT_GT(k.orange, 60u);
        if (c.blue) EXPECT_GT(k.blue, 60u);
    }
    EXPECT_LT(icon_colours(sheet, it::Bucket).orange + icon_colours(sheet, it::Bucket).blue, 10u);
    const game::Slot apart[] = {it::Sword,   it::Pickaxe,     it::Hatchet,      it::Shovel,  it::Warhammer,
                                it::Spear,   it::Bow,         it::Arrow,        it::Bucket,  it::IronIngot,
                                it::Diamond, game::kFirstGun, game::kFirstAmmo, it::RawPork, it::Bone};
    for (size_t i = 0; i < std::size(apart); ++i)
        for (size_t j = i + 1; j < std::size(apart); ++j)
            EXPECT_NE(icon_colours(sheet, apart[i]).mask, icon_colours(sheet, apart[j]).mask)
                << apart[i] << " and " << apart[j] << " draw the same outline";
}

TEST(ItemIconImage, UploadsTwoTexturesWithinTheImageLimit) {
    UiContext ctx;
    std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> uploads;
    ctx.textures.upload = [&](std::string_view name, uint32_t w, uint32_t h, std::span<const uint8_t> rgba) {
        EXPECT_EQ(rgba.size(), size_t(w) * h * 4);
        uploads.push_back({std::string(name), {w, h}});
        return uint32_t(uploads.size());
    };
    const ItemIconTextures t = upload_item_icons(ctx);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].first, "Survival inventory");
    EXPECT_EQ(uploads[0].second, (std::pair<uint32_t, uint32_t>{576, 11'904}));
    EXPECT_EQ(uploads[1].second, (std::pair<uint32_t, uint32_t>{576, 5'952}));
    for (const auto& u : uploads)
        EXPECT_LE(u.second.second, 16'384u);
    EXPECT_EQ(t.large.id, 1u);
    EXPECT_EQ(t.small.height, 5'952u);
}

// The game uploads the large sheet band by band: each band is exactly its rows of the whole
// large texture, the half-size picture the same as before, and a band goes up the first time an
// icon of it is drawn large and away once none has been for ten seconds.
TEST(ItemIconBands, BandsAreTheLargeSheetsRowsUploadedWhenDrawnAndReleasedWhenIdle) {
    UiContext ctx;
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    std::vector<uint32_t> released;
    ctx.textures.upload = [&](std::string_view, uint32_t w, uint32_t h, std::span<const uint8_t> rgba) {
        pixels.emplace_back(rgba.begin(), rgba.end());
        sizes.push_back({w, h});
        return uint32_t(pixels.size());
    };
    ctx.textures.release = [&](uint32_t id) { released.push_back(id); };
    const ItemIconTextures whole = upload_item_icons(ctx);
    const std::vector<uint8_t> large = pixels[whole.large.id - 1], small = pixels[whole.small.id - 1];
    const Texture half = upload_half_size_item_icons(ctx);
    EXPECT_EQ(pixels[half.id - 1], small);
    EXPECT_EQ(half.height, whole.small.height);
    const size_t band_bytes = size_t(kIconSheetWidth) * kIconBandCellRows * kIconCell * 4;
    for (uint32_t b = 0; b < kIconBandCount; ++b) {
        SCOPED_TRACE(b);
        const std::vector<uint8_t> band = item_icon_band_pixels(b);
        ASSERT_EQ(band.size(), band_bytes);
        EXPECT_TRUE(std::equal(band.begin(), band.end(), large.begin() + std::ptrdiff_t(b * band_bytes)));
    }

    ASSERT_TRUE(build_font_atlas(ctx, font_definitions()));
    LargeIconBands bands;
    const ItemIconAtlas atlas{{}, half, &bands};
    // Icon i sits on cell row i / 6: 186 is the first of band 1, 185 the last of band 0.
    struct Draw {
        double at;
        uint16_t icon;
        float scale;  // 36 points × scale: large from 64 pixels
        size_t uploads_after;
        float v0;  // the quad's top texture row within its picture
    };
    const size_t before = pixels.size();
    const Draw draws[] = {
        {0.0, 185, 2.0f, 1, 30.0f / 31.0f},  // band 0 goes up
        {1.0, 186, 2.0f, 2, 0.0f},           // band 1 goes up
        {2.0, 7, 2.0f, 2, 1.0f / 31.0f},     // band 0 again: no upload
        {3.0, 7, 1.0f, 2, 0.0f},             // a small icon needs no band
    };
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.icon);
        begin_ui_frame(ctx, 800, 600, d.at);
        paint_item_icon(Painter::root(ctx), atlas, {400, 300}, d.scale, d.icon, 1.0f);
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        EXPECT_EQ(pixels.size() - before, d.uploads_after);
        ASSERT_FALSE(list.vertices.empty());
        float v0 = 1.0f;
        for (const gpu::UiVertex& v : list.vertices)
            v0 = std::min(v0, v.v);
        if (d.scale > 1.0f) EXPECT_NEAR(v0, d.v0, 1e-5f);
    }
    EXPECT_EQ(sizes.back(), (std::pair<uint32_t, uint32_t>{576, 2976}));
    const uint32_t band0 = bands.bands[0].id, band1 = bands.bands[1].id;
    // Band 0 was last drawn at 2 s, band 1 at 1 s: ten idle seconds each.
    release_idle_icon_bands(ctx, bands, 10.9);
    EXPECT_TRUE(released.empty());
    release_idle_icon_bands(ctx, bands, 11.0);
    EXPECT_EQ(released, (std::vector<uint32_t>{band1}));
    release_idle_icon_bands(ctx, bands, 12.0);
    EXPECT_EQ(released, (std::vector<uint32_t>{band1, band0}));
    EXPECT_FALSE(bands.bands[0]);
    EXPECT_FALSE(bands.bands[1]);
}

}  // namespace
}  // namespace mf::ui
