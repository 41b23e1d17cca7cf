#include "world/relief/relief_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "base/weighted.h"
#include "world/core/terrain_hash.h"
#include "world/relief/affinity.h"
#include "world/relief/finite_map.h"
#include "world/relief/relief_atlas.h"
#include "world/relief/relief_services.h"
#include "world/seeds/seed_caches.h"

namespace mf::world {
namespace {

constexpr uint64_t kCellSalt = 0x11ba59dfacfb1440ull;
constexpr uint64_t kPrioritySalt = 0xd809a1f61aaae426ull;
constexpr uint64_t kForcedTileSalt = 0xd809a1f6849d6d51ull;

uint64_t cell_key(uint64_t seed, int32_t cx, int32_t cz) {
    return seed ^ widen(cx) * K1 ^ widen(cz) * K2;
}

uint64_t cell_hash(uint64_t seed, int32_t cx, int32_t cz) {
    return mix(cell_key(seed, cx, cz) ^ kCellSalt);
}

uint64_t cell_priority(uint64_t seed, int32_t cx, int32_t cz) {
    return mix(cell_key(seed, cx, cz) ^ kPrioritySalt);
}

int32_t add_wrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

float centre_of(int32_t c) {
    return kReliefCellSize * (static_cast<float>(c) + 0.5f);
}

// The tile a choice shows before de-duplication, and the pieces the de-duplication reuses.
struct RawTile {
    uint16_t tile;
    uint64_t rotated;  // h rotated left by 29
    float roll;
    uint64_t biome_hash;
};

std::optional<uint16_t> biome_tile(const ReliefCellChoice& c, float roll, uint64_t hash) {
    return biome_relief_tile(c.biome, c.variant, roll, hash);
}

RawTile raw_tile(const ReliefCellChoice& c) {
    const std::vector<uint16_t>& group = relief_atlas().tile_groups[c.archetype];
    RawTile r;
    r.rotated = std::rotl(c.hash, 29);
    r.roll = unit_float(std::rotr(c.hash, 3));
    r.biome_hash = std::rotl(c.hash, 37);
    r.tile = group[r.rotated % group.size()];
    if (const auto t = biome_tile(c, r.roll, r.biome_hash)) r.tile = *t;
    return r;
}

struct HomeCache {
    bool valid = false;
    uint64_t seed = 0;
    std::pair<int32_t, int32_t> point;
};
thread_local HomeCache t_home;

// Direct-mapped per-thread cache of final placements.
struct CellSlot {
    bool used = false;
    uint64_t seed = 0;
    int32_t cx = 0, cz = 0;
    ReliefCell cell;
};
thread_local std::array<CellSlot, 256> t_cells;

SeedTable<ForcedReliefCells>& forced_cells() {
    // Never freed: detached river builds may still read it while the process ends.
    static SeedTable<ForcedReliefCells>* const table =
        new SeedTable<ForcedReliefCells>("forced relief cells");
    return *table;
}

}  // namespace

std::pair<int32_t, int32_t> home_point(uint64_t seed) {
    HomeCache& c = t_home;
    if (!c.valid || c.seed != seed) {
        const uint64_t n = mix(seed ^ 0x5bac0001ull);
        c = {true, seed, {static_cast<int32_t>(n % 41) - 20, static_cast<int32_t>((n >> 16) % 41) - 20}};
    }
    return c.point;
}

ReliefCellChoice relief_cell_choice(uint64_t seed, int32_t cx, int32_t cz) {
    const ReliefAtlas& atlas = relief_atlas();
    const uint64_t h = cell_hash(seed, cx, cz);
    const ReliefClimate climate = relief_climate_at(seed, centre_of(cx), centre_of(cz));
    std::array<float, kArchetypeCount> w{};
    float total = 0.0f;
    for (size_t a = 0; a < kArchetypeCount; ++a) {
        if (atlas.tile_groups[a].empty()) continue;
        w[a] = std::max(0.0f, archetype_affinity(static_cast<uint8_t>(a), climate.warmth, climate.wetness,
                                                 climate.highland));
        total += w[a];
    }
    const float r = unit_float(h) * std::max(total, 0.000001f);
    uint64_t chosen = base::weighted_index(w, r, [](float x) { return x; }).value_or(kArchetypeCount - 1);
    if (atlas.tile_groups[chosen].empty()) {
        chosen = 0;
        for (size_t a = 0; a < kArchetypeCount; ++a) {
            if (!atlas.tile_groups[a].empty()) {
                chosen = a;
                break;
            }
        }
    }
    return {chosen, h, climate.biome, climate.variant};
}

ReliefCell pick_relief_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const ReliefAtlas& atlas = relief_atlas();
    const ReliefCellChoice choice = relief_cell_choice(seed, cx, cz);
    const uint64_t h = choice.hash;
    const RawTile raw = raw_tile(choice);

