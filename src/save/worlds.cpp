#include "save/worlds.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <system_error>

#include "base/files.h"
#include "base/json.h"
#include "game/records/saved/conditions.h"
#include "save/generator_record.h"
#include "save/read_json.h"
#include "save/store.h"

namespace mf::save {

constexpr auto json_record(base::json::Tag<WorldMeta>) {
    namespace j = base::json;
    using M = WorldMeta;
    return j::record<M>(
        "WorldMeta", j::field<&M::name>("name").or_default(), j::field<&M::created>("created").or_default(),
        j::field<&M::last_played>("last_played").or_default(), j::field<&M::mode>("mode").or_default(),
        j::field<&M::options>("options").or_default());
}

namespace {

namespace fs = std::filesystem;

// The partial views of a save that rebuild missing metadata: the player's mode and the options.
struct PlayerHead {
    game::GameMode mode = game::GameMode::Normal;
};
constexpr auto json_record(base::json::Tag<PlayerHead>) {
    namespace j = base::json;
    return j::record<PlayerHead>("Player", j::field<&PlayerHead::mode>("mode").or_default());
}
struct Head {
    PlayerHead player;
    world::GeneratorOptions generator;
};
constexpr auto json_record(base::json::Tag<Head>) {
    namespace j = base::json;
    return j::record<Head>("Head", j::field<&Head::player>("player").or_default(),
                           j::field<&Head::generator>("generator").or_default());
}

struct FileInfo {
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970
};

std::optional<FileInfo> file_info(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileInfo{static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec)};
}

bool file_exists(const fs::path& path) {
    return file_info(path).has_value();
}

std::string world_file(std::string_view key, std::string_view tail) {
    std::string name = "wilderness-";
    name.append(key);
    name.append(tail);
    return name;
}

Error invalid_key(std::string_view key) {
    return Error("Invalid world key " + std::string(key));
}

bool is_space(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code points of well-formed UTF-8 with the byte offset each starts at.
std::vector<std::pair<char32_t, size_t>> code_points(std::string_view s) {
    std::vector<std::pair<char32_t, size_t>> out;
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.emplace_back(c, i);
        i += n;
    }
    return out;
}

// Trimmed and cut to 48 characters.
std::string clean_name(std::string_view typed) {
    if (!base::json::valid_utf8(typed)) return {};
    const auto points = code_points(typed);
    size_t first = 0;
    size_t last = points.size();
    while (first < last && is_space(points[first].first))
        ++first;
    while (last > first && is_space(points[last - 1].first))
        --last;
    last = std::min(last, first + 48);
    if (first == last) return {};
    const size_t from = points[first].second;
    const size_t to = last < points.size() ? points[last].second : typed.size();
    return std::string(typed.substr(from, to - from));
}

}  // namespace

std::optional<uint64_t> parse_decimal_u64(std::string_view key) {
    std::string_view digits = key.substr(0, key.find('~'));
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
    // from_chars takes no sign, so a leading "-" or a second "+" fails above.
    return value;
}

bool is_world_key(std::string_view key) {
    if (!parse_decimal_u64(key)) return false;
    return std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || c == '~'; });
}

fs::path save_path(const fs::path& folder, std::string_view key) {
    return folder / world_file(key, ".json");
}
fs::path meta_path(const fs::path& folder, std::string_view key) {
    return folder / world_file(key, ".meta.json");
}
fs::path thumbnail_path(const fs::path& folder, std::string_view key) {
    return folder / world_file(key, ".png");
}

std::string default_world_name(uint64_t seed) {
    return "Wilderness " + std::to_string(seed % 100000);
}

std::string_view mode_text(game::GameMode mode) {
    return mode == game::GameMode::Dreamer ? "dreamer" : "normal";
}

std::string decimal_text(const fs::path& folder, uint64_t seed) {
    const std::string digits = std::to_string(seed);
    std::string key = digits;
    for (uint64_t n = 2; file_exists(save_path(folder, key)) || file_exists(meta_path(folder, key)); ++n)
        key = digits + "~" + std::to_string(n);
    return key;
}

Result<void> write_world_meta(const fs::path& folder, std::string_view key, const WorldMeta& meta) {
    if (!is_world_key(key)) return fail(invalid_key(key));
    return base::write_file_atomic(meta_path(folder, key), base::pretty_json_line(meta));
}

std::optional<WorldMeta> read_world_meta(const fs::path& folder, std::string_view key) {
    if (!is_world_key(key)) return std::nullopt;
    return read_json_file<WorldMeta>(meta_path(folder, key), false, base::kMaxSmallFileBytes).value;
}

