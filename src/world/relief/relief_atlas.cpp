#include "world/relief/relief_atlas.h"

#include <png.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/json.h"
#include "base/pages.h"
#include "base/panic.h"
#include "embedded/hell_relief_atlas.h"
#include "embedded/hell_relief_manifest.h"
#include "embedded/moon_relief_atlas.h"
#include "embedded/moon_relief_manifest.h"
#include "embedded/relief_atlas.h"
#include "embedded/relief_manifest.h"
#include "world/relief/relief_services.h"

namespace mf::world {

constexpr std::array<std::string_view, kArchetypeCount> kArchetypeNames = {
    "alpine",    "badlands",    "hills",     "volcanic",      "fjord",       "valley",    "plateau",
    "dunes",     "karst",       "glacial",   "archipelago",   "cliffcoast",  "headland",  "islets",
    "falls",     "canyonlands", "ricehills", "tropicvolcano", "atoll",       "tepui",     "cirque",
    "dunesea",   "saltflat",    "steppe",    "ridgevalley",   "delta",       "swamp",     "mesaisles",
    "seastacks", "downs",       "drumlins",  "gullies",       "lavaplateau", "lakebasin",
};

std::span<const std::string_view> json_names(base::json::Tag<ReliefArchetype>) {
    return kArchetypeNames;
}

template <class A>
constexpr auto json_record(base::json::Tag<ReliefEntry<A>>) {
    namespace j = base::json;
    return j::record<ReliefEntry<A>>("Entry", j::field<&ReliefEntry<A>::id>("id"),
                                     j::field<&ReliefEntry<A>::archetype>("archetype"));
}

template <class A>
constexpr auto json_record(base::json::Tag<ReliefManifest<A>>) {
    namespace j = base::json;
    return j::record<ReliefManifest<A>>("Manifest", j::field<&ReliefManifest<A>::tile>("tile"),
                                        j::field<&ReliefManifest<A>::columns>("columns"),
                                        j::field<&ReliefManifest<A>::texel_m>("texel_m"),
                                        j::field<&ReliefManifest<A>::tiles>("tiles"));
}

namespace {

std::string_view text_of(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Tile indices are 16-bit, and texel reads need a 2 × 2 neighbourhood inside a tile.
template <class A>
Result<ReliefManifest<A>> read_manifest(std::string_view json) {
    auto manifest = base::json::from_text<ReliefManifest<A>>(json);
    if (!manifest) return manifest;
    if (manifest->tiles.size() > 65535) return fail("a manifest holds at most 65535 tiles");
    if (manifest->tile < 2) return fail("tile must be at least 2 texels");
    return manifest;
}

struct PngRead {
    std::span<const std::byte> bytes;
    size_t at = 0;
    std::string error;
};

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
    auto* in = static_cast<PngRead*>(png_get_io_ptr(png));
    if (n > in->bytes.size() - in->at) png_error(png, "unexpected end of data");
    std::memcpy(out, in->bytes.data() + in->at, n);
    in->at += n;
}

void on_png_error(png_structp png, png_const_charp message) {
    auto* in = static_cast<PngRead*>(png_get_error_ptr(png));
    in->error = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Takes the rows of a decode that keeps no image, top to bottom, each `width` bytes.
struct RowSink {
    void (*take)(void* self, uint64_t row, const uint8_t* pixels, uint64_t width) = nullptr;
    void* self = nullptr;
};

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// libpng's calls longjmp out on failure, so nothing with a destructor may live in this frame.
// Stage 0 is the header, 1 the pixels.
// Without `keep` every row lands in one row of `out.pixels`: the image is checked whole (its size,
// every compressed byte) while only a row of it is ever held, and handed to `sink` if there is
// one (an interlaced image is held whole first: its rows are complete only after the last pass).
bool decode_png(PngReader& r, PngRead& in, uint64_t limit, bool keep, const RowSink* sink, GreyImage& out,
                int& stage, int& bit_depth, int& colour_type) {
    stage = 0;
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &in, read_bytes);
    png_set_user_limits(r.png, 1u << 20, 1u << 20);
    png_set_chunk_malloc_max(r.png, static_cast<png_alloc_size_t>(limit));
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const size_t row_bytes = png_get_rowbytes(r.png, r.info);
    bit_depth = png_get_bit_depth(r.png, r.info);
    colour_type = png_get_color_type(r.png, r.info);
    if (static_cast<uint64_t>(row_bytes) * height > limit) {
        in.error = "the image needs " + std::to_string(static_cast<uint64_t>(row_bytes) * height) +
                   " bytes, over the limit of " + std::to_string(limit);
        return false;
    }
    stage = 1;
    const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    const bool whole = keep || (sink && interlaced);
    out.pixels.assign(whole ? row_bytes * height : row_bytes, 0);
    out.width = width;
    out.height = height;
    if (interlaced) png_set_interlace_handling(r.png);
    png_start_read_image(r.png);
    const int passes = interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 row = 0; row < height; ++row) {
            uint8_t* at = out.pixels.data() + (whole ? static_cast<size_t>(row) * row_bytes : 0);
            png_read_row(r.png, at, nullptr);
            if (sink && !whole) sink->take(sink->self, row, at, row_bytes);
        }
    }
    png_read_end(r.png, nullptr);
    if (sink && whole) {
        for (png_uint_32 row = 0; row < height; ++row)
            sink->take(sink->self, row, out.pixels.data() + static_cast<size_t>(row) * row_bytes, row_bytes);
        if (!keep) out.pixels.assign(row_bytes, 0);
    }
    return true;
}

}  // namespace

