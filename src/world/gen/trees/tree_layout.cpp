#include "world/gen/trees/tree_layout.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <span>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/noise.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/settlements.h"
#include "world/gen/trees/tree_choice.h"
#include "world/seeds/world_kind.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"
#include "world/water/column.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {

using B = Block;
using K = BiomeKind;

constexpr Block kDeadGround[] = {B::Grass, B::Moss, B::Ash, B::FungusStem, B::Bone, B::Blackstone};
constexpr Block kPalmGround[] = {B::Grass, B::Moss, B::Sand};
constexpr Block kMangroveGround[] = {B::Grass, B::Moss, B::Mud};
constexpr Block kSnowGround[] = {B::Grass,  B::Moss,  B::Snow,    B::Podzol,   B::CoarseDirt,
                                 B::Gravel, B::Stone, B::Granite, B::Andesite, B::MossyStone};
constexpr Block kPlainGround[] = {B::Grass, B::Moss};

std::span<const Block> species_ground(uint8_t species) {
    if (species == 11) return kDeadGround;
    if (species == 12) return kPalmGround;
    if (species == 17) return kMangroveGround;
    if (species >= 18 && species <= 21) return kSnowGround;
    return kPlainGround;
}

float u24(uint64_t v) {
    return unit(v, 0);
}

float top(uint64_t h) {
    return unit(h, 40);
}

float width_of(uint8_t size_class) {
    return tree_size_row(size_class).width;
}

float height_of(uint8_t size_class) {
    return tree_size_row(size_class).height;
}

bool site_near_settlement(uint64_t seed, int32_t x, int32_t z) {
    const auto s = settlement_site_in_cell(seed, x >> 7, z >> 7);
    return s && std::max(std::abs(s->first - x), std::abs(s->second - z)) < 20;
}

// Steps 1 to 4 of the tile tree site: the position and its hash, or none.
std::optional<std::pair<TreeSite, uint64_t>> site_position(uint64_t seed, int32_t tx, int32_t tz) {
    const uint64_t e = hash2(seed, tx, tz, 0x39b0b7e93e47b847ull);
    const int32_t x = kTreeCellSide * tx + 3 + static_cast<int32_t>(e % 9);
    const int32_t z = kTreeCellSide * tz + 3 + static_cast<int32_t>((e >> 10) % 9);
    if (!(top(e) <= 0.86f * forest_density(seed, x, z) + 0.035f)) return std::nullopt;
    if (site_near_settlement(seed, x, z)) return std::nullopt;
    return std::pair{TreeSite{x, z, 0}, e};
}

struct Point {
    float x, z;
};

// The tile tree sites of the 3 × 3 tiles around a tile: the spot generators keep clear of them.
std::vector<Point> site_obstacles(uint64_t seed, int32_t tx, int32_t tz) {
    std::vector<Point> out;
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (const auto s = site_position(seed, tx + dx, tz + dz))
                out.push_back({static_cast<float>(s->first.x), static_cast<float>(s->first.z)});
    return out;
}

bool crowded(const std::vector<Point>& points, int32_t x, int32_t z, float radius) {
    const float fx = static_cast<float>(x), fz = static_cast<float>(z);
    for (const Point& p : points) {
        const float dx = p.x - fx, dz = p.z - fz;
        if (std::sqrt(dx * dx + dz * dz) < radius) return true;
    }
    return false;
}

bool under_water(const Column& c) {
    return c.height < c.water_level;
}

bool alpine_ground(Block surface) {
    switch (surface) {
        case B::Grass:
        case B::Stone:
        case B::Moss:
        case B::Gravel:
        case B::Snow:
        case B::Granite:
        case B::Andesite:
        case B::MossyStone:
        case B::CoarseDirt:
        case B::Podzol:
            return true;
        default:
            return false;
    }
}

std::optional<PlacedTree> alpine_tree(uint64_t seed, int32_t x, int32_t z, const Column& column,
                                      const AlpineChoice& choice, uint64_t h) {
    if (!alpine_ground(column.surface)) return std::nullopt;
    const std::optional<uint8_t> species = tree_model_index(choice.species);
    if (!species) return std::nullopt;
    return place_tree(seed, x, z, *species, choice.scale, h);
}

using Slots = std::array<std::optional<PlacedTree>, 3>;

