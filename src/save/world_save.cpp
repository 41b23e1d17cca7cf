#include "save/world_save.h"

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

}  // namespace

Result<void> save_current_world(SaveStore& store, const Saved& saved) {
    const std::string key = store.seed_text(saved.seed);
    if (auto written = base::write_file_atomic(save_path(store.folder, key), base::pretty_json_line(saved));
        !written) {
        return written;
    }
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
    auto put_aside = [&](const Error& why) {
        auto aside = keep_aside(path, why);
        if (set_aside) *set_aside = std::move(aside);
    };
    if (read.error) {
        if (read.broken) put_aside(*read.error);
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

std::string set_aside_notice(std::string_view name, const std::filesystem::path& aside, const Error& why) {
    // The innermost text says what is wrong; the outer ones only name the file.
    const Error* reason = &why;
    while (reason->cause())
        reason = reason->cause();
    return fmt::format(
        "The save of world \"{}\" could not be read ({}): it was kept as {} and a new world opened "
        "in its place",
        name, reason->message(), aside.string());
}

Result<uint64_t> read_current_world(SaveStore& store) {
    if (store.fixed_seed) return *store.fixed_seed;

    // Any failure here falls through to the seed pointer.
    if (auto named = read_pointer<std::string>(store.folder / kCurrentWorld); named && *named) {
        const std::string& key = **named;
        std::error_code ec;
        if (is_world_key(key) && fs::exists(save_path(store.folder, key), ec)) {
            store.set_shared_bytes(key);
            return *parse_decimal_u64(key);
        }
    }

    auto seed = read_pointer<uint64_t>(store.folder / kCurrentSeed);
    if (!seed) return fail(std::move(seed.error()));
    if (*seed) return **seed;
    return new_world_seed(store);
}

}  // namespace mf::save
