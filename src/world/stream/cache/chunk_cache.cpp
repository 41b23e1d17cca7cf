#include "world/stream/cache/chunk_cache.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/files.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/switches.h"
#include "base/text.h"
#include "base/thread.h"
#include "base/version.h"
#include "platform/folders.h"
#include "world/gen/column/chunk_gen.h"
#include "world/seeds/options_json.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

constexpr std::string_view kMagic = "TVG1";
// 2: the file ends with a checksum. Also in the folder key, so older folders are never read.
constexpr uint32_t kFormatVersion = 2;
constexpr std::size_t kHeaderBytes = 26;
constexpr std::size_t kChecksumBytes = 8;
// A file larger than the largest palette plus the largest compressed body is not ours.
const std::size_t kMaxFileBytes =
    kHeaderBytes + 256 * 256 + ZSTD_compressBound(kMaxChunkBody) + kChecksumBytes;

// ---- little-endian bytes ----------------------------------------------------------------------

using base::get_u32;
using base::get_u64;
using base::put_u32;

void put_i32(std::string& out, int32_t v) {
    put_u32(out, static_cast<uint32_t>(v));
}

int32_t get_i32(const uint8_t* p) {
    return static_cast<int32_t>(get_u32(p));
}

// ---- cache key --------------------------------------------------------------------------------

// The forest generator's saved name; a byte past the names reads as the last, Models.
std::string_view forest_text(ForestGenerator forest) {
    constexpr auto kNames = json_names(base::json::Tag<ForestGenerator>{});
    const auto k = static_cast<std::size_t>(forest);
    return k < kNames.size() ? kNames[k] : kNames.back();
}

// ---- files ------------------------------------------------------------------------------------

// Writes through the one file writer, without forcing the data to disk: the cache is only a cache,
// and errors are ignored for the same reason.
void write_cache_file(const std::filesystem::path& folder, int32_t cx, int32_t cz, const std::string& bytes) {
    (void)base::write_file_atomic(
        folder / chunk_file_name(cx, cz), [&](base::json::Sink& sink) { return sink.write(bytes); }, false);
}

// ---- trim -------------------------------------------------------------------------------------

// "<generation>-<key hash>", or the key hash alone of older programs.
bool is_world_folder_name(std::string_view name) {
    return base::is_hex16(name) || (name.size() == 33 && name[16] == '-' &&
                                    base::is_hex16(name.substr(0, 16)) && base::is_hex16(name.substr(17)));
}

using base::eat;
using base::eat_digits;
using base::eat_int;

// "cx_cz.tvg", the file writer's temporary ".cx_cz.tvg.<pid>-<n>.tmp", or an older writer's
// "cx_cz.tmp<pid>-<n>" (also the bare "cx_cz.tmp<n>" form).
bool is_cache_file_name(std::string_view name) {
    if (eat(name, ".")) {
        if (!eat_int(name) || !eat(name, "_") || !eat_int(name) || !eat(name, ".tvg.") || !eat_digits(name))
            return false;
        if (eat(name, "-") && !eat_digits(name)) return false;
        return name == ".tmp";
    }
    if (!eat_int(name) || !eat(name, "_") || !eat_int(name)) return false;
    if (name == ".tvg") return true;
    if (!eat(name, ".tmp") || !eat_digits(name)) return false;
    if (name.empty()) return true;
    return eat(name, "-") && eat_digits(name) && name.empty();
}

// The writer's process id in a temporary name ".cx_cz.tvg.<pid>-<n>.tmp" or the older
// "cx_cz.tmp<pid>-<n>"; none for any other name.
std::optional<uint64_t> cache_temporary_pid(std::string_view name) {
    if (const auto pid = base::temporary_file_pid(name)) return is_cache_file_name(name) ? pid : std::nullopt;
    if (!eat_int(name) || !eat(name, "_") || !eat_int(name) || !eat(name, ".tmp")) return std::nullopt;
    const std::string_view rest = name;
    if (!eat_digits(name)) return std::nullopt;
    const std::string_view digits = rest.substr(0, rest.size() - name.size());
    if (!eat(name, "-") || !eat_digits(name) || !name.empty()) return std::nullopt;
    uint64_t pid = 0;
    for (const char c : digits) {
        if (pid > (UINT64_MAX - 9) / 10) return std::nullopt;
        pid = pid * 10 + static_cast<uint64_t>(c - '0');
    }
    return pid;
}

void start_trim_thread(const std::filesystem::path& root) {
    static std::once_flag started;
    std::call_once(started, [&root] {
        auto handle = spawn_named("tovalin-chunk-cache-trim", [root] {
            remove_other_generations(root, world_generation_fingerprint());
            remove_stale_temporary_files(root);
            trim_chunk_cache(root);
        });
        if (handle) handle->detach();
    });
}

}  // namespace

std::optional<std::filesystem::path> read_chunk_cache_dir() {
    return platform::cache_dir(base::Switch::ChunkCache, "chunk-cache");
}

