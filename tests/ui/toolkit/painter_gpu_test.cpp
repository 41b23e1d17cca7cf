// The interface painter on lavapipe with validation on: a frame of the toolkit's draw lists is
// rendered offscreen and read back, and chosen pixels hold the colours drawn there.
#include <gtest/gtest.h>

#include <array>

#include "gpu/frame/passes.h"
#include "gpu/screen/ui_painter.h"
#include "rendu/lavapipe.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "ui/hud/dimension_veil.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/painter.h"

namespace mf::ui {
namespace {

constexpr uint32_t kSide = 64;

class UiPainterLavapipe : public rendu_test::LavapipeTest {
protected:
    using Pixel = std::array<uint8_t, 4>;

    // Draws `paint` into a cleared black target and reads the pixels back.
    std::vector<uint8_t> render(const std::function<void(UiContext&, const Painter&)>& paint) {
        auto target = rendu::create_render_target(ctx(), kSide, kSide, VK_FORMAT_R8G8B8A8_UNORM, false);
        EXPECT_TRUE(target) << target.error().chain();
        auto painter = gpu::create_ui_painter(ctx(), VK_FORMAT_R8G8B8A8_UNORM);
        EXPECT_TRUE(painter) << painter.error().chain();
        UiContext ui;
        ui.textures.upload = [&](std::string_view, uint32_t w, uint32_t h, std::span<const uint8_t> rgba) {
            auto id = gpu::upload_ui_texture(*painter, ctx(), w, h, rgba);
            EXPECT_TRUE(id) << id.error().chain();
            return id ? *id : 0u;
        };
        EXPECT_TRUE(build_font_atlas(ui, font_definitions()));
        begin_ui_frame(ui, float(kSide), float(kSide), 1.0);
        paint(ui, Painter::root(ui));
        gpu::UiDrawList list;
        end_ui_frame(ui, list);

        auto readback =
            rendu::create_buffer(ctx(), uint64_t(kSide) * kSide * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        EXPECT_TRUE(readback);
        auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            auto recorded = gpu::record_ui(*painter, ctx(), 0, cmd, target->image, target->view, kSide, kSide,
                                           list, true, {0.0f, 0.0f, 0.0f, 1.0f});
            EXPECT_TRUE(recorded);
            gpu::record_colour_copy(cmd, target->image, kSide, kSide, readback->buffer);
        });
        EXPECT_TRUE(ran) << ran.error().chain();
        auto bytes = rendu::read_buffer_bytes(*readback, ctx(), uint64_t(kSide) * kSide * 4);
        EXPECT_TRUE(bytes);
        rendu::destroy_buffer(*readback, ctx());
        gpu::destroy_ui_painter(*painter, ctx());
        vkDestroyImageView(ctx().device, target->view, nullptr);
        vkDestroyImage(ctx().device, target->image, nullptr);
        rendu::free_device_memory(ctx(), target->memory);
        return bytes ? *bytes : std::vector<uint8_t>{};
    }

    static Pixel at(const std::vector<uint8_t>& px, uint32_t x, uint32_t y) {
        const size_t i = (size_t(y) * kSide + x) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    static void expect_near(Pixel got, Pixel want, int tolerance = 1) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[size_t(c)], want[size_t(c)], tolerance) << "channel " << c;
    }
};

