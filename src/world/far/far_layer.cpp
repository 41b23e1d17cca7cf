#include "world/far/far_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/num.h"
#include "world/far/far_cell.h"

namespace mf::world {

namespace {

uint16_t unorm16(float v) {
    return static_cast<uint16_t>(std::clamp(base::saturating_cast<int32_t>(std::round(v)), 0, 65535));
}

void put_texel(uint8_t* at, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    const uint16_t ch[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        at[2 * i] = static_cast<uint8_t>(ch[i] & 0xff);
        at[2 * i + 1] = static_cast<uint8_t>(ch[i] >> 8);
    }
}

uint16_t get_channel(const uint8_t* at, int i) {
    return static_cast<uint16_t>(at[2 * i] | (at[2 * i + 1] << 8));
}

size_t wrap(int64_t v, uint64_t grid) {
    const auto g = static_cast<int64_t>(grid);
    return static_cast<size_t>(((v % g) + g) % g);
}

// The tile bakers write texel (x, z) at row z − first_row of `mip0`.
void bake_colour_tile(std::span<const FarCell> cells, uint8_t* mip0, uint64_t first_row, uint64_t grid,
                      float cell_size, uint64_t x0, uint64_t z0, uint64_t x1, uint64_t z1) {
    auto at = [&](int64_t x, int64_t z) -> const FarCell& {
        return cells[wrap(z, grid) * grid + wrap(x, grid)];
    };
    auto h_of = [](const FarCell& c) { return c.sea ? 3.0f : static_cast<float>(c.height16) / 16.0f; };
    for (uint64_t z = z0; z < z1; ++z)
        for (uint64_t x = x0; x < x1; ++x) {
            const FarCell& cell = cells[z * grid + x];
            const float w8 = static_cast<float>(cell.tree_cover) / 255.0f;
            float a;
            uint32_t colour =
                cell.surface_colour[0] | (cell.surface_colour[1] << 8) | (cell.surface_colour[2] << 16);
            if (cell.sea) {
                a = 0.0f;
            } else if (cell.lake) {
                a = 0.36f + 0.1f * w8;
            } else {
                const float h0 = static_cast<float>(cell.height16) / 16.0f;
                const auto ix = static_cast<int64_t>(x), iz = static_cast<int64_t>(z);
                float d = 0.0f;
                for (const FarCell* n : {&at(ix + 1, iz), &at(ix - 1, iz), &at(ix, iz + 1), &at(ix, iz - 1)})
                    d = std::max(d, std::fabs(h_of(*n) - h0));
                a = 0.5f * w8 + 0.5f;
                const float t = std::clamp((d / cell_size - 0.8f) / 1.4f, 0.0f, 1.0f);
                const float w = (1.0f - w8) * t * t * (3.0f - 2.0f * t) * 0.85f;
                if (w > 0.0f) colour = blend_far_colours(cell, w);
            }
            const auto r = static_cast<uint16_t>((colour & 0xff) * 257);
            const auto g = static_cast<uint16_t>(((colour >> 8) & 0xff) * 257);
            const auto b = static_cast<uint16_t>(((colour >> 16) & 0xff) * 257);
            put_texel(mip0 + ((z - first_row) * grid + x) * 8, r, g, b, unorm16(a * 65535.0f));
        }
}

void bake_relief_tile(std::span<const FarCell> cells, uint8_t* mip0, uint64_t first_row, uint64_t grid,
                      float height_offset, float height_scale, uint64_t x0, uint64_t z0, uint64_t x1,
                      uint64_t z1) {
    const uint64_t w = x1 - x0, h = z1 - z0;
    const uint64_t pw = w + 8, ph = h + 8;
    std::vector<float> t(pw * ph);
    for (uint64_t j = 0; j < ph; ++j)
        for (uint64_t i = 0; i < pw; ++i) {
            const FarCell& c = cells[wrap(static_cast<int64_t>(z0 + j) - 4, grid) * grid +
                                     wrap(static_cast<int64_t>(x0 + i) - 4, grid)];
            t[j * pw + i] =
                c.sea ? 3.0f : static_cast<float>(c.height16) / 16.0f + static_cast<float>(c.canopy) * 0.25f;
        }
    // Vertical sums of 9 for each window column, then horizontal sums of 9 of those.
    std::vector<float> vsum(pw * h);
    for (uint64_t j = 0; j < h; ++j)
        for (uint64_t i = 0; i < pw; ++i) {
            float s = 0.0f;
            for (uint64_t k = 0; k < 9; ++k)
                s += t[(j + k) * pw + i];
            vsum[j * pw + i] = s;
        }
    for (uint64_t j = 0; j < h; ++j)
        for (uint64_t i = 0; i < w; ++i) {
            float box = 0.0f;
            for (uint64_t k = 0; k < 9; ++k)
                box += vsum[j * pw + i + k];
            const float m = box / 81.0f;
            const uint64_t ti = i + 4, tj = j + 4;
            auto tv = [&](uint64_t a, uint64_t b) { return t[b * pw + a]; };
            const float gx = (tv(ti + 1, tj) - tv(ti - 1, tj)) * 0.5f;
            const float gz = (tv(ti, tj + 1) - tv(ti, tj - 1)) * 0.5f;
            const uint16_t sx = unorm16((std::atan(gx * 0.25f) / base::kPi + 0.5f) * 65535.0f);
            const uint16_t sz = unorm16((std::atan(gz * 0.25f) / base::kPi + 0.5f) * 65535.0f);
            const uint64_t x = x0 + i, z = z0 + j;
            const FarCell& cell = cells[z * grid + x];
            const float cavity = (m - tv(ti, tj)) / 14.0f;
            float s;
            if (cell.sea) {
                s = static_cast<float>(cell.tree_cover) / 255.0f;
            } else {
                s = 1.0f - std::clamp(cavity, 0.0f, 0.55f);
                if (static_cast<float>(cell.canopy) * 0.25f > 1.0f)
                    s -= 0.25f * static_cast<float>(cell.tree_cover) / 255.0f;
            }
            const auto shade = static_cast<uint16_t>(std::clamp(
                base::saturating_cast<int32_t>(std::round(std::clamp(s, 0.0f, 1.0f) * 255.0f)), 0, 255));
            const uint16_t third = static_cast<uint16_t>(shade * 256 + cell.far_tile);
            put_texel(mip0 + ((z - first_row) * grid + x) * 8, sx, sz, third,
                      far_height_texel(cell, height_offset, height_scale));
        }
}

}  // namespace

uint16_t far_height_texel(const FarCell& cell, float height_offset, float height_scale) {
    return unorm16((static_cast<float>(cell.height16) / 16.0f - height_offset) / (height_scale * 255.0f) *
                   65535.0f);
}

namespace {

void bake_tile(std::span<const FarCell> cells, int image, uint8_t* mip0, uint64_t first_row, uint64_t grid,
               float height_offset, float height_scale, float cell_size, uint64_t tx, uint64_t tz) {
    const uint64_t x0 = tx * kFarTile, z0 = tz * kFarTile;
    const uint64_t x1 = std::min(x0 + kFarTile, grid), z1 = std::min(z0 + kFarTile, grid);
    if (image == 0)
        bake_colour_tile(cells, mip0, first_row, grid, cell_size, x0, z0, x1, z1);
    else
        bake_relief_tile(cells, mip0, first_row, grid, height_offset, height_scale, x0, z0, x1, z1);
}

// Texel (x, z) of a mip from texels (2x, 2z) to (2x + 1, 2z + 1) of the mip above it, whose row
// 2z is `above`'s row `az` (rows `stride` texels long): the rounded mean of each channel.
void put_mean_texel(const uint8_t* above, uint64_t stride, uint64_t x, uint64_t az, uint8_t* at) {
    uint16_t out[4];
    for (int ch = 0; ch < 4; ++ch) {
        uint32_t sum = 2;
        for (uint64_t dz = 0; dz < 2; ++dz)
            for (uint64_t dx = 0; dx < 2; ++dx)
                sum += get_channel(above + ((az + dz) * stride + 2 * x + dx) * 8, ch);
        out[ch] = static_cast<uint16_t>(sum / 4);
    }
    put_texel(at, out[0], out[1], out[2], out[3]);
}

// Rewrites the tiles of each mip below the first that `masks` marks from the mip above.
void derive_marked_mips(std::span<uint8_t> slice, uint64_t grid,
                        const std::vector<std::vector<uint8_t>>& masks) {
    const auto chain = mip_chain(grid);
    uint64_t prev_offset = 0;
    uint64_t offset = grid * grid * 8;
    for (size_t m = 1; m < chain.size(); ++m) {
        const uint64_t size = chain[m], prev_size = chain[m - 1];
        const uint64_t tm = far_tiles_per_row(size);
        const std::vector<uint8_t>& next = masks[m];
        const uint8_t* src = slice.data() + prev_offset;
        uint8_t* dst = slice.data() + offset;
        for (uint64_t tz = 0; tz < tm; ++tz)
            for (uint64_t tx = 0; tx < tm; ++tx) {
                if (!next[tz * tm + tx]) continue;
                for (uint64_t z = tz * kFarTile; z < std::min(tz * kFarTile + kFarTile, size); ++z)
                    for (uint64_t x = tx * kFarTile; x < std::min(tx * kFarTile + kFarTile, size); ++x)
                        put_mean_texel(src, prev_size, x, 2 * z, dst + (z * size + x) * 8);
            }
        prev_offset = offset;
        offset += size * size * 8;
    }
}

}  // namespace

std::vector<std::vector<uint8_t>> far_mip_masks(std::span<const uint8_t> mask, uint64_t grid) {
    std::vector<std::vector<uint8_t>> masks;
    masks.emplace_back(mask.begin(), mask.end());
    const auto chain = mip_chain(grid);
    for (size_t m = 1; m < chain.size(); ++m) {
        const uint64_t tm = far_tiles_per_row(chain[m]), tp = far_tiles_per_row(chain[m - 1]);
        std::vector<uint8_t> next(tm * tm, 0);
        for (uint64_t tz = 0; tz < tp; ++tz)
            for (uint64_t tx = 0; tx < tp; ++tx)
                if (masks.back()[tz * tp + tx])
                    next[std::min(tz / 2, tm - 1) * tm + std::min(tx / 2, tm - 1)] = 1;
        masks.push_back(std::move(next));
    }
    return masks;
}

std::vector<std::vector<uint8_t>> bake_far_level_image(std::span<const FarCell> cells, int image,
                                                       std::span<const uint8_t> mask,
                                                       std::span<uint8_t> slice, uint64_t grid,
                                                       float height_offset, float height_scale,
                                                       float cell_size) {
    const uint64_t tiles = far_tiles_per_row(grid);
    for (uint64_t tz = 0; tz < tiles; ++tz)
        for (uint64_t tx = 0; tx < tiles; ++tx)
            if (mask[tz * tiles + tx] == 1)
                bake_tile(cells, image, slice.data(), 0, grid, height_offset, height_scale, cell_size, tx,
                          tz);
    auto masks = far_mip_masks(mask, grid);
    derive_marked_mips(slice, grid, masks);
    return masks;
}

void bake_far_level_rows(std::span<const FarCell> cells, int image, std::span<uint8_t> slice, uint64_t grid,
                         float height_offset, float height_scale, float cell_size, uint64_t row0,
                         uint64_t row1) {
    const uint64_t tiles = far_tiles_per_row(grid);
    for (uint64_t tz = row0; tz < std::min(row1, tiles); ++tz)
        for (uint64_t tx = 0; tx < tiles; ++tx)
            bake_tile(cells, image, slice.data(), 0, grid, height_offset, height_scale, cell_size, tx, tz);
}

void bake_far_tile_row(std::span<const FarCell> cells, int image, std::span<uint8_t> rows, uint64_t grid,
                       float height_offset, float height_scale, float cell_size, uint64_t tz) {
    for (uint64_t tx = 0; tx < far_tiles_per_row(grid); ++tx)
        bake_tile(cells, image, rows.data(), tz * kFarTile, grid, height_offset, height_scale, cell_size, tx,
                  tz);
}

void derive_far_mip_rows(std::span<const uint8_t> above, uint64_t above_size, uint64_t above_first_row,
                         std::span<uint8_t> mip, uint64_t row0, uint64_t row1) {
    const uint64_t size = above_size / 2;
    for (uint64_t z = row0; z < row1; ++z)
        for (uint64_t x = 0; x < size; ++x)
            put_mean_texel(above.data(), above_size, x, 2 * z - above_first_row,
                           mip.data() + (z * size + x) * 8);
}

FarUploads plan_far_uploads(std::span<const std::vector<uint8_t>> masks, uint64_t grid) {
    FarUploads uploads;
    const auto chain = mip_chain(grid);
    uint64_t offset = 0;
    for (size_t i = 0; i < masks.size(); ++i) {
        const size_t m = i % chain.size();
        const uint64_t t = std::min<uint64_t>(chain[m], kFarTile), q = far_tiles_per_row(chain[m]);
        const std::vector<uint8_t>& mask = masks[i];
        for (uint64_t ty = 0; ty < q; ++ty)
            for (uint64_t a = 0; a < q;) {
                if (!mask[ty * q + a]) {
                    ++a;
                    continue;
                }
                uint64_t b = a;
                while (b < q && mask[ty * q + b])
                    ++b;
                uploads.regions.push_back({offset, static_cast<uint32_t>(i / chain.size()),
                                           static_cast<uint32_t>(m), static_cast<uint32_t>(a * t),
                                           static_cast<uint32_t>(ty * t), static_cast<uint32_t>((b - a) * t),
                                           static_cast<uint32_t>(t)});
                offset += (b - a) * t * t * 8;
                a = b;
            }
    }
    uploads.bytes.resize(offset);
    return uploads;
}

void derive_far_mips(std::span<uint8_t> slice, uint64_t grid) {
    const std::vector<uint8_t> all(far_tiles_per_row(grid) * far_tiles_per_row(grid), 1);
    derive_marked_mips(slice, grid, far_mip_masks(all, grid));
}

std::vector<uint8_t> dilate_tile_mask(const std::vector<uint8_t>& dirty, uint64_t tiles) {
    std::vector<uint8_t> out(tiles * tiles, 0);
    const auto t = static_cast<int64_t>(tiles);
    for (int64_t z = 0; z < t; ++z)
        for (int64_t x = 0; x < t; ++x) {
            if (!dirty[static_cast<size_t>(z * t + x)]) continue;
            for (int64_t dz = -1; dz <= 1; ++dz)
                for (int64_t dx = -1; dx <= 1; ++dx)
                    out[static_cast<size_t>(((z + dz + t) % t) * t + (x + dx + t) % t)] = 1;
        }
    return out;
}

}  // namespace mf::world
