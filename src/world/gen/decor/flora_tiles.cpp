#include "world/gen/decor/flora_tiles.h"

#include <absl/container/flat_hash_map.h>

#include <array>
#include <cmath>
#include <mutex>
#include <tuple>

#include "base/num.h"
#include "world/biomes/flora_catalogue.h"
#include "world/core/terrain_hash.h"
#include "world/gen/decor/flora_placement.h"
#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using TileCacheKey = std::tuple<uint64_t, int32_t, int32_t>;

using TileCache = LockedSeedMap<absl::flat_hash_map<TileCacheKey, FloraTileList>>;

constexpr std::size_t kTileCacheMax = 4096;

TileCache& tile_cache() {
    static TileCache cache("flora tiles", kTileCacheMax);
    return cache;
}

// Ground cover, fungi, logs, stumps and rocks are kept one time in four.
bool thinned_out(const FloraProp& p, uint64_t seed, int32_t tx, int32_t tz) {
    const FloraLayer layer = flora_catalogue()[p.entry].layer;
    if (layer < FloraLayer::Ground || layer > FloraLayer::Rock) return false;
    const uint64_t h =
        mix(widen(tx) * K1 ^ widen(tz) * K2 ^ widen(p.serial) * K3 ^ seed ^ 0x1204061c0515111full);
    return (h & 3) != 0;
}

}  // namespace

FloraTileList flora_props_in_tile(uint64_t seed, int32_t tx, int32_t tz) {
    return tile_cache().get(TileCacheKey{seed, tx, tz}, [&]() -> FloraTileList {
        std::vector<FloraProp> props = generate_flora_tile(seed, tx, tz);
        std::erase_if(props, [&](const FloraProp& p) { return thinned_out(p, seed, tx, tz); });
        // The cache keeps thousands of tiles: none keeps the room its growth and thinning left.
        props.shrink_to_fit();
        return std::make_shared<const std::vector<FloraProp>>(std::move(props));
    });
}

std::size_t flora_tile_cache_size() {
    return tile_cache().size();
}

namespace {

// Centre x, z, cos(yaw), −sin(yaw) and the half extents 0.85·scale·half_x, 0.85·scale·half_z.
using Footprint = std::array<float, 6>;

thread_local absl::flat_hash_map<TileCacheKey, std::vector<Footprint>> t_footprints;

const std::vector<Footprint>& tile_footprints(uint64_t seed, int32_t tx, int32_t tz) {
    auto& cache = t_footprints;
    if (cache.size() > 2048) cache.clear();
    const TileCacheKey key{seed, tx, tz};
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    std::vector<Footprint> out;
    const auto& catalogue = flora_catalogue();
    // Held for the loop: the shared tile cache may drop its own copy meanwhile (another thread
    // filling it past its bound, or a seed change), and a range over the temporary's list would
    // then read freed memory.
    const FloraTileList props = flora_props_in_tile(seed, tx, tz);
    for (const FloraProp& p : *props) {
        const FloraPropEntry& e = catalogue[p.entry];
        if (p.tree_key || e.layer == FloraLayer::Float) continue;
        out.push_back({p.x, p.z, std::cos(p.yaw), -std::sin(p.yaw), 0.85f * p.scale * e.half_x,
                       0.85f * p.scale * e.half_z});
    }
    return cache.emplace(key, std::move(out)).first->second;
}

}  // namespace

void clear_flora_footprints() {
    t_footprints = {};
}

bool flora_prop_covers(uint64_t seed, int32_t x, int32_t z) {
    if (flora_catalogue().empty() || !flora_enabled() || world_kind_of_seed(seed) != WorldKind::Biomes)
        return false;
    const int32_t tx = base::floor_div(x, 12), tz = base::floor_div(z, 12);
    for (const Footprint& f : tile_footprints(seed, tx, tz)) {
        const float dx = float(x) + 0.5f - f[0], dz = float(z) + 0.5f - f[1];
        if (std::fabs(dx) <= 0.5f && std::fabs(dz) <= 0.5f) return true;
        // f[3] is −sin(yaw).
        if (std::fabs(dx * f[2] + dz * f[3]) <= f[4] && std::fabs(dz * f[2] - dx * f[3]) <= f[5]) return true;
    }
    return false;
}

}  // namespace mf::world
