#include "rendu/bc7.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using rendu::Bc7Block;
using rendu::Pixel;

void put_bits(Bc7Block& block, uint32_t first, uint32_t count, uint32_t value) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bit = first + i;
        if ((value >> i) & 1u) block[bit / 8] |= uint8_t(1u << (bit % 8));
    }
}

// A mode-6 block from its fields: 7-bit endpoints per channel (R, G, B, A), p-bits and the
// 16 indices (the first keeps 3 bits).
Bc7Block mode6(std::array<uint32_t, 4> c0, std::array<uint32_t, 4> c1, uint32_t p0, uint32_t p1,
               std::array<uint32_t, 16> idx) {
    Bc7Block b{};
    put_bits(b, 0, 7, 0x40);
    for (uint32_t c = 0; c < 4; ++c) {
        put_bits(b, 7 + 14 * c, 7, c0[c]);
        put_bits(b, 14 + 14 * c, 7, c1[c]);
    }
    put_bits(b, 63, 1, p0);
    put_bits(b, 64, 1, p1);
    put_bits(b, 65, 3, idx[0]);
    for (uint32_t k = 1; k < 16; ++k)
        put_bits(b, 68 + 4 * (k - 1), 4, idx[k]);
    return b;
}

Bc7Block flat(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Endpoint 0 with both p-bits chosen so that index 0 gives exactly the wanted bytes.
    // Only usable when every channel has the same low bit.
    return mode6({uint32_t(r >> 1), uint32_t(g >> 1), uint32_t(b >> 1), uint32_t(a >> 1)}, {0, 0, 0, 0},
                 r & 1u, 0, {});
}

TEST(Bc7, RawBytesFollowTheBitLayout) {
    // Byte 0 = 0xC0: mode bits 0x40 and bit 7, the lowest bit of R0, so R0 = 1 and red = 2.
    Bc7Block b{};
    b[0] = 0xC0;
    auto px = rendu::decode_bc7_mode6_block(b);
    ASSERT_TRUE(px.has_value()) << px.error();
    for (const Pixel& p : *px)
        EXPECT_EQ(p, (Pixel{2, 0, 0, 0}));

    // A zero block apart from the mode decodes to transparent black.
    Bc7Block z{};
    z[0] = 0x40;
    const auto zero = rendu::decode_bc7_mode6_block(z).value();
    for (const Pixel& p : zero)
        EXPECT_EQ(p, (Pixel{0, 0, 0, 0}));

    // Bit 63 is P0 (byte 7, top bit), bit 64 is P1 (byte 8, low bit); P1 only shows through
    // indices with weight, so pixel 1 (index 15, bits 68..71 = byte 8 bits 4..7) takes endpoint 1.
    Bc7Block p{};
    p[0] = 0x40;
    p[7] = 0x80;
    p[8] = 0x01 | 0xF0;
    auto pp = rendu::decode_bc7_mode6_block(p).value();
    EXPECT_EQ(pp[0], (Pixel{1, 1, 1, 1}));
    EXPECT_EQ(pp[1], (Pixel{1, 1, 1, 1}));
    EXPECT_EQ(pp[2], (Pixel{1, 1, 1, 1}));
}