// A flat table of 8,191 slots holds 7,167 entries before it doubles; the caches stay just under,
// as 8,192 entries would take a 16,383-slot table (twice the memory for one more entry).
constexpr std::size_t kTileCacheEntries = 7000;

// The per-thread caches of a tile's trees. A placed tree with its footing takes a quarter of a
// kilobyte and most tiles hold none, so an entry keeps its trees apart and an empty tile costs
// only its slot: every world worker fills its caches in a few minutes of travel.
template <class V>
using ThreadCache = SeededCellMemo<std::shared_ptr<const V>, kTileCacheEntries>;

template <class V, class F>
V cached_tile(ThreadCache<V>& cache, const SeededCellKey& key, F&& build) {
    const std::shared_ptr<const V> kept = cache.get(key, [&] {
        V value = build();
        return value == V{} ? nullptr : std::make_shared<const V>(std::move(value));
    });
    return kept ? *kept : V{};
}

ThreadCache<std::optional<PlacedTree>>& tile_cache() {
    thread_local ThreadCache<std::optional<PlacedTree>> cache;
    return cache;
}
ThreadCache<Slots>& filler_cache() {
    thread_local ThreadCache<Slots> cache;
    return cache;
}
ThreadCache<Slots>& alpine_cache() {
    thread_local ThreadCache<Slots> cache;
    return cache;
}

Slots alpine_trees_of_tile(uint64_t seed, int32_t tx, int32_t tz) {
    Slots out;
    const TreeSpots spots = alpine_tree_spots(seed, tx, tz);
    for (std::size_t i = 0; i < spots.size(); ++i)
        out[i] = resolve_layout_slot(seed, spots[i]);
    return out;
}

// The footprint of a placed tree for the cover query.
struct Footprint {
    float x, z, blocking, crown;
};

struct TreeSizes {
    float s, w;
};

TreeSizes sizes_of(const PlacedTree& t) {
    return {t.scale, width_of(t.size_class)};
}

using FootprintCache = absl::flat_hash_map<SeededCellKey, std::vector<Footprint>>;

FootprintCache& footprint_cache() {
    thread_local FootprintCache cache;
    return cache;
}

}  // namespace

uint8_t smaller_species(uint8_t species) {
    switch (species) {
        case 0:
            return 1;
        case 3:
            return 2;
        case 4:
        case 5:
        case 7:
            return 6;
        case 8:
            return 2;
        case 9:
        case 10:
        case 14:
            return 1;
        case 16:
            return 13;
        case 18:
        case 19:
            return 20;
        case 20:
            return 21;
        default:
            return species;
    }
}

bool tree_ground_ok(Biome biome, Block s) {
    const K b = biome.kind;
    if (b == K::Classic) return s == B::Grass || s == B::Moss;
    switch (s) {
        case B::Grass:
        case B::Moss:
        case B::Mud:
        case B::CoarseDirt:
        case B::Podzol:
            return true;
        case B::Sand:
        case B::RedSand:
            return b == K::Desert || b == K::Badlands || b == K::Tropical || b == K::Oasis ||
                   (b == K::Ext && s == B::Sand);
        case B::Snow:
            return b == K::Taiga || b == K::Tundra || b == K::AlpineMeadow || b == K::Ext;
        case B::Blackstone:
        case B::Ash:
        case B::FungusStem:
        case B::Bone:
            return b == K::Ext;
        default:
            return false;
    }
}

std::optional<PlacedTree> place_tree(uint64_t seed, int32_t x, int32_t z, uint8_t species, float scale,
                                     uint64_t h) {
    const auto c0 = static_cast<uint8_t>(std::rotr(h, 13) % 15);
    const auto alt = static_cast<uint8_t>(6 + c0 % 3);
    const uint8_t smaller = smaller_species(species);
    const std::pair<uint8_t, float> candidates[] = {
        {species, scale}, {species, 0.85f}, {smaller, scale}, {smaller, 0.85f}};
    for (const auto& [s, k] : candidates) {
        const TreeDimensions& dims = tree_dimensions(s);
        const float r = dims.model_radius;
        const uint8_t cls = k * r * width_of(c0) > 6.2f ? alt : c0;
        const float w = width_of(cls);
        if (k * r * w > 6.2f) continue;
        const FootingParams params{species_ground(s), dims.trunk_half * w * k, r * w * k,
                                   dims.model_height * height_of(cls) * k};
        const std::optional<Footing> footing = fit_tree_footing(seed, x, z, params, std::rotl(h, 13));
        if (!footing) continue;
        PlacedTree t;
        t.footing = footing->data;
        t.cell_x = x;
        t.cell_z = z;
        t.x = footing->position[0];
        t.y = footing->position[1];
        t.z = footing->position[2];
        t.yaw = base::kTwoPi * unit(h, 37);
        t.scale = k;
        t.variation = 6.0f * u24(std::rotl(h, 7));
        t.footing_value = footing->value;
        t.species = s;
        t.size_class = cls;
        return t;
    }
    return std::nullopt;
}

