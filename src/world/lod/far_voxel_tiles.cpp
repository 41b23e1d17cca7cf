#include "world/lod/far_voxel_tiles.h"

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/noise.h"
#include "world/far/far_cell.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_layout.h"
#include "world/lod/face_light.h"
#include "world/lod/far_cache.h"
#include "world/lod/far_samples.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

using base::floor_div;

constexpr uint8_t kLeavesTile = 8;
constexpr uint8_t kLogSideTile = 6;
constexpr uint8_t kSnowTile = 96;
constexpr std::array<uint8_t, 3> kNeutral = {128, 128, 128};
constexpr std::array<uint8_t, 5> kFlatDetail = {1, 1, 1, 1, 1};

int16_t to_i16(double v) {
    return base::saturating_cast<int16_t>(v);
}
// Nearest, halves away from zero.
double round_away(double v) {
    return std::round(v);
}

std::array<uint8_t, 3> colour_bytes(uint32_t packed) {
    return {static_cast<uint8_t>(packed & 0xFF), static_cast<uint8_t>((packed >> 8) & 0xFF),
            static_cast<uint8_t>((packed >> 16) & 0xFF)};
}

uint8_t top_tile_of(Block b) {
    return static_cast<uint8_t>(block_face_tile(b, 1, 1));
}
uint8_t side_tile_of(Block b) {
    return static_cast<uint8_t>(block_face_tile(b, 0, 1));
}

std::array<uint8_t, 3> leaf_tint(const std::array<float, 3>& colour) {
    return far_tint(colour, colour_bytes(block_color(Block::Leaves)), 1.0f);
}

bool unbounded_biomes(uint64_t seed) {
    return world_kind_of_seed(seed) == WorldKind::Biomes && !map_limit_enabled(seed);
}

// Raises a dry, shown column to a canopy top.
void raise_to_canopy(FarVoxelColumn& c, int64_t top, const std::array<uint8_t, 3>& tint, bool snowy) {
    if ((c.flags & kFarEmpty) || c.height < c.water || c.height >= top) return;
    c.height = to_i16(static_cast<double>(top));
    c.flags |= kFarCanopy;
    c.face_detail = kFlatDetail;
    c.side_tile = kLeavesTile;
    c.under_tile = kLeavesTile;
    c.deep_tile = kLogSideTile;
    c.side_tint = tint;
    if (snowy) {
        c.top_tile = kSnowTile;
        c.top_tint = kNeutral;
    } else {
        c.top_tile = kLeavesTile;
        c.top_tint = tint;
    }
}

struct Build {
    uint64_t seed = 0;
    FarVoxelKey key;
    bool quick = false;
    int32_t size = 0;
    int32_t cell = 0;
    int32_t ox = 0, oz = 0;  // tile origin
    int32_t gx = 0, gz = 0;  // grid origin, one cell before it
    int32_t px = 0, pz = 0;
    std::vector<FarColumnSample> grid;  // level 0: 68 × 68 from (ox − 2, oz − 2)
    std::vector<FarColumnSample> medians;
    FarVoxelTile tile;
};

constexpr int32_t kGrid0 = 68;

const FarColumnSample& grid0_at(const Build& b, int32_t x, int32_t z) {
    return b.grid[static_cast<std::size_t>((x - b.ox + 2) + kGrid0 * (z - b.oz + 2))];
}

FarColumnSample sample_at(const Build& b, int32_t x, int32_t z) {
    if (!b.grid.empty()) {
        const int64_t dx = int64_t{x} - b.ox + 2, dz = int64_t{z} - b.oz + 2;
        if (dx >= 0 && dz >= 0 && dx < kGrid0 && dz < kGrid0) return grid0_at(b, x, z);
    }
    return sample_far_column(b.seed, x, z);
}

void land_column(Build& b, int32_t i, int32_t j) {
    const int32_t X = b.gx + i * b.cell + b.px;
    const int32_t Z = b.gz + j * b.cell + b.pz;
    std::array<FarColumnSample, 4> samples;
    const std::array<std::pair<int32_t, int32_t>, 4> points = {
        {{X, Z}, {X + 1, Z}, {X, Z + 1}, {X + 1, Z + 1}}};
    const std::size_t n = b.quick ? 1 : 4;
    for (std::size_t k = 0; k < n; ++k)
        samples[k] = sample_at(b, points[k].first, points[k].second);
    const auto index = static_cast<std::size_t>(i + kFarTileColumns * j);
    b.tile.columns[index] = far_land_column(std::span(samples.data(), n), b.quick, b.medians[index]);
}

