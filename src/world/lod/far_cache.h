#pragma once
// The far-voxel cache on disk: one "MFFV" file per fully built tile, in a subfolder per world
// named after the seed's generator settings and the world generation, so that worlds of other
// settings or generators never share tiles.
// A file that fails any check, its checksum included, is ignored and the tile built anew and
// written again; the cache folder is trimmed back to 192 MiB once it passes 256 MiB.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "world/lod/far_voxel_tiles.h"
#include "world/lod/generation.h"

namespace mf::world {

inline constexpr uint64_t kFarCacheHighMark = 268'435'456;  // 256 MiB
inline constexpr uint64_t kFarCacheLowMark = 201'326'592;   // 192 MiB

// MORROWFEN_FAR_CACHE when set and not empty; none when set and empty; else "far-voxels" in the
// settings folder (none without one).
std::optional<std::filesystem::path> far_cache_dir();

// "seed|kind|{options}|4", the last field the file format: the seed's part of its subfolder's name.
std::string far_settings_text(uint64_t seed);
// The seed's subfolder under `root` for tiles of world generation `generation`: the FNV-1a 64 of
// its settings text, "|" and the generation as 16 lower-case hex digits, written as 16 lower-case
// hex digits. Tiles of another generator, an older build's included, are never read.
std::filesystem::path far_settings_folder(const std::filesystem::path& root, uint64_t seed,
                                          uint64_t generation = world_generation_fingerprint());

// "lod_x_z.bin" of a wrapped key.
std::string far_tile_file_name(const FarVoxelKey& key);

// The bytes of a tile's file: "MFFV", the format version (4), the column and box counts, the
// columns, the boxes, at levels 0 to 2 the face detail as a sized zstd frame, then the checksum:
// the FNV-1a 64 of the tile's file name (`far_tile_file_name`) followed by all the bytes before
// it (8 bytes; all numbers little-endian).
std::string encode_far_tile(const FarVoxelTile& tile);
// The tile a file holds (from_cache set, build_ms 0, not quick); none unless the bytes are a
// complete, valid file of the tile `key` whose checksum matches.
std::optional<FarVoxelTile> decode_far_tile(std::span<const uint8_t> bytes, const FarVoxelKey& key);

// Reads and checks the tile's file in `folder`; none when it is missing or fails a check.
std::optional<FarVoxelTile> read_far_tile_file(const std::filesystem::path& folder, const FarVoxelKey& key);
// Writes the tile's file into `folder` (created when missing) through a temporary file and a
// rename. Failures are dropped.
void write_far_tile_file(const std::filesystem::path& folder, const FarVoxelTile& tile);

// Measures the tile files of the settings subfolders under `root` and, when they hold more than
// `high` bytes, deletes them oldest first (then smaller, then by path) until at most `low` remain.
// Only 16-hex-digit subfolders and the file names this cache writes are counted or removed.
void trim_far_cache(const std::filesystem::path& root, uint64_t high = kFarCacheHighMark,
                    uint64_t low = kFarCacheLowMark);

// Starts, once per process, a thread that sweeps dead writers' temporaries and trims the cache.
void start_far_cache_trim(const std::filesystem::path& root);

}  // namespace mf::world