std::optional<TreeSite> tile_tree_site(uint64_t seed, int32_t tx, int32_t tz) {
    const auto found = site_position(seed, tx, tz);
    if (!found) return std::nullopt;
    auto [site, e] = *found;
    const uint64_t m = (e >> 30) % 10;
    if (m <= 3) {
        const float n = value_noise(seed ^ 0x7bb2ull, 0.006f * static_cast<float>(site.x),
                                    0.006f * static_cast<float>(site.z));
        site.zone = n < 0.55f ? 1 : 0;
    } else if (m <= 5) {
        site.zone = 2;
    } else if (m <= 7) {
        site.zone = 0;
    } else {
        site.zone = 3;
    }
    return site;
}

std::optional<PlacedTree> tile_tree(uint64_t seed, int32_t tx, int32_t tz) {
    return cached_tile(tile_cache(), {seed, tx, tz}, [&]() -> std::optional<PlacedTree> {
        const std::optional<TreeSite> site = tile_tree_site(seed, tx, tz);
        if (!site) return std::nullopt;
        const auto [x, z, zone] = *site;
        const Column c = sample_column_cached(seed, x, z);
        const uint64_t h = hash2(seed, x, z, 0xdef6);
        const AlpineChoice a = alpine_tree_choice(seed, x, z, c, h);
        if (c.height < 4) return std::nullopt;
        if (a.kind == AlpineChoice::Kind::Alpine) return alpine_tree(seed, x, z, c, a, h);
        if (a.kind == AlpineChoice::Kind::NoTree) return std::nullopt;
        if (under_water(c) || !tree_ground_ok(c.biome, c.surface)) return std::nullopt;
        const uint8_t species = pick_tree_species(seed, x, z, zone, c.height, c.terrain_class, c.biome);
        return place_tree(seed, x, z, species, 0.85f + 0.3f * unit(h, 11), h);
    });
}

TreeSpots tree_spots_in_tile(uint64_t seed, int32_t tx, int32_t tz) {
    TreeSpots out;
    if (world_kind_of_seed(seed) != WorldKind::Biomes || !deep_forest_enabled()) return out;
    const int32_t x0 = kTreeCellSide * tx, z0 = kTreeCellSide * tz;
    const std::pair<int32_t, int32_t> probes[] = {{x0 + 5, z0 + 5}, {x0, z0}, {x0 + 10, z0 + 10}};
    bool wooded = false;
    for (const auto& [px, pz] : probes) {
        const Column c = sample_column_cached(seed, px, pz);
        const float w = tree_spot_weight(seed, static_cast<float>(px) + 0.5f, static_cast<float>(pz) + 0.5f,
                                         static_cast<uint8_t>(c.biome.kind), c.biome.ext);
        if (w >= 0.02f) {
            wooded = true;
            break;
        }
    }
    if (!wooded) return out;
    std::vector<Point> taken = site_obstacles(seed, tx, tz);
    std::size_t accepted = 0;
    const float fx0 = static_cast<float>(x0), fz0 = static_cast<float>(z0);
    for (uint64_t i = 0; i < 4 && accepted < 3; ++i) {
        const uint64_t n = mix(i * K3 ^ widen(tx) * K1 ^ widen(tz) * K2 ^ seed ^ 0xe77a5eull);
        const auto qx = static_cast<float>(2 * (i % 2) + 1), qz = static_cast<float>(2 * (i / 2) + 1);
        const int32_t x = base::floor_to<int32_t>(fx0 + 2.75f * qx + 2.0f * (top(n) - 0.5f));
        const int32_t z = base::floor_to<int32_t>(fz0 + 2.75f * qz + 2.0f * (unit(n, 19) - 0.5f));
        const Column c = sample_column_cached(seed, x, z);
        const float w = tree_spot_weight(seed, static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f,
                                         static_cast<uint8_t>(c.biome.kind), c.biome.ext);
        if (!(u24(std::rotl(n, 3)) < 0.7f * w)) continue;
        if (crowded(taken, x, z, 3.3f) || site_near_settlement(seed, x, z)) continue;
        out[accepted++] = TreeSpot{x, z, n};
        taken.push_back({static_cast<float>(x), static_cast<float>(z)});
    }
    return out;
}

