#include "world/gen/decor/flora_placement.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "base/weighted.h"
#include "world/climate/ext_biomes.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/gen/decor/surface_ground.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_layout.h"
#include "world/hell/hell_flora.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

using K = BiomeKind;
using G = FloraGroup;
using Candidates = std::span<const std::pair<uint64_t, uint32_t>>;

// saplings, shrubs, small plants, ground cover, fungi, deadwood, rocks, floating, vines,
// epiphytes, lianas, then the cactus density; by plain biome from Beach (2) to DuneSea (27).
constexpr std::array<std::array<float, 12>, 26> kProfiles = {{
    {0.2f, 1, 5, 1.5f, 0, 0.6f, 1, 0, 0, 0, 0, 0},                      // Beach
    {0.4f, 2, 10, 1, 0.2f, 0.3f, 1, 1, 0.2f, 0, 0.1f, 0},               // River
    {0.3f, 1.5f, 10, 0.5f, 0.3f, 0.2f, 0.6f, 0, 0.1f, 0, 0, 0},         // Plains
    {1.5f, 5, 14, 5, 2, 1.2f, 0.8f, 0, 0.55f, 0.35f, 0.06f, 0},         // Forest
    {2, 4, 10, 7, 2.5f, 1.5f, 1.2f, 0, 0.35f, 0.3f, 0.25f, 0},          // Taiga
    {1.5f, 5, 10, 7, 2.5f, 1.2f, 0.6f, 0, 0.45f, 0.3f, 0.05f, 0},       // Autumn
    {1, 4, 12, 6, 1.5f, 1.5f, 0.2f, 2, 0.3f, 0.3f, 0.8f, 0},            // Swamp
    {0, 2, 1.5f, 0.3f, 0, 0.2f, 0.6f, 0, 0, 0, 0, 1.7f},                // Desert
    {0.3f, 2, 2, 0, 0, 0.2f, 1, 0, 0, 0, 0, 1.3f},                      // Badlands
    {0.6f, 3, 6, 2, 0.3f, 0.4f, 2, 0, 0.1f, 0.1f, 0.1f, 0},             // Crags
    {0.3f, 1, 2, 1.5f, 0, 0, 1.6f, 0, 0, 0, 0, 0},                      // Peaks
    {0.4f, 2, 4, 4, 0, 0.2f, 1.2f, 0, 0.1f, 0, 0.1f, 0},                // Tundra
    {0.6f, 2.5f, 12, 1, 0.4f, 0.4f, 0.6f, 0.5f, 0.3f, 0.1f, 0.05f, 0},  // Valley
    {0.4f, 2, 10, 0.3f, 0, 0.2f, 0.5f, 0, 0, 0, 0, 0},                  // Savanna
    {2.5f, 9, 14, 5, 1.5f, 1.5f, 0.6f, 0.3f, 0.8f, 0.7f, 0.8f, 0},      // Jungle
    {1, 4, 6, 2, 0, 0.6f, 0.6f, 0.3f, 0.3f, 0.3f, 0.2f, 0},             // Tropical
    {1.5f, 3, 6, 1, 0, 1.5f, 0, 1, 0.2f, 0.4f, 0.5f, 0},                // Mangrove
    {0.4f, 1.5f, 2, 0.5f, 0.2f, 0.6f, 2, 0, 0, 0, 0, 0},                // Volcanic
    {0.2f, 2, 4, 4, 6, 0.8f, 0.8f, 0, 0.2f, 0.3f, 0.3f, 0},             // Mushroom
    {1.5f, 5, 10, 4, 0.5f, 0.5f, 0.8f, 0, 0.3f, 0, 0.25f, 0},           // Cherry
    {2, 4, 12, 4, 2, 1.2f, 0.6f, 0, 0.2f, 0.3f, 0.03f, 0},              // BirchGrove
    {0.2f, 2, 12, 1, 0, 0, 1, 0, 0, 0, 0, 0},                           // AlpineMeadow
    {0, 1.5f, 10, 0, 0, 0, 0.6f, 0, 0, 0, 0, 0.15f},                    // Steppe
    {0, 0.8f, 1, 0, 0, 0.2f, 0.6f, 0, 0, 0, 0, 0},                      // SaltFlats
    {1.5f, 3, 6, 0.5f, 0, 0.3f, 0.6f, 0.6f, 0.3f, 0, 0, 0},             // Oasis
    {0, 0.6f, 0.8f, 0, 0, 0.1f, 0.2f, 0, 0, 0, 0, 0.45f},               // DuneSea
}};