TEST_F(UiPainterLavapipe, ShapesPicturesAndTextLandWhereTheyWereDrawn) {
    const std::vector<uint8_t> px = render([](UiContext& ui, const Painter& p) {
        // An opaque square with rounded corners, a premultiplied half-white square, a 2 × 1
        // picture stretched over a strip, and a line of text on cream.
        p.fill_rect({4, 4, 28, 28}, Radii::all(8), opaque(255, 0, 0));
        p.fill_rect({36, 4, 60, 28}, {}, {128, 128, 128, 128});
        const std::array<uint8_t, 8> picture{0, 255, 0, 255, 0, 0, 255, 255};
        const Texture t = ui.upload("test picture", 2, 1, picture);
        p.image(t, {4, 36, 36, 44}, {}, {0, 0}, {1, 1}, kWhite);
        p.with_opacity(0.5f).fill_rect({40, 36, 60, 44}, {}, opaque(0, 0, 255));
        p.fill_rect({4, 48, 60, 62}, {}, kCream);
        p.text({6, 48}, {Family::TovalinDisplay, 13.0f}, kNavy, "MMMM");
    });
    ASSERT_EQ(px.size(), size_t(kSide) * kSide * 4);
    expect_near(at(px, 16, 16), {255, 0, 0, 255}, 0);
    // The rounded corner leaves the square's very corner to the background.
    expect_near(at(px, 4, 4), {0, 0, 0, 255}, 0);
    expect_near(at(px, 48, 16), {128, 128, 128, 255});
    expect_near(at(px, 8, 40), {0, 255, 0, 255}, 2);
    expect_near(at(px, 32, 40), {0, 0, 255, 255}, 2);
    expect_near(at(px, 50, 40), {0, 0, 128, 255}, 1);
    // Some pixel of the text is navy over the cream strip, and the strip's end stays cream.
    bool ink = false;
    for (uint32_t y = 49; y < 61; ++y)
        for (uint32_t x = 6; x < 40; ++x)
            if (at(px, x, y)[0] < 40 && at(px, x, y)[2] < 80) ink = true;
    EXPECT_TRUE(ink);
    expect_near(at(px, 58, 60), {254, 242, 211, 255}, 0);
}

// The trip veil over a white screen: half strength halves it toward black; toward Hell, at full
// strength, a deep red whose lower part glows with bands that brighten toward the bottom edge,
// and the destination's name at the middle. No strength paints nothing.
TEST_F(UiPainterLavapipe, TheTripVeilDarkensTheScreenAndGlowsTowardHell) {
    auto veiled = [&](float strength, uint8_t place) {
        return render([&](UiContext& ui, const Painter& p) {
            p.fill_rect({0, 0, float(kSide), float(kSide)}, {}, opaque(255, 255, 255));
            draw_veil(ui, strength, place);
        });
    };
    const auto none = veiled(0.0f, 8);
    ASSERT_EQ(none.size(), size_t(kSide) * kSide * 4);
    expect_near(at(none, 10, 10), {255, 255, 255, 255}, 0);
    const auto half = veiled(0.5f, 10);
    expect_near(at(half, 10, 10), {127, 127, 127, 255}, 1);
    expect_near(at(half, 60, 60), {127, 127, 127, 255}, 1);

    const auto hell = veiled(1.0f, 9);
    expect_near(at(hell, 2, 2), {22, 3, 1, 255}, 1);
    // At the bottom edge all ten glow bands lie over the red.
    const Pixel low = at(hell, 2, kSide - 2);
    expect_near(low, {128, 32, 6, 255}, 3);
    // The glow rises from the bottom: brighter at the edge than a third of the way up.
    EXPECT_GT(low[0], at(hell, 2, kSide * 2 / 3)[0]);
    bool name = false;
    for (uint32_t y = kSide / 2 - 6; y < kSide / 2 + 6; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            if (at(hell, x, y)[0] > 120) name = true;
    EXPECT_TRUE(name) << "the destination's name at the veil's thickest";
}

// The still picture of the view left lies over the whole screen at the crossfade's strength.
TEST_F(UiPainterLavapipe, TheCrossfadeLaysTheLastViewOverTheScreen) {
    auto faded = [&](float strength) {
        return render([&](UiContext& ui, const Painter& p) {
            p.fill_rect({0, 0, float(kSide), float(kSide)}, {}, opaque(0, 0, 255));
            const std::array<uint8_t, 16> still{0, 255, 0, 255, 0, 255, 0, 255,
                                                0, 255, 0, 255, 0, 255, 0, 255};
            draw_crossfade(ui, ui.upload("last view", 2, 2, still), strength);
        });
    };
    struct Case {
        float strength;
        Pixel want;
    };
    for (const Case c : {Case{0.0f, {0, 0, 255, 255}}, Case{0.25f, {0, 64, 191, 255}},
                         Case{0.75f, {0, 191, 64, 255}}, Case{1.0f, {0, 255, 0, 255}}}) {
        SCOPED_TRACE(c.strength);
        const auto px = faded(c.strength);
        ASSERT_EQ(px.size(), size_t(kSide) * kSide * 4);
        for (const auto [x, y] :
             {std::pair{0u, 0u}, std::pair{kSide / 2, kSide / 2}, std::pair{kSide - 1, kSide - 1}})
            expect_near(at(px, x, y), c.want, 2);
    }
}

}  // namespace
}  // namespace mf::ui
