// BC7 mode-6 encoding and PNG writing for the painter.
#include <png.h>

#include <algorithm>
#include <cstring>

#include "gpu/texgen/texgen.h"

namespace mf::texgen {
namespace {

constexpr std::array<int, 16> kWeights = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// The nearest of the sixteen weights for each position 0..64 along the segment.
constexpr std::array<uint8_t, 65> kNearest = [] {
    std::array<uint8_t, 65> t{};
    for (int w = 0; w <= 64; ++w) {
        int best = 0;
        for (int i = 1; i < 16; ++i) {
            const int a = kWeights[i] - w, b = kWeights[best] - w;
            if ((a < 0 ? -a : a) < (b < 0 ? -b : b)) best = i;
        }
        t[size_t(w)] = uint8_t(best);
    }
    return t;
}();

// Little-endian bit writer over the 128-bit block, least significant bit of byte 0 first.
struct BitWriter {
    unsigned __int128 bits = 0;
    uint32_t at = 0;
    void put(uint32_t value, uint32_t count) {
        bits |= static_cast<unsigned __int128>(value & ((1u << count) - 1)) << at;
        at += count;
    }
    std::array<uint8_t, 16> bytes() const {
        std::array<uint8_t, 16> out{};
        for (int i = 0; i < 16; ++i)
            out[size_t(i)] = uint8_t(bits >> (8 * i));
        return out;
    }
};

}  // namespace

std::array<uint8_t, 16> encode_bc7_block(std::span<const uint8_t, 64> rgba) {
    // Endpoint 0 gets p-bit 0 (even bytes), endpoint 1 p-bit 1 (odd bytes): for rising channels
    // the minimum rounds down and the maximum up, so every pixel stays between the two.
    std::array<int, 4> lo{255, 255, 255, 255}, hi{0, 0, 0, 0};
    for (int k = 0; k < 16; ++k) {
        for (int c = 0; c < 4; ++c) {
            lo[c] = std::min<int>(lo[c], rgba[4 * k + c]);
            hi[c] = std::max<int>(hi[c], rgba[4 * k + c]);
        }
    }
    // A channel that falls while the widest one rises runs the other way along the segment.
    int ref = 0;
    for (int c = 1; c < 4; ++c) {
        if (hi[c] - lo[c] > hi[ref] - lo[ref]) ref = c;
    }
    std::array<int, 4> mean{};
    for (int k = 0; k < 16; ++k) {
        for (int c = 0; c < 4; ++c)
            mean[c] += rgba[4 * k + c];
    }
    std::array<int, 4> e0{}, e1{};
    for (int c = 0; c < 4; ++c) {
        int cov = 0;
        for (int k = 0; k < 16; ++k)
            cov += (16 * rgba[4 * k + c] - mean[c]) * (16 * rgba[4 * k + ref] - mean[ref]) / 16;
        const bool falls = cov < 0;
        e0[c] = (falls ? hi[c] : lo[c]) >> 1;  // 7-bit fields
        e1[c] = (falls ? lo[c] : hi[c]) >> 1;
    }
    std::array<int, 4> d{};
    int dd = 0;
    for (int c = 0; c < 4; ++c) {
        d[c] = ((e1[c] << 1) | 1) - (e0[c] << 1);
        dd += d[c] * d[c];
    }
    std::array<int, 16> index{};
    for (int k = 0; k < 16; ++k) {
        int dot = 0;
        for (int c = 0; c < 4; ++c)
            dot += (rgba[4 * k + c] - (e0[c] << 1)) * d[c];
        // Weight in 64ths along the segment, then the nearest of the sixteen weights.
        const int w = dd > 0 ? std::clamp((dot * 64 + dd / 2) / dd, 0, 64) : 0;
        index[k] = kNearest[size_t(w)];
    }
    int p0 = 0, p1 = 1;
    // The anchor pixel stores three index bits: swap the endpoints when it needs the upper half.
    if (index[0] >= 8) {
        std::swap(e0, e1);
        std::swap(p0, p1);
        for (int& i : index)
            i = 15 - i;
    }
    BitWriter out;
    out.put(1u << 6, 7);  // mode 6
    for (int c = 0; c < 4; ++c) {
        out.put(uint32_t(e0[c]), 7);
        out.put(uint32_t(e1[c]), 7);
    }
    out.put(uint32_t(p0), 1);
    out.put(uint32_t(p1), 1);
    out.put(uint32_t(index[0]), 3);
    for (int k = 1; k < 16; ++k)
        out.put(uint32_t(index[k]), 4);
    return out.bytes();
}

std::array<uint8_t, 16> encode_bc7_flat(std::array<uint8_t, 4> rgba) {
    // What encode_bc7_block gives for sixteen equal pixels, without the per-pixel work: each
    // channel spans c rounded down to even and up to odd, and all pixels share one weight.
    int odd = 0;
    for (uint8_t c : rgba)
        odd += c & 1;
    int index = kNearest[size_t((odd * 64 + 2) / 4)];
    std::array<int, 4> e0{}, e1{};
    for (int c = 0; c < 4; ++c)
        e0[c] = e1[c] = rgba[size_t(c)] >> 1;
    int p0 = 0, p1 = 1;
    if (index >= 8) {
        std::swap(p0, p1);
        index = 15 - index;
    }
    BitWriter out;
    out.put(1u << 6, 7);
    for (int c = 0; c < 4; ++c) {
        out.put(uint32_t(e0[c]), 7);
        out.put(uint32_t(e1[c]), 7);
    }
    out.put(uint32_t(p0), 1);
    out.put(uint32_t(p1), 1);
    out.put(uint32_t(index), 3);
    for (int k = 1; k < 16; ++k)
        out.put(uint32_t(index), 4);
    return out.bytes();
}

std::vector<uint8_t> encode_png_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

}  // namespace mf::texgen