// Planet flora biomes Ext(200 + k): saplings, shrubs, small plants, ground cover, fungi, rocks.
constexpr std::array<std::array<float, 6>, 6> kPlanetProfiles = {{
    {1.6f, 4, 9, 0, 0, 0.4f},
    {1.2f, 2, 0, 3, 6, 0},
    {0, 1.4f, 0, 0, 0, 1},
    {0, 1, 0, 0, 0, 0.8f},
    {0, 0, 0, 0, 0, 1.4f},
    {0, 0, 0, 0, 0, 0.7f},
}};

// Extended biomes may name extended biomes; a chain longer than this has no profile rather
// than looping.
constexpr int kBlendDepth = 8;

FloraProfile from_row(const std::array<float, 12>& r) {
    return {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10]};
}

std::optional<std::pair<FloraProfile, float>> profile_of(Biome biome, int depth) {
    if (biome.kind == K::Classic || biome.kind == K::Ocean) return std::nullopt;
    if (biome.kind != K::Ext) {
        const auto& row = kProfiles[static_cast<std::size_t>(biome.kind) - 2];
        return std::pair{from_row(row), row[11]};
    }
    if (biome.ext >= 200) {
        const std::size_t k = biome.ext - 200u;
        if (k >= kPlanetProfiles.size()) return std::nullopt;
        const auto& p = kPlanetProfiles[k];
        FloraProfile f;
        f.saplings = p[0], f.shrubs = p[1], f.small_plants = p[2], f.ground_cover = p[3], f.fungi = p[4],
        f.rocks = p[5];
        return std::pair{f, 0.0f};
    }
    if (depth >= kBlendDepth) return std::nullopt;
    const ExtendedBiome& e = extended_biome(biome.ext);
    const auto veg = profile_of(e.vegetation_biome, depth + 1);
    const auto floor = profile_of(e.floor_biome, depth + 1);
    if (!veg || !floor) return std::nullopt;
    const float s = e.flora_scale;
    const FloraProfile& v = veg->first;
    const FloraProfile& f = floor->first;
    FloraProfile out;
    out.saplings = v.saplings * s;
    out.shrubs = v.shrubs * s;
    out.small_plants = v.small_plants * s;
    out.ground_cover = f.ground_cover;
    out.fungi = f.fungi * s;
    out.deadwood = f.deadwood;
    out.rocks = f.rocks;
    out.floating = v.floating;
    out.vines = v.vines;
    out.epiphytes = v.epiphytes;
    out.lianas = v.lianas;
    return std::pair{out, veg->second * s};
}

bool natural_ground(const Column& c) {
    return c.height >= 4 && c.height > c.water_level && natural_surface(c.surface);
}

bool shallow_water(const Column& c) {
    return (c.height >= 0 && c.height < 3) || (c.water_level - 3 <= c.height && c.height < c.water_level);
}

float light_factor(const FloraPropEntry& e, float m) {
    switch (e.light) {
        case 0:
            return 0.92f * m * m + 0.08f;
        case 1:
            return 1.6f * (1.0f - m) + 0.2f;
        default:
            return 1.0f;
    }
}

float moisture_factor(const FloraPropEntry& e, bool wet, bool shore) {
    switch (e.moist) {
        case 0:
            return wet ? 0.25f : 1.0f;
        case 2:
            return wet ? 2.5f : 0.06f;
        case 3:
            return shore ? 3.0f : 0.0f;
        default:
            return 1.0f;
    }
}

bool small_layer(FloraLayer l) {
    return l == FloraLayer::Flower || l == FloraLayer::Herb || l == FloraLayer::Grass ||
           l == FloraLayer::Ground || l == FloraLayer::Fungus;
}

