#include "probe/terrain/geography.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr int32_t kGridHalf = 1280;
constexpr int32_t kGridStep = 8;

struct LandscapeType {
    const char* name;
    std::array<uint8_t, 3> colour;
};
constexpr LandscapeType kLandscapes[] = {
    {"ocean", {44, 120, 143}},   {"beach", {227, 206, 147}},  {"river", {82, 164, 170}},
    {"meadow", {146, 166, 98}},  {"woodland", {79, 120, 77}}, {"highlands", {152, 148, 119}},
    {"alpine", {234, 237, 225}},
};
constexpr std::array<uint8_t, 3> kLowAlpine{169, 169, 157};
constexpr std::array<uint8_t, 3> kSpawnMarker{254, 118, 58};

// The best column of one kind of spot: the first met at the smallest distance.
struct Nearest {
    int64_t best = std::numeric_limits<int32_t>::max();
    bool offer(int64_t d) {
        if (d >= best) return false;
        best = d;
        return true;
    }
    bool found() const { return best != std::numeric_limits<int32_t>::max(); }
};

Value int_triple(const std::array<int32_t, 3>& v) {
    return Value(Value::Array{Value(int64_t{v[0]}), Value(int64_t{v[1]}), Value(int64_t{v[2]})});
}

}  // namespace

GeographyScan scan_geography(const GeographySampler& column, std::array<float, 3> spawn) {
    GeographyScan scan;
    ProbeWorldReport& r = scan.report;
    r.spawn = spawn;
    scan.plan.reserve(size_t{kGeographyGrid} * kGeographyGrid * 3);
    std::vector<int32_t> above(kGeographyGrid, 0);
    const int64_t cx = base::saturating_cast<int32_t>(spawn[0]);
    const int64_t cz = base::saturating_cast<int32_t>(spawn[2]);
    Nearest river, coast, reef, wood;
    for (int32_t row = 0; row < kGeographyGrid; ++row) {
        const int32_t z = -kGridHalf + kGridStep * row;
        int32_t left = 0;
        for (int32_t col = 0; col < kGeographyGrid; ++col) {
            const int32_t x = -kGridHalf + kGridStep * col;
            const GeographyColumn c = column(x, z);
            const int32_t h = c.height;
            const uint8_t t = std::min<uint8_t>(c.landscape, 6);
            ++r.biomes[kLandscapes[t].name];
            if (t == 0) r.deepest_ocean = std::min(r.deepest_ocean, h);
            const int64_t d = (x - cx) * (x - cx) + (z - cz) * (z - cz);
            if (t == 2 && river.offer(d)) r.river = {x, std::max(h, 1) + 2, z};
            if (t == 1 && h >= 3 && coast.offer(d)) r.coast = {x, h, z};
            if (t == 0 && h >= -7 && h <= -2 && reef.offer(d)) r.reef = {x, h, z};
            if (t == 4 && wood.offer(d)) r.wood = {x, h, z};
            if (h > r.peak[1]) r.peak = {x, h, z};

            // The plan: relief shading against the west and north neighbours, the sea darker
            // with depth, and a plus sign on the spawn.
            std::array<uint8_t, 3> base = t == 6 && h <= 64 ? kLowAlpine : kLandscapes[t].colour;
            float f;
            if (h >= 3) {
                const float g = row == 0 || col == 0
                                    ? 1.0f
                                    : 1.0f + 0.06f * static_cast<float>(2 * h - left - above[col]);
                f = std::clamp(g, 0.58f, 1.33f);
            } else {
                f = std::max(1.0f + 0.022f * static_cast<float>(h - 3), 0.45f);
            }
            const float dx = std::fabs(static_cast<float>(x) - spawn[0]);
            const float dz = std::fabs(static_cast<float>(z) - spawn[2]);
            const bool marker = (dx < 8.0f && dz < 32.0f) || (dx < 32.0f && dz < 8.0f);
            for (int i = 0; i < 3; ++i) {
                const float v = std::clamp(static_cast<float>(base[i]) * f, 0.0f, 255.0f);
                scan.plan.push_back(marker ? kSpawnMarker[i] : static_cast<uint8_t>(v));
            }
            left = h;
            above[col] = h;
        }
    }
    scan.river_found = river.found();
    scan.coast_found = coast.found();
    return scan;
}

Result<ProbeWorldReport> find_geography_spots(const std::filesystem::path& out_dir, uint64_t seed,
                                              std::array<float, 3> spawn, const GeographySampler& column) {
    GeographyScan scan = scan_geography(column, spawn);
    const ProbeWorldReport& r = scan.report;
    if (r.biomes.size() < std::size(kLandscapes) || r.peak[1] < 56 || r.deepest_ocean > -10)
        return fail("Seed " + std::to_string(seed) + " does not expose its seven landscape types");
    if (!scan.river_found || !scan.coast_found)
        return fail("No exposed river and shore in the starting watershed");
    if (auto w = write_rgb_png(out_dir / "island-survey.png", scan.plan, kGeographyGrid, kGeographyGrid); !w)
        return fail(std::move(w.error()));
    return std::move(scan.report);
}

Result<ProbeWorldReport> find_geography_spots(const std::filesystem::path& out_dir,
                                              const world::World& world) {
    const uint64_t seed = world.seed();
    return find_geography_spots(out_dir, seed, world.spawn_point(), [seed](int32_t x, int32_t z) {
        const world::Column c = world::sample_column_cached(seed, x, z);
        return GeographyColumn{c.height, c.terrain_class};
    });
}

Value write_probe_world_report(const ProbeWorldReport& r) {
    Value::Object o;
    o.emplace("spawn", Value(Value::Array{finite_or_null(r.spawn[0]), finite_or_null(r.spawn[1]),
                                          finite_or_null(r.spawn[2])}));
    o.emplace("river", int_triple(r.river));
    o.emplace("coast", int_triple(r.coast));
    o.emplace("peak", int_triple(r.peak));
    o.emplace("reef", int_triple(r.reef));
    o.emplace("wood", int_triple(r.wood));
    o.emplace("deepest_ocean", Value(int64_t{r.deepest_ocean}));
    Value::Object biomes;
    for (const auto& [name, n] : r.biomes)
        biomes.emplace(name, Value(uint64_t{n}));
    o.emplace("biomes", Value(std::move(biomes)));
    return Value(std::move(o));
}

float ground_at(const world::World& world, float x, float z) {
    return std::max(
        float(world::world_height_at(world, base::floor_to<int32_t>(x), base::floor_to<int32_t>(z))), 3.0f);
}

}  // namespace mf::probe
