#include "world/lod/far_samples.h"

#include <array>

#include "base/panic.h"
#include "world/biomes/terrain_block.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/surface_forms.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

// Folds the coordinates of an unbounded Biomes world into its central copy; false when the
// column lies beyond a finite map's edge.
bool sample_coordinates(uint64_t seed, int32_t& x, int32_t& z) {
    const bool central = x >= -8192 && x <= 8191 && z >= -8192 && z <= 8191;
    if (central && !is_finite_map(seed)) return true;
    const WorldKind kind = world_kind_of_seed(seed);
    if (kind != WorldKind::Biomes && kind != WorldKind::Islands) return true;
    if (!central && kind == WorldKind::Biomes) wrap_biomes_coordinates(seed, x, z);
    return map_limit_falloff(seed, x, z).zone != MapLimitZone::Beyond;
}

// The sea's water fills the levels below 3.
bool in_sea(const Column& col) {
    return col.has_water && col.water_level <= kSeaLevel;
}

bool frozen_sea(const Column& col, uint64_t seed, int32_t x, int32_t z) {
    return in_sea(col) && col.height < 3 && terrain_block_at(col, seed, x, 2, z) == Block::PackedIce;
}

}  // namespace

Block solid_or_surface(Block surface, Block block) {
    return is_solid(block) ? block : surface;
}

LodSample direct_lod_sample(uint64_t seed, int32_t x, int32_t z, Block* surface) {
    if (!sample_coordinates(seed, x, z)) {
        if (surface) *surface = Block::Air;
        return {kOutsideHeight, 0, 0, 0};
    }
    const Column col = sample_column_cached(seed, x, z);
    if (frozen_sea(col, seed, x, z)) {
        if (surface) *surface = Block::PackedIce;
        return {3, 0, 0, 0};
    }
    if (surface) *surface = col.surface;
    LodSample s{col.height, 0, 0, 0};
    if (col.gap.present) {
        s.gap_bottom = col.gap.gap_bottom;
        s.gap_top = col.gap.gap_top;
    }
    return s;
}

LodSample lod_grid_sample(const LodHeightGrid& grid, int32_t x, int32_t z) {
    const int64_t dx = int64_t{x} - grid.origin_x;
    const int64_t dz = int64_t{z} - grid.origin_z;
    if (dx >= 0 && dz >= 0 && dx < grid.width && dz < grid.width) {
        const auto i = static_cast<std::size_t>(dx + dz * grid.width);
        if (i >= grid.samples.size()) panic("far-voxel height grid: cell index past the samples");
        return grid.samples[i];
    }
    return direct_lod_sample(grid.seed, x, z);
}

LodHeightGrid build_lod_grid(uint64_t seed, int32_t origin_x, int32_t origin_z, int32_t width) {
    const auto n = static_cast<std::size_t>(width) * static_cast<std::size_t>(width);
    std::vector<LodSample> samples;
    std::vector<Block> surfaces;
    samples.reserve(n);
    surfaces.reserve(n);
    for (int32_t z = origin_z; z < origin_z + width; ++z) {
        for (int32_t x = origin_x; x < origin_x + width; ++x) {
            Block surface = Block::Air;
            samples.push_back(direct_lod_sample(seed, x, z, &surface));
            surfaces.push_back(surface);
        }
    }
    return lod_grid_from_samples(seed, origin_x, origin_z, width, std::move(samples), surfaces);
}

LodHeightGrid lod_grid_from_samples(uint64_t seed, int32_t origin_x, int32_t origin_z, int32_t width,
                                    std::vector<LodSample> samples, const std::vector<Block>& surfaces) {
    const auto n = static_cast<std::size_t>(width) * static_cast<std::size_t>(width);
    if (samples.size() != n || surfaces.size() != n) panic("far-voxel height grid: sample count");
    if (world_kind_of_seed(seed) == WorldKind::Biomes) {
        std::vector<int32_t> heights(n);
        for (std::size_t i = 0; i < n; ++i)
            heights[i] = samples[i].height;
        const auto w = static_cast<std::size_t>(width);
        for (std::size_t z = 1; z + 1 < w; ++z) {
            for (std::size_t x = 1; x + 1 < w; ++x) {
                LodSample& s = samples[x + z * w];
                if (s.height < -58) continue;
                if (s.gap_top >= s.height && s.gap_bottom < s.gap_top) continue;
                std::array<int32_t, 9> around{};
                for (std::size_t r = 0; r < 3; ++r)
                    for (std::size_t c = 0; c < 3; ++c)
                        around[r * 3 + c] = heights[(x + c - 1) + (z + r - 1) * w];
                const SurfaceForm form = surface_form(surfaces[x + z * w], around);
                s.form = !form.place ? 0 : form.code < 218 ? 1 : 2;
            }
        }
    }
    return {std::move(samples), seed, origin_x, origin_z, width};
}

FarColumnSample sample_far_column(uint64_t seed, int32_t x, int32_t z) {
    FarColumnSample s;
    if (!sample_coordinates(seed, x, z)) return s;
    const Column col = sample_column_cached(seed, x, z);
    const int32_t h = col.height;
    const bool frozen = frozen_sea(col, seed, x, z);
    if (frozen) {
        s.height = 3;
        s.surface_block = Block::PackedIce;
        s.state = kSampleDry;
    } else {
        s.height = h;
        s.surface_block = col.surface;
        s.state = in_sea(col) && h < 3 ? kSampleFluid : kSampleDry;
    }
    if (col.has_water && col.water_level > 3 && col.water_level > h) {
        s.state = kSampleFluid;
        s.fluid_level = col.water_level;
        s.lava = col.surface == Block::Magma;
        s.water = !s.lava;
    }
    s.under_block = solid_or_surface(s.surface_block, terrain_block_at(col, seed, x, h - 2, z));
    s.deep_block = solid_or_surface(s.surface_block, terrain_block_at(col, seed, x, h - 6, z));
    if (col.gap.present && !frozen) {
        s.gap_bottom = col.gap.gap_bottom;
        s.gap_top = col.gap.gap_top;
    }
    s.biome_kind = static_cast<uint8_t>(col.biome.kind);
    s.biome_ext = col.biome.ext;
    return s;
}

}  // namespace mf::world
