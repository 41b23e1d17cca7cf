// The pictures kept for the run: embedded PNGs turned into textures, the 24 map icons in name
// order, the menu illustration's size, the brand's pictures, and where the debug cards go.
#include "ui/pictures/frontispiece.h"

#include <gtest/gtest.h>
#include <png.h>

#include "base/panic.h"
#include "ui/hud/debug_panel.h"
#include "ui/pictures/brand_mark.h"

namespace mf::ui {
namespace {

struct Upload {
    std::string name;
    uint32_t width, height;
    std::vector<uint8_t> rgba;
};

struct Recorder {
    UiContext ctx;
    std::vector<Upload> uploads;
    Recorder() {
        ctx.textures.upload = [this](std::string_view name, uint32_t w, uint32_t h,
                                     std::span<const uint8_t> px) {
            uploads.push_back({std::string(name), w, h, {px.begin(), px.end()}});
            return uint32_t(uploads.size());
        };
    }
};

std::vector<std::byte> png_of(uint32_t format, uint32_t w, uint32_t h, const std::vector<uint8_t>& px) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr));
    std::vector<std::byte> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr));
    out.resize(size);
    return out;
}

TEST(EmbeddedTexture, RgbIsOpaqueAndRgbaIsPremultiplied) {
    Recorder r;
    const auto rgb = png_of(PNG_FORMAT_RGB, 2, 1, {10, 20, 30, 200, 100, 50});
    const Texture a = load_embedded_texture(r.ctx, "plain", rgb);
    EXPECT_EQ(a.width, 2u);
    EXPECT_EQ(r.uploads.at(0).name, "plain");
    EXPECT_EQ(r.uploads[0].rgba, (std::vector<uint8_t>{10, 20, 30, 255, 200, 100, 50, 255}));

    // Half-transparent white becomes half-bright; a clear pixel has no colour left.
    const auto rgba = png_of(PNG_FORMAT_RGBA, 2, 1, {255, 255, 255, 128, 90, 90, 90, 0});
    load_embedded_texture(r.ctx, "see-through", rgba);
    EXPECT_EQ(r.uploads.at(1).rgba, (std::vector<uint8_t>{128, 128, 128, 128, 0, 0, 0, 0}));
}

TEST(EmbeddedTexture, BrokenOrGreyPicturesStopTheThread) {
    Recorder r;
    const std::vector<std::byte> junk(40, std::byte{7});
    try {
        load_embedded_texture(r.ctx, "junk", junk);
        FAIL() << "no stop";
    } catch (const Panic& p) {
        EXPECT_EQ(p.message(), "Morrowfen menu illustration");
    }
    const auto grey = png_of(PNG_FORMAT_GRAY, 1, 1, {9});
    try {
        load_embedded_texture(r.ctx, "grey", grey);
        FAIL() << "no stop";
    } catch (const Panic& p) {
        EXPECT_EQ(p.message(), "internal error: entered unreachable code: Embedded menu art is true colour");
    }
    EXPECT_TRUE(r.uploads.empty());
}

TEST(PicturesForTheRun, IllustrationAndTwentyFourMarkerIconsInNameOrder) {
    Recorder r;
    const Texture art = load_frontispiece_art(r.ctx);
    EXPECT_EQ(art.width, 1672u);
    EXPECT_EQ(art.height, 941u);
    EXPECT_EQ(r.uploads.at(0).name, "Fallen lantern");

    const auto icons = load_map_icons(r.ctx);
    const std::vector<std::string> names = {"battle", "boat",    "bridge", "camp", "campfire", "cave",
                                            "chest",  "crystal", "danger", "farm", "flag",     "flower",
                                            "forest", "heart",   "home",   "hunt", "mine",     "mushroom",
                                            "peak",   "ruin",    "sign",   "star", "tower",    "water"};
    std::vector<std::string> keys;
    for (const auto& [name, texture] : icons) {
        keys.push_back(name);
        EXPECT_EQ(texture.width, 64u) << name;
        EXPECT_EQ(texture.height, 64u) << name;
    }
    EXPECT_EQ(keys, names);
    EXPECT_EQ(std::vector<std::string>(map_icon_names().begin(), map_icon_names().end()), names);
    ASSERT_EQ(r.uploads.size(), 25u);
    EXPECT_EQ(r.uploads[1].name, "Map icon battle");
    // Each icon is a round badge: clear corners, an opaque centre.
    for (size_t i = 1; i < r.uploads.size(); ++i) {
        const auto& px = r.uploads[i].rgba;
        EXPECT_EQ(px[3], 0) << r.uploads[i].name;
        EXPECT_EQ(px[(32 * 64 + 32) * 4 + 3], 255) << r.uploads[i].name;
    }
}

TEST(BrandMark, DecodedOnceByNameAndNothingForABrokenPicture) {
    Recorder r;
    const auto mark = paint_brand_mark(r.ctx, "tovalin-mark", brand_png("tovalin-mark"));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->width, 256u);
    EXPECT_EQ(mark->height, 256u);
    const auto again = paint_brand_mark(r.ctx, "tovalin-mark", brand_png("tovalin-mark"));
    EXPECT_EQ(again->id, mark->id);
    const auto logo = paint_brand_mark(r.ctx, "tovalin-logo", brand_png("tovalin-logo"));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->width, 1024u) << "the logo's own size";
    EXPECT_EQ(logo->height, 612u);
    EXPECT_EQ(r.uploads.size(), 2u);
    EXPECT_FALSE(paint_brand_mark(r.ctx, "elsewhere", brand_png("elsewhere")));
    EXPECT_FALSE(paint_brand_mark(r.ctx, "elsewhere", brand_png("tovalin-mark"))) << "kept as nothing";
}

TEST(DebugPanel, CardsFillAColumnThenStartTheNext) {
    const Rect screen{0, 0, 800, 400};
    const auto rects = debug_card_rects({150, 150, 150, 500, 40}, screen, 30, 200, 10);
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[0], Rect::from_size(10, 30, 200, 150));
    EXPECT_EQ(rects[1], Rect::from_size(10, 190, 200, 150));
    // The third would pass the bottom (350 + 150 > 390): a new column.
    EXPECT_EQ(rects[2], Rect::from_size(220, 30, 200, 150));
    // A card taller than the screen still opens its own column rather than looping.
    EXPECT_EQ(rects[3], Rect::from_size(430, 30, 200, 500));
    EXPECT_EQ(rects[4], Rect::from_size(640, 30, 200, 40));
}

}  // namespace
}  // namespace mf::ui
