#include "probe/terrain/iles.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "base/num.h"
#include "probe/shared/report_values.h"
#include "world/core/block.h"
#include "world/gen/structures/settlements.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr std::array<const char*, 6> kCategoryKeys{"tour",  "sorciere", "abandon",
                                                   "ruine", "bandits",  "autre"};

std::string seed_text(uint64_t s) {
    return "seed " + std::to_string(s) + ": ";
}

world::GeneratorOptions iles_options() {
    world::GeneratorOptions o;
    o.world_type = world::WorldType::Islands;
    o.single_biome.reset();
    o.hell = o.space = o.structures = o.caves = true;
    o.map_limit.reset();
    o.hostile_creatures = o.day_cycle = o.weather = true;
    o.difficulty = world::Difficulty::Normal;
    o.start_time = world::StartTime::Default;
    o.ores = world::OreAbundance::Normal;
    o.starter_kit = false;
    o.cities = true;
    return o;
}

Result<Value> survey_iles_seed(uint64_t s) {
    world::register_world_settings(s, iles_options());
    world::World w = world::World::create(s, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const auto block = [&w](int32_t x, int32_t y, int32_t z) { return world::block_at(w, {x, y, z}); };
    const SolidAt solid = [&](int32_t x, int32_t y, int32_t z) { return world::is_solid(block(x, y, z)); };

    const std::array<float, 3> spawn = w.spawn_point();
    const int32_t bx = base::floor_to<int32_t>(spawn[0]), by = base::floor_to<int32_t>(spawn[1]),
                  bz = base::floor_to<int32_t>(spawn[2]);
    const world::Block floor = block(bx, by - 1, bz);
    const SpawnCell cell = spawn_cell(solid, bx, by, bz);

    const auto town_spawn = world::settlement_spawn_point(s);
    if (!town_spawn || *town_spawn != spawn) return fail(seed_text(s) + "spawn not in the town");
    if (!cell.headroom || !world::is_solid(floor) || cell.roof == 30 || cell.walls < 3)
        return fail(seed_text(s) + "spawn not indoors");

    const auto info = world::settlement_info(s);
    if (!info) return fail(seed_text(s) + "spawn not in the town");
    const auto [x0, z0, W, D] = *info;
    uint32_t water = 0, total = 0;
    const auto ring = [&](int32_t x, int32_t z) {
        ++total;
        if (!solid(x, 3, z) && block(x, 2, z) == world::Block::Water) ++water;
    };
    for (int32_t i = 0; i < W; ++i) {
        ring(x0 + i, z0 - 20);
        ring(x0 + i, z0 + D + 19);
    }
    for (int32_t k = 0; k < D; ++k) {
        ring(x0 - 20, z0 + k);
        ring(x0 + W + 19, z0 + k);
    }
    if (!sea_around_enough(water, total))
        return fail(seed_text(s) + "town not on an island (" + std::to_string(water) + "/" +
                    std::to_string(total) + ")");

    const std::vector<world::SiteSummary> sites =
        world::settlement_sites_in_rect(s, -2400, -2400, 2400, 2400);
    std::array<uint32_t, 7> per_category{};
    float nearest = std::numeric_limits<float>::max();
    uint32_t without_ground = 0;
    for (size_t i = 0; i < sites.size(); ++i) {
        if (sites[i].category < per_category.size()) ++per_category[sites[i].category];
        for (size_t j = i + 1; j < sites.size(); ++j) {
            const float dx = static_cast<float>(sites[i].x - sites[j].x),
                        dz = static_cast<float>(sites[i].z - sites[j].z);
            nearest = std::min(nearest, std::sqrt(dx * dx + dz * dz));
        }
        bool ground = false;
        for (int32_t y = 89; y >= 3 && !ground; --y)
            ground = solid(sites[i].x, y, sites[i].z);
        if (!ground) ++without_ground;
    }

    Value::Array bridges;
    if (const world::SharedPlan plan = world::settlement_plan_of_seed(s)) {
        const std::vector<world::Road> roads = plan->roads;
        for (const world::Road& r : roads) {
            if (r.profile.empty()) continue;
            const BridgeCheck b = check_bridge(solid, r.start_x, r.start_z, r.dir_x, r.dir_z, r.profile);
            bridges.push_back(Value::Object{{"length", Value(b.length)},
                                            {"rise", Value(b.rise)},
                                            {"holes", Value(b.holes)},
                                            {"blocked", Value(b.blocked)},
                                            {"steep", Value(b.steep)},
                                            {"lands", Value(b.lands)}});
            if (b.holes > 0 || b.blocked > 0 || b.steep > 0 || !b.lands)
                return fail(seed_text(s) + "bridge broken");
        }
    }

    // The former sites: the 128-column town sites within 12 cells that the fill examines.
    uint32_t checked = 0;
    for (int32_t zc = -12; zc <= 11; ++zc)
        for (int32_t xc = -12; xc <= 11; ++xc)
            if (world::settlement_site_in_cell(s, xc, zc)) ++checked;
    const uint32_t old_blocks = world::count_old_building_blocks(s, 12);
    if (old_blocks != 0) return fail(seed_text(s) + std::to_string(old_blocks) + " old building blocks");

    Value::Object by_category;
    for (size_t c = 1; c < per_category.size(); ++c)
        by_category.emplace(kCategoryKeys[c - 1], Value(per_category[c]));
    return Value::Object{
        {"seed", Value(s)},
        {"spawn", Value::Array{finite_or_null(spawn[0]), finite_or_null(spawn[1]), finite_or_null(spawn[2])}},
        {"floor", Value(world::block_name(floor))},
        {"roof_above", Value(cell.roof)},
        {"town_square", Value::Array{Value(x0), Value(z0), Value(W), Value(D)}},
        {"sea_around_town", Value(std::to_string(water) + "/" + std::to_string(total))},
        {"walls_around", Value(cell.walls)},
        {"structures", Value(sites.size())},
        {"by_category", Value(std::move(by_category))},
        {"nearest_pair_m", finite_or_null(nearest)},
        {"structures_without_ground", Value(without_ground)},
        {"bridges", Value(std::move(bridges))},
        {"old_sites_checked", Value(checked)},
        {"old_blocks_found", Value(old_blocks)},
    };
}

}  // namespace