// Columns of one call, each sampled once; planet worlds read the planet's flora biome.
class FloraColumns {
public:
    explicit FloraColumns(uint64_t seed) : seed_(seed) {
        const auto kind = static_cast<uint8_t>(world_kind_of_seed(seed));
        if (kind < 8) planet_ = Biome::extended(static_cast<uint8_t>(200 + kind));
    }
    const Column& at(int32_t x, int32_t z) { return entry(x, z).column; }
    // Natural ground that no town has paved over: a town's square and roads read as stone
    // columns but carry no plants.
    bool ground(int32_t x, int32_t z) {
        const Entry& e = entry(x, z);
        return natural_ground(e.column) && !e.paved;
    }

private:
    struct Entry {
        Column column;
        bool paved = false;
    };
    const Entry& entry(int32_t x, int32_t z) {
        const uint64_t key =
            (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
        auto [it, fresh] = columns_.try_emplace(key);
        if (fresh) {
            it->second.column = sample_column_cached(seed_, x, z);
            if (planet_) it->second.column.biome = *planet_;
            it->second.paved = town_paved_at(seed_, x, z);
        }
        return it->second;
    }

    uint64_t seed_;
    std::optional<Biome> planet_;
    absl::flat_hash_map<uint64_t, Entry> columns_;
};

float prop_radius(const FloraPropEntry& e, float scale) {
    return scale * std::sqrt(e.half_x * e.half_x + e.half_z * e.half_z);
}

constexpr std::array<G, 9> kGroundOrder = {G::Cacti,    G::Deadwood,    G::Rocks,
                                           G::Saplings, G::Shrubs,      G::SmallPlants,
                                           G::Fungi,    G::GroundCover, G::Floating};

}  // namespace

float FloraProfile::density(FloraGroup group) const {
    switch (group) {
        case G::Saplings:
            return saplings;
        case G::Shrubs:
            return shrubs;
        case G::SmallPlants:
            return small_plants;
        case G::GroundCover:
            return ground_cover;
        case G::Fungi:
            return fungi;
        case G::Deadwood:
            return deadwood;
        case G::Rocks:
            return rocks;
        case G::Vines:
            return vines;
        case G::Epiphytes:
            return epiphytes;
        case G::Lianas:
            return lianas;
        case G::Floating:
            return floating;
        case G::Cacti:
            return 0.0f;
    }
    return 0.0f;
}

std::optional<FloraProfile> flora_profile(Biome biome) {
    const auto p = profile_of(biome, 0);
    if (!p) return std::nullopt;
    return p->first;
}

float cactus_density(Biome biome) {
    const auto p = profile_of(biome, 0);
    return p ? p->second : 0.0f;
}

Candidates flora_candidates(Biome biome, FloraGroup group) {
    if (biome.kind == K::Ext && biome.ext < 200) {
        const ExtendedBiome& e = extended_biome(biome.ext);
        const bool floor =
            group == G::GroundCover || group == G::Fungi || group == G::Deadwood || group == G::Rocks;
        biome = floor ? e.floor_biome : e.vegetation_biome;
    }
    const FloraIndex& index = flora_index();
    const auto it = index.find(FloraIndexKey{biome, group});
    if (it == index.end()) return {};
    return it->second;
}

std::optional<uint64_t> pick_flora_entry(Candidates list, float m, bool wet, bool shore, uint64_t hash) {
    const auto& catalogue = flora_catalogue();
    std::vector<float> weights;
    weights.reserve(list.size());
    float total = 0.0f;
    for (const auto& [entry, weight] : list) {
        const FloraPropEntry& e = catalogue[entry];
        const float w = static_cast<float>(weight) * light_factor(e, m) * moisture_factor(e, wet, shore);
        weights.push_back(w);
        total += w;
    }
    if (list.empty() || !(total > 0.0f)) return std::nullopt;
    const float r = static_cast<float>(hash >> 40) * 5.9604645e-8f * total;
    const auto at = base::weighted_index(weights, r, [](float w) { return w; });
    return at ? list[*at].first : list.back().first;
}

