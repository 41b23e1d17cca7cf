#include "probe/terrain/defect_report.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/num.h"
#include "probe/terrain/defect_scan.h"
#include "world/core/pos.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/spawn_point.h"
#include "world/seeds/world_kind.h"
#include "world/water/crevasse.h"
#include "world/water/island_column.h"

namespace mf::probe {
namespace {

using base::json::Value;

struct Site {
    std::string_view name;
    int32_t x = 0;
    int32_t z = 0;
};

constexpr std::array<std::string_view, 8> kTotalKeys{"floating_pieces",
                                                     "floating_cells",
                                                     "water_wall_cells",
                                                     "water_over_air_cells",
                                                     "surface_pits_1x1",
                                                     "surface_spikes_1x1",
                                                     "cave_openings_small_1_4_columns",
                                                     "seam_mismatch_cells"};

// The spawn, then the first crevasse point and the first lip column on rings 40 blocks apart,
// then the first wet crevasse of the square around the spawn.
std::vector<Site> sites_of(uint64_t seed) {
    const auto [sx, sz] = world::world_spawn_point(seed);
    std::vector<Site> sites{{"spawn", sx, sz}};
    std::optional<std::pair<int32_t, int32_t>> crevasse, lip;
    for (int32_t r = 0; r < 2600 && !(crevasse && lip); r += 40) {
        for (int32_t i = 0; i < 16 && !(crevasse && lip); ++i) {
            const float a = static_cast<float>(i) * 0.0625f * base::kTwoPi;
            const float rf = static_cast<float>(r);
            const int32_t x = sx + base::saturating_cast<int32_t>(std::cos(a) * rf);
            const int32_t z = sz + base::saturating_cast<int32_t>(std::sin(a) * rf);
            const world::Column c = world::sample_column_cached(seed, x, z);
            if (!crevasse) {
                const auto s = world::crevasse_at(seed, x, z, c.biome);
                if (s && s->rel_offset < 0.5f && world::island_column(seed, x, z).height >= c.height + 8)
                    crevasse = {x, z};
            }
            if (!lip && c.gap.present) lip = {x, z};
        }
    }
    if (crevasse) sites.push_back({"crevasse", crevasse->first, crevasse->second});
    if (const auto wet = world::crevasses_in_square(seed, sx, sz, 2600); !wet.empty())
        sites.push_back({"rift-river", wet.front().first, wet.front().second});
    if (lip) sites.push_back({"cliff-lips", lip->first, lip->second});
    return sites;
}

}  // namespace

Value write_defect_report(std::span<const uint64_t> seeds, int32_t n) {
    n = std::max(n, 1);
    Value::Object totals;
    Value::Array regions;
    for (const uint64_t seed : seeds) {
        world::register_world_kind(seed, world::WorldKind::Biomes);
        for (const Site& site : sites_of(seed)) {
            const int32_t cx = base::floor_div(site.x, world::kChunkSize);
            const int32_t cz = base::floor_div(site.z, world::kChunkSize);
            Value result = scan_world_defects(seed, cx - n / 2, cz - n / 2, n);
            Value::Object& fields = *result.as_object();
            for (const std::string_view key : kTotalKeys) {
                uint64_t add = 0;
                if (const Value* v = result.find(key)) {
                    if (const auto* u = std::get_if<uint64_t>(&v->data)) add = *u;
                }
                Value& total = totals[std::string(key)];
                if (total.is_null()) total = Value(uint64_t{0});
                std::get<uint64_t>(total.data) += add;
            }
            fields["seed"] = Value(seed);
            fields["region"] = Value(site.name);
            regions.push_back(std::move(result));
        }
    }
    return Value(Value::Object{{"chunks_per_region_side", Value(n)},
                               {"regions", Value(std::move(regions))},
                               {"totals", Value(std::move(totals))}});
}

}  // namespace mf::probe