// ---- face light ----

OccluderMap trunk_map(const Build& b) {
    OccluderMap map;
    std::vector<FarTileTree> trees;
    const int32_t x0 = floor_div(b.ox - 2, 11), x1 = floor_div(b.ox + b.size + 2, 11);
    const int32_t z0 = floor_div(b.oz - 2, 11), z1 = floor_div(b.oz + b.size + 2, 11);
    for (int32_t cz = z0; cz <= z1; ++cz)
        for (int32_t cx = x0; cx <= x1; ++cx)
            far_tile_trees(b.seed, cx, cz, trees);
    for (const FarTileTree& t : trees)
        map[{t.x, t.z}] = t.y + static_cast<int32_t>(std::ceil(std::max(t.trunk_height, 2.0f)));
    return map;
}

void face_light(Build& b) {
    const OccluderMap occluders = trunk_map(b);
    std::vector<ColumnFaces> faces(kFarColumnCount);
    if (b.key.lod == 2) {
        for (int32_t j = 1; j <= 32; ++j) {
            for (int32_t i = 1; i <= 32; ++i) {
                const int32_t X = b.gx + i * b.cell + b.px, Z = b.gz + j * b.cell + b.pz;
                const LodHeightGrid grid = build_lod_grid(b.seed, X - 2, Z - 2, 6);
                ColumnFaces& f = faces[static_cast<std::size_t>(i + kFarTileColumns * j)];
                light_far_column(occluders, X, Z, grid, f);
                light_far_column(occluders, X + 1, Z, grid, f);
                light_far_column(occluders, X, Z + 1, grid, f);
                light_far_column(occluders, X + 1, Z + 1, grid, f);
            }
        }
    } else {
        LodHeightGrid grid;
        if (b.key.lod == 0) {
            std::vector<LodSample> samples;
            std::vector<Block> surfaces;
            samples.reserve(b.grid.size());
            surfaces.reserve(b.grid.size());
            for (const FarColumnSample& s : b.grid) {
                if (s.state == kSampleOutside) {
                    samples.push_back({kOutsideHeight, 0, 0, 0});
                    surfaces.push_back(Block::Air);
                } else {
                    samples.push_back({s.height, s.gap_bottom, s.gap_top, 0});
                    surfaces.push_back(s.surface_block);
                }
            }
            grid = lod_grid_from_samples(b.seed, b.ox - 2, b.oz - 2, kGrid0, std::move(samples), surfaces);
        } else {
            grid = build_lod_grid(b.seed, b.ox - 2, b.oz - 2, b.size + 4);
        }
        for (int32_t wz = b.oz; wz < b.oz + b.size; ++wz) {
            const int32_t j = floor_div(wz - b.oz, b.cell) + 1;
            for (int32_t wx = b.ox; wx < b.ox + b.size; ++wx) {
                const int32_t i = floor_div(wx - b.ox, b.cell) + 1;
                light_far_column(occluders, wx, wz, grid,
                                 faces[static_cast<std::size_t>(i + kFarTileColumns * j)]);
            }
        }
    }
    for (std::size_t k = 0; k < kFarColumnCount; ++k)
        b.tile.columns[k].face_detail = pack_face_detail(faces[k]);
    // Side bytes left unmeasured take the neighbour's on that side, as it was before the fill.
    const std::vector<FarVoxelColumn> before = b.tile.columns;
    const auto at = [&](int32_t i, int32_t j) -> const FarVoxelColumn& {
        return before[static_cast<std::size_t>(i + kFarTileColumns * j)];
    };
    for (int32_t j = 1; j <= 32; ++j) {
        for (int32_t i = 1; i <= 32; ++i) {
            auto& d = b.tile.columns[static_cast<std::size_t>(i + kFarTileColumns * j)].face_detail;
            if (d[1] == 0) d[1] = at(i - 1, j).face_detail[1];
            if (d[2] == 0) d[2] = at(i + 1, j).face_detail[2];
            if (d[3] == 0) d[3] = at(i, j - 1).face_detail[3];
            if (d[4] == 0) d[4] = at(i, j + 1).face_detail[4];
        }
    }
}

