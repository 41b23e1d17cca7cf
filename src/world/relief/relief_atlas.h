#pragma once
// Relief atlases: square 8-bit grey height tiles cut from one PNG image and described by a JSON
// manifest, one pair each for the overworld, the Moon and Hell, embedded in the program. The
// overworld's decoded state (`ReliefAtlas`) is built once and shared read-only by every reader.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace mf::world {

// The landform family of an overworld tile; the value is its index.
enum class ReliefArchetype : uint8_t {
    Alpine,
    Badlands,
    Hills,
    Volcanic,
    Fjord,
    Valley,
    Plateau,
    Dunes,
    Karst,
    Glacial,
    Archipelago,
    Cliffcoast,
    Headland,
    Islets,
    Falls,
    Canyonlands,
    Ricehills,
    Tropicvolcano,
    Atoll,
    Tepui,
    Cirque,
    Dunesea,
    Saltflat,
    Steppe,
    Ridgevalley,
    Delta,
    Swamp,
    Mesaisles,
    Seastacks,
    Downs,
    Drumlins,
    Gullies,
    Lavaplateau,
    Lakebasin,
};
inline constexpr size_t kArchetypeCount = 34;

// The lower-case name of archetype 0..33.
std::string archetype_name(uint64_t index);

template <class Archetype>
struct ReliefEntry {
    std::string id;
    Archetype archetype{};
};

// A relief manifest. The overworld's entries carry a `ReliefArchetype`, the Moon's and Hell's a
// free text.
template <class Archetype>
struct ReliefManifest {
    uint64_t tile = 0;
    uint64_t columns = 0;
    float texel_m = 0.0f;
    std::vector<ReliefEntry<Archetype>> tiles;
};

// Strict readers: a missing or repeated key is an error, other keys are ignored. The overworld
// reader refuses an archetype outside the 34.
Result<ReliefManifest<ReliefArchetype>> read_relief_manifest(std::string_view json);
Result<ReliefManifest<std::string>> read_relief_manifest_text(std::string_view json);

// The fixed texts a loader's failures start with.
struct ReliefLoadTexts {
    std::string_view manifest;  // "relief manifest"
    std::string_view atlas;     // "relief atlas"
    std::string_view pixels;    // "relief atlas pixels"
    std::string_view grey;      // "relief atlas must be 8-bit grey"
};
inline constexpr ReliefLoadTexts kOverworldTexts{"relief manifest", "relief atlas", "relief atlas pixels",
                                                 "relief atlas must be 8-bit grey"};
inline constexpr ReliefLoadTexts kMoonTexts{"moon relief manifest", "moon relief atlas", "moon relief pixels",
                                            "moon relief atlas must be 8-bit grey"};
inline constexpr ReliefLoadTexts kHellTexts{"hell relief manifest", "hell relief atlas", "hell relief pixels",
                                            "hell relief atlas must be 8-bit grey"};

inline constexpr uint64_t kOverworldAtlasLimit = 536'870'912;
inline constexpr uint64_t kBodyAtlasLimit = 67'108'864;

struct GreyImage {
    std::vector<uint8_t> pixels;  // width × height bytes, row by row
    uint64_t width = 0;
    uint64_t height = 0;
};

// Decodes an 8-bit grey PNG as stored, refusing images whose decoded size passes
// `memory_limit`, and checks that it holds `tile_count` tiles of `tile`² texels in rows of
// `columns`. Failures carry the texts above ("… too small" for a short or narrow image).
Result<GreyImage> decode_relief_atlas(std::span<const std::byte> png, uint64_t memory_limit, uint64_t tile,
                                      uint64_t columns, uint64_t tile_count, const ReliefLoadTexts& texts);
// Tile `k` of such an image (tiles in rows of `columns`): `tile`² texels, row by row.
Result<std::vector<uint8_t>> relief_atlas_tile(const GreyImage& image, uint64_t tile, uint64_t columns,
                                               uint64_t k, const ReliefLoadTexts& texts);

// The tiles listed under class `wanted`, or where it has none the first list that has any; null
// when every list is empty.
template <std::size_t N>
const std::vector<uint16_t>* tiles_of_class_or_any(const std::array<std::vector<uint16_t>, N>& lists,
                                                   std::size_t wanted) {
    if (!lists[wanted].empty()) return &lists[wanted];
    for (const auto& l : lists)
        if (!l.empty()) return &l;
    return nullptr;
}

