#include "save/world_save.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "base/files.h"
#include "base/log.h"
#include "save/read_json.h"
#include "save/worlds.h"

namespace mf::save {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCurrentWorld = "current-world.json";
constexpr const char* kCurrentSeed = "current-wilderness.json";

// A pointer file: its value, none when missing, an error when it cannot be read. A broken one is
// moved aside and reads as missing: it must neither stop the start nor fail every save.
template <class T>
Result<std::optional<T>> read_pointer(const fs::path& path) {
    FileRead<T> read = read_json_file<T>(path, true, base::kMaxSmallFileBytes);
    if (read.broken) {
        keep_aside(path, *read.error);
        return std::optional<T>();
    }
    if (read.error) return fail(std::move(*read.error));
    return std::move(read.value);
}

// Passes the bytes on until more than the cap went through: a save the reader would refuse is
// never completed, and the atomic write then keeps the file that was there.
class CappedSink final : public base::json::Sink {
public:
    CappedSink(base::json::Sink& inner, uint64_t max_bytes) : inner_(inner), left_(max_bytes) {}
    Result<void> write(std::string_view bytes) override {
        if (bytes.size() > left_)
            return fail(fmt::format("the save would pass the {} bytes a save may hold", cap_));
        left_ -= bytes.size();
        return inner_.write(bytes);
    }

private:
    base::json::Sink& inner_;
    uint64_t left_;
    uint64_t cap_ = left_;
};

bool is_plain_file(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The world saves of the folder, the most recently written first (then by key).
std::vector<std::string> saved_world_keys(const fs::path& folder) {
    std::vector<std::pair<int64_t, std::string>> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().native();
        if (!name.starts_with("wilderness-") || !name.ends_with(".json") || name.ends_with(".meta.json"))
            continue;
        const std::string key = name.substr(11, name.size() - 11 - 5);
        if (!is_world_key(key)) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.emplace_back(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, key);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> keys;
    for (auto& [when, key] : found)
        keys.push_back(std::move(key));
    return keys;
}

}  // namespace

Result<void> write_world_file(const fs::path& path, const Saved& saved, uint64_t max_bytes) {
    const base::Producer document = base::pretty_json_line(saved);
    return base::write_file_atomic(path, [&](base::json::Sink& sink) {
        CappedSink capped(sink, max_bytes);
        return document(capped);
    });
}

Result<void> save_current_world(SaveStore& store, const Saved& saved) {
    const std::string key = store.seed_text(saved.seed);
    const fs::path path = save_path(store.folder, key);
    if (store.holds_unreadable(path)) {
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found)
            return fail(Error("the file there could not be read when the world opened and could not be moved "
                              "aside: it is left as it was")
                            .context("Save " + path.string()));
    }
    if (auto written = write_world_file(path, saved); !written) return written;
    store.set_shared_bytes(key);
    if (store.fixed_seed) return {};

    const fs::path world_pointer = store.folder / kCurrentWorld;
    auto named = read_pointer<std::string>(world_pointer);
    if (!named || !*named || **named != key) {
        if (auto written = base::write_file_atomic(world_pointer, base::pretty_json_line(key)); !written) {
            return written;
        }
    }

    const fs::path seed_pointer = store.folder / kCurrentSeed;
    auto seed = read_pointer<uint64_t>(seed_pointer);
    if (!seed) return fail(std::move(seed.error()));
    if (*seed == saved.seed) return {};
    return base::write_file_atomic(seed_pointer, base::u64_line(saved.seed));
}

Result<std::optional<Saved>> load_world_save(const SaveStore& store, uint64_t seed,
                                             std::optional<fs::path>* set_aside) {
    // Writes that a killed game left half-done are cleared before anything else here.
    base::sweep_dead_temporaries(store.folder);
    const fs::path path = save_path(store.folder, store.seed_text(seed));
    FileRead<Saved> read = read_json_file<Saved>(path, true, kMaxSaveBytes);
    // The world stays on disk under another name, out of the way of the next save.
    // One that cannot move, or is no plain file, is never written over in this run.
    auto put_aside = [&](const Error& why) {
        std::optional<fs::path> aside = is_plain_file(path) ? keep_aside(path, why) : std::nullopt;
        if (!aside) store.hold_unreadable(path);
        if (set_aside) *set_aside = std::move(aside);
    };
    if (read.error) {
        // Whatever kept it from being read (its content, its size, the disk), the file goes out of
        // the way of the next save.
        put_aside(*read.error);
        return fail(std::move(*read.error));
    }
    if (!read.value) return std::optional<Saved>();
    if (read.value->format != kSaveFormat || read.value->seed != seed) {
        Error unsupported("Unsupported saved world format: " + path.string());
        put_aside(unsupported);
        return fail(std::move(unsupported));
    }
    if (read.value->environment) normalize_clock(*read.value->environment);
    return std::move(read.value);
}

std::string held_notice(std::string_view name, const Error& why) {
    return fmt::format(
        "The save of world \"{}\" could not be read ({}) and could not be moved aside: it stays as it "
        "is, a new world opened in its place, and saving it will fail until the file is moved",
        name, why.innermost().message());
}

std::string set_aside_notice(std::string_view name, const std::filesystem::path& aside, const Error& why) {
    return fmt::format(
        "The save of world \"{}\" could not be read ({}): it was kept as {} and a new world opened "
        "in its place",
        name, why.innermost().message(), aside.string());
}

Result<uint64_t> read_current_world(SaveStore& store) {
    auto found = find_current_world(store);
    if (!found) return fail(std::move(found.error()));
    return found->seed;
}

Result<CurrentWorld> find_current_world(SaveStore& store) {
    if (store.fixed_seed) return CurrentWorld{*store.fixed_seed};

    // Any failure here falls through to the seed pointer.
    std::optional<fs::path> missing;
    if (auto named = read_pointer<std::string>(store.folder / kCurrentWorld); named && *named) {
        const std::string& key = **named;
        std::error_code ec;
        if (is_world_key(key)) {
            if (fs::exists(save_path(store.folder, key), ec)) {
                store.set_shared_bytes(key);
                return CurrentWorld{*parse_decimal_u64(key)};
            }
            if (!ec) missing = save_path(store.folder, key);
        }
    }

    auto seed = read_pointer<uint64_t>(store.folder / kCurrentSeed);
    if (!seed) return fail(std::move(seed.error()));
    if (*seed) return CurrentWorld{**seed, std::nullopt, missing};
    // Neither pointer says: a world kept in the folder is worth more than a new random one.
    if (const std::vector<std::string> keys = saved_world_keys(store.folder); !keys.empty()) {
        store.set_shared_bytes(keys.front());
        return CurrentWorld{*parse_decimal_u64(keys.front()), keys.front()};
    }
    auto fresh = new_world_seed(store);
    if (!fresh) return fail(std::move(fresh.error()));
    return CurrentWorld{*fresh, std::nullopt, missing};
}

}  // namespace mf::save
