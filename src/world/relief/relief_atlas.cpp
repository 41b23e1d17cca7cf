#include "world/relief/relief_atlas.h"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "base/documents.h"
#include "base/panic.h"
#include "embedded/hell_relief_atlas.h"
#include "embedded/hell_relief_manifest.h"
#include "embedded/moon_relief_atlas.h"
#include "embedded/moon_relief_manifest.h"
#include "embedded/relief_atlas.h"
#include "embedded/relief_manifest.h"
#include "embedded/relief_tiles.h"
#include "world/relief/relief_services.h"

namespace mf::world {

namespace {

using TileTexels = std::shared_ptr<const std::vector<uint8_t>>;

struct CachedTile {
    uint64_t serial = 0;
    uint16_t index = 0;
    uint64_t used = 0;
    TileTexels texels;

    bool holds(const ReliefAtlas& atlas, uint16_t i) const {
        return texels && serial == atlas.serial && index == i;
    }
};

// Tiles kept unpacked for all threads: more than a row of cells across the widest map needs, so
// a survey sweeping the map row by row unpacks each tile about once a row of cells.
constexpr size_t kSharedTiles = 96;
// Tiles each thread keeps for itself: the four cells one column blends.
constexpr size_t kThreadTiles = 4;

struct SharedTiles {
    std::mutex mutex;
    std::array<CachedTile, kSharedTiles> slots;
    uint64_t clock = 0;
    // Tiles being unpacked: threads that ask for one meanwhile wait for it instead of unpacking
    // it again (the river planner's threads all start on the same few tiles at once).
    struct Unpacking {
        uint64_t serial;
        uint16_t index;
        std::shared_future<TileTexels> texels;
    };
    std::vector<Unpacking> unpacking;
};

SharedTiles& shared_tiles() {
    static auto* tiles = new SharedTiles;  // outlives every thread that still reads relief at exit
    return *tiles;
}

TileTexels unpack_tile(const ReliefAtlas& atlas, uint16_t index) {
    const uint64_t n = atlas.tile * atlas.tile;
    auto texels = std::make_shared<std::vector<uint8_t>>(n);
    const std::byte* from = atlas.packed.data() + atlas.packed_at[index];
    const size_t size = atlas.packed_at[index + 1u] - atlas.packed_at[index];
    const size_t got = ZSTD_decompress(texels->data(), n, from, size);
    // The bytes were packed by this program, and every tile's stated size was checked when the
    // atlas was read: a tile that does not unpack is a fault here.
    if (ZSTD_isError(got) || got != n) panic("relief tile " + std::to_string(index) + " does not unpack");
    uint8_t* p = texels->data();
    for (uint64_t at = atlas.tile; at < n; ++at)
        p[at] = static_cast<uint8_t>(p[at] + p[at - atlas.tile]);
    return texels;
}

TileTexels shared_tile(const ReliefAtlas& atlas, uint16_t index) {
    SharedTiles& cache = shared_tiles();
    const auto same = [&](const SharedTiles::Unpacking& u) {
        return u.serial == atlas.serial && u.index == index;
    };
    std::unique_lock lock(cache.mutex);
    for (CachedTile& slot : cache.slots) {
        if (!slot.holds(atlas, index)) continue;
        slot.used = ++cache.clock;
        return slot.texels;
    }
    if (const auto it = std::find_if(cache.unpacking.begin(), cache.unpacking.end(), same);
        it != cache.unpacking.end()) {
        const std::shared_future<TileTexels> pending = it->texels;
        lock.unlock();
        return pending.get();
    }
    std::promise<TileTexels> unpacked;
    cache.unpacking.push_back({atlas.serial, index, unpacked.get_future().share()});
    lock.unlock();

    // Unpacked outside the lock.
    TileTexels texels;
    try {
        texels = unpack_tile(atlas, index);
    } catch (...) {
        lock.lock();
        std::erase_if(cache.unpacking, same);
        lock.unlock();
        unpacked.set_exception(std::current_exception());
        throw;
    }
    lock.lock();
    std::erase_if(cache.unpacking, same);
    CachedTile* oldest = &cache.slots[0];
    for (CachedTile& slot : cache.slots)
        if (slot.used < oldest->used) oldest = &slot;
    *oldest = {atlas.serial, index, ++cache.clock, texels};
    lock.unlock();
    unpacked.set_value(texels);
    return texels;
}

struct ThreadTiles {
    std::array<CachedTile, kThreadTiles> slots;
    uint64_t clock = 0;
};

thread_local ThreadTiles t_tiles;

}  // namespace

const uint8_t* relief_tile_texels(const ReliefAtlas& atlas, uint16_t index) {
    if (index >= atlas.tile_count) panic("relief tile " + std::to_string(index) + " past the atlas");
    ThreadTiles& mine = t_tiles;
    const uint64_t now = ++mine.clock;
    CachedTile* oldest = &mine.slots[0];
    for (CachedTile& slot : mine.slots) {
        if (slot.holds(atlas, index)) {
            slot.used = now;
            return slot.texels->data();
        }
        if (slot.used < oldest->used) oldest = &slot;
    }
    *oldest = {atlas.serial, index, now, shared_tile(atlas, index)};
    return oldest->texels->data();
}

namespace {

// Built from the tiles the build packed from the embedded image (and checked while doing so), so
// no process decodes the image: this reads the manifest and the tile offsets only.
const Result<ReliefAtlas>& loaded_relief_atlas() {
    static const Result<ReliefAtlas> loaded =
        read_relief_tiles(embedded_overworld_relief().manifest, embedded::relief_tiles());
    return loaded;
}

}  // namespace

const ReliefAtlas& relief_atlas() {
    const Result<ReliefAtlas>& loaded = loaded_relief_atlas();
    if (!loaded) panic(loaded.error().chain());
    return *loaded;
}

Result<void> check_relief_atlas() {
    const Result<ReliefAtlas>& loaded = loaded_relief_atlas();
    if (!loaded) return fail(loaded.error().context("the overworld relief atlas"));
    return {};
}

std::string relief_tile_label(uint16_t index) {
    // Parsed once: the debug overlay asks several times a second.
    static const auto manifest = read_relief_manifest(embedded_overworld_relief().manifest);
    if (!manifest || index >= manifest->tiles.size()) return "#" + std::to_string(index);
    const auto& entry = manifest->tiles[index];
    return archetype_name(static_cast<uint64_t>(entry.archetype)) + " " + entry.id + " (#" +
           std::to_string(index) + ")";
}

EmbeddedRelief embedded_overworld_relief() {
    return {base::document_text(embedded::relief_manifest()), embedded::relief_atlas()};
}

EmbeddedRelief embedded_moon_relief() {
    return {base::document_text(embedded::moon_relief_manifest()), embedded::moon_relief_atlas()};
}

EmbeddedRelief embedded_hell_relief() {
    return {base::document_text(embedded::hell_relief_manifest()), embedded::hell_relief_atlas()};
}

}  // namespace mf::world

namespace mf::world {

const std::vector<uint16_t>& relief_tile_group(uint64_t archetype) {
    return relief_atlas().tile_groups[archetype];
}

}  // namespace mf::world