// ---- vegetation and structures ----

bool canopy_ground(Block b) {
    return b == Block::Grass || b == Block::Moss || b == Block::Snow || b == Block::CoarseDirt ||
           b == Block::Podzol;
}

void forest_canopy(Build& b) {
    const bool wrap = unbounded_biomes(b.seed);
    const bool deep_on = world_kind_of_seed(b.seed) == WorldKind::Biomes && deep_forest_enabled();
    for (int32_t j = 0; j < kFarTileColumns; ++j) {
        for (int32_t i = 0; i < kFarTileColumns; ++i) {
            const auto index = static_cast<std::size_t>(i + kFarTileColumns * j);
            FarVoxelColumn& c = b.tile.columns[index];
            const FarColumnSample& m = b.medians[index];
            if (m.state == kSampleOutside || (c.flags & kFarEmpty) || c.height < c.water ||
                !canopy_ground(m.surface_block))
                continue;
            float x = static_cast<float>(b.gx) + static_cast<float>(b.cell) * (static_cast<float>(i) + 0.5f);
            float z = static_cast<float>(b.gz) + static_cast<float>(b.cell) * (static_cast<float>(j) + 0.5f);
            if (wrap) {
                x = far_wrap_position(x);
                z = far_wrap_position(z);
            }
            const auto ix = base::saturating_cast<int32_t>(x), iz = base::saturating_cast<int32_t>(z);
            const float density = forest_density(b.seed, ix, iz);
            float deep = 0.0f;
            if (deep_on) {
                const float w = tree_spot_weight(b.seed, x, z, m.biome_kind, m.biome_ext);
                deep = std::min(4.0f * std::min(1.0f, 0.7f * w), 3.0f);
            }
            const float n = value_noise(b.seed ^ 0x7bb2, 0.006f * x, 0.006f * z);
            const bool snowy = m.surface_block == Block::Snow;
            const FarTreeLook look =
                far_tree_look(b.seed, ix, iz, n < 0.55f ? 1 : 0, m.biome_kind, m.biome_ext, snowy);
            const float coverage =
                std::min(1.0f, base::kPi * look.radius * look.radius *
                                   (std::min(1.0f, density * 0.86f + 0.035f) + deep) / 121.0f) *
                0.92f;
            if (coverage >= 0.45f) {
                raise_to_canopy(c, int64_t{c.height} + static_cast<int64_t>(round_away(0.8 * look.height)),
                                leaf_tint(look.colour), snowy);
            } else if (coverage > 0.02f) {
                c.top_tint =
                    far_tint(look.colour, colour_bytes(block_color(m.surface_block)), 0.8f * coverage);
            }
        }
    }
}

void structure_tops(Build& b) {
    const LodTileTarget tops = far_voxel_structure_tops(b.seed, b.key);
    for (const auto& [cell, entry] : tops.columns) {
        const auto [cx, cz] = cell;
        if (cx < 0 || cx > 33 || cz < 0 || cz > 33) continue;
        FarVoxelColumn& c = b.tile.columns[static_cast<std::size_t>(cx + kFarTileColumns * cz)];
        if ((c.flags & kFarEmpty) || c.height >= entry.top) continue;
        c.height = to_i16(entry.top);
        c.top_tile = top_tile_of(entry.block);
        c.side_tile = side_tile_of(entry.block);
        c.under_tile = c.side_tile;
        c.water = kNoWater;
        c.face_detail = kFlatDetail;
    }
}

enum class Crown : uint8_t { TwoLayer, Wide, ThreeTier };

struct TreeForm {
    Crown crown = Crown::TwoLayer;
    uint8_t size_class = 0;
};

TreeForm tree_form(uint8_t species) {
    if (species == 2 || species == 3) return {Crown::TwoLayer, 2};
    if (species >= 4 && species <= 7) return {Crown::Wide, 1};
    if (species == 10 || species == 15) return {Crown::TwoLayer, 3};
    if (species >= 18 && species <= 21) return {Crown::ThreeTier, 0};
    return {Crown::TwoLayer, 0};
}

