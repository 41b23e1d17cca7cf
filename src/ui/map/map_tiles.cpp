#include "ui/map/map_tiles.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/num.h"
#include "base/panic.h"

namespace mf::ui {
namespace {

constexpr float kParchment[3] = {224.0f, 207.0f, 166.0f};

float lattice_value(uint32_t h) {
    return float(((h ^ (h >> 13)) * 40801u) & 0xFFFFu) / 65535.0f;
}

// One octave of the parchment's value noise: lattice step `step` pixels, `cells` cells that repeat.
float parchment_octave(int x, int y, int step, uint32_t cells) {
    const uint32_t mask = cells - 1;
    const auto value = [&](uint32_t i, uint32_t j) {
        const uint32_t row = (((j & mask) * 17u + uint32_t(step)) & 127u) * 668265263u;
        const uint32_t col = (((i & mask) * 31u + uint32_t(step)) & 127u) * 374761393u;
        return lattice_value(col ^ row);
    };
    const float fx = float(x) / float(step), fy = float(y) / float(step);
    const uint32_t i = uint32_t(x / step), j = uint32_t(y / step);
    const float tx = fx - float(i), ty = fy - float(j);
    const float top = value(i, j) + (value(i + 1, j) - value(i, j)) * tx;
    const float bottom = value(i, j + 1) + (value(i + 1, j + 1) - value(i, j + 1)) * tx;
    return top + (bottom - top) * ty;
}

uint8_t byte_of(float v) {
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

double explored_area_m2(const save::MapState& map) {
    uint64_t cells = 0;
    for (const auto& [key, bits] : map.tiles)
        for (uint64_t w : bits)
            cells += uint64_t(std::popcount(w));
    return double(cells) * 4.0;
}

std::vector<uint8_t> map_tile_image(const save::MapState& map, save::TileKey key,
                                    std::span<const world::MapPixel> survey) {
    if (survey.size() < size_t(kMapTileSide * kMapTileSide)) mf::panic("map survey tile is short");
    const auto it = map.tiles.find(key);
    const save::TileBits empty{};
    const save::TileBits& bits = it != map.tiles.end() ? it->second : empty;
    const int32_t cx0 = key.first * kMapTileSide, cz0 = key.second * kMapTileSide;
    const auto explored = [&](int x, int z) {
        if (x >= 0 && x < kMapTileSide && z >= 0 && z < kMapTileSide)
            return ((bits[size_t(z)] >> x) & 1) != 0;
        return save::is_cell_explored(map, cx0 + x, cz0 + z);
    };
    std::vector<uint8_t> out(size_t(kMapTileSide * kMapTileSide * 4));
    for (int z = 0; z < kMapTileSide; ++z)
        for (int x = 0; x < kMapTileSide; ++x) {
            const size_t i = size_t(z * kMapTileSide + x);
            const bool e = explored(x, z);
            const int n = int(explored(x + 1, z)) + int(explored(x - 1, z)) + int(explored(x, z + 1)) +
                          int(explored(x, z - 1));
            for (int c = 0; c < 3; ++c)
                out[i * 4 + size_t(c)] = byte_of(0.1f * kParchment[c] + 0.9f * float(survey[i][size_t(c)]));
            out[i * 4 + 3] = e ? (n == 4 ? 255 : 190) : (n >= 1 ? 64 : 0);
        }
    return out;
}

std::vector<uint8_t> parchment_image() {
    std::vector<uint8_t> out(size_t(kParchmentSide * kParchmentSide * 4));
    for (int y = 0; y < kParchmentSide; ++y)
        for (int x = 0; x < kParchmentSide; ++x) {
            const float n = 0.5f * parchment_octave(x, y, 32, 4) + 0.3f * parchment_octave(x, y, 16, 8) +
                            0.2f * parchment_octave(x, y, 4, 32);
            const float g = lattice_value((uint32_t(y / 3) * 668265263u) ^ (uint32_t(x) * 374761393u));
            const float value = (n - 0.5f) * 0.16f + 0.9f + (g - 0.5f) * 0.05f;
            const size_t i = size_t(y * kParchmentSide + x) * 4;
            for (int c = 0; c < 3; ++c)
                out[i + size_t(c)] = byte_of(kParchment[c] * value);
            out[i + 3] = 255;
        }
    return out;
}

std::vector<uint8_t> globe_fog_image(const save::MapState& map) {
    static constexpr float kSamples[5][2] = {
        {-0.3f, -0.3f}, {0.3f, -0.3f}, {-0.3f, 0.3f}, {0.3f, 0.3f}, {0, 0}};
    std::vector<uint8_t> out(size_t(kFogSide * kFogSide * 4));
    for (int i = 0; i < kFogSide; ++i)
        for (int j = 0; j < kFogSide; ++j) {
            const float cx = (float(j) + 0.5f) * 64.0f - 8192.0f, cz = (float(i) + 0.5f) * 64.0f - 8192.0f;
            bool seen = false;
            for (const auto& d : kSamples) {
                const float x = cx + d[0] * 64.0f, z = cz + d[1] * 64.0f;
                if (save::is_cell_explored(map, base::floor_to<int32_t>(x * 0.5f),
                                           base::floor_to<int32_t>(z * 0.5f))) {
                    seen = true;
                    break;
                }
            }
            const size_t at = size_t(i * kFogSide + j) * 4;
            if (!seen) {
                out[at] = 214;
                out[at + 1] = 196;
                out[at + 2] = 152;
                out[at + 3] = 200;
            }
        }
    return out;
}

RgbaImage tile_2x2(uint32_t n, std::span<const uint8_t> pixels) {
    RgbaImage image{2 * n, 2 * n, std::vector<uint8_t>(size_t(4) * 4 * n * n, 0)};
    if (pixels.size() != size_t(4) * n * n) return image;
    for (uint32_t r = 0; r < 2 * n; ++r)
        for (uint32_t c = 0; c < 2 * n; ++c)
            std::copy_n(pixels.data() + 4 * (size_t(r % n) * n + c % n), 4,
                        image.pixels.data() + 4 * (size_t(r) * 2 * n + c));
    premultiply(image.pixels);
    return image;
}

}  // namespace mf::ui
