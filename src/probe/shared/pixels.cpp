#include "probe/shared/pixels.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace mf::probe {

uint64_t count_changed_pixels(std::span<const uint8_t> a, std::span<const uint8_t> b, uint8_t tolerance) {
    const size_t n = std::min(a.size(), b.size()) / 4;
    uint64_t count = 0;
    for (size_t p = 0; p < n; ++p) {
        const size_t i = p * 4;
        bool changed = false;
        for (size_t c = 0; c < 3; ++c)
            changed |= std::abs(int(a[i + c]) - int(b[i + c])) > tolerance;
        count += changed;
    }
    return count;
}

uint64_t count_differing_pixels(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t n = std::min(a.size(), b.size()) / 4;
    uint64_t count = 0;
    for (size_t p = 0; p < n; ++p)
        count += !std::equal(a.begin() + p * 4, a.begin() + p * 4 + 4, b.begin() + p * 4);
    return count;
}

uint64_t count_changed_depth(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return count_differing_pixels(a, b);
}

uint64_t count_warm_pixels(std::span<const uint8_t> image) {
    uint64_t count = 0;
    for (size_t i = 0; i + 4 <= image.size(); i += 4) {
        const uint32_t r = image[i], g = image[i + 1], b = image[i + 2];
        count += r > 120 && g > 25 && b + 60 < r;
    }
    return count;
}

std::array<float, 3> mean_rgb(std::span<const uint8_t> image) {
    const size_t n = image.size() / 4;
    if (n == 0) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan};
    }
    std::array<double, 3> sum{};
    for (size_t p = 0; p < n; ++p)
        for (size_t c = 0; c < 3; ++c)
            sum[c] += image[p * 4 + c];
    return {float(sum[0]) / float(n), float(sum[1]) / float(n), float(sum[2]) / float(n)};
}

double pixel_luma(uint8_t r, uint8_t g, uint8_t b) {
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

float pixel_luma_f32(const uint8_t* rgb) {
    return 0.2126f * float(rgb[0]) + 0.7152f * float(rgb[1]) + 0.0722f * float(rgb[2]);
}

}  // namespace mf::probe