void trees(Build& b) {
    std::vector<FarTileTree> list;
    const int32_t span = kFarTileColumns * b.cell;
    const int32_t x0 = floor_div(b.gx - 8, 11), x1 = floor_div(b.gx + span + 8, 11);
    const int32_t z0 = floor_div(b.gz - 8, 11), z1 = floor_div(b.gz + span + 8, 11);
    for (int32_t cz = z0; cz <= z1; ++cz)
        for (int32_t cx = x0; cx <= x1; ++cx)
            far_tile_trees(b.seed, cx, cz, list);

    const double GX = b.gx, GZ = b.gz, c = b.cell;
    for (const FarTileTree& t : list) {
        const TreeForm form = tree_form(t.species);
        std::array<float, 3> colour;
        if (form.crown == Crown::ThreeTier) {
            colour =
                t.crown_radius < 3.6f ? std::array<float, 3>{30, 58, 52} : std::array<float, 3>{34, 64, 44};
        } else {
            colour = far_tree_look(b.seed, t.x, t.z, form.size_class, t.class1, t.class2, false).colour;
        }
        const auto v = leaf_tint(colour);
        const double cx = t.x + 0.5, cz = t.z + 0.5;
        const double H = t.height, r = t.crown_radius, trunk = t.trunk_height;
        const double Y = t.y + std::max(trunk, 1.5);
        const double Z = std::max(H - trunk, 2.0);

        if (b.key.lod == 2) {
            const int64_t T = to_i16(round_away(t.y + 0.9 * H));
            const double R = std::max(r, c / 2.0);
            const auto index = [&](double v, double origin) {
                return static_cast<int64_t>(std::floor((v - origin) / c));
            };
            const int64_t a = index(cx - c, GX), bb = index(cx, GX), d = index(cx + c, GX);
            const auto raise = [&](int64_t col, int64_t row) {
                if (col < 0 || col > 33 || row < 0 || row > 33) return;
                raise_to_canopy(b.tile.columns[static_cast<std::size_t>(col + kFarTileColumns * row)], T, v,
                                form.crown == Crown::ThreeTier);
            };
            const auto within = [&](int64_t col, double centre_z) {
                const double dx = GX + c * (static_cast<double>(col) + 0.5) - cx, dz = centre_z - cz;
                return std::sqrt(dx * dx + dz * dz) <= R;
            };
            for (int k = -1; k <= 1; ++k) {
                const int64_t row = index(cz + c * k, GZ);
                const double centre_z = GZ + c * (static_cast<double>(row) + 0.5);
                if (within(a, centre_z)) raise(a, row);
                if (k == 0 ? r >= 0.3 * c : within(bb, centre_z)) raise(bb, row);
                if (within(d, centre_z)) raise(d, row);
            }
            continue;
        }

        const double g = b.key.lod == 0 ? 1.0 : 2.0;
        if (b.key.lod == 0) b.tile.boxes.push_back(far_trunk_box(cx, cz, t.y, Y));
        const auto layer = [&](double y0, double y1, double w, uint8_t top) {
            FarVoxelBox box = far_crown_layer(cx, cz, y0, y1, w, g);
            box.top_tile = top;
            box.side_tile = kLeavesTile;
            box.tint = v;
            b.tile.boxes.push_back(box);
        };
        switch (form.crown) {
            case Crown::TwoLayer:
                layer(Y, Y + 0.7 * Z, 0.85 * r, kLeavesTile);
                layer(Y + 0.6 * Z, t.y + H, 0.55 * r, kLeavesTile);
                break;
            case Crown::Wide:
                layer(Y, Y + 0.55 * Z, 0.9 * r, kLeavesTile);
                layer(Y + 0.5 * Z, t.y + H, 0.5 * r, kLeavesTile);
                break;
            case Crown::ThreeTier:
                layer(Y, Y + 0.36 * Z, r, kSnowTile);
                layer(Y + Z / 3.0, Y + 0.6933334 * Z, 0.7 * r, kSnowTile);
                layer(Y + 2.0 * Z / 3.0, Y + 1.0266666 * Z, 0.4 * r, kSnowTile);
                break;
        }
    }
}

// ---- the process table ----

struct TableKey {
    uint64_t seed = 0;
    FarVoxelKey key;
    bool operator==(const TableKey&) const = default;
    template <class H>
    friend H AbslHashValue(H h, const TableKey& k) {
        return H::combine(std::move(h), k.seed, k.key);
    }
};