namespace {

uint8_t filler_species(uint64_t seed, int32_t x, int32_t z, const Column& c, uint64_t n) {
    const uint8_t species = pick_tree_species(seed, x, z, 0, c.height, c.terrain_class, c.biome);
    // Some filler trees are the young of their kind.
    constexpr uint8_t kYoungable[] = {0, 3, 4, 5, 7, 8, 9, 10, 14, 16, 18, 19, 20};
    if (unit(n, 33) < 0.4f && std::ranges::find(kYoungable, species) != std::end(kYoungable))
        return smaller_species(species);
    return species;
}

}  // namespace

std::optional<PlacedTree> resolve_tile_slot(uint64_t seed, const std::optional<TreeSpot>& slot) {
    if (!slot) return std::nullopt;
    const auto [x, z, n] = *slot;
    const Column c = sample_column_cached(seed, x, z);
    if (c.height < 4 || under_water(c) || !tree_ground_ok(c.biome, c.surface)) return std::nullopt;
    return place_tree(seed, x, z, filler_species(seed, x, z, c, n), 0.7f + 0.55f * unit(n, 11), n);
}

std::optional<PlacedTree> resolve_layout_slot(uint64_t seed, const std::optional<TreeSpot>& slot) {
    if (!slot) return std::nullopt;
    const auto [x, z, n] = *slot;
    const Column c = sample_column_cached(seed, x, z);
    const AlpineChoice a = alpine_tree_choice(seed, x, z, c, n);
    if (a.kind == AlpineChoice::Kind::Alpine) return alpine_tree(seed, x, z, c, a, n);
    if (a.kind == AlpineChoice::Kind::NoTree) return std::nullopt;
    // Land under water: a column below 3 is not tested.
    if (c.height >= 3 && under_water(c)) return std::nullopt;
    if (!tree_ground_ok(c.biome, c.surface)) return std::nullopt;
    const uint8_t species = pick_tree_species(seed, x, z, 1, c.height, c.terrain_class, c.biome);
    return place_tree(seed, x, z, species, 0.75f + 0.3f * u24(std::rotl(n, 5)), n);
}

std::array<std::optional<PlacedTree>, 3> filler_trees_of_tile(uint64_t seed, int32_t tx, int32_t tz) {
    return cached_tile(filler_cache(), {seed, tx, tz}, [&] {
        Slots out;
        const TreeSpots spots = tree_spots_in_tile(seed, tx, tz);
        for (std::size_t i = 0; i < spots.size(); ++i)
            out[i] = resolve_tile_slot(seed, spots[i]);
        return out;
    });
}

