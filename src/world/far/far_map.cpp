#include "world/far/far_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/panic.h"
#include "world/far/far_layer.h"

namespace mf::world {

namespace {

// Where a tile of an upload list comes from: the region that holds it, in its list's bytes.
struct TileFrom {
    const FarUploads* list = nullptr;
    const FarUploadRegion* region = nullptr;
};

FarUploads fold_far_uploads(const FarUploads& earlier, const FarUploads& later, uint64_t grid,
                            uint64_t layers) {
    const auto chain = mip_chain(grid);
    auto tile_side = [&](size_t m) { return std::min<uint64_t>(chain[m], kFarTile); };
    // Per image and mip, each tile's source; the later list's regions overwrite the earlier's.
    std::vector<std::vector<TileFrom>> tiles(layers * chain.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        const uint64_t q = far_tiles_per_row(chain[i % chain.size()]);
        tiles[i].resize(q * q);
    }
    for (const FarUploads* list : {&earlier, &later})
        for (const FarUploadRegion& r : list->regions) {
            const uint64_t t = tile_side(r.mip), q = far_tiles_per_row(chain[r.mip]);
            for (uint64_t x = r.x; x < uint64_t{r.x} + r.width; x += t)
                tiles[r.layer * chain.size() + r.mip][(r.y / t) * q + x / t] = {list, &r};
        }
    // The tiles either rewrites, as one list, each tile's bytes from where it last came.
    std::vector<std::vector<uint8_t>> masks(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
        for (const TileFrom& from : tiles[i])
            masks[i].push_back(from.list ? 1 : 0);
    FarUploads out = plan_far_uploads(masks, grid);
    for (const FarUploadRegion& r : out.regions) {
        const uint64_t t = tile_side(r.mip), q = far_tiles_per_row(chain[r.mip]);
        for (uint64_t row = 0; row < t; ++row)
            for (uint64_t x = r.x; x < uint64_t{r.x} + r.width; x += t) {
                const TileFrom& from = tiles[r.layer * chain.size() + r.mip][(r.y / t) * q + x / t];
                std::memcpy(out.bytes.data() + r.offset + (row * r.width + x - r.x) * 8,
                            from.list->bytes.data() + from.region->offset +
                                (row * from.region->width + x - from.region->x) * 8,
                            t * 8);
            }
    }
    return out;
}

// `layer` with the regions of `uploads` written into it.
FarLayer patch_far_layer(const FarLayer& layer, const FarUploads& uploads, uint64_t grid) {
    FarLayer out = layer;
    const uint64_t chunk = far_layer_chunk_bytes(grid);
    const auto chain = mip_chain(grid);
    for (const FarUploadRegion& r : uploads.regions) {
        uint64_t at = r.layer * chunk;
        for (uint32_t m = 0; m < r.mip; ++m)
            at += chain[m] * chain[m] * 8;
        for (uint64_t row = 0; row < r.height; ++row)
            std::memcpy(out.data() + at + ((r.y + row) * chain[r.mip] + r.x) * 8,
                        uploads.bytes.data() + r.offset + row * r.width * 8, uint64_t{r.width} * 8);
    }
    return out;
}

}  // namespace

FarCell far_outside_cell() {
    FarCell c;
    c.height16 = 48;
    c.height = 3;
    c.surface_colour = {40, 60, 70};
    c.strata_colour = {40, 60, 70};
    c.far_tile = 255;
    c.sea = true;
    return c;
}

uint64_t far_grid_for(float view_distance) {
    return view_distance > 900.0f ? 1024 : 512;
}

uint64_t far_level_count_for(uint64_t grid, float view_distance) {
    for (uint64_t k = 1; k <= 4; ++k) {
        const double reach = static_cast<double>(grid) * static_cast<double>(1u << k) * 0.5 -
                             static_cast<double>(2u << k) - 48.0;
        if (reach > static_cast<double>(view_distance) + 96.0) return k;
    }
    return 5;
}

bool far_level_usable(uint64_t grid, size_t level, float d) {
    const float cell = static_cast<float>(far_cell_size(level));
    return d < cell * static_cast<float>(grid) * 0.5f - 2.0f * cell;
}

FarLevelWindow far_level_window(uint64_t grid, size_t level, int32_t centre_x, int32_t centre_z, float view) {
    const int32_t c = far_cell_size(level);
    const int32_t half = static_cast<int32_t>(grid / 2);
    const float ext = view + 400.0f;
    const float cf = static_cast<float>(c);
    FarLevelWindow w;
    w.origin_x = (centre_x - kFarOrigin) / c - half;
    w.origin_z = (centre_z - kFarOrigin) / c - half;
    w.size = static_cast<int32_t>(grid);
    w.min_x = static_cast<int32_t>(std::floor((static_cast<float>(centre_x) - ext - 48.0f) / cf));
    w.min_z = static_cast<int32_t>(std::floor((static_cast<float>(centre_z) - ext - 48.0f) / cf));
    w.max_x = static_cast<int32_t>(std::ceil((static_cast<float>(centre_x) + ext - 48.0f) / cf));
    w.max_z = static_cast<int32_t>(std::ceil((static_cast<float>(centre_z) + ext - 48.0f) / cf));
    w.inner_skip = level != 0;
    return w;
}

std::vector<uint64_t> mip_chain(uint64_t n) {
    std::vector<uint64_t> out{n};
    while (out.back() >= 2)
        out.push_back(out.back() / 2);
    return out;
}

uint64_t far_layer_chunk_bytes(uint64_t grid) {
    uint64_t sum = 0;
    for (uint64_t s : mip_chain(grid))
        sum += s * s * 8;
    return sum;
}

float far_map_height_at(const FarBake& bake, size_t level, float x, float z) {
    if (level >= bake.level_count || bake.grid == 0) return 0.0f;
    const uint64_t grid = bake.grid;
    const uint16_t* heights = nullptr;
    const uint8_t* relief = nullptr;
    if (bake.far_layer)
        relief = bake.far_layer->data() + far_layer_chunk_bytes(grid) * (2 * level + 1);
    else if (bake.heights.size() == bake.level_count * grid * grid)
        heights = bake.heights.data() + level * grid * grid;
    else
        return 0.0f;
    const float c = static_cast<float>(far_cell_size(level));
    const float u = (x - 48.0f) / c - 0.5f, v = (z - 48.0f) / c - 0.5f;
    const float fu = std::floor(u), fv = std::floor(v);
    const auto i0 = static_cast<int32_t>(fu), j0 = static_cast<int32_t>(fv);
    const float tx = u - fu, tz = v - fv;
    auto texel = [&](int32_t i, int32_t j) {
        const size_t at = far_ring_index(grid, i, j);
        uint16_t h;
        if (relief)
            std::memcpy(&h, relief + at * 8 + 6, 2);
        else
            h = heights[at];
        return static_cast<float>(h) / 65535.0f * 255.0f * bake.height_scale + bake.height_offset;
    };
    const float a = texel(i0, j0) + (texel(i0 + 1, j0) - texel(i0, j0)) * tx;
    const float b = texel(i0, j0 + 1) + (texel(i0 + 1, j0 + 1) - texel(i0, j0 + 1)) * tx;
    return a + (b - a) * tz;
}

std::optional<float> far_map_sample_blended(const FarBake& bake, float x, float z, float ref_x, float ref_z) {
    const float d = std::max(std::fabs(x - ref_x), std::fabs(z - ref_z));
    const float near = bake.near_radius;
    const float hi0 = std::max(near + 40.0f, 460.0f), lo0 = std::max(near - 40.0f, 380.0f);
    const float hi1 = std::max(hi0 + 160.0f, 620.0f), lo1 = std::max(hi0 + 20.0f, 480.0f);
    int level;
    float lo, hi;
    if (d < hi0) {
        level = 0, lo = lo0, hi = hi0;
    } else if (d < hi1) {
        level = 1, lo = lo1, hi = hi1;
    } else if (d < 1290.0f) {
        level = 2, lo = 1100.0f, hi = 1290.0f;
    } else {
        level = 3, lo = 2300.0f, hi = 2630.0f;
    }
    const float t = std::clamp((d - lo) / (hi - lo), 0.0f, 1.0f);
    const float s = static_cast<float>(level) + t;
    const auto k = static_cast<size_t>(std::floor(s));
    const size_t n = bake.level_count;
    if (n == 0) return std::nullopt;
    const size_t l = std::min(k, n - 1);
    const float f = k + 1 < n ? s - static_cast<float>(k) : 0.0f;
    const float dc = std::max(std::fabs(x - static_cast<float>(bake.centre_x)),
                              std::fabs(z - static_cast<float>(bake.centre_z)));
    if (far_level_usable(bake.grid, l, dc)) {
        const float h = far_map_height_at(bake, l, x, z);
        if (f > 0.0f && l + 1 < n && far_level_usable(bake.grid, l + 1, dc))
            return h + f * (far_map_height_at(bake, l + 1, x, z) - h);
        return h;
    }
    for (size_t m = l + 1; m < n; ++m)
        if (far_level_usable(bake.grid, m, dc)) return far_map_height_at(bake, m, x, z);
    return std::nullopt;
}

std::shared_ptr<const FarBake> fold_far_bakes(const FarBake& earlier, std::shared_ptr<const FarBake> later) {
    if (!later->uploads) return later;
    // A bake that changes tiles follows one of its own shape.
    if (later->grid != earlier.grid || later->level_count != earlier.level_count)
        panic("far bakes of two shapes folded");
    auto folded = std::make_shared<FarBake>(*later);
    if (later->far_layer) {
        folded->uploads.reset();
    } else if (!earlier.uploads) {
        if (!earlier.far_layer) panic("a whole far bake without its images");
        folded->far_layer = std::make_shared<const FarLayer>(
            patch_far_layer(*earlier.far_layer, *later->uploads, later->grid));
        folded->uploads.reset();
    } else {
        folded->uploads =
            fold_far_uploads(*earlier.uploads, *later->uploads, later->grid, 2 * later->level_count);
    }
    return folded;
}

void recentre_far_map(FarMap& map, int32_t dx, int32_t dz) {
    if (!map.built) return;
    const auto g = static_cast<int64_t>(map.grid);
    for (size_t level = 0; level < map.level_windows.size(); ++level) {
        const int32_t c = far_cell_size(level);
        const int32_t ex = dx / c, ez = dz / c;  // truncating: a remainder is lost
        FarLevelWindow& w = map.level_windows[level];
        w.origin_x += ex, w.min_x += ex, w.max_x += ex;
        w.origin_z += ez, w.min_z += ez, w.max_z += ez;
        const int64_t rx = ((ex % g) + g) % g, rz = ((ez % g) + g) % g;
        if (rx == 0 && rz == 0) continue;
        if (level >= map.level_cells.size() || map.level_cells[level].size() != static_cast<size_t>(g * g))
            continue;
        const std::vector<FarCell> copy = map.level_cells[level];
        auto& cells = map.level_cells[level];
        for (int64_t j = 0; j < g; ++j)
            for (int64_t i = 0; i < g; ++i)
                cells[static_cast<size_t>(((j + rz) % g) * g + (i + rx) % g)] =
                    copy[static_cast<size_t>(j * g + i)];
    }
    // The next build rebakes every tile: the shown tiles' hashes no longer match their places.
    map.shown_tiles.clear();
    map.force_full = true;
}

}  // namespace mf::world