struct TableEntry {
    SharedFarTile tile;
    uint64_t stamp = 0;
};

constexpr std::size_t kTableLimit = 768;
constexpr std::size_t kTableKeep = 576;

struct TileTable {
    std::mutex mutex;
    uint64_t clock = 0;
    absl::flat_hash_map<TableKey, TableEntry> entries;
};

TileTable& tile_table() {
    static TileTable table;
    return table;
}

}  // namespace

int32_t far_tile_size(uint8_t lod) {
    return 64 << lod;
}
int32_t far_tile_cell(uint8_t lod) {
    return 2 << lod;
}

std::array<int32_t, 2> far_voxel_tile_origin(const FarVoxelKey& key) {
    const auto axis = [&](int32_t v) {
        const uint32_t scaled = (static_cast<uint32_t>(v) << key.lod) & ((1u << 26) - 1);
        return static_cast<int32_t>(scaled << 6);
    };
    return {axis(key.x), axis(key.z)};
}

std::optional<std::pair<int32_t, int32_t>> far_grid_column(const FarVoxelKey& key, int32_t wx, int32_t wz) {
    const auto [ox, oz] = far_voxel_tile_origin(key);
    const int64_t cell = far_tile_cell(key.lod);
    const int64_t i = base::floor_div<int64_t>(int64_t{wx} - ox + cell, cell);
    const int64_t j = base::floor_div<int64_t>(int64_t{wz} - oz + cell, cell);
    if (i < 0 || i > 33 || j < 0 || j > 33) return std::nullopt;
    return std::pair{static_cast<int32_t>(i), static_cast<int32_t>(j)};
}

std::array<int32_t, 2> far_sample_offset(uint8_t lod) {
    int32_t px = 0, pz = 0;
    for (int b = 1; b <= lod; ++b)
        (b % 2 == 1 ? px : pz) += 1 << b;
    return {px, pz};
}

std::array<uint8_t, 5> pack_face_detail(const std::array<FaceLight, 5>& faces) {
    std::array<uint8_t, 5> out{};
    for (std::size_t k = 0; k < 5; ++k) {
        const FaceLight& f = faces[k];
        if (f.count <= 0.0001f) continue;
        const float u = 61.0f * std::clamp((f.sum_a / f.count - 0.07872f) / 0.92128f, 0.0f, 1.0f);
        const float v = 3.0f * std::clamp(f.sum_exposure / f.count, 0.0f, 1.0f);
        out[k] =
            static_cast<uint8_t>(2 + static_cast<int>(std::round(v)) + 4 * static_cast<int>(std::round(u)));
    }
    return out;
}

std::array<uint8_t, 3> far_tint(std::array<float, 3> colour, std::array<uint8_t, 3> reference, float mix) {
    std::array<uint8_t, 3> out{};
    const float m = std::clamp(mix, 0.0f, 1.0f);
    for (std::size_t ch = 0; ch < 3; ++ch) {
        const float A = std::pow(std::max(colour[ch], 1.0f) / 255.0f, 2.2f);
        const float B = std::pow(std::max(static_cast<float>(reference[ch]), 1.0f) / 255.0f, 2.2f);
        const float q = (A / B - 1.0f) * m + 1.0f;
        const float byte = std::round(128.0f + 32.0f * std::log2(std::max(q, 0.0001f)));
        out[ch] = static_cast<uint8_t>(std::clamp(byte, 0.0f, 255.0f));
    }
    return out;
}