std::string chunk_cache_key_text(uint64_t seed, ForestGenerator forest) {
    const SharedOptions options = world_settings_of_seed(seed);
    return fmt::format("{}|{}|{}|{}|{}|tovalin-{}", seed, world_kind_text(world_kind_of_seed(seed)),
                       forest_text(forest), base::json::to_compact(*options), kFormatVersion,
                       base::kProgramVersion);
}

std::optional<std::filesystem::path> chunk_cache_entry(uint64_t seed, ForestGenerator forest,
                                                       uint64_t generation) {
    auto root = read_chunk_cache_dir();
    if (!root) return std::nullopt;
    start_trim_thread(*root);
    return *root /
           fmt::format("{:016x}-{:016x}", generation, base::fnv1a64(chunk_cache_key_text(seed, forest)));
}

std::string chunk_file_name(int32_t cx, int32_t cz) {
    return fmt::format("{}_{}.tvg", cx, cz);
}

std::string encode_chunk_file(const Chunk& chunk) {
    // Palette in order of first appearance over the present sections.
    std::array<int16_t, 256> index_of;
    index_of.fill(-1);
    std::vector<uint8_t> palette;
    for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
        const uint8_t* s = chunk.blocks.section(slot);
        if (!s) continue;
        for (std::size_t i = 0; i < kSectionBytes; ++i) {
            if (index_of[s[i]] < 0) {
                index_of[s[i]] = static_cast<int16_t>(palette.size());
                palette.push_back(s[i]);
            }
        }
    }

    std::string out;
    out.append(kMagic);
    put_u32(out, kFormatVersion);
    put_i32(out, chunk.x0);
    put_i32(out, chunk.y0);
    put_i32(out, chunk.z0);
    put_i32(out, chunk.top_y);
    out.push_back(chunk.has_branches ? 1 : 0);
    out.push_back(static_cast<char>(palette.size()));
    for (const uint8_t b : palette) {
        const std::string text = block_json(static_cast<Block>(b));
        out.push_back(static_cast<char>(std::min<std::size_t>(text.size(), 255)));
        out.append(text, 0, std::min<std::size_t>(text.size(), 255));
    }

    std::string body;
    body.reserve(4 + kSectionCount +
                 (chunk.blocks.present_sections() + chunk.aux.present_sections()) * kSectionBytes +
                 2 * kColumnCells);
    put_u32(body, static_cast<uint32_t>(kSectionCount));
    for (std::size_t slot = 0; slot < kSectionCount; ++slot)
        body.push_back(static_cast<char>((chunk.blocks.has_section(slot) ? 1 : 0) |
                                         (chunk.aux.has_section(slot) ? 2 : 0)));
    for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
        const uint8_t* s = chunk.blocks.section(slot);
        if (!s) continue;
        const std::size_t at = body.size();
        body.resize(at + kSectionBytes);
        for (std::size_t i = 0; i < kSectionBytes; ++i)
            body[at + i] = static_cast<char>(index_of[s[i]]);
    }
    for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
        if (const uint8_t* s = chunk.aux.section(slot))
            body.append(reinterpret_cast<const char*>(s), kSectionBytes);
    }
    for (const int16_t h : chunk.heights) {
        const auto u = static_cast<uint16_t>(h);
        body.push_back(static_cast<char>(u & 0xFF));
        body.push_back(static_cast<char>(u >> 8));
    }

    const std::size_t at = out.size();
    out.resize(at + ZSTD_compressBound(body.size()));
    const std::size_t n = ZSTD_compress(out.data() + at, out.size() - at, body.data(), body.size(), 1);
    if (ZSTD_isError(n)) return {};
    out.resize(at + n);
    const uint64_t sum = base::fnv1a64(out);
    put_u32(out, static_cast<uint32_t>(sum));
    put_u32(out, static_cast<uint32_t>(sum >> 32));
    return out;
}

