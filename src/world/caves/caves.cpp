#include "world/caves/caves.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/num.h"
#include "world/biomes/terrain_block.h"
#include "world/caves/cave_context.h"
#include "world/caves/cavern_lattice.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/core/thread_modes.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

// ---- Lattice cells ----

constexpr int32_t kFirstLatticeLevel = -15;

// The gradient noise along one vertical line of the lattice: x and z stay fixed, so their
// corners, offsets and fades are worked out once.
class NoiseLine {
public:
    NoiseLine(uint64_t seed, float x, float z) : seed_(seed) {
        const float fa = std::floor(x);
        const float fc = std::floor(z);
        a_ = static_cast<int32_t>(fa);
        c_ = static_cast<int32_t>(fc);
        u_ = x - fa;
        w_ = z - fc;
        fu_ = noise_fade(u_);
        fw_ = noise_fade(w_);
    }

    float at(float y) {
        const float fb = std::floor(y);
        const auto b = static_cast<int32_t>(fb);
        const float v = y - fb;
        const float s0 = gradient_noise_slice(seed_, a_, b, c_, u_, v, w_, fu_, fw_, 0);
        const float s1 = gradient_noise_slice(seed_, a_, b, c_, u_, v, w_, fu_, fw_, 1);
        return s0 + noise_fade(v) * (s1 - s0);
    }

private:
    uint64_t seed_;
    int32_t a_ = 0, c_ = 0;
    float u_ = 0, w_ = 0, fu_ = 0, fw_ = 0;
};

using CellCache = absl::flat_hash_map<SeededCellKey, SharedCaveCell>;
thread_local CellCache t_cells;

// ---- Density and flags ----

bool thin(const std::vector<uint8_t>& l, int i) {
    const int n = static_cast<int>(l.size());
    const bool below = i >= 1 && l[static_cast<std::size_t>(i - 1)] == 1;
    if (below && i + 1 < n &&
        (l[static_cast<std::size_t>(i + 1)] == 1 || (i + 2 < n && l[static_cast<std::size_t>(i + 2)] == 1)))
        return true;
    return i >= 2 && i + 1 < n && l[static_cast<std::size_t>(i + 1)] == 1 && !below &&
           l[static_cast<std::size_t>(i - 2)] == 1;
}

// Stone and its kin: the only blocks that linings and bands replace.
bool is_rock(Block b) {
    switch (b) {
        case Block::Stone:
        case Block::Slate:
        case Block::Limestone:
        case Block::Basalt:
        case Block::Granite:
        case Block::Sandstone:
        case Block::Marble:
        case Block::Andesite:
        case Block::Tuff:
        case Block::Deepslate:
        case Block::Calcite:
        case Block::RedSandstone:
        case Block::Terracotta:
        case Block::OrangeTerracotta:
        case Block::PaleTerracotta:
        case Block::YellowTerracotta:
            return true;
        default:
            return false;
    }
}

float cave_lerp(float a, float b, float t) {
    return a + t * (b - a);
}

Block lining(CaveStyle style, bool floor, bool ceiling, float v, float u, Block b) {
    switch (style) {
        case CaveStyle::Bare:
            return floor && u < 0.35f ? Block::Gravel : b;
        case CaveStyle::Dripping:
            if (floor || ceiling || u < 0.55f) return Block::Dripstone;
            return u < 0.75f ? Block::Calcite : b;
        case CaveStyle::Lush:
            if (floor) return u < 0.18f ? Block::Clay : Block::Moss;
            return u < 0.65f ? Block::MossyStone : b;
        case CaveStyle::Marbled:
            if (v > -0.8f) return Block::Calcite;
            return u < 0.4f ? Block::Marble : Block::Tuff;
        case CaveStyle::Muddy:
            if (floor) return u < 0.55f ? Block::Podzol : Block::Mud;
            return u < 0.5f ? Block::Tuff : b;
        case CaveStyle::Frozen:
            if (floor) return u < 0.6f ? Block::Snow : Block::PackedIce;
            return u < 0.9f ? Block::PackedIce : b;
        case CaveStyle::Deep:
            return u < 0.3f ? Block::Basalt : Block::Deepslate;
    }
    return b;
}

int32_t wrap14(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 18) >> 18;
}

}  // namespace