std::vector<FloraProp> generate_flora_tile(uint64_t seed, int32_t tx, int32_t tz) {
    std::vector<FloraProp> props;
    const auto& catalogue = flora_catalogue();
    if (catalogue.empty()) return props;
    const WorldKind kind = world_kind_of_seed(seed);
    if (kind == WorldKind::Hell) return hell_flora_at(seed, tx, tz);
    if (kind == WorldKind::Islands || kind == WorldKind::Moon) return props;

    FloraColumns memo(seed);
    const int32_t x0 = kFloraTileSide * tx, z0 = kFloraTileSide * tz;
    const Biome tile_biome = memo.at(x0 + 6, z0 + 6).biome;
    const auto profile = profile_of(tile_biome, 0);
    if (!profile) return props;
    const uint64_t ht = hash2(seed, tx, tz, 0x666c6f7261707270ull);

    std::vector<std::pair<float, float>> wet_points;
    for (int32_t z = z0 - 4; z <= z0 + 16; ++z) {
        for (int32_t x = x0 - 4; x <= x0 + 16; ++x) {
            const Column& c = memo.at(x, z);
            if (c.height <= std::max<int32_t>(c.water_level, 3))
                wet_points.emplace_back(static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f);
        }
    }
    const float fw =
        deep_forest_enabled()
            ? tree_spot_weight(seed, static_cast<float>(x0) + 6.0f, static_cast<float>(z0) + 6.0f,
                               static_cast<uint8_t>(tile_biome.kind), tile_biome.ext)
            : 0.0f;
    const bool wet_biome = tile_biome.kind == K::Swamp || tile_biome.kind == K::Mangrove;
    const float lo_x = static_cast<float>(x0), hi_x = static_cast<float>(x0 + kFloraTileSide);
    const float lo_z = static_cast<float>(z0), hi_z = static_cast<float>(z0 + kFloraTileSide);

    for (const G group : kGroundOrder) {
        const auto g = static_cast<uint64_t>(group);
        float d = group == G::Cacti ? profile->second : profile->first.density(group);
        if (g <= 5) d *= 1.0f + 0.8f * fw;
        if (!(d > 0.0f) || flora_candidates(tile_biome, group).empty()) continue;
        const uint64_t hs = mix(g * K1 ^ ht ^ 0x4e6c2dfa4f91c4f9ull);
        const float whole = std::floor(d);
        const int target = static_cast<int>(whole) + (d - whole > unit(hs, 40) ? 1 : 0);
        int placed = 0;
        for (int j = 0; placed < target && j < 3 * target; ++j) {
            const uint64_t hf = mix(widen(j) * K1 ^ hs ^ 0xff906c4bc6e30a50ull);
            const float px = lo_x + 12.0f * unit(hf, 29), pz = lo_z + 12.0f * unit(hf, 11);
            const Column C = memo.at(base::floor_to<int32_t>(px), base::floor_to<int32_t>(pz));
            const bool floating = group == G::Floating;
            if (floating ? !shallow_water(C)
                         : !memo.ground(base::floor_to<int32_t>(px), base::floor_to<int32_t>(pz)))
                continue;

            const bool canopy =
                tree_cover_at(seed, base::floor_to<int32_t>(px), base::floor_to<int32_t>(pz)).shaded;
            float dmin2 = std::numeric_limits<float>::infinity();
            for (const auto& [wx, wz] : wet_points)
                dmin2 = std::min(dmin2, (wx - px) * (wx - px) + (wz - pz) * (wz - pz));
            const bool wet = dmin2 < 16.0f || wet_biome;
            const bool shore = dmin2 < 7.0f && C.height < 7;
            const float m = std::min(1.0f, std::max(0.05f, (canopy ? 0.35f : 1.0f) - 0.3f * fw));

            // The nearest clump whose species suits the spot.
            const int32_t cx = base::floor_to<int32_t>(px / 9.0f), cz = base::floor_to<int32_t>(pz / 9.0f);
            std::optional<uint64_t> clump;
            float clump_distance = std::numeric_limits<float>::infinity();
            for (int32_t i = -1; i <= 1; ++i) {
                for (int32_t k = -1; k <= 1; ++k) {
                    const uint64_t hc =
                        mix(widen(cx + k) * K1 ^ widen(cz + i) * K2 ^ g * K3 ^ seed ^ 0x666c6f726170a66full);
                    const float ccx = (static_cast<float>(cx + k) + unit(hc, 33)) * 9.0f;
                    const float ccz = (static_cast<float>(cz + i) + unit(hc, 21)) * 9.0f;
                    const Biome cb =
                        memo.at(base::floor_to<int32_t>(ccx), base::floor_to<int32_t>(ccz)).biome;
                    const auto species =
                        pick_flora_entry(flora_candidates(cb, group), 0.6f, false, false, std::rotl(hc, 33));
                    if (!species) continue;
                    const FloraPropEntry& e = catalogue[*species];
                    const float dc = std::hypot(px - ccx, pz - ccz);
                    if (!(dc < std::max(e.clump, 1.5f))) continue;
                    if (!(light_factor(e, m) * moisture_factor(e, wet, shore) > 0.05f)) continue;
                    if (dc < clump_distance) {
                        clump_distance = dc;
                        clump = species;
                    }
                }
            }
            std::optional<uint64_t> species;
            if (clump && rotated_unit_float(hf, 43) >= 0.22f)
                species = clump;
            else
                species =
                    pick_flora_entry(flora_candidates(C.biome, group), m, wet, shore, std::rotl(hf, 37));
            if (!species) continue;
            const FloraPropEntry& e = catalogue[*species];
            if (!floating && e.moist == 3 && !shore) continue;

            const float s = group == G::Cacti ? 0.72f + 0.56f * rotated_unit_float(hf, 41)
                                              : 0.82f + 0.36f * rotated_unit_float(hf, 41);
            const float yaw = rotated_unit_float(hf, 53) * base::kTwoPi;
            const float rho = prop_radius(e, s);
            if (!(lo_x <= px - rho && px + rho <= hi_x && lo_z <= pz - rho && pz + rho <= hi_z)) continue;
            float gap = small_layer(e.layer) ? 0.15f : 0.35f;
            if (group == G::Cacti) gap += 0.45f * std::min(s * e.height, 9.0f);
            bool crowded = false;
            for (const FloraProp& o : props) {
                const float other = prop_radius(catalogue[o.entry], o.scale);
                if (std::min(other, 1.2f) + std::min(rho, 1.2f) + gap > std::hypot(o.x - px, o.z - pz)) {
                    crowded = true;
                    break;
                }
            }
            if (crowded || !clear_of_trees(seed, px, pz, 0.7f * rho)) continue;
            if (ground_props_near(seed, base::floor_to<int32_t>(px), base::floor_to<int32_t>(pz))) continue;

            // The footprint: every column under the turned box must carry the prop.
            const float ax = 0.8f * s * e.half_x, az = 0.8f * s * e.half_z;
            const float ex = std::abs(std::cos(yaw)) * ax + std::abs(std::sin(yaw)) * az;
            const float ez = std::abs(std::sin(yaw)) * ax + std::abs(std::cos(yaw)) * az;
            const int32_t flex = (e.collide != 2 || group == G::Cacti) ? 1 : 0;
            std::vector<SupportCell> cells;
            int32_t min_y = std::numeric_limits<int32_t>::max();
            bool fits = true;
            for (int32_t z = base::floor_to<int32_t>(pz - ez); fits && z <= base::floor_to<int32_t>(pz + ez);
                 ++z) {
                for (int32_t x = base::floor_to<int32_t>(px - ex); x <= base::floor_to<int32_t>(px + ex);
                     ++x) {
                    const Column& f = memo.at(x, z);
                    if (floating) {
                        if (!shallow_water(f)) {
                            fits = false;
                            break;
                        }
                        cells.push_back({x, z, Block::Water});
                    } else {
                        if (!memo.ground(x, z) || std::abs(f.height - C.height) > flex) {
                            fits = false;
                            break;
                        }
                        cells.push_back({x, z, f.surface});
                    }
                    min_y = std::min(min_y, f.height);
                }
            }
            if (!fits) continue;
            if (flex == 1 && !floating) {
                std::erase_if(cells, [&](const SupportCell& c) { return memo.at(c.x, c.z).height != min_y; });
            }

            FloraProp p;
            p.supports = std::move(cells);
            p.entry = *species;
            p.cell_x = tx;
            p.cell_z = tz;
            p.serial = static_cast<int32_t>(props.size());
            if (floating) {
                p.level = C.height < 3 ? 3 : C.water_level;
                p.y = static_cast<float>(p.level) + 0.012f;
            } else {
                p.level = min_y;
                p.y = static_cast<float>(min_y) - std::clamp(0.02f * e.height * s, 0.005f, 0.03f);
            }
            p.x = px;
            p.z = pz;
            p.yaw = yaw;
            p.scale = s;
            const float a = 0.9f + 0.2f * unit(hf, 35), b = 0.97f + 0.06f * unit(hf, 17);
            p.stretch = {a * b, a, (2.0f - b) * a};
            p.height_blocks = std::max(static_cast<int32_t>(std::ceil(e.height * s)), 1);
            props.push_back(std::move(p));
            ++placed;
        }
    }
    return props;
}

}  // namespace mf::world
