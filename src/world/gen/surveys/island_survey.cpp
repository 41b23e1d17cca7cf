#include "world/gen/surveys/island_survey.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/num.h"
#include "world/climate/biome.h"
#include "world/climate/islands.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/spawn_point.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr float kHalfSquare = 5000.0f;
constexpr int32_t kMargin = 2600;
constexpr int32_t kGridStep = 32;
constexpr int32_t kDiscRadius = 2000;
constexpr int32_t kDiscStep = 15;

const char* island_size_name(uint8_t size) {
    return size == 0 ? "small" : size == 1 ? "medium" : "big";
}

// Land: at least 3 high and neither ocean, beach nor river.
bool island_land_sample(const Column& c) {
    return c.height >= 3 && c.biome.kind != BiomeKind::Ocean && c.biome.kind != BiomeKind::Beach &&
           c.biome.kind != BiomeKind::River;
}

// The biomes island sites can carry.
bool regional_island_biome(Biome b) {
    const auto k = static_cast<uint8_t>(b.kind);
    if (b.kind == BiomeKind::Ext) return b.ext < kExtBiomeCount;
    return (k >= 4 && k <= 11) || k == 13 || (k >= 15 && k <= 22) || k == 24 || k == 25 || k == 27;
}

uint8_t biome_key(Biome b) {
    return b.kind == BiomeKind::Ext ? uint8_t(100 + b.ext % kExtBiomeCount) : static_cast<uint8_t>(b.kind);
}

// round(part · 1000 / max(whole, 1)) / 10, halves away from zero.
double island_tenths(uint64_t part, uint64_t whole) {
    return std::round(double(part) * 1000.0 / double(std::max<uint64_t>(whole, 1))) / 10.0;
}

template <class N>
Value survey_object(const std::map<std::string, N>& m) {
    Value::Object o;
    for (const auto& [k, n] : m)
        o[k] = Value(n);
    return Value(std::move(o));
}

Value survey_lists(const std::map<std::string, std::vector<uint64_t>>& m) {
    Value::Object o;
    for (const auto& [k, list] : m) {
        Value::Array a;
        for (const uint64_t n : list)
            a.emplace_back(n);
        o[k] = Value(std::move(a));
    }
    return Value(std::move(o));
}

}  // namespace

Value count_summary(std::span<const uint64_t> counts) {
    std::vector<uint64_t> sorted(counts.begin(), counts.end());
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    uint64_t sum = 0;
    for (const uint64_t c : sorted)
        sum += c;
    const double mean = std::round(double(sum) / double(std::max<size_t>(n, 1)) * 10.0) / 10.0;
    const auto at = [&](size_t i) { return n == 0 ? Value(nullptr) : Value(sorted[i]); };
    return Value(Value::Object{{"islands", Value(uint64_t(n))},
                               {"max", at(n - 1)},
                               {"mean", std::isfinite(mean) ? Value(mean) : Value(nullptr)},
                               {"median", at(n / 2)},
                               {"min", at(0)}});
}

