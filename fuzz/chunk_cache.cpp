// Fuzz target of the chunk cache's files: any bytes as the cache file of one chunk (or as one
// unpacked, see cache_packing.h), decoded as the streaming workers decode a file they read
// (decode_chunk_file, whose size cap is the reader's). A chunk that decodes must encode to a file that
// decodes, and encode the same again.
#include "world/stream/cache/chunk_cache.h"

#include <cstdint>
#include <span>
#include <string>

#include "cache_packing.h"
#include "fuzz_support.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "chunk_cache";

void decode_as_read(std::string_view bytes) {
    const mf::world::ChunkKey key{mf::fuzz::kCorpusChunkX, mf::fuzz::kCorpusChunkZ};
    const auto chunk = mf::world::decode_chunk_file(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), key);
    if (!chunk) return;
    if (chunk->key() != key) broken(kName, "a file decodes to another chunk");
    const std::string once = mf::world::encode_chunk_file(*chunk);
    const auto again = mf::world::decode_chunk_file(
        std::span(reinterpret_cast<const uint8_t*>(once.data()), once.size()), key);
    if (!again) broken(kName, "a decoded chunk encodes to a file that does not decode");
    if (mf::world::encode_chunk_file(*again) != once) broken(kName, "a chunk reads back different");
}

}  // namespace

// Each input is read as it is, with its seal made good (so the parser behind the seal is fuzzed
// too) and as an unpacked file packed (so the body parser behind the frame is).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    const std::string_view bytes = mf::fuzz::text_of(data, size);
    decode_as_read(bytes);
    decode_as_read(mf::fuzz::resealed(bytes));
    decode_as_read(mf::fuzz::pack_chunk_file(bytes));
    return 0;
}
