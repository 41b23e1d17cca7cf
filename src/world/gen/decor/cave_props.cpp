#include "world/gen/decor/cave_props.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/hash.h"
#include "base/num.h"
#include "base/weighted.h"
#include "models/shapes.h"
#include "world/biomes/decor_catalogues.h"
#include "world/biomes/terrain_block.h"
#include "world/caves/cave_context.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr const char* kCaveHabitats[7] = {"plain",    "dripstone", "lush", "crystal",
                                          "mushroom", "frozen",    "deep"};

struct CaveSpot {
    int32_t y = 0;
    bool ceiling = false;
    bool in_crevasse = false;
    uint8_t habitat = 0;
};

// The columns one call reads, each sampled and given its cave record once.
class CaveColumnMemo {
public:
    explicit CaveColumnMemo(uint64_t seed) : seed_(seed) {}

    struct Entry {
        Column column;
        CaveColumn caves;
    };

    const Entry& at(int32_t x, int32_t z) {
        auto it = memo_.find(std::pair{x, z});
        if (it == memo_.end()) {
            const Column c = sample_column_cached(seed_, x, z);
            it = memo_
                     .emplace(std::pair{x, z},
                              Entry{c, cave_section_context(seed_, x, z, c, sample_column_cached)})
                     .first;
        }
        return it->second;
    }

    Block block(int32_t x, int32_t y, int32_t z) {
        const Entry& e = at(x, z);
        return cave_block_override(e.caves, x, y, z, terrain_block_at(e.column, seed_, x, y, z));
    }

private:
    uint64_t seed_;
    absl::flat_hash_map<std::pair<int32_t, int32_t>, Entry> memo_;
};

bool holds_up(Block b) {
    return is_solid(b) && b != Block::Water;
}

// The floor and ceiling spots of a column's cave zone, bottom up.
std::vector<CaveSpot> cave_spots(CaveColumnMemo& memo, int32_t x, int32_t z) {
    std::vector<CaveSpot> spots;
    const CaveColumnMemo::Entry& e = memo.at(x, z);
    if (e.caves.top < e.caves.bottom) return spots;
    const int32_t ground_y = e.column.height;
    const auto biome = static_cast<uint8_t>(std::min<uint8_t>(static_cast<uint8_t>(e.caves.style), 6));
    for (int32_t y = kCaveBottom; y <= ground_y - 2; ++y) {
        if (memo.block(x, y, z) != Block::Air) continue;
        const uint8_t habitat = y < -15 ? 6 : biome;
        if (holds_up(memo.block(x, y - 1, z))) spots.push_back({y, false, false, habitat});
        if (holds_up(memo.block(x, y + 1, z)) && y + 1 < ground_y - 1)
            spots.push_back({y, true, false, habitat});
    }
    return spots;
}

}  // namespace

const std::vector<CavePropEntry>& cave_prop_catalogue() {
    static const std::vector<CavePropEntry> list = [] {
        std::vector<CavePropEntry> out;
        const models::ShapeAtlas& atlas = models::shape_atlas();
        const uint32_t first = atlas.first.first_cave_prop_shape;
        const std::vector<CavePropSpec>& specs = cave_prop_specs();
        for (std::size_t i = 0; i < specs.size(); ++i) {
            const CavePropSpec& s = specs[i];
            CavePropEntry e{s.id,       s.name,     static_cast<uint16_t>(first + i),
                            0.0f,       0.0f,       0.0f,
                            s.habitats, s.material, s.mount == "ceiling",
                            s.glow};
            models::shape_reach(atlas, e.shape, e.half_x, e.half_z, e.height);
            out.push_back(std::move(e));
        }
        return out;
    }();
    return list;
}

