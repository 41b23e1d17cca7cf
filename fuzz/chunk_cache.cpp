// Fuzz target of the chunk cache's files: any bytes as the cache file of one chunk, decoded as the
// streaming workers decode a file they read (decode_chunk_file, whose size cap is the reader's).
// A chunk that decodes must encode to a file that decodes, and encode the same again.
#include "world/stream/chunk_cache.h"

#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "chunk_cache";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    const mf::world::ChunkKey key{mf::fuzz::kCorpusChunkX, mf::fuzz::kCorpusChunkZ};
    const auto chunk = mf::world::decode_chunk_file(std::span(data, size), key);
    if (!chunk) return 0;
    if (chunk->key() != key) broken(kName, "a file decodes to another chunk");
    const std::string once = mf::world::encode_chunk_file(*chunk);
    const auto again = mf::world::decode_chunk_file(
        std::span(reinterpret_cast<const uint8_t*>(once.data()), once.size()), key);
    if (!again) broken(kName, "a decoded chunk encodes to a file that does not decode");
    if (mf::world::encode_chunk_file(*again) != once) broken(kName, "a chunk reads back different");
    return 0;
}
