// Packs the tiles of a relief atlas into the form the world embeds (`relief_tiles_bytes`):
//
//   gen_relief_tiles <manifest.json> <atlas.png> <output>
//
// The atlas is read by the same loader as the one the world would run on the image, with its
// checks, so a broken atlas fails the build with the loader's message.
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
#include "world/relief/relief_atlas.h"

namespace {

constexpr uint64_t kManifestCap = 16ull << 20;
constexpr uint64_t kAtlasCap = 256ull << 20;

int refuse(const std::string& what) {
    std::fprintf(stderr, "gen_relief_tiles: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_relief_tiles <manifest.json> <atlas.png> <output>\n");
        return 2;
    }
    const auto manifest = mf::base::read_file_bytes(argv[1], kManifestCap);
    if (!manifest) return refuse(std::string("cannot read ") + argv[1]);
    const auto png = mf::base::read_file_bytes(argv[2], kAtlasCap);
    if (!png) return refuse(std::string("cannot read ") + argv[2]);
    const std::string_view manifest_text(reinterpret_cast<const char*>(manifest->data()), manifest->size());
    const auto atlas = mf::world::load_relief_atlas(manifest_text, std::as_bytes(std::span(*png)));
    if (!atlas) return refuse(atlas.error().chain());
    const std::vector<std::byte> bytes = mf::world::relief_tiles_bytes(*atlas);
    // What the world will read must read back.
    if (const auto back = mf::world::read_relief_tiles(manifest_text, bytes); !back)
        return refuse(back.error().chain());
    const auto written = mf::base::write_file_atomic(
        argv[3],
        mf::base::raw_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
        false);
    if (!written) return refuse(written.error().chain());
    std::printf("gen_relief_tiles: %llu tiles of %llu, %zu bytes\n",
                static_cast<unsigned long long>(atlas->tile_count),
                static_cast<unsigned long long>(atlas->tile), bytes.size());
    return 0;
}
