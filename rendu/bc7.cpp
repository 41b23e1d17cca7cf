#include "rendu/bc7.h"

namespace rendu {
namespace {

constexpr std::array<uint32_t, 16> bc7_weights4 = {0,  4,  9,  13, 17, 21, 26, 30,
                                                   34, 38, 43, 47, 51, 55, 60, 64};

// Bit reader over the 128-bit block, least significant bit of byte 0 first.
struct Bc7Bits {
    uint64_t low = 0, high = 0;
    explicit Bc7Bits(const Bc7Block& block) {
        for (int i = 7; i >= 0; --i) {
            low = (low << 8) | block[size_t(i)];
            high = (high << 8) | block[size_t(i) + 8];
        }
    }
    uint32_t get(uint32_t first, uint32_t count) const {
        const uint64_t mask = (uint64_t(1) << count) - 1;
        if (first >= 64) return uint32_t((high >> (first - 64)) & mask);
        uint64_t value = low >> first;
        if (first + count > 64) value |= high << (64 - first);
        return uint32_t(value & mask);
    }
};

std::string bc7_mode_text(uint32_t low7) {
    std::string digits;
    for (int i = 6; i >= 0; --i)
        digits += ((low7 >> i) & 1u) ? '1' : '0';
    return "bloc de mode 0b" + digits + ", pas 6";
}

}  // namespace

std::expected<std::array<Pixel, 16>, std::string> decode_bc7_mode6_block(const Bc7Block& block) {
    const uint32_t low7 = block[0] & 0x7Fu;
    if (low7 != 0x40u) return std::unexpected(bc7_mode_text(low7));

    const Bc7Bits bits{block};
    const uint32_t p0 = bits.get(63, 1);
    const uint32_t p1 = bits.get(64, 1);
    // Channels R, G, B, A: endpoint fields at 7 + 14 × channel, 7 bits each, plus the p-bit.
    std::array<uint32_t, 4> e0{}, e1{};
    for (uint32_t c = 0; c < 4; ++c) {
        e0[c] = (bits.get(7 + 14 * c, 7) << 1) | p0;
        e1[c] = (bits.get(14 + 14 * c, 7) << 1) | p1;
    }

    std::array<Pixel, 16> pixels{};
    for (uint32_t k = 0; k < 16; ++k) {
        // The anchor pixel keeps only 3 index bits, so it picks among the first eight weights.
        const uint32_t index = k == 0 ? bits.get(65, 3) : bits.get(68 + 4 * (k - 1), 4);
        const uint32_t w = bc7_weights4[index];
        for (uint32_t c = 0; c < 4; ++c)
            pixels[k][c] = uint8_t(((64 - w) * e0[c] + w * e1[c] + 32) >> 6);
    }
    return pixels;
}

std::expected<void, std::string> decode_bc7_image_into(std::span<const Bc7Block> blocks, uint32_t side,
                                                       std::span<Pixel> image) {
    if (image.size() != size_t(side) * side)
        return std::unexpected("image de " + std::to_string(image.size()) + " pixels pour un côté de " +
                               std::to_string(side));
    const uint64_t per_row = side < 4 ? 1 : side / 4;
    for (size_t b = 0; b < blocks.size(); ++b) {
        auto decoded = decode_bc7_mode6_block(blocks[b]);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        const uint64_t bx = 4 * (b % per_row);
        const uint64_t by = 4 * (b / per_row);
        if (by >= side) continue;  // beyond the image: still decoded, so a bad block still fails
        for (uint32_t k = 0; k < 16; ++k) {
            const uint64_t x = bx + k % 4, y = by + k / 4;
            if (x < side && y < side) image[y * side + x] = (*decoded)[k];
        }
    }
    return {};
}

std::expected<std::vector<Pixel>, std::string> decode_bc7_image(std::span<const Bc7Block> blocks,
                                                                uint32_t side) {
    std::vector<Pixel> image(size_t(side) * side, Pixel{0, 0, 0, 0});
    if (auto d = decode_bc7_image_into(blocks, side, image); !d) return std::unexpected(std::move(d.error()));
    return image;
}

}  // namespace rendu