TEST(Bc7, WeightsInterpolateEveryChannel) {
    // e0 = (10 << 1) | 1 = 21, e1 = (100 << 1) | 0 = 200 on every channel.
    std::array<uint32_t, 16> idx{};
    for (uint32_t k = 1; k < 16; ++k)
        idx[k] = k;
    idx[0] = 7;  // the anchor's 3 bits reach weight 30 at most
    auto px = rendu::decode_bc7_mode6_block(mode6({10, 10, 10, 10}, {100, 100, 100, 100}, 1, 0, idx)).value();
    const uint32_t weights[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t w = weights[idx[k]];
        const uint8_t want = uint8_t(((64 - w) * 21 + w * 200 + 32) >> 6);
        EXPECT_EQ(px[k], (Pixel{want, want, want, want})) << "pixel " << k;
    }
    // Hand-worked values: weight 30 → (34·21 + 30·200 + 32) >> 6 = 105; weight 64 → 200.
    EXPECT_EQ(px[0][0], 105);
    EXPECT_EQ(px[15][0], 200);
    EXPECT_EQ(px[1][0], 32);  // weight 4: (60·21 + 4·200 + 32) >> 6 = 2092 >> 6

    // Channels are independent: red ramps, green constant, blue reversed, alpha opaque.
    auto ch = rendu::decode_bc7_mode6_block(mode6({0, 64, 127, 127}, {127, 64, 0, 127}, 0, 1, idx)).value();
    EXPECT_EQ(ch[15], (Pixel{255, 129, 1, 255}));
    EXPECT_EQ(ch[8][1], uint8_t(((64 - 34) * 128 + 34 * 129 + 32) >> 6));

    // All endpoint fields 127 with both p-bits set: 255 for every index.
    const auto white =
        rendu::decode_bc7_mode6_block(mode6({127, 127, 127, 127}, {127, 127, 127, 127}, 1, 1, idx)).value();
    for (const Pixel& p : white)
        EXPECT_EQ(p, (Pixel{255, 255, 255, 255}));
}

TEST(Bc7, OtherModesAreRefused) {
    struct Case {
        uint8_t first;
        const char* text;
    };
    const Case cases[] = {
        {0x01, "bloc de mode 0b0000001, pas 6"},  // mode 0
        {0x20, "bloc de mode 0b0100000, pas 6"},  // mode 5
        {0x00, "bloc de mode 0b0000000, pas 6"},
        {0xC1, "bloc de mode 0b1000001, pas 6"},  // bit 7 is not part of the mode
    };
    for (const Case& c : cases) {
        Bc7Block b{};
        b[0] = c.first;
        auto r = rendu::decode_bc7_mode6_block(b);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.text);
    }
}

TEST(Bc7, ImagesPlaceBlocksRowByRow) {
    const std::vector<Bc7Block> four = {flat(10, 0, 0, 254), flat(20, 0, 0, 254), flat(30, 0, 0, 254),
                                        flat(40, 0, 0, 254)};
    // 8×8: blocks in row order.
    auto img = rendu::decode_bc7_image(four, 8).value();
    ASSERT_EQ(img.size(), 64u);
    EXPECT_EQ(img[0][0], 10);
    EXPECT_EQ(img[3 * 8 + 7][0], 20);
    EXPECT_EQ(img[4 * 8 + 0][0], 30);
    EXPECT_EQ(img[7 * 8 + 7][0], 40);

    // Fewer blocks than needed: the rest stays transparent black.
    auto part = rendu::decode_bc7_image(std::span(four).first(1), 8).value();
    EXPECT_EQ(part[0][0], 10);
    EXPECT_EQ(part[4], (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(part[63], (Pixel{0, 0, 0, 0}));

    // Extra blocks beyond a 4×4 image change nothing.
    auto one = rendu::decode_bc7_image(four, 4).value();
    ASSERT_EQ(one.size(), 16u);
    for (const Pixel& p : one)
        EXPECT_EQ(p, (Pixel{10, 0, 0, 254}));

    // Small mip levels keep only the top-left corner of the single block.
    std::array<uint32_t, 16> idx{};
    for (uint32_t k = 1; k < 16; ++k)
        idx[k] = k;
    const std::vector<Bc7Block> ramp = {mode6({0, 0, 0, 0}, {127, 127, 127, 127}, 0, 1, idx)};
    const auto block = rendu::decode_bc7_mode6_block(ramp[0]).value();
    for (uint32_t side : {1u, 2u}) {
        auto small = rendu::decode_bc7_image(ramp, side).value();
        ASSERT_EQ(small.size(), size_t(side) * side);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
                EXPECT_EQ(small[y * side + x], block[y * 4 + x]);
    }
}

TEST(Bc7, ImageFailsOnTheFirstBadBlock) {
    std::vector<Bc7Block> blocks = {flat(10, 0, 0, 254), Bc7Block{}, Bc7Block{}};
    blocks[2][0] = 0x01;
    auto r = rendu::decode_bc7_image(blocks, 8);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "bloc de mode 0b0000000, pas 6");
}

}  // namespace
