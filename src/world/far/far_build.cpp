#include "world/far/far_build.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "base/hash.h"
#include "base/num.h"
#include "base/panic.h"
#include "base/scope.h"
#include "base/thread.h"
#include "world/far/far_cell.h"
#include "world/far/far_layer.h"
#include "world/far/far_pool.h"

namespace mf::world {

namespace {

struct Pending {
    size_t index = 0;
    int32_t x = 0;
    int32_t z = 0;
};

// Runs fn(k) for k in [0, n) on scoped threads below normal priority; a failed thread fails the
// build with `what`.
template <class F>
void run_scoped(size_t n, const char* what, F fn) {
    std::vector<JoinHandle<void>> threads;
    threads.reserve(n);
    bool spawn_failed = false;
    for (size_t k = 0; k < n; ++k) {
        auto started = spawn_named(
            std::string(), [&fn, k] { fn(k); }, SpawnOptions{.below_normal_priority = true});
        if (!started) {
            spawn_failed = true;
            break;
        }
        threads.push_back(std::move(*started));
    }
    bool failed = spawn_failed;
    for (auto& t : threads)
        failed |= !t.join().has_value();
    if (failed) panic(what);
}

int32_t wrap_cell(int32_t origin, int64_t ring, int64_t grid) {
    return static_cast<int32_t>(origin + base::floor_mod<int64_t>(ring - origin, grid));
}

// Cells of one level to sample or copy, scanned in bands of rows.
std::vector<Pending> scan_far_level(std::vector<FarCell>& cells, uint64_t grid, const FarLevelWindow& win,
                                    const std::optional<FarLevelWindow>& prev, size_t threads) {
    const size_t band = (grid + threads - 1) / threads;
    const size_t bands = (grid + band - 1) / band;
    std::vector<std::vector<Pending>> lists(bands);
    const FarCell outside = far_outside_cell();
    const auto g = static_cast<int64_t>(grid);
    run_scoped(bands, "far map scan", [&](size_t b) {
        const size_t row0 = b * band, row1 = std::min<size_t>(row0 + band, grid);
        for (size_t row = row0; row < row1; ++row)
            for (size_t col = 0; col < grid; ++col) {
                const int32_t x = wrap_cell(win.origin_x, static_cast<int64_t>(col), g);
                const int32_t z = wrap_cell(win.origin_z, static_cast<int64_t>(row), g);
                enum { New, Stale, Skipped, Valid } cls;
                if (!prev || !prev->contains(x, z))
                    cls = New;
                else if (!prev->in_bounds(x, z))
                    cls = Stale;
                else if (prev->inner_skip && prev->in_inner_half(x, z))
                    cls = Skipped;
                else
                    cls = Valid;
                const size_t index = row * grid + col;
                if (!win.in_bounds(x, z)) {
                    if (cls != Stale) cells[index] = outside;
                } else if (win.inner_skip && win.in_inner_half(x, z)) {
                } else if (cls != Valid) {
                    lists[b].push_back({index, x, z});
                }
            }
    });
    std::vector<Pending> out;
    for (auto& l : lists)
        out.insert(out.end(), l.begin(), l.end());
    return out;
}

void paint_trees(FarMap& map, size_t level, const FarLevelWindow& win, const std::vector<uint8_t>& written,
                 uint64_t seed, uint64_t& trees_painted) {
    const uint64_t grid = map.grid;
    const int32_t c = far_cell_size(level);
    const float cf = static_cast<float>(c);
    const auto g = static_cast<int64_t>(grid);
    // Sorted, distinct lists (as ordered sets give them) in two allocations instead of one a cell.
    auto sorted_distinct = [](std::vector<std::pair<int32_t, int32_t>>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    std::vector<std::pair<int32_t, int32_t>> blocks;
    for (size_t r = 0; r < written.size(); ++r) {
        if (!written[r]) continue;
        const int32_t x = wrap_cell(win.origin_x, static_cast<int64_t>(r % grid), g);
        const int32_t z = wrap_cell(win.origin_z, static_cast<int64_t>(r / grid), g);
        if (blocks.empty() || blocks.back() != std::pair{z >> 5, x >> 5}) blocks.push_back({z >> 5, x >> 5});
    }
    sorted_distinct(blocks);
    std::vector<std::vector<FarTree>> lists;
    if (far_map_wraps(seed)) {
        // Tiles of the repeating square, so that the trees and their painting order are those of
        // a map a whole period away.
        std::vector<FarTreeTileCopy> copies;
        for (const auto& [bz, bx] : blocks) {
            const int32_t x0 = bx * 32 * c + 48 - 12, z0 = bz * 32 * c + 48 - 12;
            wrapped_tree_tiles(x0, z0, x0 + 32 * c + 24, z0 + 32 * c + 24, copies);
        }
        std::sort(copies.begin(), copies.end());
        copies.erase(std::unique(copies.begin(), copies.end()), copies.end());
        lists = far_pool_run(std::move(copies), std::make_shared<const uint64_t>(seed),
                             far_wrapped_tree_spots_job);
    } else {
        std::vector<std::pair<int32_t, int32_t>> items;
        for (const auto& [bz, bx] : blocks) {
            const int32_t x0 = bx * 32 * c + 48 - 12, x1 = x0 + 32 * c + 24;
            const int32_t z0 = bz * 32 * c + 48 - 12, z1 = z0 + 32 * c + 24;
            for (int32_t row = base::floor_div(z0, kFarTreeCell); row <= base::floor_div(z1, kFarTreeCell);
                 ++row)
                for (int32_t col = base::floor_div(x0, kFarTreeCell);
                     col <= base::floor_div(x1, kFarTreeCell); ++col)
                    items.push_back({row, col});
        }
        sorted_distinct(items);
        lists = far_pool_run(std::move(items), std::make_shared<const uint64_t>(seed), far_tree_spots_job);
    }
    auto& cells = map.level_cells[level];
    for (const auto& list : lists)
        for (const FarTree& tree : list) {
            const float tx = static_cast<float>(tree.x) + 0.5f, tz = static_cast<float>(tree.z) + 0.5f;
            const int32_t column = base::floor_to<int32_t>((tx - 48.0f) / cf),
                          row = base::floor_to<int32_t>((tz - 48.0f) / cf);
            const auto k = static_cast<int32_t>(std::ceil(tree.radius / cf));
            bool painted = false;
            for (int32_t j = row - (k + 1); j <= row + k + 1; ++j)
                for (int32_t i = column - (k + 1); i <= column + k + 1; ++i) {
                    if (!win.in_bounds(i, j) || !win.contains(i, j)) continue;
                    if (level == 1 && win.in_inner_half(i, j)) continue;
                    const size_t index = far_ring_index(grid, i, j);
                    if (!written[index]) continue;
                    FarCell& cell = cells[index];
                    const float dx = (static_cast<float>(i) + 0.5f) * cf + 48.0f - tx;
                    const float dz = (static_cast<float>(j) + 0.5f) * cf + 48.0f - tz;
                    const float d = std::sqrt(dx * dx + dz * dz) / tree.radius;
                    const float a = std::clamp((1.0f - d) * tree.radius / cf + 0.5f, 0.0f, 1.0f);
                    if (!(a > 0.0f) || cell.sea || cell.lake) continue;
                    painted = true;
                    const float md = std::min(d, 1.0f);
                    const float dome = (std::sqrt(1.0f - md * md) * 0.45f + 0.55f) * tree.height;
                    const float cover = static_cast<float>(cell.tree_cover) / 255.0f;
                    const float top = static_cast<float>(cell.canopy) * 0.25f;
                    if (!(a > cover || dome > top)) continue;
                    const float factor = dome > top ? a : a - cover;
                    for (int ch = 0; ch < 3; ++ch) {
                        const float v = cell.surface_colour[ch];
                        cell.surface_colour[ch] = static_cast<uint8_t>(std::clamp(
                            base::saturating_cast<int32_t>(std::round((tree.colour[ch] - v) * factor + v)), 0,
                            255));
                    }
                    cell.tree_cover = static_cast<uint8_t>(std::clamp(
                        base::saturating_cast<int32_t>(std::round(std::max(cover, a) * 255.0f)), 0, 255));
                    cell.canopy = static_cast<uint8_t>(std::clamp(
                        base::saturating_cast<int32_t>(std::round(std::max(top, dome * a) * 4.0f)), 0, 255));
                }
            trees_painted += painted;
        }
}

// One hash per 16 × 16 tile of a level's shown cells, over every field of every cell.
std::vector<uint64_t> hash_far_tiles(const std::vector<FarCell>& cells, uint64_t grid, size_t threads) {
    const uint64_t tiles = far_tiles_per_row(grid);
    const size_t rows = std::max<size_t>((tiles + threads - 1) / threads, 1);
    const size_t chunks = (tiles + rows - 1) / rows;
    std::vector<uint64_t> hashes(tiles * tiles, 0);
    run_scoped(chunks, "far map diff", [&](size_t k) {
        for (size_t r = k * rows; r < std::min<size_t>((k + 1) * rows, tiles); ++r)
            for (size_t t = 0; t < tiles; ++t) {
                uint64_t h = base::kFnvOffset;
                for (size_t z = 16 * r; z < std::min<size_t>(16 * r + 16, grid); ++z)
                    for (size_t x = 16 * t; x < std::min<size_t>(16 * t + 16, grid); ++x) {
                        const FarCell& c = cells[z * grid + x];
                        const std::array<uint8_t, 17> bytes{
                            static_cast<uint8_t>(c.height16),
                            static_cast<uint8_t>(static_cast<uint16_t>(c.height16) >> 8),
                            static_cast<uint8_t>(c.height),
                            static_cast<uint8_t>(static_cast<uint16_t>(c.height) >> 8),
                            c.biome,
                            c.surface_colour[0],
                            c.surface_colour[1],
                            c.surface_colour[2],
                            c.tree_cover,
                            c.canopy,
                            c.strata_colour[0],
                            c.strata_colour[1],
                            c.strata_colour[2],
                            c.far_tile,
                            static_cast<uint8_t>(c.sea),
                            static_cast<uint8_t>(c.lake),
                            static_cast<uint8_t>(c.tree_ground)};
                        h = base::fnv1a64(std::as_bytes(std::span(bytes)), h);
                    }
                hashes[r * tiles + t] = h;
            }
    });
    return hashes;
}

// Swaps the cells of the inner half of a level's window (side grid / 2, from offset grid / 4 on
// both axes) with `inner`, laid out row by row from the half's first corner.
void swap_inner_half(std::vector<FarCell>& cells, std::vector<FarCell>& inner, uint64_t grid,
                     const FarLevelWindow& win) {
    const int32_t side = win.size / 2, quarter = win.size / 4;
    for (int32_t dz = 0; dz < side; ++dz)
        for (int32_t dx = 0; dx < side; ++dx)
            std::swap(cells[far_ring_index(grid, win.origin_x + quarter + dx, win.origin_z + quarter + dz)],
                      inner[static_cast<size_t>(dz) * static_cast<size_t>(side) + static_cast<size_t>(dx)]);
}

// Calls fn(level, shown) for each level, finest first, with its shown cells: the kept cells with
// the coarse levels' inner halves filled from the finer level's shown cells. They are swapped in
// for as long as the level is read and the next level is filled from it, then swapped back: a
// whole copy per level would cost 16 MiB at the 1024 grid, and two live at once.
template <class F>
void for_each_shown_level(FarMap& map, uint64_t grid, size_t threads, F fn) {
    // The kept inner-half cells of the level whose shown cells are swapped in, if any.
    std::optional<size_t> swapped;
    std::vector<FarCell> kept_inner;
    const base::OnExit restore([&] {
        if (swapped)
            swap_inner_half(map.level_cells[*swapped], kept_inner, grid, map.level_windows[*swapped]);
    });
    for (size_t level = 0; level < map.level_count; ++level) {
        if (level > 0) {
            const FarLevelWindow& win = map.level_windows[level];
            const std::vector<FarCell>& finer = map.level_cells[level - 1];
            const int32_t side = win.size / 2, quarter = win.size / 4;
            std::vector<FarCell> inner(static_cast<size_t>(side) * static_cast<size_t>(side));
            const size_t band = (static_cast<size_t>(side) + threads - 1) / threads;
            run_scoped((static_cast<size_t>(side) + band - 1) / band, "far map fill", [&](size_t b) {
                for (size_t dz = b * band; dz < std::min<size_t>(b * band + band, side); ++dz)
                    for (size_t dx = 0; dx < static_cast<size_t>(side); ++dx) {
                        const int32_t x = win.origin_x + quarter + static_cast<int32_t>(dx);
                        const int32_t z = win.origin_z + quarter + static_cast<int32_t>(dz);
                        auto child = [&](int32_t cx, int32_t cz) -> const FarCell& {
                            return finer[far_ring_index(grid, 2 * x + cx, 2 * z + cz)];
                        };
                        inner[dz * static_cast<size_t>(side) + dx] =
                            merge_far_cells(child(0, 0), child(1, 0), child(0, 1), child(1, 1));
                    }
            });
            // The finer level is read no more: its kept cells go back before this level's go out.
            if (swapped)
                swap_inner_half(map.level_cells[*swapped], kept_inner, grid, map.level_windows[*swapped]);
            swapped.reset();
            swap_inner_half(map.level_cells[level], inner, grid, win);
            kept_inner = std::move(inner);
            swapped = level;
        }
        fn(level, std::as_const(map.level_cells[level]));
    }
    if (swapped) swap_inner_half(map.level_cells[*swapped], kept_inner, grid, map.level_windows[*swapped]);
    swapped.reset();
}

// Writes the texels of the regions of image `layer`, mip `mip` (side `size`) that lie in texel
// rows [row0, row1) from `rows`, which holds those rows of the mip. Threads may write the rows of
// distinct regions at once.
void copy_upload_rows(FarUploads& uploads, uint32_t layer, uint32_t mip, std::span<const uint8_t> rows,
                      uint64_t size, uint64_t row0, uint64_t row1) {
    uint8_t* bytes = uploads.bytes.data();
    for (const FarUploadRegion& r : uploads.regions) {
        if (r.layer != layer || r.mip != mip) continue;
        for (uint64_t z = std::max<uint64_t>(r.y, row0); z < std::min<uint64_t>(r.y + r.height, row1); ++z)
            std::memcpy(bytes + r.offset + (z - r.y) * r.width * 8,
                        rows.data() + ((z - row0) * size + r.x) * 8, uint64_t{r.width} * 8);
    }
}
}  // namespace

size_t far_band_threads() {
    return far_worker_count();
}

FarBake build_far_map(FarMap& map, uint64_t seed, int32_t centre_x, int32_t centre_z, float view_distance,
                      float near_radius, float inner_radius, FarBakeImages images) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const uint64_t grid = far_grid_for(view_distance);
    const uint64_t n = far_level_count_for(grid, view_distance);
    const size_t threads = far_band_threads();
    const bool reusable = map.built && map.grid == grid && map.level_count == n;
    const bool force_full = std::exchange(map.force_full, false);
    const bool coarse = std::exchange(map.coarse_request, false);
    if (std::exchange(map.last_coarse, coarse)) map.level_windows.clear();
    if (!reusable) {
        map.built = true;
        map.grid = grid;
        map.level_count = n;
        map.level_windows.clear();
        map.level_cells.assign(n, std::vector<FarCell>(grid * grid));
    }
    FarBake bake;
    for (size_t level = 0; level < n; ++level) {
        const int32_t c = far_cell_size(level);
        const FarLevelWindow win = far_level_window(grid, level, centre_x, centre_z, view_distance);
        std::optional<FarLevelWindow> prev;
        if (level < map.level_windows.size()) prev = map.level_windows[level];
        auto& cells = map.level_cells[level];
        std::vector<Pending> pending = scan_far_level(cells, grid, win, prev, threads);

        std::vector<Pending> samples, copies;
        if (coarse) {
            std::vector<uint8_t> marked(grid * grid, 0);
            for (const auto& p : pending)
                marked[p.index] = 1;
            for (const auto& p : pending) {
                const int32_t px = p.x & ~1, pz = p.z & ~1;
                const bool odd = (p.x & 1) || (p.z & 1);
                const bool parent_ok = win.contains(px, pz) && win.in_bounds(px, pz) &&
                                       marked[far_ring_index(grid, px, pz)] &&
                                       (level == 0 || !win.in_inner_half(px, pz));
                (odd && parent_ok ? copies : samples).push_back(p);
            }
        } else {
            samples = std::move(pending);
        }
        std::sort(samples.begin(), samples.end(), [](const Pending& a, const Pending& b) {
            return std::tuple(base::floor_div(a.z, 32), base::floor_div(a.x, 32), a.z, a.x) <
                   std::tuple(base::floor_div(b.z, 32), base::floor_div(b.x, 32), b.z, b.x);
        });
        std::vector<std::pair<int32_t, int32_t>> items;
        items.reserve(samples.size());
        for (const auto& p : samples)
            items.emplace_back(p.x, p.z);
        if (!samples.empty()) {
            int32_t x0 = samples[0].x, x1 = x0, z0 = samples[0].z, z1 = z0;
            for (const auto& p : samples) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
            }
            if (auto token = current_far_cancel(); token && token->cancelled.load()) throw FarBakeCancelled{};
            await_far_rivers(seed, c * x0 + kFarOrigin, c * z0 + kFarOrigin, c * (x1 + 1) + kFarOrigin,
                             c * (z1 + 1) + kFarOrigin);
        }
        auto context =
            std::make_shared<const FarCellContext>(FarCellContext{seed, level, static_cast<float>(c)});
        auto results = far_pool_run(std::move(items), context, far_cell_job);
        std::vector<uint8_t> written(grid * grid, 0);
        for (size_t i = 0; i < samples.size(); ++i) {
            cells[samples[i].index] = results[i];
            written[samples[i].index] = 1;
        }
        for (const auto& p : copies) {
            cells[p.index] = cells[far_ring_index(grid, p.x & ~1, p.z & ~1)];
            written[p.index] = 1;
        }
        if (c >= 8) {
            std::vector<std::pair<uint64_t, FarCell>> forest;
            for (size_t r = 0; r < written.size(); ++r)
                if (written[r]) forest.emplace_back(r, cells[r]);
            auto fctx =
                std::make_shared<const FarForestContext>(FarForestContext{seed, win, static_cast<float>(c)});
            auto blended = far_pool_run(forest, fctx, far_forest_job);
            for (size_t i = 0; i < forest.size(); ++i) {
                cells[forest[i].first] = blended[i].cell;
                bake.forest_trees += blended[i].expected;
            }
        } else {
            paint_trees(map, level, win, written, seed, bake.trees_painted);
        }
        if (level < map.level_windows.size())
            map.level_windows[level] = win;
        else
            map.level_windows.push_back(win);
        bake.cells_sampled += samples.size();
    }
    bake.cells_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    // A full bake hands over its level images whole. Otherwise the tile hashes say which tiles
    // changed and only those are uploaded; the images are baked whole into a fresh buffer only for
    // a caller that reads them on the CPU, else a tile row at a time straight into the upload list
    // (kept between builds, or baked whole each time, they cost as much memory again as the image
    // on the device: 16 MiB at the default view, 43 MiB at the 1024 grid).
    const bool full = force_full || !reusable;
    const uint64_t chunk = far_layer_chunk_bytes(grid);
    if (!reusable) map.shown_tiles.clear();
    map.shown_tiles.resize(n);
    const uint64_t tiles = far_tiles_per_row(grid);
    std::vector<std::vector<std::vector<uint8_t>>> rewritten(n);
    for_each_shown_level(map, grid, threads, [&](size_t level, const std::vector<FarCell>& shown) {
        std::vector<uint64_t> hashes = hash_far_tiles(shown, grid, threads);
        if (!full) {
            std::vector<uint8_t> dirty(tiles * tiles, 1);
            if (map.shown_tiles[level].size() == hashes.size())
                for (size_t t = 0; t < hashes.size(); ++t)
                    dirty[t] = hashes[t] != map.shown_tiles[level][t];
            rewritten[level] = far_mip_masks(dilate_tile_mask(dirty, tiles), grid);
        }
        map.shown_tiles[level] = std::move(hashes);
    });
    std::optional<FarUploads> uploads;
    if (!full) {
        // Both images of a level rewrite the same tiles.
        std::vector<std::vector<uint8_t>> masks;
        for (size_t k = 0; k < 2 * n; ++k)
            masks.insert(masks.end(), rewritten[k / 2].begin(), rewritten[k / 2].end());
        uploads = plan_far_uploads(masks, grid);
    }
    std::shared_ptr<FarLayer> layer;
    if (full || images == FarBakeImages::Whole) layer = std::make_shared<FarLayer>(2 * n * chunk);
    // The horizon mesh reads only the heights: a quarter of the relief image's mip 0, about a tenth
    // of the whole layer.
    if (!layer && images == FarBakeImages::Heights) bake.heights.resize(n * grid * grid);

