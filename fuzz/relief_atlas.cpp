// Fuzz target of the relief atlases: the input is a manifest and its atlas image, split at the
// first NUL byte (JSON text never holds one): "manifest\0png". Both go to every loader as the
// world hands them its embedded pair: the overworld's check and load (check_relief_data,
// load_relief_atlas), the Moon's and Hell's (load_moon_relief_atlas, load_hell_relief), each with
// its own image size cap. A loaded overworld atlas must give every tile's texels, and the same
// texels once its tiles are packed as the build embeds them and read back (read_relief_tiles,
// which also reads the image bytes as if they were packed tiles).
#include "world/relief/relief_atlas.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "world/hell/hell_relief.h"
#include "world/relief/moon_relief.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "relief_atlas";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    const std::string_view all = mf::fuzz::text_of(data, size);
    const size_t cut = all.find('\0');
    const std::string_view manifest = all.substr(0, cut);
    const auto png = cut == std::string_view::npos ? std::span<const std::byte>()
                                                   : mf::fuzz::bytes_of(data + cut + 1, size - cut - 1);

    const auto checked = mf::world::check_relief_data(manifest, png);
    const auto atlas = mf::world::load_relief_atlas(manifest, png);
    if (checked.has_value() != atlas.has_value())
        broken(kName, "the check and the load disagree",
               checked ? atlas.error().chain() : checked.error().chain());
    if (atlas) {
        if (atlas->packed_at.size() != atlas->tile_count + 1) broken(kName, "the packed index does not fit");
        for (uint64_t k = 0; k < atlas->tile_count && k < 4; ++k)
            if (!mf::world::relief_tile_texels(*atlas, static_cast<uint16_t>(k)))
                broken(kName, "a loaded tile has no texels");
    }
    (void)mf::world::read_relief_tiles(manifest, png);
    if (atlas) {
        const std::vector<std::byte> packed = mf::world::relief_tiles_bytes(*atlas);
        const auto back = mf::world::read_relief_tiles(manifest, packed);
        if (!back) broken(kName, "packed tiles do not read back", back.error().chain());
        const size_t n = atlas->tile * atlas->tile;
        for (uint64_t k = 0; k < atlas->tile_count && k < 4; ++k) {
            const auto index = static_cast<uint16_t>(k);
            const std::vector<uint8_t> want(mf::world::relief_tile_texels(*atlas, index),
                                            mf::world::relief_tile_texels(*atlas, index) + n);
            if (std::memcmp(mf::world::relief_tile_texels(*back, index), want.data(), n) != 0)
                broken(kName, "a tile read back from its packed form differs");
        }
    }
    (void)mf::world::load_moon_relief_atlas(manifest, png);
    (void)mf::world::load_hell_relief(manifest, png);
    return 0;
}
