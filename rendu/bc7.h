#pragma once
// CPU decoding of BC7 tiles for devices (or settings) that cannot sample the compressed format.
// Only mode 6 is used by our data; any other block is refused.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace rendu {

using Bc7Block = std::array<uint8_t, 16>;

// One RGBA pixel, bytes R, G, B, A in memory order.
using Pixel = std::array<uint8_t, 4>;

// The 16 pixels of one 4×4 block; pixel k sits at x = k % 4, y = k / 4.
std::expected<std::array<Pixel, 16>, std::string> decode_bc7_mode6_block(const Bc7Block& block);

// A side × side image, row-major, from blocks in row order, written over `image` (side × side
// pixels). Pixels no block covers keep what they held.
std::expected<void, std::string> decode_bc7_image_into(std::span<const Bc7Block> blocks, uint32_t side,
                                                       std::span<Pixel> image);
// A side × side image, row-major, from blocks in row order. Pixels no block covers stay 0.
std::expected<std::vector<Pixel>, std::string> decode_bc7_image(std::span<const Bc7Block> blocks,
                                                                uint32_t side);

}  // namespace rendu
