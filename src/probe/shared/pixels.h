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

// Rec. 709 luma of 8-bit values, 0.2126 R + 0.7152 G + 0.0722 B, without gamma decoding. Each
// report keeps the precision it was first measured in: double here, single in pixel_luma_f32.
double pixel_luma(uint8_t r, uint8_t g, uint8_t b);
// The luma of the pixel whose red, green and blue bytes start at `rgb`.
inline double pixel_luma_of(const uint8_t* rgb) {
    return pixel_luma(rgb[0], rgb[1], rgb[2]);
}
// The single-precision luma of the pixel whose red, green and blue bytes start at `rgb`.
float pixel_luma_f32(const uint8_t* rgb);

}  // namespace mf::probe
