#pragma once
// Pixel counters over RGBA8 images read back from the probe target.
#include <array>
#include <cstdint>
#include <span>

namespace mf::probe {

// Pixel pairs (up to the shorter image) whose red, green or blue differ by more than `tolerance`.
uint64_t count_changed_pixels(std::span<const uint8_t> a, std::span<const uint8_t> b, uint8_t tolerance);
// Pixel pairs not equal in all four bytes.
uint64_t count_differing_pixels(std::span<const uint8_t> a, std::span<const uint8_t> b);
// Four-byte samples that differ in any byte (depth images).
uint64_t count_changed_depth(std::span<const uint8_t> a, std::span<const uint8_t> b);
// Pixels that read as glowing warm light: red > 120, green > 25, blue + 60 < red.
uint64_t count_warm_pixels(std::span<const uint8_t> image);
// Mean red, green and blue (0..255); NaN for an image shorter than one pixel.
std::array<float, 3> mean_rgb(std::span<const uint8_t> image);

}  // namespace mf::probe