CaveCell build_cave_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const auto X = static_cast<float>(4 * cx);
    const auto Z = static_cast<float>(4 * cz);
    const float u1 = 0.8f * X - 0.6f * Z;
    const float v1 = 0.6f * X + 0.8f * Z;
    const float v2 = 0.28f * X + 0.96f * Z;
    const float u2 = 0.28f * Z - 0.96f * X;
    NoiseLine a(seed ^ 0x7A11ull, u1 / 38.0f, v1 / 38.0f);
    NoiseLine b(seed ^ 0x7A12ull, v2 / 38.0f, u2 / 38.0f);
    NoiseLine c(seed ^ 0x7A13ull, u1 / 44.0f, v1 / 44.0f);
    NoiseLine d(seed ^ 0x7A14ull, v2 / 14.0f, u2 / 14.0f);
    NoiseLine e(seed ^ 0x7A15ull, u1 / 21.0f, v1 / 21.0f);
    CaveCell cell;
    for (int32_t i = 0; i < kCaveCellLevels; ++i) {
        const auto Y = static_cast<float>(4 * (kFirstLatticeLevel + i));
        CaveCellEntry& entry = cell.entries[static_cast<std::size_t>(i)];
        entry.tunnel_a = a.at(Y / 24.0f);
        entry.tunnel_b = b.at(Y / 24.0f);
        entry.chamber = 0.75f * c.at(Y / 22.0f) + 0.25f * d.at(Y / 10.0f);
        entry.cavern = 0.5f + 0.5f * e.at(Y / 14.0f);
    }
    return cell;
}

SharedCaveCell cave_cell_closure(uint64_t seed, int32_t cx, int32_t cz) {
    CellCache& cache = t_cells;
    // A plain reset, not eviction: records still holding cells keep them alive.
    if (cache.size() > kCaveCellCacheLimit) cache.clear();
    const SeededCellKey key{seed, cx, cz};
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    SharedCaveCell cell = std::make_shared<const CaveCell>(build_cave_cell(seed, cx, cz));
    cache.emplace(key, cell);
    return cell;
}

std::size_t cave_cell_cache_size() {
    return t_cells.size();
}

void clear_cave_cell_cache() {
    t_cells = CellCache{};
}

float cave_density(const CaveColumn& r, int32_t y) {
    if (!r.corners[0]) return -9.0f;
    const int32_t k = base::floor_div(y, 4);
    const int32_t i0 = k + 15;
    const int32_t i1 = k + 16;
    if (i1 >= kCaveCellLevels || i0 < 0) return -9.0f;
    const float t = static_cast<float>(y - 4 * k) / 4.0f;
    CaveCellEntry c[4];
    for (int n = 0; n < 4; ++n) {
        const CaveCellEntry& lo = r.corners[n]->entries[static_cast<std::size_t>(i0)];
        const CaveCellEntry& hi = r.corners[n]->entries[static_cast<std::size_t>(i1)];
        c[n] = {cave_lerp(lo.tunnel_a, hi.tunnel_a, t), cave_lerp(lo.tunnel_b, hi.tunnel_b, t),
                cave_lerp(lo.chamber, hi.chamber, t), cave_lerp(lo.cavern, hi.cavern, t)};
    }
    auto field = [&](float CaveCellEntry::*f) {
        const float x0 = cave_lerp(c[0].*f, c[1].*f, r.frac_x);
        const float x1 = cave_lerp(c[2].*f, c[3].*f, r.frac_x);
        return cave_lerp(x0, x1, r.frac_z);
    };
    const float a = field(&CaveCellEntry::tunnel_a);
    const float b = field(&CaveCellEntry::tunnel_b);
    const float h = field(&CaveCellEntry::chamber);
    const float m = field(&CaveCellEntry::cavern);

    // Tunnels run where both tunnel fields are near zero.
    const float s = 0.075f * r.tunnel_width;
    float d = 1.0f - (a * a + b * b) / (s * s);
    // A NaN from either term keeps the previous d.
    if (r.chamber_weight > 0.01f) {
        const float g = (h - (0.36f - 0.07f * r.chamber_weight)) / 0.03f;
        if (g > d) d = g;
    }
    if (r.has_cavern) {
        const float f = smooth01((m - 0.3f) * 4.0f);
        const float dist = std::fabs(static_cast<float>(y) + 0.5f - r.cavern_centre);
        const float rr = (1.0f - dist / ((0.75f * f + 0.35f) * r.cavern_size)) * r.cavern_size * 0.5f * f -
                         (1.0f - f) * 2.0f;
        if (rr > d) d = rr;
    }
    return d;
}

