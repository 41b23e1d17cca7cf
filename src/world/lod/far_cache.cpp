#include "world/lod/far_cache.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/files.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/switches.h"
#include "base/text.h"
#include "base/thread.h"
#include "platform/folders.h"
#include "world/seeds/options_json.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr std::string_view kMagic = "MFFV";
// 4: the file ends with a checksum. Also in the folder name, so older folders are never read.
constexpr uint32_t kVersion = 4;
constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kChecksumBytes = 8;
constexpr std::size_t kStoredColumn = 15;
constexpr std::size_t kStoredBox = 17;
constexpr std::size_t kColumnsEnd = kHeaderBytes + kStoredColumn * kFarColumnCount;  // 17,356
constexpr std::size_t kDetailBytes = 5 * kFarColumnCount;                            // 5,780
// The largest file: 65,535 boxes would already be far past any tile; a box count is u32, but a
// file beyond this is not one we wrote.
constexpr uint64_t kMaxFileBytes = 64ull << 20;

bool has_detail(uint8_t lod) {
    return lod <= 2;
}

using base::get_u32;
using base::put_u32;

void put_u16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
uint16_t get_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The file holds no key: starting from its name makes the file of another tile fail the sum.
uint64_t far_tile_checksum(std::span<const uint8_t> bytes, const FarVoxelKey& key) {
    return base::fnv1a64(std::as_bytes(bytes), base::fnv1a64(far_tile_file_name(key)));
}

using base::eat;
using base::eat_int;

bool eat_key(std::string_view& s) {
    return eat_int(s) && eat(s, "_") && eat_int(s) && eat(s, "_") && eat_int(s);
}

// "lod_x_z.bin", "lod_x_z.tmp", or the file writer's temporary ".lod_x_z.bin.<pid>-<n>.tmp".
bool is_tile_file_name(std::string_view name) {
    if (name.starts_with(".")) {
        if (!base::temporary_file_pid(name)) return false;
        std::string_view rest = name.substr(1);
        return eat_key(rest) && rest.starts_with(".bin.");
    }
    return eat_key(name) && (name == ".bin" || name == ".tmp");
}

// The writer's process id of a temporary tile file; none for any other name.
std::optional<uint64_t> tile_temporary_pid(std::string_view name) {
    if (!name.starts_with(".") || !is_tile_file_name(name)) return std::nullopt;
    return base::temporary_file_pid(name);
}

}  // namespace

std::optional<std::filesystem::path> far_cache_dir() {
    return platform::cache_dir(base::Switch::FarCache, "far-voxels");
}

std::string far_settings_text(uint64_t seed) {
    const SharedOptions options = world_settings_of_seed(seed);
    return fmt::format("{}|{}|{}|{}", seed, world_kind_text(world_kind_of_seed(seed)),
                       base::json::to_compact(*options), kVersion);
}

std::filesystem::path far_settings_folder(const std::filesystem::path& root, uint64_t seed,
                                          uint64_t generation) {
    const std::string named = fmt::format("{}|{:016x}", far_settings_text(seed), generation);
    return root / fmt::format("{:016x}", base::fnv1a64(named));
}

std::string far_tile_file_name(const FarVoxelKey& key) {
    return fmt::format("{}_{}_{}.bin", key.lod, key.x, key.z);
}

std::string encode_far_tile(const FarVoxelTile& tile) {
    std::string out;
    out.reserve(kColumnsEnd + 4 + 64 + kStoredBox * tile.boxes.size());
    out.append(kMagic);
    put_u32(out, kVersion);
    put_u32(out, static_cast<uint32_t>(kFarColumnCount));
    put_u32(out, static_cast<uint32_t>(tile.boxes.size()));
    for (std::size_t i = 0; i < kFarColumnCount; ++i) {
        const FarVoxelColumn& c = tile.columns.at(i);
        put_u16(out, static_cast<uint16_t>(c.height));
        put_u16(out, static_cast<uint16_t>(c.water));
        out.push_back(static_cast<char>(c.top_tile));
        out.push_back(static_cast<char>(c.side_tile));
        out.push_back(static_cast<char>(c.under_tile));
        out.push_back(static_cast<char>(c.deep_tile));
        for (const uint8_t t : c.top_tint)
            out.push_back(static_cast<char>(t));
        for (const uint8_t t : c.side_tint)
            out.push_back(static_cast<char>(t));
        out.push_back(static_cast<char>(c.flags));
    }
    for (const FarVoxelBox& b : tile.boxes) {
        for (const int16_t v : {b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z})
            put_u16(out, static_cast<uint16_t>(v));
        out.push_back(static_cast<char>(b.top_tile));
        out.push_back(static_cast<char>(b.side_tile));
        for (const uint8_t t : b.tint)
            out.push_back(static_cast<char>(t));
    }
    if (has_detail(tile.key.lod)) {
        std::string planes(kDetailBytes, '\0');
        for (std::size_t p = 0; p < 5; ++p)
            for (std::size_t i = 0; i < kFarColumnCount; ++i)
                planes[p * kFarColumnCount + i] = static_cast<char>(tile.columns.at(i).face_detail[p]);
        std::string frame(ZSTD_compressBound(kDetailBytes), '\0');
        const std::size_t n = ZSTD_compress(frame.data(), frame.size(), planes.data(), planes.size(), 1);
        if (ZSTD_isError(n)) return {};
        put_u32(out, static_cast<uint32_t>(n));
        out.append(frame.data(), n);
    }
    const uint64_t sum =
        far_tile_checksum({reinterpret_cast<const uint8_t*>(out.data()), out.size()}, tile.key);
    put_u32(out, static_cast<uint32_t>(sum));
    put_u32(out, static_cast<uint32_t>(sum >> 32));
    return out;
}