TreeSpots alpine_tree_spots(uint64_t seed, int32_t tx, int32_t tz) {
    TreeSpots out;
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return out;
    const int32_t cx = kTreeCellSide * tx + 5, cz = kTreeCellSide * tz + 5;
    const Column centre = sample_column_cached(seed, cx, cz);
    const std::optional<TreeLine> line = tree_line_at(seed, cx, cz, centre.height, centre.biome);
    if (!line || line->above < -24 || line->above > 6) return out;
    std::vector<Point> taken = site_obstacles(seed, tx, tz);
    const float v =
        value_noise(seed ^ 0xa1b57e3eull, 0.021f * static_cast<float>(cx), 0.021f * static_cast<float>(cz));
    const float q = 0.35f + 0.65f * smooth01(std::clamp((v - 0.3f) / 0.32f, 0.0f, 1.0f));
    std::size_t accepted = 0;
    const float fx0 = static_cast<float>(kTreeCellSide * tx), fz0 = static_cast<float>(kTreeCellSide * tz);
    for (uint64_t i = 0; i < 4 && accepted < 3; ++i) {
        const uint64_t n = mix(i * K3 ^ seed ^ widen(tx) * K1 ^ widen(tz) * K2 ^ 0xa1b55170ull);
        const int32_t x = base::floor_to<int32_t>(fx0 + 10.0f * top(n) + 0.5f);
        const int32_t z = base::floor_to<int32_t>(fz0 + 10.0f * unit(n, 19) + 0.5f);
        const Column c = sample_column_cached(seed, x, z);
        const std::optional<TreeLine> here = tree_line_at(seed, x, z, c.height, c.biome);
        if (!here) continue;
        const int32_t d = here->above;
        float p = 0.0f;
        if (d >= -20 && d <= -6)
            p = 0.6f + 1.9f * static_cast<float>(d + 20) / 15.0f;
        else if (d >= -5 && d <= 3)
            p = 0.35f;
        if (4.0f * u24(std::rotl(n, 3)) >= p * q) continue;
        if (crowded(taken, x, z, 3.2f) || site_near_settlement(seed, x, z)) continue;
        out[accepted++] = TreeSpot{x, z, n};
        taken.push_back({static_cast<float>(x), static_cast<float>(z)});
    }
    return out;
}

TreeTileLayout tree_tile_layout(uint64_t seed, int32_t tx, int32_t tz) {
    TreeTileLayout layout;
    layout.tile = tile_tree(seed, tx, tz);
    layout.filler = filler_trees_of_tile(seed, tx, tz);
    layout.alpine =
        cached_tile(alpine_cache(), {seed, tx, tz}, [&] { return alpine_trees_of_tile(seed, tx, tz); });
    return layout;
}

void clear_tree_layout_caches() {
    tile_cache().map = {};
    filler_cache().map = {};
    alpine_cache().map = {};
    footprint_cache() = {};
}

std::vector<PlacedTree> layout_instances(const TreeTileLayout& layout, std::array<float, 3> spawn) {
    std::vector<PlacedTree> out;
    for (const PlacedTree& t : layout) {
        const float dx = t.x - spawn[0], dz = t.z - spawn[2];
        if (dx * dx + dz * dz > 3.5f * 3.5f) out.push_back(t);
    }
    return out;
}

std::vector<PlacedTree> trees_around(uint64_t seed, float x, float z, float radius) {
    std::vector<PlacedTree> out;
    const int32_t x0 = base::floor_div(base::floor_to<int32_t>(x - radius), kTreeCellSide);
    const int32_t x1 = base::floor_div(base::floor_to<int32_t>(x + radius), kTreeCellSide);
    const int32_t z0 = base::floor_div(base::floor_to<int32_t>(z - radius), kTreeCellSide);
    const int32_t z1 = base::floor_div(base::floor_to<int32_t>(z + radius), kTreeCellSide);
    for (int32_t cz = z0; cz <= z1; ++cz)
        for (int32_t cx = x0; cx <= x1; ++cx)
            for (const PlacedTree& t : tree_tile_layout(seed, cx, cz))
                if (std::hypot(t.x - x, t.z - z) <= radius) out.push_back(t);
    return out;
}

bool clear_of_trees(uint64_t seed, float x, float z, float reach) {
    const int32_t tx = base::floor_div(base::floor_to<int32_t>(x), kTreeCellSide);
    const int32_t tz = base::floor_div(base::floor_to<int32_t>(z), kTreeCellSide);
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            for (const PlacedTree& t : tree_tile_layout(seed, tx + dx, tz + dz)) {
                const auto [s, w] = sizes_of(t);
                const float ex = t.x - x, ez = t.z - z;
                const float d = std::sqrt(ex * ex + ez * ez);
                if (d < s * w * tree_dimensions(t.species).trunk_half + reach + 0.35f) return false;
            }
        }
    }
    return true;
}