Value survey_islands(uint64_t seed) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return Value(nullptr);
    const auto [spawn_x, spawn_z] = world_spawn_point(seed);
    const float X = float(spawn_x), Z = float(spawn_z);
    const auto x0 = base::saturating_cast<int32_t>(X - kHalfSquare);
    const auto x1 = base::saturating_cast<int32_t>(X + kHalfSquare);
    const auto z0 = base::saturating_cast<int32_t>(Z - kHalfSquare);
    const auto z1 = base::saturating_cast<int32_t>(Z + kHalfSquare);

    // The islands whose centres lie in the square, with the biomes they were planned with.
    std::map<std::string, uint64_t> by_size;
    std::map<std::string, std::vector<uint64_t>> planned, shown;
    std::set<uint64_t> ids;
    for (const IslandSummary& island :
         islands_in_rect(seed, X - kHalfSquare, Z - kHalfSquare, X + kHalfSquare, Z + kHalfSquare)) {
        const char* size = island_size_name(static_cast<uint8_t>(island.kind));
        ++by_size[size];
        std::set<uint8_t> distinct;
        for (const Biome b : island.site_biomes)
            distinct.insert(biome_key(b));
        planned[size].push_back(distinct.size());
        ids.insert(island.hash);
    }

    // The grid over the square and its margin: land shares inside, found biomes per island anywhere.
    uint64_t total = 0, land = 0;
    std::map<std::string, uint64_t> per_slug;
    std::map<uint64_t, std::pair<uint8_t, std::set<uint8_t>>> found;  // id → (size, regional biomes)
    for (int32_t z = z0 - kMargin; z < z1 + kMargin; z += kGridStep) {
        for (int32_t x = x0 - kMargin; x < x1 + kMargin; x += kGridStep) {
            const Column c = sample_column_cached(seed, x, z);
            const bool inside = x >= x0 && x < x1 && z >= z0 && z < z1;
            total += inside ? 1 : 0;
            if (!island_land_sample(c)) continue;
            if (inside) {
                ++land;
                ++per_slug[std::string(biome_slug(c.biome))];
            }
            const IslandHit hit = island_at(seed, float(x), float(z));
            if (!hit.found || !ids.contains(hit.island().hash)) continue;
            auto& entry = found[hit.island().hash];
            entry.first = static_cast<uint8_t>(hit.island().kind);
            if (regional_island_biome(c.biome)) entry.second.insert(biome_key(c.biome));
        }
    }
    for (const auto& [id, entry] : found)
        shown[island_size_name(entry.first)].push_back(entry.second.size());
    for (const auto& [size, counts] : planned) {
        const auto on_land = shown.find(size);
        base::log("[survey] {} islands: regions planned {}, regional biomes found on land {}", size,
                  base::json::to_compact(count_summary(counts)),
                  base::json::to_compact(
                      count_summary(on_land == shown.end() ? std::span<const uint64_t>() : on_land->second)));
    }
    Value::Object coverage;
    for (const auto& [slug, n] : per_slug)
        coverage[slug] = Value(island_tenths(n, land));

    // The disc around the spawn, one sample every 15 blocks.
    const IslandInfo home = island_info_at(seed, spawn_x, spawn_z);
    const bool on_island = home.kind != 255;
    std::set<std::string> within_1km, within_2km;
    std::map<std::string, int64_t> first_seen;
    std::optional<int64_t> nearest_other;
    for (int32_t dz = -kDiscRadius; dz < kDiscRadius; dz += kDiscStep) {
        for (int32_t dx = -kDiscRadius; dx < kDiscRadius; dx += kDiscStep) {
            const int64_t r2 = int64_t(dx) * dx + int64_t(dz) * dz;
            if (r2 > int64_t(kDiscRadius) * kDiscRadius) continue;
            const int32_t x = spawn_x + dx, z = spawn_z + dz;
            const Column c = sample_column_cached(seed, x, z);
            if (!island_land_sample(c)) continue;
            const auto d = int64_t(std::sqrt(float(dx * dx + dz * dz)));
            const std::string slug(biome_slug(c.biome));
            within_2km.insert(slug);
            if (d < 1001) within_1km.insert(slug);
            const auto [seen, fresh] = first_seen.try_emplace(slug, d);
            if (!fresh) seen->second = std::min(seen->second, d);
            const IslandInfo other = island_info_at(seed, x, z);
            const bool counts = other.kind != 255 && (!on_island || other.hash != home.hash);
            if (counts && (!nearest_other || d < *nearest_other)) nearest_other = d;
        }
    }
    Value::Array list_2km;
    for (const std::string& slug : within_2km)
        list_2km.emplace_back(slug);
    Value::Object spawn{
        {"at", Value(Value::Array{Value(double(X)), Value(double(Z))})},
        {"zone", Value(std::string(biome_slug(sample_column_cached(seed, spawn_x, spawn_z).biome)))},
        {"island", on_island ? Value(std::string(island_size_name(home.kind))) : Value(nullptr)},
        {"biomes_within_1km", Value(uint64_t(within_1km.size()))},
        {"biomes_within_2km", Value(uint64_t(within_2km.size()))},
        {"list_2km", Value(std::move(list_2km))},
        {"first_seen_m", survey_object(first_seen)},
        {"nearest_other_island_m", nearest_other ? Value(*nearest_other) : Value(nullptr)}};
    return Value(Value::Object{{"area_km", Value(10.0)},
                               {"islands_by_size", survey_object(by_size)},
                               {"regions_planned_per_island", survey_lists(planned)},
                               {"region_biomes_found_on_land", survey_lists(shown)},
                               {"land_percent", Value(island_tenths(land, total))},
                               {"land_biomes", Value(uint64_t(per_slug.size()))},
                               {"land_coverage_percent", Value(std::move(coverage))},
                               {"spawn", Value(std::move(spawn))}});
}

}  // namespace mf::world