std::string archetype_name(uint64_t index) {
    return std::string(kArchetypeNames[index]);
}

Result<ReliefManifest<ReliefArchetype>> read_relief_manifest(std::string_view json) {
    return read_manifest<ReliefArchetype>(json);
}

Result<ReliefManifest<std::string>> read_relief_manifest_text(std::string_view json) {
    return read_manifest<std::string>(json);
}

namespace {

Result<GreyImage> decode_grey(std::span<const std::byte> png, uint64_t memory_limit, uint64_t tile,
                              uint64_t columns, uint64_t tile_count, const ReliefLoadTexts& texts, bool keep,
                              const RowSink* sink = nullptr) {
    PngRead in{png};
    PngReader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, on_png_error, on_png_warning);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info)
        return fail(Error("libpng could not start a reader").context(std::string(texts.atlas)));
    GreyImage image;
    int stage = 0, bit_depth = 0, colour_type = 0;
    if (!decode_png(r, in, memory_limit, keep, sink, image, stage, bit_depth, colour_type)) {
        return fail(Error(in.error.empty() ? "unreadable image" : in.error)
                        .context(std::string(stage == 0 ? texts.atlas : texts.pixels)));
    }
    // One byte per texel: a colour image would pass the depth test yet misplace every tile.
    if (bit_depth != 8 || colour_type != PNG_COLOR_TYPE_GRAY) return fail(std::string(texts.grey));
    const uint64_t rows = columns == 0 ? 0 : (tile_count + columns - 1) / columns;
    if (columns == 0 || image.width < columns * tile || image.height < tile * rows) {
        return fail(std::string(texts.atlas) + " too small");
    }
    if (keep) image.pixels.resize(image.width * image.height);
    return image;
}

// Packs the tiles of an atlas while it decodes, a band of `tile` image rows at a time: each tile's
// rows after the first become differences from the row above (smooth heights turn into small
// numbers), and the tile is compressed on its own so that one can be unpacked alone.
struct TilePacker {
    uint64_t tile = 0;
    uint64_t columns = 0;
    uint64_t tile_count = 0;
    std::vector<uint8_t> band;
    std::vector<uint8_t> texels;
    std::vector<std::byte> scratch;
    std::vector<std::byte> packed;
    std::vector<uint64_t> packed_at{0};