TreeCover tree_cover_at(uint64_t seed, int32_t x, int32_t z) {
    FootprintCache& cache = footprint_cache();
    if (cache.size() > 4096) cache.clear();
    const int32_t tx = base::floor_div(x, kTreeCellSide), tz = base::floor_div(z, kTreeCellSide);
    const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
    TreeCover cover;
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const SeededCellKey key{seed, tx + dx, tz + dz};
            auto it = cache.find(key);
            if (it == cache.end()) {
                std::vector<Footprint> list;
                for (const PlacedTree& t : tree_tile_layout(seed, key.x, key.z)) {
                    const auto [s, w] = sizes_of(t);
                    const TreeDimensions& dims = tree_dimensions(t.species);
                    const float reach = dims.model_radius * s * w * 0.55f;
                    const float trunk = dims.trunk_half * s * w + 0.35f;
                    list.push_back({t.x, t.z, std::isnan(reach) ? trunk : std::max(trunk, reach),
                                    dims.crown_radius * s * w});
                }
                it = cache.emplace(key, std::move(list)).first;
            }
            for (const Footprint& f : it->second) {
                const float ex = f.x - px, ez = f.z - pz;
                const float d = std::sqrt(ex * ex + ez * ez);
                cover.blocked = cover.blocked || d < f.blocking + 0.45f;
                cover.shaded = cover.shaded || d < 0.75f * f.crown;
            }
        }
    }
    return cover;
}

void far_tile_trees(uint64_t seed, int32_t tx, int32_t tz, std::vector<FarTileTree>& out) {
    // The layout's choices without its footing: the preferred size class always, standing on the
    // column's surface at the slot itself.
    auto append = [&](int32_t x, int32_t z, const Column& c, uint8_t species, float s, uint64_t h) {
        const TreeSizeRow& size = tree_size_row(static_cast<uint8_t>(std::rotr(h, 13) % 15));
        const TreeModel& row = tree_model(species);
        out.push_back({x, z, c.height, s * size.height * row.model->height, s * size.width * row.crown_radius,
                       s * size.height * row.trunk_height, species, static_cast<uint8_t>(c.biome.kind),
                       c.biome.ext});
    };
    // An alpine choice stands on rock, snow or turf, as a species of the table.
    auto alpine_species = [](const Column& c, const AlpineChoice& a) -> std::optional<uint8_t> {
        if (!alpine_ground(c.surface)) return std::nullopt;
        return tree_model_index(a.species);
    };

    if (const std::optional<TreeSite> site = tile_tree_site(seed, tx, tz)) {
        const auto [x, z, zone] = *site;
        const Column c = sample_column_cached(seed, x, z);
        const uint64_t h = hash2(seed, x, z, 0xdef6);
        const AlpineChoice a = alpine_tree_choice(seed, x, z, c, h);
        if (c.height >= 4) {
            if (a.kind == AlpineChoice::Kind::Alpine) {
                if (const auto species = alpine_species(c, a)) append(x, z, c, *species, a.scale, h);
            } else if (a.kind == AlpineChoice::Kind::NotAlpine && !under_water(c) &&
                       tree_ground_ok(c.biome, c.surface)) {
                const uint8_t species =
                    pick_tree_species(seed, x, z, zone, c.height, c.terrain_class, c.biome);
                append(x, z, c, species, 0.85f + 0.3f * unit(h, 11), h);
            }
        }
    }
    for (const std::optional<TreeSpot>& spot : tree_spots_in_tile(seed, tx, tz)) {
        if (!spot) continue;
        const auto [x, z, n] = *spot;
        const Column c = sample_column_cached(seed, x, z);
        if (c.height < 4 || under_water(c) || !tree_ground_ok(c.biome, c.surface)) continue;
        append(x, z, c, filler_species(seed, x, z, c, n), 0.7f + 0.55f * unit(n, 11), n);
    }
    for (const std::optional<TreeSpot>& spot : alpine_tree_spots(seed, tx, tz)) {
        if (!spot) continue;
        const auto [x, z, n] = *spot;
        const Column c = sample_column_cached(seed, x, z);
        const AlpineChoice a = alpine_tree_choice(seed, x, z, c, n);
        if (a.kind == AlpineChoice::Kind::Alpine) {
            if (const auto species = alpine_species(c, a)) append(x, z, c, *species, a.scale, n);
            continue;
        }
        if (a.kind == AlpineChoice::Kind::NoTree) continue;
        if (c.height >= 3 && under_water(c)) continue;
        if (!tree_ground_ok(c.biome, c.surface)) continue;
        const uint8_t species = pick_tree_species(seed, x, z, 1, c.height, c.terrain_class, c.biome);
        append(x, z, c, species, 0.75f + 0.3f * u24(std::rotl(n, 5)), n);
    }
}