MetaRead read_world_meta_checked(const fs::path& folder, std::string_view key) {
    MetaRead out;
    if (!is_world_key(key)) return out;
    const fs::path path = meta_path(folder, key);
    FileRead<WorldMeta> read = read_json_file<WorldMeta>(path, false, base::kMaxSmallFileBytes);
    out.meta = std::move(read.value);
    if (read.error) {
        out.set_aside = keep_aside(path, *read.error);
        out.error = std::move(read.error);
    }
    return out;
}

std::string meta_set_aside_notice(std::string_view key, const fs::path& aside, const Error& why) {
    return fmt::format(
        "The name and dates of world {} could not be read ({}): the file was kept as {} and the world "
        "goes on under a default name",
        key, why.innermost().message(), aside.string());
}

WorldMeta read_save_head(const fs::path& folder, std::string_view key, uint64_t seed) {
    WorldMeta meta;
    meta.name = default_world_name(seed);
    meta.mode = "normal";
    if (!is_world_key(key)) return meta;
    const fs::path path = save_path(folder, key);
    if (const auto info = file_info(path)) {
        meta.created = meta.last_played = static_cast<uint64_t>(std::max<int64_t>(info->modified, 0));
    }
    if (auto head = read_json_file<Head>(path, false, kMaxSaveBytes).value) {
        meta.mode = mode_text(head->player.mode);
        meta.options = head->generator;
    }
    return meta;
}

bool world_list_before(const WorldEntry& a, const WorldEntry& b) {
    if (a.meta.last_played != b.meta.last_played) return a.meta.last_played > b.meta.last_played;
    if (a.meta.name != b.meta.name) return a.meta.name < b.meta.name;
    // Folder listing order is the file system's: the key settles what the name leaves open.
    return a.key < b.key;
}

std::vector<WorldEntry> list_saved_worlds(const fs::path& folder) {
    std::vector<WorldEntry> entries;
    base::sweep_dead_temporaries(folder);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().native();
        if (!base::json::valid_utf8(name) || name.size() <= 15) continue;
        if (!name.starts_with("wilderness-") || !name.ends_with(".json")) continue;
        const std::string key = name.substr(11, name.size() - 11 - 5);
        if (!is_world_key(key)) continue;
        WorldEntry entry;
        entry.key = key;
        entry.seed = *parse_decimal_u64(key);
        MetaRead read = read_world_meta_checked(folder, key);
        if (read.set_aside) entry.notice = meta_set_aside_notice(key, *read.set_aside, *read.error);
        if (read.meta) {
            entry.meta = std::move(*read.meta);
        } else if (read.error && !read.set_aside) {
            // Neither readable nor moved: it stays as it is, and the list shows what the save says.
            entry.meta = read_save_head(folder, key, entry.seed);
        } else {
            entry.meta = read_save_head(folder, key, entry.seed);
            (void)write_world_meta(folder, key, entry.meta);
        }
        const fs::path thumb = thumbnail_path(folder, key);
        const auto thumb_info = file_info(thumb);
        if (thumb_info) entry.thumbnail = Thumbnail{thumb, thumb_info->modified};
        for (const fs::path& p : {save_path(folder, key), meta_path(folder, key)})
            if (const auto info = file_info(p)) entry.bytes += info->size;
        if (thumb_info) entry.bytes += thumb_info->size;
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), world_list_before);
    return entries;
}

Result<void> rename_world(const fs::path& folder, std::string_view key, std::string_view name) {
    if (!is_world_key(key)) return fail(invalid_key(key));
    const uint64_t seed = parse_decimal_u64(key).value_or(0);
    MetaRead read = read_world_meta_checked(folder, key);
    if (read.error && !read.set_aside) return fail(std::move(*read.error));
    WorldMeta meta = read.meta ? std::move(*read.meta) : read_save_head(folder, key, seed);
    meta.name = clean_name(name);
    if (meta.name.empty()) meta.name = default_world_name(seed);
    return write_world_meta(folder, key, meta);
}

Result<void> delete_world(const fs::path& folder, std::string_view key) {
    if (!is_world_key(key)) return fail(invalid_key(key));
    for (const fs::path& p : {save_path(folder, key), meta_path(folder, key), thumbnail_path(folder, key)}) {
        std::error_code ec;
        fs::remove(p, ec);
        if (ec) return fail(Error::from_errno(ec.value()).context("Delete " + p.string()));
    }
    return {};
}

Result<std::string> create_world(SaveStore& store, uint64_t seed, std::string_view name, game::GameMode mode,
                                 const world::GeneratorOptions& options, uint64_t now) {
    const std::string key = decimal_text(store.folder, seed);
    WorldMeta meta;
    meta.name = std::string(name);
    meta.created = meta.last_played = now;
    meta.mode = mode_text(mode);
    meta.options = options;
    if (auto written = write_world_meta(store.folder, key, meta); !written)
        return fail(std::move(written.error()));
    store.set_shared_bytes(key);
    return key;
}

uint64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::max<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count(), 0));
}

}  // namespace mf::save