void build_cave_mask(CaveColumn& r, int32_t x, int32_t z, int32_t surface, GroundSampler ground) {
    const int32_t bottom = r.bottom;
    const int n = std::max(std::max(r.top, surface - 1) - bottom + 1, 0);
    auto level = [bottom](int i) { return bottom + i; };
    auto densities = std::make_shared<std::vector<float>>(static_cast<std::size_t>(n));
    std::vector<uint8_t> carved(static_cast<std::size_t>(n), 0);
    std::vector<float>& dens = *densities;
    for (int i = 0; i < n; ++i) {
        const int32_t y = level(i);
        dens[static_cast<std::size_t>(i)] = cave_density(r, y);
        const float need = y < r.shallow_from ? 0.0f : 0.45f;
        carved[static_cast<std::size_t>(i)] =
            y <= r.top && y > r.floor_limit && dens[static_cast<std::size_t>(i)] > need ? 1 : 0;
    }

    bool near_top = false;
    for (int i = std::max(r.top - 6 - bottom, 0); i <= std::min(r.top - bottom, n - 1); ++i)
        near_top = near_top || carved[static_cast<std::size_t>(i)] == 1;

    // Closed levels that may open (fill candidates) and shallow open levels that may close.
    std::vector<int> fill;
    std::vector<int> shallow;
    for (int i = 0; i < n; ++i) {
        const int32_t y = level(i);
        if (carved[static_cast<std::size_t>(i)] == 0 && y > r.floor_limit) {
            bool near = near_top && y > r.top;
            for (int j = std::max(i - 3, 0); j <= std::min(i + 3, n - 1) && !near; ++j)
                near = carved[static_cast<std::size_t>(j)] == 1;
            if (near) fill.push_back(i);
        }
    }
    for (int i = 0; i < n; ++i)
        if (carved[static_cast<std::size_t>(i)] == 1 && level(i) >= r.shallow_from) shallow.push_back(i);

    if (!fill.empty() || !shallow.empty()) {
        bool reach = false;
        for (const auto* list : {&fill, &shallow})
            for (const int i : *list)
                reach = reach || level(i) >= surface - 16;
        std::vector<uint8_t> window(static_cast<std::size_t>(n), 0);
        for (const auto* list : {&fill, &shallow})
            for (const int j : *list)
                for (int k = std::max(j - 2, 0); k <= std::min(j + 2, n - 1); ++k)
                    window[static_cast<std::size_t>(k)] = 1;

        // What each side neighbour does at the levels of the window.
        std::array<std::vector<uint8_t>, 4> around;
        for (int q = 0; q < 4; ++q) {
            const auto [dx, dz] = kCaveNeighbours[q];
            CaveColumn copy = r;
            set_cave_column_noise(copy, x + dx, z + dz, surface);
            int32_t top_n = r.top;
            int32_t open_from = std::numeric_limits<int32_t>::max();
            if (reach) {
                const int32_t s_n = ground(r.seed, x + dx, z + dz).height;
                top_n = s_n - 6;
                open_from = std::max(s_n + 1, 3);
            }
            std::vector<uint8_t>& m = around[static_cast<std::size_t>(q)];
            m.assign(static_cast<std::size_t>(n), 0);
            for (int i = 0; i < n; ++i) {
                if (window[static_cast<std::size_t>(i)] == 0) continue;
                const int32_t y = level(i);
                if (y >= open_from) {
                    m[static_cast<std::size_t>(i)] = 1;
                } else {
                    m[static_cast<std::size_t>(i)] =
                        y > r.floor_limit && y <= top_n && cave_density(copy, y) > 0.0f ? 1 : 0;
                }
            }
        }
        auto all_accept = [&](int i) {
            for (const auto& m : around) {
                const bool accepts =
                    m[static_cast<std::size_t>(i)] == 1 || (level(i) > r.floor_limit && thin(m, i));
                if (!accepts) return false;
            }
            return true;
        };
        for (const int i : fill) {
            if (carved[static_cast<std::size_t>(i)] == 1) continue;
            if (level(i) > r.floor_limit && thin(carved, i)) continue;
            if (all_accept(i)) carved[static_cast<std::size_t>(i)] = 1;
        }
        for (const int i : shallow)
            if (!all_accept(i)) carved[static_cast<std::size_t>(i)] = 0;
    }

    // Slabs one or two levels thick between open levels open too.
    const std::vector<uint8_t> before = carved;
    for (int i = 1; i < n; ++i) {
        if (before[static_cast<std::size_t>(i)] == 0 && level(i) > r.floor_limit && thin(before, i))
            carved[static_cast<std::size_t>(i)] = 1;
    }

    r.densities = std::move(densities);
    r.carved = std::make_shared<const std::vector<uint8_t>>(std::move(carved));
}