    const size_t per_image = std::max<size_t>(threads / 2, 1);
    const size_t rows = std::max<size_t>((tiles + per_image - 1) / per_image, 1);
    const size_t bands = (tiles + rows - 1) / rows;
    const auto chain = mip_chain(grid);
    for_each_shown_level(map, grid, threads, [&](size_t level, const std::vector<FarCell>& shown) {
        const float cell = static_cast<float>(far_cell_size(level));
        if (layer) {
            run_scoped(2 * bands, "far map layer", [&](size_t k) {
                const size_t image = k % 2, b = k / 2;
                std::span<uint8_t> slice(layer->data() + (2 * level + image) * chunk, chunk);
                bake_far_level_rows(shown, static_cast<int>(image), slice, grid, kFarHeightOffset,
                                    kFarHeightScale, cell, b * rows, b * rows + rows);
            });
            run_scoped(2, "far map mips", [&](size_t image) {
                const std::span<uint8_t> slice(layer->data() + (2 * level + image) * chunk, chunk);
                derive_far_mips(slice, grid);
                if (!uploads) return;
                uint64_t at = 0;
                for (size_t m = 0; m < chain.size(); ++m) {
                    copy_upload_rows(*uploads, static_cast<uint32_t>(2 * level + image),
                                     static_cast<uint32_t>(m), slice.subspan(at), chain[m], 0, chain[m]);
                    at += chain[m] * chain[m] * 8;
                }
            });
            return;
        }
        if (!bake.heights.empty()) {
            uint16_t* level_heights = bake.heights.data() + level * grid * grid;
            run_scoped(bands, "far map heights", [&](size_t b) {
                for (uint64_t z = b * rows * kFarTile; z < std::min((b * rows + rows) * kFarTile, grid); ++z)
                    for (uint64_t x = 0; x < grid; ++x)
                        level_heights[z * grid + x] =
                            far_height_texel(shown[z * grid + x], kFarHeightOffset, kFarHeightScale);
            });
        }
        // No tile of the level changed: nothing of it is baked.
        if (std::ranges::find(rewritten[level][0], uint8_t{1}) == rewritten[level][0].end()) return;
        // Each image's mips below the first, laid out as the mip chain of half the grid; mip 1 is
        // derived as the tile rows of mip 0 are baked, the smaller ones from it once it is whole.
        std::array<std::vector<uint8_t>, 2> below;
        for (auto& b : below)
            b.resize(chunk - grid * grid * 8);
        run_scoped(2 * bands, "far map layer", [&](size_t k) {
            const size_t image = k % 2, b = k / 2;
            const auto index = static_cast<uint32_t>(2 * level + image);
            std::vector<uint8_t> row(kFarTile * grid * 8);
            for (uint64_t tz = b * rows; tz < std::min<uint64_t>(b * rows + rows, tiles); ++tz) {
                bake_far_tile_row(shown, static_cast<int>(image), row, grid, kFarHeightOffset,
                                  kFarHeightScale, cell, tz);
                const uint64_t z0 = tz * kFarTile, z1 = std::min(z0 + kFarTile, grid);
                copy_upload_rows(*uploads, index, 0, row, grid, z0, z1);
                if (chain.size() > 1) derive_far_mip_rows(row, grid, z0, below[image], z0 / 2, z1 / 2);
            }
        });
        run_scoped(2, "far map mips", [&](size_t image) {
            if (chain.size() < 2) return;
            derive_far_mips(below[image], chain[1]);
            uint64_t at = 0;
            for (size_t m = 1; m < chain.size(); ++m) {
                copy_upload_rows(*uploads, static_cast<uint32_t>(2 * level + image), static_cast<uint32_t>(m),
                                 std::span<const uint8_t>(below[image]).subspan(at), chain[m], 0, chain[m]);
                at += chain[m] * chain[m] * 8;
            }
        });
    });
    bake.uploads = std::move(uploads);

