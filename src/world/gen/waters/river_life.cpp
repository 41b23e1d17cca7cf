#include "world/gen/waters/river_life.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/num.h"
#include "base/weighted.h"
#include "world/biomes/flora_catalogue.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/waters/sea_decor.h"
#include "world/gen/waters/sea_life.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

struct RiverRow {
    std::string_view id;
    uint32_t weight;
    uint8_t kind_class;
};

constexpr RiverRow kInWater[] = {
    {"sl_seagrass_meadow", 6, 0}, {"sl_tall_eelgrass", 6, 0},   {"sl_turtle_grass", 3, 0},
    {"sl_red_weed", 2, 0},        {"sl_mossy_stones", 5, 1},    {"sl_mossy_rock", 2, 1},
    {"sl_spiral_shells", 1, 1},   {"sl_sunken_log", 1, 2},      {"sl_driftwood_branch", 2, 2},
    {"sea_rock_pile", 3, 1},      {"sea_seabed_boulder", 1, 2}, {"sea_mussel_bed", 1, 1},
    {"sea_sea_lettuce", 2, 0},
};
constexpr RiverRow kBank[] = {
    {"flora_wet_reed", 6, 0},           {"flora_wet_bulrush", 4, 0},
    {"flora_wet_cattail", 4, 0},        {"flora_wet_cattail_seeding", 2, 0},
    {"flora_wet_flowering_rush", 2, 0}, {"flora_wet_pickerelweed", 2, 0},
    {"flora_wet_arrowhead", 2, 0},      {"flora_wet_water_iris_blue", 1, 0},
    {"flora_wet_rush_soft", 2, 0},
};

// A weighted choice among the rows `keep` admits, in catalogue order.
template <class Keep>
std::optional<uint32_t> river_pick(uint64_t key, Keep keep) {
    const auto& catalogue = river_life_catalogue();
    uint64_t sum = 0;
    for (const RiverLifeSpec& e : catalogue)
        if (keep(e)) sum += e.weight;
    if (sum == 0) return std::nullopt;
    // A row left out weighs nothing, so the point never falls in it.
    const auto at = base::weighted_index(catalogue, key % sum,
                                         [&](const RiverLifeSpec& e) { return keep(e) ? e.weight : 0u; });
    if (!at) return std::nullopt;
    return static_cast<uint32_t>(*at);
}

}  // namespace

const std::vector<RiverLifeSpec>& river_life_catalogue() {
    static const std::vector<RiverLifeSpec> list = [] {
        std::vector<RiverLifeSpec> out;
        const auto& sea_life = sea_life_catalogue();
        const auto& sea_props = sea_decor_catalogue();
        for (const RiverRow& row : kInWater) {
            RiverLifeSpec s;
            bool found = false;
            for (const SeaLifeKind& k : sea_life)
                if (!found && k.id == row.id) {
                    s = {k.id, k.half_x, k.half_z, k.material, k.sway, k.top, k.shape};
                    found = true;
                }
            for (const SeaDecorEntry& e : sea_props)
                if (!found && e.id == row.id) {
                    s = {e.id, e.half_x, e.half_z, e.material, 1.0f, e.top, e.shape};
                    found = true;
                }
            if (!found) continue;
            s.weight = row.weight;
            s.kind_class = row.kind_class;
            out.push_back(std::move(s));
        }
        const auto& flora = flora_catalogue();
        for (const RiverRow& row : kBank) {
            for (const FloraPropEntry& e : flora) {
                if (e.id != row.id) continue;
                RiverLifeSpec s{e.id, e.half_x, e.half_z, e.material, 1.0f, e.height, e.shape};
                s.weight = row.weight;
                s.kind_class = row.kind_class;
                s.bank = true;
                s.flora = true;
                out.push_back(std::move(s));
                break;
            }
        }
        return out;
    }();
    return list;
}

std::pair<bool, int32_t> river_water_depth(const Column& c) {
    const int32_t depth = int32_t(c.water_level) - c.height;
    return {c.biome.kind == BiomeKind::River && depth > 0 && !c.gap.present && is_solid(c.surface), depth};
}