    static void take(void* self, uint64_t row, const uint8_t* pixels, uint64_t width) {
        static_cast<TilePacker*>(self)->take_row(row, pixels, width);
    }

    void take_row(uint64_t row, const uint8_t* pixels, uint64_t width) {
        // A manifest without tiles or columns is refused later; its rows carry nothing to keep.
        if (tile == 0 || columns == 0) return;
        const uint64_t band_index = row / tile, band_row = row % tile;
        if (band_index * columns >= tile_count || width < columns * tile) return;  // refused later
        const uint64_t band_width = columns * tile;
        if (band.empty()) {
            band.resize(band_width * tile);
            texels.resize(tile * tile);
            scratch.resize(ZSTD_compressBound(texels.size()));
        }
        std::memcpy(band.data() + band_row * band_width, pixels, band_width);
        if (band_row + 1 == tile) pack_band(band_index, band_width);
    }

    void pack_band(uint64_t band_index, uint64_t band_width) {
        for (uint64_t c = 0; c < columns && band_index * columns + c < tile_count; ++c) {
            const uint8_t* source = band.data() + c * tile;
            for (uint64_t v = 0; v < tile; ++v) {
                const uint8_t* row = source + v * band_width;
                const uint8_t* above = v == 0 ? nullptr : row - band_width;
                for (uint64_t u = 0; u < tile; ++u)
                    texels[v * tile + u] = static_cast<uint8_t>(row[u] - (above ? above[u] : 0));
            }
            // A destination of the compressor's bound size cannot be too small.
            const size_t n = ZSTD_compress(scratch.data(), scratch.size(), texels.data(), texels.size(), 3);
            if (ZSTD_isError(n)) panic(std::string("packing a relief tile: ") + ZSTD_getErrorName(n));
            packed.insert(packed.end(), scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(n));
            packed_at.push_back(packed.size());
        }
    }
};

std::atomic<uint64_t> g_next_atlas_serial{1};

// The manifest of the overworld, read and checked.
Result<ReliefManifest<ReliefArchetype>> overworld_manifest(std::string_view manifest_json) {
    auto manifest = read_relief_manifest(manifest_json);
    if (!manifest) return fail(manifest.error().context(std::string(kOverworldTexts.manifest)));
    if (manifest->tiles.empty())
        return fail(Error("no tiles").context(std::string(kOverworldTexts.manifest)));
    return manifest;
}

}  // namespace

Result<GreyImage> decode_relief_atlas(std::span<const std::byte> png, uint64_t memory_limit, uint64_t tile,
                                      uint64_t columns, uint64_t tile_count, const ReliefLoadTexts& texts) {
    return decode_grey(png, memory_limit, tile, columns, tile_count, texts, true);
}

Result<void> check_relief_data(std::string_view manifest_json, std::span<const std::byte> atlas_png) {
    auto manifest = overworld_manifest(manifest_json);
    if (!manifest) return fail(manifest.error());
    auto image = decode_grey(atlas_png, kOverworldAtlasLimit, manifest->tile, manifest->columns,
                             manifest->tiles.size(), kOverworldTexts, false);
    if (!image) return fail(image.error());
    return {};
}

