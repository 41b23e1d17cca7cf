#include "world/hell/hell_fire.h"

#include <bit>

#include "absl/container/flat_hash_map.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell.h"

namespace mf::world {
namespace {

constexpr uint64_t kFireSalt = 0xEB93DAE7471A514ull;
constexpr std::size_t kFireCacheLimit = 8192;

std::optional<HellFirePoint> compute_fire_point(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t f = hash2(seed, cx, cz, kFireSalt);
    // The top 24 bits are the same before and after the finaliser's last xor-shift.
    if (unit(f, 40) > 0.16f) return std::nullopt;
    const int32_t x = kHellFireCell * cx + static_cast<int32_t>(std::rotl(f, 9) % 5);
    const int32_t z = kHellFireCell * cz + static_cast<int32_t>(std::rotl(f, 29) % 5);
    const HellColumn c = hell_column(seed, x, z);
    // No fire on rock, lava, a platform's obsidian or a floor drowned in lava.
    if (c.solid || c.lava_column || c.platform || c.floor >= c.ceiling || c.floor < c.lava_level)
        return std::nullopt;
    const Block ground = hell_surface_block(seed, c, x, z);
    if (ground != Block::Hellstone && ground != Block::Magma && ground != Block::Ash) return std::nullopt;
    return HellFirePoint{static_cast<float>(x) + 0.5f, static_cast<float>(c.floor),
                         static_cast<float>(z) + 0.5f, f};
}

struct FireCache {
    uint64_t seed = 0;
    absl::flat_hash_map<uint64_t, std::optional<HellFirePoint>> cells;
};

}  // namespace

std::optional<HellFirePoint> hell_fire_point(uint64_t seed, int32_t cx, int32_t cz) {
    thread_local FireCache cache;
    if (cache.seed != seed || cache.cells.size() > kFireCacheLimit) {
        cache.cells.clear();
        cache.seed = seed;
    }
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
    if (const auto it = cache.cells.find(key); it != cache.cells.end()) return it->second;
    const auto point = compute_fire_point(seed, cx, cz);
    cache.cells.emplace(key, point);
    return point;
}

std::optional<models::HellFireSite> hell_fire_site(uint64_t seed, int32_t cx, int32_t cz) {
    const auto point = hell_fire_point(seed, cx, cz);
    if (!point) return std::nullopt;
    return models::HellFireSite{glm::vec3(point->x, point->y, point->z), point->hash};
}

}  // namespace mf::world