uint8_t far_tree_class(uint8_t model) {
    constexpr uint8_t kClasses[20] = {2, 2, 1, 1, 1, 1, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 1, 1, 1, 1};
    return model >= 2 && model <= 21 ? kClasses[model - 2] : 0;
}

std::optional<std::vector<uint8_t>> far_tree_classes(uint64_t seed,
                                                     std::span<const std::array<int32_t, 2>> tiles,
                                                     const std::atomic<bool>* cancel) {
    std::vector<uint8_t> out;
    out.reserve(tiles.size());
    for (const auto& [tx, tz] : tiles) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        const std::optional<PlacedTree> t = tile_tree(seed, tx, tz);
        out.push_back(t ? far_tree_class(t->species) : 255);
    }
    return out;
}

std::optional<std::vector<HorizonSample>> far_horizon_samples(uint64_t seed,
                                                              std::span<const std::array<int32_t, 2>> tiles,
                                                              const std::atomic<bool>* cancel,
                                                              HorizonSampler sample) {
    if (!sample) panic("far horizon samples without a sampler");
    std::vector<HorizonSample> out;
    out.reserve(tiles.size());
    for (const auto& [tx, tz] : tiles) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        out.push_back(sample(seed, tx, tz));
    }
    return out;
}

float placed_tree_height(const PlacedTree& tree) {
    return tree_dimensions(tree.species).height * tree_size_row(tree.size_class).height * tree.scale;
}

std::optional<TreeCrown> tree_crown(const PlacedTree& tree, std::array<float, 3> p) {
    const TreeDimensions& dims = tree_dimensions(tree.species);
    if (!(dims.leaf_radius > 0.0f)) return std::nullopt;
    const auto [s, w] = sizes_of(tree);
    const float hf = height_of(tree.size_class);
    const float ex = tree.x - p[0], ez = tree.z - p[2];
    float radius = dims.leaf_radius * s * w;
    if (!(radius > 0.8f)) radius = 0.8f;
    return TreeCrown{ex * ex + ez * ez,
                     tree.x,
                     tree.y + dims.leaf_bottom * hf * s,
                     tree.z,
                     tree.y + hf * s * dims.leaf_top,
                     radius};
}

float crown_contact(const PlacedTree& tree, std::array<float, 3> p) {
    const float height = placed_tree_height(tree);
    const bool low = std::clamp((height - 4.0f) / 5.0f, 0.0f, 1.0f) < 1.0f;
    if (p[1] > tree.y + height) return 0.0f;
    if (tree.y + height * (low ? 0.05f : 0.32f) > p[1] + 1.9f) return 0.0f;
    const float ex = tree.x - p[0], ez = tree.z - p[2];
    const float d = std::sqrt(ex * ex + ez * ez);
    const float spread = height * (low ? 1.0f : 0.8f) + 0.35f;
    if (d >= spread) return 0.0f;
    const float trunk = tree_dimensions(tree.species).trunk_half * tree.scale;
    // At the bark and inside it (one walking into the trunk's axis) the contact is full.
    if (d <= trunk) return 1.0f;
    return std::pow(1.0f - (d - trunk) / (spread - trunk), 0.7f);
}

std::vector<PlacedTree> gather_within_radius(std::span<const PlacedTree> trees, float x, float z,
                                             float radius) {
    std::vector<PlacedTree> out;
    if (!(radius >= 0.0f)) return out;
    for (const PlacedTree& t : trees) {
        const float ex = t.x - x, ez = t.z - z;
        if (ex * ex + ez * ez <= radius * radius) out.push_back(t);
    }
    return out;
}

std::vector<TreeCrown> trees_within_radius(std::span<const PlacedTree> trees, std::array<float, 3> point,
                                           float radius) {
    std::vector<TreeCrown> out;
    for (const PlacedTree& t : trees) {
        const float ex = t.x - point[0], ez = t.z - point[2];
        if (!(ex * ex + ez * ez <= radius * radius)) continue;
        if (const auto crown = tree_crown(t, point)) out.push_back(*crown);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const TreeCrown& a, const TreeCrown& b) { return a.distance2 < b.distance2; });
    if (out.size() > 96) out.resize(96);
    return out;
}