SpawnCell spawn_cell(const SolidAt& solid, int32_t bx, int32_t by, int32_t bz) {
    SpawnCell c;
    c.headroom = !solid(bx, by, bz) && !solid(bx, by + 1, bz);
    for (int32_t j = 2; j <= 29; ++j) {
        if (solid(bx, by + j, bz)) {
            c.roof = j;
            break;
        }
    }
    for (const auto& [dx, dz] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        for (int32_t k = 1; k <= 8; ++k) {
            if (solid(bx + k * dx, by + 1, bz + k * dz)) {
                ++c.walls;
                break;
            }
        }
    }
    return c;
}

BridgeCheck check_bridge(const SolidAt& solid, int32_t x0, int32_t z0, int32_t sx, int32_t sz,
                         const std::vector<int32_t>& H) {
    BridgeCheck b;
    const auto n = static_cast<int32_t>(H.size());
    b.length = static_cast<uint32_t>(n);
    if (n == 0) return b;
    b.rise = H.back() - H.front();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t cx = x0 + sx * i, cz = z0 + sz * i, h = H[static_cast<size_t>(i)];
        for (int32_t t = -1; t <= 1; ++t) {
            const int32_t x = cx - sz * t, z = cz + sx * t;
            if (!solid(x, h - 1, z)) ++b.holes;
            if (solid(x, h, z) || solid(x, h + 1, z)) ++b.blocked;
        }
        if (i >= 2 && std::abs(h - H[static_cast<size_t>(i - 2)]) >= 2) ++b.steep;
    }
    b.lands = solid(x0 + sx * (n - 1), H.back() - 1, z0 + sz * (n - 1));
    return b;
}

bool sea_around_enough(uint32_t water, uint32_t total) {
    return 10ull * water >= 9ull * total;
}

Result<Value> run_iles_probe() {
    Value::Array seeds;
    for (const uint64_t s : kIlesSeeds) {
        auto one = survey_iles_seed(s);
        if (!one) return fail(std::move(one.error()));
        seeds.push_back(std::move(*one));
    }
    return Value::Object{{"seeds", Value(std::move(seeds))}};
}

}  // namespace mf::probe