std::vector<RiverLifePlacement> river_life_of_tile(uint64_t seed, int32_t tx, int32_t tz) {
    const auto& catalogue = river_life_catalogue();
    if (catalogue.empty() || world_kind_of_seed(seed) != WorldKind::Biomes) return {};
    ColumnMemo memo;
    const int32_t x0 = 8 * tx, z0 = 8 * tz;
    constexpr std::array<std::pair<int32_t, int32_t>, 5> kProbes{{{4, 4}, {0, 0}, {7, 0}, {0, 7}, {7, 7}}};
    const bool wet = std::any_of(kProbes.begin(), kProbes.end(), [&](const auto& p) {
        const Column c = cached_column_sample(memo, seed, x0 + p.first, z0 + p.second);
        return c.biome.kind == BiomeKind::River || c.water_level >= 4;
    });
    if (!wet) return {};
    const uint64_t k = hash2(seed, tx, tz, 0x52697665724C6966ull) ^ 0x851BC9B23F72D94Bull;
    std::vector<RiverLifePlacement> out;
    for (uint64_t s = 0; s < 10 && out.size() < 26; ++s) {
        const uint64_t a = world::mix(s * K1 ^ k);
        const int32_t sx = x0 + int32_t(a & 7), sz = z0 + int32_t((a >> 8) & 7);
        const Column slot = cached_column_sample(memo, seed, sx, sz);
        const auto [river, d] = river_water_depth(slot);
        if (!river) continue;
        bool bank_kind = false;
        if (d <= 2) {
            bool bank = false;
            for (const auto& [dx, dz] :
                 {std::pair{2, 0}, std::pair{-2, 0}, std::pair{0, 2}, std::pair{0, -2}}) {
                const Column n = cached_column_sample(memo, seed, sx + dx, sz + dz);
                if (n.height >= n.water_level) bank = true;
            }
            if (bank) {
                bank_kind = (a >> 52) % 3 != 0;
            } else if (((a >> 60) & 1) == 0) {
                continue;
            }
        } else if (((a >> 60) & 1) == 0) {
            continue;
        }
        const uint64_t t = a >> 20;
        std::optional<uint32_t> kind;
        if (bank_kind) {
            kind = river_pick(t, [](const RiverLifeSpec& e) { return e.bank; });
        } else {
            const uint64_t roll = (a >> 56) % 10;
            const uint8_t cls = roll < 6 ? 0 : roll < 9 ? 1 : 2;
            kind = river_pick(t, [cls](const RiverLifeSpec& e) { return !e.bank && e.kind_class == cls; });
        }
        if (!kind) continue;
        const RiverLifeSpec& slot_kind = catalogue[*kind];
        const int32_t pieces = slot_kind.kind_class == 0   ? 3 + int32_t((a >> 40) & 3)
                               : slot_kind.kind_class == 1 ? 1 + int32_t((a >> 40) % 3)
                                                           : 1;
        for (int32_t j = 0; j < pieces && out.size() < 26; ++j) {
            const uint64_t p = world::mix(uint64_t(j) * K1 ^ (a ^ 0xFC51E97192C12282ull));
            const float u = world::unit(p, 40);
            uint32_t piece_kind = *kind;
            if (j > 0 && (p & 3) == 0 && slot_kind.kind_class == 0) {
                const bool bank = slot_kind.bank;
                const auto again = river_pick(
                    p >> 13, [bank](const RiverLifeSpec& e) { return e.bank == bank && e.kind_class == 0; });
                if (again) piece_kind = *again;
            }
            const RiverLifeSpec& e = catalogue[piece_kind];
            const float spread =
                pieces == 1 ? 0.0f : 0.5f + 1.2f * std::min(std::max(e.half_x, e.half_z), 1.0f);
            const float offset = spread * (2.0f * u - 1.0f);
            const float px = float(sx) + 0.5f + offset, pz = float(sz) + 0.5f + offset;
            float scale = 0.75f + 0.45f * u;
            const int32_t cx = int32_t(std::floor(px)), cz = int32_t(std::floor(pz));
            const Column own = cached_column_sample(memo, seed, cx, cz);
            const auto [own_river, depth] = river_water_depth(own);
            if (!own_river || std::abs(own.height - slot.height) > 1) continue;
            if (e.bank) {
                if (depth > 2) continue;
            } else if (scale * e.top > float(depth) - 0.25f) {
                scale = (float(depth) - 0.25f) / std::max(e.top, 0.01f);
                if (scale < 0.35f) continue;
            }
            if (e.kind_class == 2) {
                const float mine = scale * std::hypot(e.half_x, e.half_z);
                const bool crowded = std::any_of(out.begin(), out.end(), [&](const RiverLifePlacement& o) {
                    const RiverLifeSpec& oe = catalogue[o.kind];
                    return std::hypot(o.position[0] - px, o.position[2] - pz) <
                           mine + o.scale * std::hypot(oe.half_x, oe.half_z);
                });
                if (crowded) continue;
            }
            RiverLifePlacement r;
            r.kind = piece_kind;
            r.position = {px, float(own.height) - 0.04f, pz};
            r.yaw = base::kTwoPi * u;
            r.scale = scale;
            r.cell = {cx, own.height, cz};
            r.top = e.bank ? own.height
                           : std::clamp(own.height + int32_t(std::ceil(scale * e.top)) - 1, own.height,
                                        std::max(int32_t(own.water_level) - 1, own.height));
            r.variant = uint8_t((p >> 33) & 3);
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace mf::world