    // Only the raw tiles of lower-priority neighbours are avoided.
    std::array<uint16_t, 8> taken{};
    size_t n_taken = 0;
    const uint64_t own = cell_priority(seed, cx, cz);
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dz == 0) continue;
            const int32_t nx = add_wrap(cx, dx), nz = add_wrap(cz, dz);
            if (cell_priority(seed, nx, nz) < own) {
                taken[n_taken++] = raw_tile(relief_cell_choice(seed, nx, nz)).tile;
            }
        }
    }
    const auto is_taken = [&](uint16_t t) {
        return std::find(taken.begin(), taken.begin() + n_taken, t) != taken.begin() + n_taken;
    };
    uint16_t tile = raw.tile;
    if (is_taken(tile)) {
        const std::vector<uint16_t>& group = atlas.tile_groups[choice.archetype];
        const uint64_t step = ((h >> 40) % 5) + 1;
        for (uint64_t k = 1; k <= 5; ++k) {
            uint16_t candidate = group[(raw.rotated + step * k) % group.size()];
            if (const auto t = biome_tile(choice, raw.roll, raw.biome_hash + step * k)) candidate = *t;
            if (!is_taken(candidate)) {
                tile = candidate;
                break;
            }
        }
    }

    ReliefCell cell;
    cell.centre_x = centre_of(cx);
    cell.centre_z = centre_of(cz);
    const float u1 = unit(h, 33);
    const float m = (0.85f + 0.4f * u1) * atlas.texel_m;
    cell.metres_per_texel = m;

    const auto [sx, sz] = home_point(seed);
    const float ddx = cell.centre_x - static_cast<float>(sx);
    const float ddz = cell.centre_z - static_cast<float>(sz);
    const float d = std::sqrt(ddx * ddx + ddz * ddz);
    const float f = std::clamp((d - 180.0f) / 340.0f, 0.0f, 1.0f);
    const float u3 = unit_float(std::rotr(h, 21));
    cell.amplitude = (0.45f + 0.55f * (f * f * (3.0f - 2.0f * f))) * (0.8f + 0.35f * u3);

    const float half = static_cast<float>(atlas.tile) / 2.0f;
    const float D = 0.9f * std::max(0.0f, (half * m - 268.8f) / m);
    const float ua = unit(h, 27);
    const float ub = unit_float(std::rotr(h, 11));
    cell.offset_u = D * (2.0f * ua - 1.0f);
    cell.offset_v = D * (2.0f * ub - 1.0f);
    cell.rotation = static_cast<uint8_t>((h >> 3) & 3);
    cell.flip = ((h >> 5) & 1) != 0;
    cell.tile = tile;
    return cell;
}

std::vector<uint64_t> cell_archetypes(uint64_t seed, const std::vector<std::pair<int32_t, int32_t>>& cells) {
    const ReliefAtlas& atlas = relief_atlas();
    std::vector<uint64_t> out;
    out.reserve(cells.size());
    for (const auto& [cx, cz] : cells)
        out.push_back(atlas.archetypes[pick_relief_cell(seed, cx, cz).tile]);
    return out;
}

std::shared_ptr<const ForcedReliefCells> forced_relief_cells(uint64_t seed) {
    return forced_cells().get(seed, [](uint64_t s) {
        return std::make_shared<const ForcedReliefCells>(build_forced_relief_cells(s));
    });
}

ReliefCell apply_forced_relief(uint64_t seed, int32_t cx, int32_t cz, ReliefCell cell) {
    const float qx = std::fabs(centre_of(cx)) - 6400.0f;
    const float qz = std::fabs(centre_of(cz)) - 6400.0f;
    const float ox = std::max(qx, 0.0f), oz = std::max(qz, 0.0f);
    if (std::min(std::max(qx, qz), 0.0f) + std::sqrt(ox * ox + oz * oz) - 600.0f > 0.0f) return cell;
    const std::shared_ptr<const ForcedReliefCells> forced = forced_relief_cells(seed);
    if (forced->empty()) return cell;
    const auto it = forced->find(std::pair{cx, cz});
    if (it == forced->end()) return cell;
    const std::vector<uint16_t>& group = relief_atlas().tile_groups[it->second];
    if (group.empty()) return cell;
    cell.tile = group[mix(cell_key(seed, cx, cz) ^ kForcedTileSalt) % group.size()];
    return cell;
}

ReliefCell relief_cell(uint64_t seed, int32_t cx, int32_t cz) {
    CellSlot& slot = t_cells[mix(widen(cx) * K1 ^ widen(cz) * K2 ^ 0x51ceull) & 0xff];
    if (slot.used && slot.seed == seed && slot.cx == cx && slot.cz == cz) return slot.cell;
    const ReliefCell cell = apply_forced_relief(seed, cx, cz, pick_relief_cell(seed, cx, cz));
    slot = {true, seed, cx, cz, cell};
    return cell;
}

}  // namespace mf::world