std::optional<Chunk> decode_chunk_file(std::span<const uint8_t> file, ChunkKey key) {
    if (file.size() < kHeaderBytes + kChecksumBytes || file.size() > kMaxFileBytes) return std::nullopt;
    if (std::memcmp(file.data(), kMagic.data(), 4) != 0 || get_u32(file.data() + 4) != kFormatVersion)
        return std::nullopt;
    // A flipped bit can leave every field plausible and the zstd frame whole: only the checksum
    // tells such a file from the one we wrote.
    const auto bytes = file.first(file.size() - kChecksumBytes);
    if (base::fnv1a64(std::as_bytes(bytes)) != get_u64(bytes.data() + bytes.size())) return std::nullopt;
    const int32_t x0 = get_i32(bytes.data() + 8);
    const int32_t y0 = get_i32(bytes.data() + 12);
    const int32_t z0 = get_i32(bytes.data() + 16);
    const int32_t top_y = get_i32(bytes.data() + 20);
    const uint8_t has_branches = bytes[24];
    const std::size_t palette_size = bytes[25];
    // 64-bit arithmetic: a key near the edge of i32 must not wrap into a match.
    if (int64_t{x0} + 1 != int64_t{key.cx} * kChunkSize || y0 != kMinY ||
        int64_t{z0} + 1 != int64_t{key.cz} * kChunkSize)
        return std::nullopt;
    if (has_branches > 1 || top_y < kMinY || top_y > kMaxY) return std::nullopt;

    std::size_t at = kHeaderBytes;
    std::array<uint8_t, 256> palette{};
    for (std::size_t p = 0; p < palette_size; ++p) {
        if (at >= bytes.size()) return std::nullopt;
        const std::size_t len = bytes[at++];
        if (len > bytes.size() - at) return std::nullopt;
        const auto text = bytes.subspan(at, len);
        at += len;
        const std::string_view name(reinterpret_cast<const char*>(text.data()), text.size());
        if (!base::json::valid_utf8(name)) return std::nullopt;
        auto block = read_block_json(name);
        if (!block) return std::nullopt;
        palette[p] = block_id(*block);
    }

    // Exactly one zstd frame fills the rest of the file, and its content fits the largest body.
    const auto frame = bytes.subspan(at);
    if (frame.empty() || ZSTD_findFrameCompressedSize(frame.data(), frame.size()) != frame.size())
        return std::nullopt;
    std::vector<uint8_t> body(kMaxChunkBody);
    const std::size_t body_size = ZSTD_decompress(body.data(), body.size(), frame.data(), frame.size());
    if (ZSTD_isError(body_size)) return std::nullopt;
    body.resize(body_size);

    if (body.size() < kSectionCount + 4 || get_u32(body.data()) != kSectionCount) return std::nullopt;
    const uint8_t* flags = body.data() + 4;
    std::size_t pos = 4 + kSectionCount;
    Chunk chunk(key);
    for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
        if (flags[slot] > 3) return std::nullopt;
        if (!(flags[slot] & 1)) continue;
        if (body.size() - pos < kSectionBytes) return std::nullopt;
        uint8_t* s = chunk.blocks.section_for_write(slot);
        for (std::size_t i = 0; i < kSectionBytes; ++i) {
            const uint8_t index = body[pos + i];
            if (index >= palette_size) return std::nullopt;
            s[i] = palette[index];
        }
        pos += kSectionBytes;
    }
    for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
        if (!(flags[slot] & 2)) continue;
        if (body.size() - pos < kSectionBytes) return std::nullopt;
        std::memcpy(chunk.aux.section_for_write(slot), body.data() + pos, kSectionBytes);
        pos += kSectionBytes;
    }
    if (body.size() - pos != 2 * kColumnCells) return std::nullopt;
    for (std::size_t i = 0; i < kColumnCells; ++i)
        chunk.heights[i] = static_cast<int16_t>(body[pos + 2 * i] | body[pos + 2 * i + 1] << 8);
    chunk.top_y = top_y;
    chunk.has_branches = has_branches != 0;
    return chunk;
}

Chunk load_or_store_cached_chunk(uint64_t seed, ForestGenerator forest, int32_t cx, int32_t cz) {
    const auto folder = chunk_cache_entry(seed, forest);
    if (folder) {
        if (auto bytes = base::read_file_bytes(*folder / chunk_file_name(cx, cz), kMaxFileBytes)) {
            if (auto chunk = decode_chunk_file(*bytes, {cx, cz})) return std::move(*chunk);
        }
    }
    Chunk chunk = generate_chunk(seed, forest, cx, cz);
    if (folder) {
        const std::string bytes = encode_chunk_file(chunk);
        if (!bytes.empty()) write_cache_file(*folder, cx, cz, bytes);
    }
    return chunk;
}

void remove_stale_temporary_files(const std::filesystem::path& root) {
    const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return;
    for (const auto& folder : base::list_names_at(root_fd))
        if (is_world_folder_name(folder)) base::sweep_dead_temporaries(root / folder, cache_temporary_pid);
    ::close(root_fd);
}

void remove_other_generations(const std::filesystem::path& root, uint64_t generation) {
    const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return;
    const std::string own = fmt::format("{:016x}", generation);
    for (const auto& folder : base::list_names_at(root_fd)) {
        if (!is_world_folder_name(folder) || folder.starts_with(own + "-")) continue;
        // A link or anything but a folder under that name is left alone.
        const int dir_fd = ::openat(root_fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir_fd < 0) continue;
        for (const auto& name : base::list_names_at(dir_fd)) {
            struct stat st {};
            if (is_cache_file_name(name) && ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                (void)::unlinkat(dir_fd, name.c_str(), 0);
        }
        ::close(dir_fd);
        // Fails, keeping the folder, when anything foreign is left in it.
        (void)::unlinkat(root_fd, folder.c_str(), AT_REMOVEDIR);
    }
    ::close(root_fd);
}

void trim_chunk_cache(const std::filesystem::path& root, uint64_t high, uint64_t low) {
    base::trim_cache_tree(root, high, low, is_world_folder_name, is_cache_file_name, true);
}

}  // namespace mf::world