bool caves_off() {
    return thread_mode(ThreadMode::CavesOff);
}

Block cave_block_override(const CaveColumn& r, int32_t x, int32_t y, int32_t z, Block b) {
    if (r.water_line && y == *r.water_line && is_solid(b)) return Block::Water;
    const std::size_t count = r.carved ? r.carved->size() : 0;
    auto carved_at = [&](int64_t y_at) {
        const int64_t i = y_at - r.bottom;
        return i >= 0 && static_cast<std::size_t>(i) < count && (*r.carved)[static_cast<std::size_t>(i)] == 1;
    };
    const bool open = carved_at(y) && y <= r.wet_cap;
    if (!open && r.ice_band && y >= r.ice_from && y < r.ice_to && is_rock(b))
        return y < r.ice_to - 3 ? Block::PackedIce : Block::Snow;
    if (!open && r.moss_band && y >= r.moss_from && y < r.moss_to && is_rock(b)) {
        const float l =
            static_cast<float>(y - r.moss_from) / static_cast<float>(r.moss_to - r.moss_from) * 0.5f +
            unit_float(hash3(r.seed, x, y, z, 0xDEE9));
        if (l < 0.3f) return Block::Moss;
        if (l < 0.62f) return Block::MossyStone;
        if (l < 0.7f) return Block::Calcite;
        return b;
    }
    if (r.top < r.bottom || !is_solid(b)) return b;
    if (open) return r.lake_level && y <= *r.lake_level ? Block::Water : Block::Air;

    // The shell: rock close to a cave takes the column's lining.
    float v = -2.0f;
    if (y >= r.bottom && y <= r.top && r.densities &&
        static_cast<std::size_t>(y - r.bottom) < r.densities->size())
        v = std::min((*r.densities)[static_cast<std::size_t>(y - r.bottom)], -0.01f);
    if (v < -1.6f || !is_rock(b)) return b;
    const bool floor = carved_at(static_cast<int64_t>(y) + 1);
    const bool ceiling = carved_at(static_cast<int64_t>(y) - 1);
    const CaveStyle style = y < -15 ? CaveStyle::Deep : r.style;
    const float u = unit_float(hash3(r.seed, x, y, z, 0x5E11));
    return lining(style, floor, ceiling, v, u, b);
}

void cave_column_override(const CaveColumn& r, int32_t x, int32_t z, int32_t top, Block* column) {
    // Outside these levels cave_block_override gives back the block it is handed.
    int32_t lo = INT32_MAX;
    int32_t hi = INT32_MIN;  // excluded
    auto reach = [&](int64_t from, int64_t to) {
        if (from >= to) return;
        lo = static_cast<int32_t>(std::min<int64_t>(lo, from));
        hi = static_cast<int32_t>(std::max<int64_t>(hi, to));
    };
    if (r.water_line) reach(*r.water_line, int64_t{*r.water_line} + 1);
    if (r.ice_band) reach(r.ice_from, r.ice_to);
    if (r.moss_band) reach(r.moss_from, r.moss_to);
    if (r.top >= r.bottom) {
        const std::size_t carved = r.carved ? r.carved->size() : 0;
        reach(r.bottom,
              std::max<int64_t>(int64_t{r.top} + 1, int64_t{r.bottom} + static_cast<int64_t>(carved)));
    }
    lo = std::max(lo, kMinY);
    hi = std::min(hi, top);
    for (int32_t y = lo; y < hi; ++y) {
        Block& b = column[y - kMinY];
        b = cave_block_override(r, x, y, z, b);
    }
}

bool cave_world_repeats(uint64_t seed) {
    return world_kind_of_seed(seed) == WorldKind::Biomes && !map_limit_enabled(seed).has_value();
}

CaveFrame cave_frame(bool repeats, int32_t x, int32_t z) {
    if (!repeats) return {x, z, false};
    if (x < -8192 || x > 8191 || z < -8192 || z > 8191) {
        x = wrap14(x);
        z = wrap14(z);
    }
    return {x, z, std::max(std::abs(x), std::abs(z)) >= kCaveSeamBand};
}

}  // namespace mf::world