FarVoxelColumn far_land_column(std::span<const FarColumnSample> samples, bool quick,
                               FarColumnSample& median) {
    std::array<FarColumnSample, 4> usable;
    std::size_t n = 0;
    for (const FarColumnSample& s : samples.first(std::min<std::size_t>(samples.size(), 4)))
        if (s.state != kSampleOutside) usable[n++] = s;
    median = FarColumnSample{};
    if (n == 0 || (!quick && n < 2)) return empty_far_column();
    // By height, equal heights in their order: a stable insertion sort of at most four, where
    // std::stable_sort would allocate a buffer on every column.
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t k = i; k > 0 && usable[k].height < usable[k - 1].height; --k)
            std::swap(usable[k], usable[k - 1]);
    median = usable[n / 2];

    // The most common surface block; between equal counts the median's, else the earliest.
    std::array<std::size_t, 4> counts{};
    std::size_t most = 0;
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t m = 0; m < n; ++m)
            if (usable[m].surface_block == usable[k].surface_block) ++counts[k];
        most = std::max(most, counts[k]);
    }
    std::optional<Block> surface;
    for (std::size_t k = 0; k < n; ++k)
        if (counts[k] == most && usable[k].surface_block == median.surface_block)
            surface = median.surface_block;
    for (std::size_t k = 0; k < n && !surface; ++k)
        if (counts[k] == most) surface = usable[k].surface_block;

    FarVoxelColumn c;
    c.height = to_i16(median.height);
    c.top_tile = top_tile_of(*surface);
    c.side_tile = side_tile_of(*surface);
    c.under_tile = side_tile_of(median.under_block);
    c.deep_tile = side_tile_of(median.deep_block);

    std::size_t wet = 0;
    int32_t level = INT32_MIN;
    bool lava = false, water = false;
    for (std::size_t k = 0; k < n; ++k) {
        if (usable[k].state != kSampleFluid) continue;
        ++wet;
        level = std::max(level, usable[k].fluid_level);
        lava = lava || usable[k].lava;
        water = water || usable[k].water;
    }
    if (2 * wet >= n) {
        c.water = to_i16(level);
        c.flags = lava ? kFarLava : water ? kFarInlandWater : 0;
    }
    return c;
}

FarVoxelBox far_trunk_box(double cx, double cz, int32_t y, double crown_base) {
    FarVoxelBox box;
    box.min_x = to_i16(round_away(cx - 1));
    box.max_x = to_i16(std::max(round_away(cx + 1), box.min_x + 1.0));
    box.min_z = to_i16(round_away(cz - 1));
    box.max_z = to_i16(std::max(round_away(cz + 1), box.min_z + 1.0));
    box.min_y = to_i16(y);
    box.max_y = to_i16(std::max(round_away(crown_base + 0.5), box.min_y + 1.0));
    box.top_tile = kLogSideTile;
    box.side_tile = kLogSideTile;
    return box;
}

FarVoxelBox far_crown_layer(double cx, double cz, double y0, double y1, double w, double g) {
    const double h = g * std::max(round_away(w / g), 0.5);
    FarVoxelBox box;
    box.min_x = to_i16(g * round_away((cx - h) / g));
    box.max_x = to_i16(std::max(g * round_away((cx + h) / g), box.min_x + g));
    box.min_z = to_i16(g * round_away((cz - h) / g));
    box.max_z = to_i16(std::max(g * round_away((cz + h) / g), box.min_z + g));
    box.min_y = to_i16(round_away(y0));
    box.max_y = to_i16(std::max(round_away(y1), box.min_y + 1.0));
    return box;
}

FarVoxelTile build_far_voxel_tile(uint64_t seed, const FarVoxelKey& key, bool quick) {
    Build b;
    b.seed = seed;
    b.key = key;
    b.quick = quick;
    b.size = far_tile_size(key.lod);
    b.cell = far_tile_cell(key.lod);
    const auto [ox, oz] = far_voxel_tile_origin(key);
    b.ox = ox;
    b.oz = oz;
    b.gx = ox - b.cell;
    b.gz = oz - b.cell;
    const auto [px, pz] = far_sample_offset(key.lod);
    b.px = px;
    b.pz = pz;
    b.tile.key = key;
    b.tile.columns.resize(kFarColumnCount);
    b.medians.resize(kFarColumnCount);

    if (key.lod == 0 && !quick) {
        b.grid.reserve(kGrid0 * kGrid0);
        for (int32_t z = oz - 2; z < oz - 2 + kGrid0; ++z)
            for (int32_t x = ox - 2; x < ox - 2 + kGrid0; ++x)
                b.grid.push_back(sample_far_column(seed, x, z));
    }
    for (int32_t j = 0; j < kFarTileColumns; ++j)
        for (int32_t i = 0; i < kFarTileColumns; ++i)
            land_column(b, i, j);
    if (quick) return std::move(b.tile);
    if (key.lod <= 2) {
        face_light(b);
        structure_tops(b);
        trees(b);
    } else {
        forest_canopy(b);
    }
    return std::move(b.tile);
}