// A Moon or Hell atlas (`tiles`, `tile`, `texel_m`): each tile is listed in the list
// `list_of(atlas, archetype)` gives, and left out where it gives none. A manifest without tiles, or
// with tiles under 2 texels, gives no tiles, 2-texel tiles and at least 1 m a texel.
template <class Atlas, class ListOf>
Result<Atlas> load_body_relief(std::string_view manifest_json, std::span<const std::byte> atlas_png,
                               const ReliefLoadTexts& texts, ListOf&& list_of) {
    auto manifest = read_relief_manifest_text(manifest_json);
    if (!manifest) return fail(manifest.error().context(std::string(texts.manifest)));
    Atlas atlas;
    if (manifest->tile < 2 || manifest->tiles.empty()) {
        atlas.tile = 2;
        atlas.texel_m = std::max(manifest->texel_m, 1.0f);
        return atlas;
    }
    auto image = decode_relief_atlas(atlas_png, kBodyAtlasLimit, manifest->tile, manifest->columns,
                                     manifest->tiles.size(), texts);
    if (!image) return fail(image.error());
    for (std::size_t k = 0; k < manifest->tiles.size(); ++k) {
        std::vector<uint16_t>* list = list_of(atlas, std::string_view(manifest->tiles[k].archetype));
        if (!list) continue;
        auto pixels = relief_atlas_tile(*image, manifest->tile, manifest->columns, k, texts);
        if (!pixels) return fail(pixels.error());
        list->push_back(static_cast<uint16_t>(atlas.tiles.size()));
        atlas.tiles.push_back(std::move(*pixels));
    }
    atlas.tile = manifest->tile;
    atlas.texel_m = manifest->texel_m;
    return atlas;
}

// The overworld relief state. The texels (about 100 MB as plain bytes) are held packed, each
// tile on its own: every row after the first as its difference from the row above, then
// compressed. Readers ask for a tile's texels (`relief_tile_texels`), which a small cache unpacks.
struct ReliefAtlas {
    std::span<const std::byte> packed;                           // the packed tiles, in tile order
    std::shared_ptr<const std::vector<std::byte>> packed_store;  // owns `packed` unless it is embedded
    std::vector<uint64_t> packed_at;  // tile k is packed[packed_at[k], packed_at[k + 1])
    std::vector<uint8_t> archetypes;  // per tile, its ReliefArchetype
    std::array<std::vector<uint16_t>, kArchetypeCount> tile_groups;
    uint64_t tile = 0;
    uint64_t columns = 0;
    uint64_t tile_count = 0;
    float texel_m = 0.0f;
    uint64_t serial = 0;  // tells the unpacking caches one loaded atlas from another
};

// Builds the overworld state from a manifest and an atlas; nothing is kept on failure.
Result<ReliefAtlas> load_relief_atlas(std::string_view manifest_json, std::span<const std::byte> atlas_png);

// The packed tiles of an atlas as one block: "MFRTILE1", the tile side, the columns, the tile
// count and the tile_count + 1 offsets into the packed bytes, each a little-endian u64, then the
// packed bytes. The build writes the overworld's (tools/pack_relief), so that no process decodes
// the image.
std::vector<std::byte> relief_tiles_bytes(const ReliefAtlas& atlas);

// Builds the overworld state from a manifest and tiles in the form above, refusing tiles that do
// not match the manifest or do not each state `tile`² texels. The bytes are not copied: they must
// outlive the state.
Result<ReliefAtlas> read_relief_tiles(std::string_view manifest_json, std::span<const std::byte> tiles);

// The `tile` × `tile` texels of tile `index` (below `tile_count`), row by row. The pointer stays
// valid until this thread's next call; the tiles a thread and all threads used last are kept
// unpacked, so reading along the ground unpacks each tile about once.
const uint8_t* relief_tile_texels(const ReliefAtlas& atlas, uint16_t index);

// The process-wide overworld state, built from the embedded data on first use; a broken
// embedded atlas stops the calling thread with the loader's message.
const ReliefAtlas& relief_atlas();

// What `load_relief_atlas` would refuse, found without keeping the image (a row at a time).
Result<void> check_relief_data(std::string_view manifest_json, std::span<const std::byte> atlas_png);

// Says why the embedded atlas cannot be used: opening a world asks first, so a broken atlas stops
// the start with its message instead of a generator thread. The image itself was checked by the
// build when it packed the tiles; this reads the packed tiles' offsets, not their texels.
Result<void> check_relief_atlas();

// "alpine alpine_00 (#0)" for a tile of the embedded overworld manifest, "#N" past its end.
std::string relief_tile_label(uint16_t index);

// The embedded manifest and atlas of each world.
struct EmbeddedRelief {
    std::string_view manifest;
    std::span<const std::byte> atlas;
};
EmbeddedRelief embedded_overworld_relief();
EmbeddedRelief embedded_moon_relief();
EmbeddedRelief embedded_hell_relief();

}  // namespace mf::world
