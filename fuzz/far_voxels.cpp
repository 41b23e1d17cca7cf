// Fuzz target of the far-voxel cache's files: any bytes as the cache file of one tile, read as
// the far terrain reads a tile it finds on disk (read_far_tile_file: the size cap, then every
// check of the decoder), once for a level whose files carry face detail and once for one whose
// files do not. A tile that reads must encode to a file that reads back the same.
#include <cstdint>
#include <span>
#include <string>

#include "cache_packing.h"
#include "fuzz_support.h"
#include "world/lod/far_cache.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "far_voxels";

void read_as(const mf::fuzz::Scratch& scratch, std::string_view bytes, const mf::world::FarVoxelKey& key) {
    scratch.clear();
    scratch.put(mf::world::far_tile_file_name(key), bytes);
    const auto tile = mf::world::read_far_tile_file(scratch.folder(), key);
    if (!tile) return;
    const std::string once = mf::world::encode_far_tile(*tile);
    const auto again = mf::world::decode_far_tile(
        std::span(reinterpret_cast<const uint8_t*>(once.data()), once.size()), key);
    if (!again) broken(kName, "a tile that reads encodes to a file that does not");
    if (again->columns != tile->columns || again->boxes != tile->boxes)
        broken(kName, "a tile reads back different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    static const mf::fuzz::Scratch scratch(kName);
    const std::string_view bytes = mf::fuzz::text_of(data, size);
    // Each input is read as it is, with its seal (which starts from the tile's file name) made
    // good, so the parser behind the seal is fuzzed too, and for the level with face detail as an
    // unpacked tile packed, so the columns' detail behind the frame is reached too.
    for (const uint8_t level : {0, 3}) {
        const mf::world::FarVoxelKey key{level, mf::fuzz::kCorpusChunkX, mf::fuzz::kCorpusChunkZ};
        const uint64_t basis = mf::base::fnv1a64(mf::world::far_tile_file_name(key));
        read_as(scratch, bytes, key);
        read_as(scratch, mf::fuzz::resealed(bytes, basis), key);
        if (level == 0) read_as(scratch, mf::fuzz::pack_far_tile(bytes, basis), key);
    }
    return 0;
}
