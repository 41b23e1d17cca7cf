// Reading relief manifests and atlases, and packing an atlas's tiles: what the program does with
// an atlas image, and what the build does once to embed the overworld's tiles already packed.
#include <png.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "base/json.h"
#include "base/panic.h"
#include "world/relief/relief_atlas.h"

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

// The state around packed tiles: the manifest's numbers and the archetype groups.
ReliefAtlas atlas_of(const ReliefManifest<ReliefArchetype>& manifest, std::span<const std::byte> packed,
                     std::vector<uint64_t> packed_at) {
    ReliefAtlas atlas;
    atlas.packed = packed;
    atlas.packed_at = std::move(packed_at);
    atlas.archetypes.reserve(manifest.tiles.size());
    for (const auto& entry : manifest.tiles)
        atlas.archetypes.push_back(static_cast<uint8_t>(entry.archetype));
    for (size_t a = 0; a < kArchetypeCount; ++a) {
        auto& group = atlas.tile_groups[a];
        group.reserve(4);
        for (size_t k = 0; k < atlas.archetypes.size(); ++k) {
            if (atlas.archetypes[k] == a) group.push_back(static_cast<uint16_t>(k));
        }
    }
    atlas.tile = manifest.tile;
    atlas.columns = manifest.columns;
    atlas.tile_count = manifest.tiles.size();
    atlas.texel_m = manifest.texel_m;
    atlas.serial = g_next_atlas_serial.fetch_add(1, std::memory_order_relaxed);
    return atlas;
}

constexpr std::string_view kTilesMagic = "MFRTILE1";
constexpr size_t kTilesHeader = 8 + 3 * 8;  // the magic, then the tile side, columns and tile count

void put_u64(std::vector<std::byte>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::byte>(v >> (8 * i)));
}

uint64_t get_u64(std::span<const std::byte> in, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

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

Result<std::vector<uint8_t>> relief_atlas_tile(const GreyImage& image, uint64_t tile, uint64_t columns,
                                               uint64_t k, const ReliefLoadTexts& texts) {
    const uint64_t col = k % columns;
    const uint64_t row = k / columns;
    std::vector<uint8_t> pixels(tile * tile);
    for (uint64_t v = 0; v < tile; ++v) {
        const uint64_t start = (row * tile + v) * image.width + col * tile;
        if (start + tile > image.pixels.size()) return fail(std::string(texts.atlas) + " too small");
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(start), tile,
                    pixels.begin() + static_cast<std::ptrdiff_t>(v * tile));
    }
    return pixels;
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
    packer.packed.shrink_to_fit();
    auto store = std::make_shared<const std::vector<std::byte>>(std::move(packer.packed));
    ReliefAtlas atlas = atlas_of(*manifest, *store, std::move(packer.packed_at));
    atlas.packed_store = std::move(store);
    return atlas;
}

std::vector<std::byte> relief_tiles_bytes(const ReliefAtlas& atlas) {
    std::vector<std::byte> out;
    out.reserve(kTilesHeader + 8 * atlas.packed_at.size() + atlas.packed.size());
    for (const char c : kTilesMagic)
        out.push_back(static_cast<std::byte>(c));
    put_u64(out, atlas.tile);
    put_u64(out, atlas.columns);
    put_u64(out, atlas.tile_count);
    for (const uint64_t at : atlas.packed_at)
        put_u64(out, at);
    out.insert(out.end(), atlas.packed.begin(), atlas.packed.end());
    return out;
}

Result<ReliefAtlas> read_relief_tiles(std::string_view manifest_json, std::span<const std::byte> tiles) {
    auto manifest = overworld_manifest(manifest_json);
    if (!manifest) return fail(manifest.error());
    const auto refuse = [](const std::string& why) {
        return fail(Error(why).context(std::string(kOverworldTexts.atlas) + " tiles"));
    };
    const uint64_t count = manifest->tiles.size();
    const size_t table = kTilesHeader + 8 * (count + 1);
    if (tiles.size() < table)
        return refuse("shorter than the offsets of " + std::to_string(count) + " tiles");
    if (std::memcmp(tiles.data(), kTilesMagic.data(), kTilesMagic.size()) != 0)
        return refuse("not packed tiles");
    const uint64_t tile = get_u64(tiles, 8), columns = get_u64(tiles, 16), stored = get_u64(tiles, 24);
    if (tile != manifest->tile || columns != manifest->columns || stored != count) {
        return refuse("packed as " + std::to_string(stored) + " tiles of " + std::to_string(tile) +
                      " in rows of " + std::to_string(columns) + ", the manifest says " +
                      std::to_string(count) + " of " + std::to_string(manifest->tile) + " in rows of " +
                      std::to_string(manifest->columns));
    }
    const std::span<const std::byte> packed = tiles.subspan(table);
    std::vector<uint64_t> packed_at(count + 1);
    for (uint64_t k = 0; k <= count; ++k)
        packed_at[k] = get_u64(tiles, kTilesHeader + 8 * k);
    if (packed_at[0] != 0 || packed_at[count] != packed.size())
        return refuse("offsets do not span the tiles");
    for (uint64_t k = 0; k < count; ++k) {
        if (packed_at[k + 1] < packed_at[k])
            return refuse("tile " + std::to_string(k) + " ends before it starts");
        // Each tile is one whole frame that states its size: a cut or foreign one is refused here,
        // not when a generator first reads it. Only the frame's headers are read.
        const std::byte* at = packed.data() + packed_at[k];
        const size_t n = packed_at[k + 1] - packed_at[k];
        if (ZSTD_findFrameCompressedSize(at, n) != n || ZSTD_getFrameContentSize(at, n) != tile * tile)
            return refuse("tile " + std::to_string(k) + " is not one frame of its texels");
    }
    return atlas_of(*manifest, packed, std::move(packed_at));
}

}  // namespace mf::world