std::vector<CaveProp> cave_props_of_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const std::vector<CavePropEntry>& catalogue = cave_prop_catalogue();
    if (catalogue.empty() || world_kind_of_seed(seed) != WorldKind::Biomes) return {};
    CaveColumnMemo memo(seed);
    const uint64_t c = base::splitmix64(seed ^ widen(cx) * K1 ^ widen(cz) * K2 ^ 0x636176656465636full) ^
                       0x74e1fdeb23c12791ull;
    std::vector<CaveProp> accepted;
    for (uint32_t s = 0; s < 9; ++s) {
        const uint64_t h = base::splitmix64(static_cast<uint64_t>(s) * K1 ^ c);
        const int32_t x = kCaveCellSide * cx + static_cast<int32_t>(h % 12);
        const int32_t z = kCaveCellSide * cz + static_cast<int32_t>((h >> 8) % 12);
        const float u = static_cast<float>(h >> 40) * 0x1p-24f;

        const std::vector<CaveSpot> spots = cave_spots(memo, x, z);
        if (spots.empty()) continue;
        std::vector<CaveSpot> floors, ceilings;
        for (const CaveSpot& sp : spots)
            (sp.ceiling ? ceilings : floors).push_back(sp);
        const std::vector<CaveSpot>& from = floors.empty()     ? ceilings
                                            : ceilings.empty() ? floors
                                                               : ((h >> 40) % 3 == 0 ? ceilings : floors);
        const CaveSpot spot = from[(h >> 16) % from.size()];

        const std::string key = spot.in_crevasse ? (spot.habitat == 1 ? "ice-crevasse" : "crevasse")
                                                 : kCaveHabitats[std::min<uint8_t>(spot.habitat, 6)];
        uint64_t sum = 0;
        std::vector<std::pair<uint32_t, uint32_t>> candidates;
        for (uint32_t i = 0; i < catalogue.size(); ++i) {
            if (catalogue[i].ceiling != spot.ceiling) continue;
            const auto w = catalogue[i].habitats.entries.find(key);
            if (w == catalogue[i].habitats.entries.end()) continue;
            candidates.emplace_back(i, w->second);
            sum += w->second;
        }
        if (sum == 0) continue;
        const auto at =
            base::weighted_index(candidates, (h >> 24) % sum, [](const auto& c) { return c.second; });
        const uint32_t entry = at ? candidates[*at].first : 0;
        const CavePropEntry& e = catalogue[entry];

        const float scale = 0.85f + 0.3f * u;
        const float yaw = u * base::kTwoPi;
        const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
        const float radius = std::sqrt(e.half_x * e.half_x + e.half_z * e.half_z);
        const bool apart = std::all_of(accepted.begin(), accepted.end(), [&](const CaveProp& o) {
            const CavePropEntry& oe = catalogue[o.entry];
            const float other = std::sqrt(oe.half_x * oe.half_x + oe.half_z * oe.half_z);
            return std::hypot(o.x - px, o.z - pz) >= 0.3f + scale * radius + o.scale * other;
        });
        if (!apart) continue;

        const float a = scale * e.half_x * 0.8f, b = scale * e.half_z * 0.8f;
        const float cy = std::fabs(std::cos(yaw)), sy = std::fabs(std::sin(yaw));
        const float ex = a * cy + b * sy, ez = a * sy + b * cy;
        const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(scale * e.height)));
        CaveProp p;
        p.entry = entry;
        if (spot.ceiling) {
            p.support_y = spot.y + 1;
            p.body_low = spot.y + 1 - n;
            p.body_high = spot.y;
        } else {
            p.support_y = spot.y - 1;
            p.body_low = spot.y;
            p.body_high = spot.y + n - 1;
        }
        bool fits = true;
        for (int32_t fz = base::floor_to<int32_t>(pz - ez); fits && fz <= base::floor_to<int32_t>(pz + ez);
             ++fz) {
            for (int32_t fx = base::floor_to<int32_t>(px - ex);
                 fits && fx <= base::floor_to<int32_t>(px + ex); ++fx) {
                fits = holds_up(memo.block(fx, p.support_y, fz));
                for (int32_t y = p.body_low; fits && y <= p.body_high; ++y)
                    fits = memo.block(fx, y, fz) == Block::Air;
                if (fits) p.cells.emplace_back(fx, fz);
            }
        }
        if (!fits) continue;
        p.cell_x = cx;
        p.cell_z = cz;
        p.slot = s;
        p.x = px;
        p.z = pz;
        p.y = spot.ceiling ? static_cast<float>(spot.y + 1) - scale * e.height + 0.02f
                           : static_cast<float>(spot.y) - 0.02f;
        p.yaw = yaw;
        p.scale = scale;
        p.in_crevasse = spot.in_crevasse ? 1 : 0;
        p.habitat = spot.habitat;
        accepted.push_back(std::move(p));
    }
    std::vector<CaveProp> out;
    for (CaveProp& p : accepted) {
        const uint64_t k =
            base::splitmix64(widen(cx) * K1 ^ widen(cz) * K2 ^ static_cast<uint64_t>(p.slot) * K3 ^ seed ^
                             0x17091f0b00000000ull);
        if ((k & 3u) == 0) out.push_back(std::move(p));
    }
    return out;
}

}  // namespace mf::world