void crown_cylinders(std::vector<PlacedTree>& gathered, std::vector<CrownCylinder>& out) {
    for (const PlacedTree& t : gathered) {
        const TreeDimensions& dims = tree_dimensions(t.species);
        const auto [s, w] = sizes_of(t);
        const float hf = height_of(t.size_class);
        out.push_back({t.x, t.z, dims.crown_radius * s * w, t.y + dims.trunk_height * s * hf * 0.8f,
                       t.y + placed_tree_height(t)});
    }
    gathered.clear();
}

namespace {

constexpr std::array<std::pair<float, float>, 3> kLeafSegments{
    {{0.15f, 0.0f}, {0.45f, 0.27f}, {0.75f, 0.54f}}};

bool within_listener(std::array<float, 3> p, std::array<float, 3> listener) {
    const float dx = p[0] - listener[0], dy = p[1] - listener[1], dz = p[2] - listener[2];
    return dx * dx + dy * dy + dz * dz < kLeafListenerRange2;
}

float fraction_size(float v) {
    return std::abs(v - std::trunc(v));
}

}  // namespace

std::optional<LeafEmitter> leaf_emitter_of_tree(LeafSpotCursor& cursor, std::span<const LeafSpot> spots,
                                                std::span<const PlacedTree> trees,
                                                std::array<float, 3> listener) {
    for (; cursor.entry < spots.size(); ++cursor.entry, cursor.segment = 0) {
        const LeafSpot& e = spots[cursor.entry];
        const auto tree = std::find_if(trees.begin(), trees.end(), [&](const PlacedTree& t) {
            return t.cell_x == e.block_x && t.cell_z == e.block_z;
        });
        const float height = tree == trees.end() ? 6.0f : placed_tree_height(*tree);
        const float f = std::min(e.size / 9.0f, 1.0f);
        const float leafiness =
            (1.0f - 0.6f * std::clamp((f - 0.7f) / 0.3f, 0.0f, 1.0f)) * std::min(3.0f * f, 1.0f);
        while (cursor.segment < int(kLeafSegments.size())) {
            const auto [k, offset] = kLeafSegments[std::size_t(cursor.segment++)];
            const std::array<float, 3> p{e.x, e.y + k * height, e.z};
            if (!within_listener(p, listener)) continue;
            return LeafEmitter{
                p[0], p[1], p[2], 0.5f * leafiness + 1.4f, leafiness, fraction_size(0.31f * e.x + offset)};
        }
    }
    return std::nullopt;
}

std::optional<LeafEmitter> leaf_emitter_of_block(std::size_t& next,
                                                 std::span<const std::array<int32_t, 3>> blocks, float n,
                                                 float m, std::array<float, 3> listener) {
    while (next < blocks.size()) {
        const auto [bx, by, bz] = blocks[next++];
        const std::array<float, 3> p{float(bx) + 0.5f, float(by) + 0.85f, float(bz) + 0.5f};
        if (!within_listener(p, listener)) continue;
        const float r = std::min(n / m, 1.0f);
        const float leafiness =
            std::min(5.0f * r, 1.0f) * (1.0f - 0.75f * std::clamp((r - 0.6f) / 0.4f, 0.0f, 1.0f));
        // The sum wraps as 32-bit integers do.
        const auto sum = static_cast<int32_t>(73u * uint32_t(bx) + 19u * uint32_t(by) + 37u * uint32_t(bz));
        return LeafEmitter{p[0],      p[1],
                           p[2],      0.35f * leafiness + 0.75f,
                           leafiness, fraction_size(0.0137f * static_cast<float>(sum))};
    }
    return std::nullopt;
}

TreeWorkMarker tree_work_marker(const PlacedTree& tree, float progress) {
    const auto [s, w] = sizes_of(tree);
    const float n = std::round(100.0f * s * w * tree_dimensions(tree.species).trunk_half);
    return {{tree.x, tree.y + 0.45f * s + 0.12f, tree.z},
            -(std::clamp(n, 5.0f, 400.0f) + std::clamp(progress, 0.0f, 0.999f))};
}

}  // namespace mf::world