std::optional<FarVoxelTile> decode_far_tile(std::span<const uint8_t> file, const FarVoxelKey& key) {
    if (file.size() < kHeaderBytes + kChecksumBytes) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(file.data()), 4) != kMagic) return std::nullopt;
    if (get_u32(file.data() + 4) != kVersion || get_u32(file.data() + 8) != kFarColumnCount)
        return std::nullopt;
    // Most columns accept any value, so a flipped bit shows only in the checksum.
    const auto bytes = file.first(file.size() - kChecksumBytes);
    const uint8_t* sum = bytes.data() + bytes.size();
    if (far_tile_checksum(bytes, key) != (get_u32(sum) | uint64_t{get_u32(sum + 4)} << 32))
        return std::nullopt;
    const uint64_t boxes = get_u32(bytes.data() + 12);
    const uint64_t boxes_end = kColumnsEnd + kStoredBox * boxes;
    if (bytes.size() < boxes_end) return std::nullopt;
    const uint64_t rest = bytes.size() - boxes_end;
    std::vector<uint8_t> planes;
    if (!has_detail(key.lod)) {
        if (rest != 0) return std::nullopt;
    } else {
        if (rest < 4) return std::nullopt;
        const uint64_t frame = get_u32(bytes.data() + boxes_end);
        if (rest != frame + 4) return std::nullopt;
        const uint8_t* src = bytes.data() + boxes_end + 4;
        // Decoded into a buffer one byte larger than a valid frame needs: a frame of any other
        // size fails or shows its size, and nothing larger is ever allocated.
        planes.resize(kDetailBytes + 1);
        const std::size_t n = ZSTD_decompress(planes.data(), planes.size(), src, frame);
        if (ZSTD_isError(n) || n != kDetailBytes) return std::nullopt;
    }
    FarVoxelTile tile;
    tile.key = key;
    tile.from_cache = true;
    tile.columns.resize(kFarColumnCount);
    const uint8_t* p = bytes.data() + kHeaderBytes;
    for (std::size_t i = 0; i < kFarColumnCount; ++i, p += kStoredColumn) {
        FarVoxelColumn& c = tile.columns[i];
        c.height = static_cast<int16_t>(get_u16(p));
        c.water = static_cast<int16_t>(get_u16(p + 2));
        c.top_tile = p[4];
        c.side_tile = p[5];
        c.under_tile = p[6];
        c.deep_tile = p[7];
        c.top_tint = {p[8], p[9], p[10]};
        c.side_tint = {p[11], p[12], p[13]};
        c.flags = p[14];
        if (!planes.empty())
            for (std::size_t f = 0; f < 5; ++f)
                c.face_detail[f] = planes[f * kFarColumnCount + i];
    }
    tile.boxes.resize(static_cast<std::size_t>(boxes));
    for (FarVoxelBox& b : tile.boxes) {
        b.min_x = static_cast<int16_t>(get_u16(p));
        b.min_y = static_cast<int16_t>(get_u16(p + 2));
        b.min_z = static_cast<int16_t>(get_u16(p + 4));
        b.max_x = static_cast<int16_t>(get_u16(p + 6));
        b.max_y = static_cast<int16_t>(get_u16(p + 8));
        b.max_z = static_cast<int16_t>(get_u16(p + 10));
        b.top_tile = p[12];
        b.side_tile = p[13];
        b.tint = {p[14], p[15], p[16]};
        p += kStoredBox;
    }
    return tile;
}

std::optional<FarVoxelTile> read_far_tile_file(const std::filesystem::path& folder, const FarVoxelKey& key) {
    const auto bytes = base::read_file_bytes(folder / far_tile_file_name(key), kMaxFileBytes);
    if (!bytes) return std::nullopt;
    return decode_far_tile(*bytes, key);
}

void write_far_tile_file(const std::filesystem::path& folder, const FarVoxelTile& tile) {
    const std::string bytes = encode_far_tile(tile);
    if (bytes.empty()) return;
    // Not forced to disk: the cache is only a cache, and a torn file fails its checks. The safe
    // writer's temporary (".lod_x_z.bin.<pid>-<n>.tmp") rather than one fixed "lod_x_z.tmp": the
    // build workers and other game or probe processes on the same cache may write one tile at once.
    (void)base::write_file_atomic(
        folder / far_tile_file_name(tile.key), [&](base::json::Sink& sink) { return sink.write(bytes); },
        false);
}

void trim_far_cache(const std::filesystem::path& root, uint64_t high, uint64_t low) {
    base::trim_cache_tree(root, high, low, base::is_hex16, is_tile_file_name, false);
}

void start_far_cache_trim(const std::filesystem::path& root) {
    static std::once_flag started;
    std::call_once(started, [&root] {
        auto handle = spawn_named("far-cache-trim", [root] {
            const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (root_fd >= 0) {
                for (const auto& folder : base::list_names_at(root_fd))
                    if (base::is_hex16(folder))
                        base::sweep_dead_temporaries(root / folder, tile_temporary_pid);
                ::close(root_fd);
            }
            trim_far_cache(root);
        });
        if (handle) handle->detach();
    });
}

}  // namespace mf::world