FarVoxelKey wrap_far_voxel_key(uint64_t seed, const FarVoxelKey& key) {
    if (!unbounded_biomes(seed)) return key;
    if (key.lod > 25) panic(fmt::format("far-voxel key level {} past 25", key.lod));
    const int32_t size = far_tile_size(key.lod);
    const auto [ox, oz] = far_voxel_tile_origin(key);
    const auto low14 = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 18) >> 18; };
    return {key.lod, floor_div(low14(ox), size), floor_div(low14(oz), size)};
}

SharedFarTile far_voxel_tile(uint64_t seed, const FarVoxelKey& asked, bool quick) {
    const FarVoxelKey key = wrap_far_voxel_key(seed, asked);
    const TableKey table_key{seed, key};
    TileTable& table = tile_table();
    {
        std::lock_guard lock(table.mutex);
        const uint64_t stamp = ++table.clock;
        if (const auto it = table.entries.find(table_key); it != table.entries.end()) {
            it->second.stamp = stamp;
            if (quick || !it->second.tile->quick) return it->second.tile;
        }
    }

    std::shared_ptr<FarVoxelTile> tile;
    const auto root = far_cache_dir();
    std::optional<std::filesystem::path> folder;
    if (root) {
        start_far_cache_trim(*root);
        folder = far_settings_folder(*root, seed);
        if (auto read = read_far_tile_file(*folder, key))
            tile = std::make_shared<FarVoxelTile>(std::move(*read));
    }
    if (!tile) {
        const auto start = std::chrono::steady_clock::now();
        tile = std::make_shared<FarVoxelTile>(build_far_voxel_tile(seed, key, quick));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        tile->build_ms = elapsed.count() < 0
                             ? 0.0f
                             : static_cast<float>(std::chrono::duration<double, std::milli>(elapsed).count());
        tile->key = key;
        tile->quick = quick;
        tile->from_cache = false;
        if (!quick && folder) write_far_tile_file(*folder, *tile);
    }

    std::lock_guard lock(table.mutex);
    const uint64_t stamp = ++table.clock;
    table.entries.insert_or_assign(table_key, TableEntry{tile, stamp});
    if (table.entries.size() > kTableLimit) {
        std::vector<uint64_t> stamps;
        stamps.reserve(table.entries.size());
        for (const auto& [k, e] : table.entries)
            stamps.push_back(e.stamp);
        std::sort(stamps.begin(), stamps.end());
        const uint64_t threshold = stamps[stamps.size() - kTableKeep];
        absl::erase_if(table.entries, [threshold](const auto& kv) { return kv.second.stamp < threshold; });
    }
    return tile;
}

std::optional<FarHeight> far_voxel_height_at(uint64_t seed, const FarVoxelKey& key, int32_t wx, int32_t wz) {
    const auto column = far_grid_column(key, wx, wz);
    if (!column) return std::nullopt;
    const SharedFarTile tile = far_voxel_tile(seed, key, false);
    const FarVoxelColumn& c =
        tile->columns[static_cast<std::size_t>(column->first + kFarTileColumns * column->second)];
    if (c.flags & kFarEmpty) return std::nullopt;
    return FarHeight{static_cast<float>(c.height), c.top_tile, c.height < c.water,
                     static_cast<float>(c.water)};
}

std::size_t far_tile_table_size() {
    TileTable& table = tile_table();
    std::lock_guard lock(table.mutex);
    return table.entries.size();
}

void clear_far_tile_table() {
    TileTable& table = tile_table();
    std::lock_guard lock(table.mutex);
    table.entries.clear();
}

LodTileTarget far_voxel_structure_tops(uint64_t seed, const FarVoxelKey& key) {
    const int32_t cell = far_tile_cell(key.lod);
    const auto [ox, oz] = far_voxel_tile_origin(key);
    LodTileTarget tile;
    tile.origin_x = ox - cell;
    tile.origin_z = oz - cell;
    tile.cell = cell;
    const int32_t span = kFarTileColumns * cell - 1;
    const SinkBox clip{tile.origin_x, -60, tile.origin_z, tile.origin_x + span, 1023, tile.origin_z + span};
    collect_far_voxel_structures(seed, tile, clip);
    return tile;
}

}  // namespace mf::world