    bake.far_layer = std::move(layer);
    bake.grid = grid;
    bake.centre_x = centre_x;
    bake.centre_z = centre_z;
    bake.level_count = n;
    bake.near_radius = near_radius;
    bake.inner_radius = inner_radius;
    bake.build_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return bake;
}

FarMapOutput far_map_thread(FarMapJob job) {
    lower_current_thread_priority();
    set_current_far_cancel(job.cancel);
    const int32_t centre_x = 96 * job.cell_i + 48, centre_z = 96 * job.cell_j + 48;
    FarMapOutput out;
    // The horizon mesh reads the heights; the far-voxel tiles, drawing the land instead, nothing.
    out.bake = build_far_map(job.map, job.seed, centre_x, centre_z, static_cast<float>(job.view_distance),
                             job.near_radius, job.inner_radius,
                             job.skip_horizon ? FarBakeImages::Changes : FarBakeImages::Heights);
    if (!job.skip_horizon) {
        const auto start = std::chrono::steady_clock::now();
        out.mesh = bake_horizon(job.seed, centre_x, centre_z, static_cast<float>(job.view_distance), out.bake,
                                job.cards);
        out.bake.horizon_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        out.bake.horizon_cells = out.mesh.vertices.size() - 4 * out.mesh.cards;
        out.bake.horizon_samples = out.mesh.indices.size() / 6;
        // Read by the mesh only: the bake goes on to the device without them.
        out.bake.heights = std::vector<uint16_t>();
    }
    out.cell_i = job.cell_i;
    out.cell_j = job.cell_j;
    out.view_distance = job.view_distance;
    out.near_radius_blocks = job.near_radius_blocks;
    out.inner_radius_blocks = job.inner_radius_blocks;
    out.map = std::move(job.map);
    out.cards = std::move(job.cards);
    return out;
}

}  // namespace mf::world