Result<ReliefAtlas> load_relief_atlas(std::string_view manifest_json, std::span<const std::byte> atlas_png) {
    auto manifest = overworld_manifest(manifest_json);
    if (!manifest) return fail(manifest.error());
    TilePacker packer{
        .tile = manifest->tile, .columns = manifest->columns, .tile_count = manifest->tiles.size()};
    const RowSink sink{&TilePacker::take, &packer};
    auto image = decode_grey(atlas_png, kOverworldAtlasLimit, manifest->tile, manifest->columns,
                             manifest->tiles.size(), kOverworldTexts, false, &sink);
    if (!image) return fail(image.error());
    ReliefAtlas atlas;
    atlas.packed = std::move(packer.packed);
    atlas.packed.shrink_to_fit();
    atlas.packed_at = std::move(packer.packed_at);
    atlas.archetypes.reserve(manifest->tiles.size());
    for (const auto& entry : manifest->tiles)
        atlas.archetypes.push_back(static_cast<uint8_t>(entry.archetype));
    for (size_t a = 0; a < kArchetypeCount; ++a) {
        auto& group = atlas.tile_groups[a];
        group.reserve(4);
        for (size_t k = 0; k < atlas.archetypes.size(); ++k) {
            if (atlas.archetypes[k] == a) group.push_back(static_cast<uint16_t>(k));
        }
    }
    atlas.tile = manifest->tile;
    atlas.columns = manifest->columns;
    atlas.tile_count = manifest->tiles.size();
    atlas.texel_m = manifest->texel_m;
    atlas.serial = g_next_atlas_serial.fetch_add(1, std::memory_order_relaxed);
    return atlas;
}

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
    // The bytes were packed by this program at load: a tile that does not unpack is a fault here.
    if (ZSTD_isError(got) || got != n) panic("relief tile " + std::to_string(index) + " does not unpack");
    uint8_t* p = texels->data();
    for (uint64_t at = atlas.tile; at < n; ++at)
        p[at] = static_cast<uint8_t>(p[at] + p[at - atlas.tile]);
    return texels;
}

TileTexels shared_tile(const ReliefAtlas& atlas, uint16_t index) {
    SharedTiles& cache = shared_tiles();
    {
        const std::lock_guard lock(cache.mutex);
        for (CachedTile& slot : cache.slots) {
            if (!slot.holds(atlas, index)) continue;
            slot.used = ++cache.clock;
            return slot.texels;
        }
    }
    // Unpacked outside the lock; two threads may unpack one tile at once, and the first one kept wins.
    TileTexels texels = unpack_tile(atlas, index);
    const std::lock_guard lock(cache.mutex);
    CachedTile* oldest = &cache.slots[0];
    for (CachedTile& slot : cache.slots) {
        if (slot.holds(atlas, index)) return slot.texels;
        if (slot.used < oldest->used) oldest = &slot;
    }
    *oldest = {atlas.serial, index, ++cache.clock, texels};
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

const Result<ReliefAtlas>& loaded_relief_atlas() {
    static const Result<ReliefAtlas> loaded = [] {
        const EmbeddedRelief data = embedded_overworld_relief();
        auto atlas = load_relief_atlas(data.manifest, data.atlas);
        base::release_embedded_pages(data.atlas);  // decoded once; the picture is not read again
        return atlas;
    }();
    return loaded;
}

}  // namespace

const ReliefAtlas& relief_atlas() {
    const Result<ReliefAtlas>& loaded = loaded_relief_atlas();
    if (!loaded) panic(loaded.error().chain());
    return *loaded;
}

Result<void> check_relief_atlas() {
    static const Result<void> checked = [] {
        const EmbeddedRelief data = embedded_overworld_relief();
        auto result = check_relief_data(data.manifest, data.atlas);
        base::release_embedded_pages(data.atlas);  // read again from the executable on first use
        return result;
    }();
    if (!checked) return fail(checked.error().context("the overworld relief atlas"));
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
    return {text_of(embedded::relief_manifest()), embedded::relief_atlas()};
}

EmbeddedRelief embedded_moon_relief() {
    return {text_of(embedded::moon_relief_manifest()), embedded::moon_relief_atlas()};
}

EmbeddedRelief embedded_hell_relief() {
    return {text_of(embedded::hell_relief_manifest()), embedded::hell_relief_atlas()};
}

}  // namespace mf::world

namespace mf::world {

const std::vector<uint16_t>& relief_tile_group(uint64_t archetype) {
    return relief_atlas().tile_groups[archetype];
}

}  // namespace mf::world
