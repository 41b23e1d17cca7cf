#pragma once
// The on-disk chunk cache: generated chunks kept as one "TVG1" file per chunk, in a folder per
// world configuration and world generation, so that a chunk is generated once per seed and
// generator build, and a changed generator never reads the chunks of an older one. Only
// generated chunks are stored; block edits never reach the cache. A file that does not read
// back exactly, its checksum included, is never trusted: the chunk is generated again and the
// file rewritten.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "world/core/pos.h"
#include "world/core/sections.h"
#include "world/lod/generation.h"

namespace mf::world {

enum class ForestGenerator : uint8_t;

// Size of the largest valid body: slot count, flags, 68 block and 68 auxiliary sections, heights.
inline constexpr std::size_t kMaxChunkBody =
    4 + kSectionCount + 2 * kSectionCount * kSectionBytes + 2 * kColumnCells;

// The trim starts above the high mark and deletes, oldest first, down to the low mark.
inline constexpr uint64_t kChunkCacheHighMark = 2'147'483'648ull;  // 2 GiB
inline constexpr uint64_t kChunkCacheLowMark = 1'610'612'736ull;   // 1.5 GiB

// The cache root: MORROWFEN_CHUNK_CACHE when set and not empty (empty disables the cache), else
// "chunk-cache" in the settings folder; none when disabled or when there is no settings folder.
std::optional<std::filesystem::path> read_chunk_cache_dir();

// The text whose FNV-1a hash names the world folder: seed, world kind, forest option, generator
// options, cache format and program version, joined by "|".
std::string chunk_cache_key_text(uint64_t seed, ForestGenerator forest);

// The world folder of a configuration made by world generation `generation` (not created here):
// "<generation>-<key hash>", both as 16 lower-case hex digits; none when the cache is disabled.
// The first call in the process that finds a root starts the trim thread.
std::optional<std::filesystem::path> chunk_cache_entry(uint64_t seed, ForestGenerator forest,
                                                       uint64_t generation = world_generation_fingerprint());

// The chunk of key (cx, cz): read from its cache file when that file is valid, else generated
// and written (write errors are ignored). Safe to call from many threads at once.
Chunk load_or_store_cached_chunk(uint64_t seed, ForestGenerator forest, int32_t cx, int32_t cz);

// The bytes of a chunk file: "TVG1", the format version (2), the chunk's origin and top, its
// branch flag, the palette of block names, one zstd frame of the body, then the FNV-1a 64 of all
// the bytes before it (8 bytes, little-endian; all numbers are little-endian).
std::string encode_chunk_file(const Chunk& chunk);

// The chunk a file holds, none when the file is anything but a complete, valid file for `key`
// whose checksum matches.
std::optional<Chunk> decode_chunk_file(std::span<const uint8_t> bytes, ChunkKey key);

// The file name of a chunk in its world folder: "cx_cz.tvg".
std::string chunk_file_name(int32_t cx, int32_t cz);

// Removes the temporary files (".cx_cz.tvg.<pid>-<n>.tmp", or an older "cx_cz.tmp<pid>-<n>") that
// a writer killed mid-write left in the world folders under `root`, when their process no longer
// runs. Only plain files of that name inside
// world folders go; links are never followed. The trim thread runs it when the cache opens.
void remove_stale_temporary_files(const std::filesystem::path& root);

// Removes the world folders under `root` that another world generation made: folders of another
// fingerprint, and those of older programs named by the key hash alone. Only the chunk files and
// temporary files this cache writes are deleted, then the folder when that leaves it empty; links
// are never followed. The trim thread runs it first, when the cache opens.
void remove_other_generations(const std::filesystem::path& root, uint64_t generation);

// Cuts the cache under `root` back to `low` bytes when it holds more than `high`, oldest files
// first, then removes emptied world folders. Only world folders (the names `chunk_cache_entry`
// gives, or 16 hex digits from older programs) and the chunk
// files and temporary files this cache writes are counted or removed; links are never followed.
void trim_chunk_cache(const std::filesystem::path& root, uint64_t high = kChunkCacheHighMark,
                      uint64_t low = kChunkCacheLowMark);

}  // namespace mf::world
