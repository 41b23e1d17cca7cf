#pragma once
// The worlds kept side by side in the settings folder: world keys, the metadata file of each
// world, the sorted worlds list, renaming, creating and deleting. Every file of world k lies
// directly in the folder: "wilderness-k.json" (the save), ".meta.json" and ".png".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "game/records/saved/player_values.h"
#include "world/seeds/world_kind.h"

namespace mf::save {

class SaveStore;

// A world's display name, mode ("normal" or "dreamer"), generator options and dates (seconds
// since 1970).
struct WorldMeta {
    std::string name;
    uint64_t created = 0;
    uint64_t last_played = 0;
    std::string mode;
    world::GeneratorOptions options;
    friend bool operator==(const WorldMeta&, const WorldMeta&) = default;
};

struct Thumbnail {
    std::filesystem::path path;
    int64_t modified = 0;  // last write, seconds since 1970
};

// One world of the list.
struct WorldEntry {
    std::string key;
    WorldMeta meta;
    std::optional<Thumbnail> thumbnail;
    uint64_t seed = 0;
    uint64_t bytes = 0;  // save + metadata + thumbnail
    // The line for the player when its metadata could not be read and was set aside.
    std::optional<std::string> notice;
};

// The seed of a world key: the digits before the first "~" (an optional leading "+").
std::optional<uint64_t> parse_decimal_u64(std::string_view key);
// A key that may name files: it parses and holds only digits and "~". Keys from files, the
// menus or the command line pass this before any path is built from them.
bool is_world_key(std::string_view key);

std::filesystem::path save_path(const std::filesystem::path& folder, std::string_view key);
std::filesystem::path meta_path(const std::filesystem::path& folder, std::string_view key);
std::filesystem::path thumbnail_path(const std::filesystem::path& folder, std::string_view key);

// "Wilderness " + seed modulo 100000.
std::string default_world_name(uint64_t seed);
// "normal" or "dreamer".
std::string_view mode_text(game::GameMode mode);

// The key for a new world of `seed`: its digits, else digits + "~2", "~3" … whichever has
// neither a save nor a metadata file yet.
std::string decimal_text(const std::filesystem::path& folder, uint64_t seed);

Result<void> write_world_meta(const std::filesystem::path& folder, std::string_view key,
                              const WorldMeta& meta);
// None when the file is missing, unreadable or broken.
std::optional<WorldMeta> read_world_meta(const std::filesystem::path& folder, std::string_view key);
// The metadata file as read before a fresh one may be written: a file there that cannot be read
// is set aside first (see keep_aside) and logged; `set_aside` then names where it went.
struct MetaRead {
    std::optional<WorldMeta> meta;
    std::optional<Error> error;
    std::optional<std::filesystem::path> set_aside;
};
MetaRead read_world_meta_checked(const std::filesystem::path& folder, std::string_view key);
// The line telling the player that the name and dates of world `key` could not be read, why and
// where the file was kept.
std::string meta_set_aside_notice(std::string_view key, const std::filesystem::path& aside, const Error& why);
// Metadata rebuilt from the save file itself (never fails).
WorldMeta read_save_head(const std::filesystem::path& folder, std::string_view key, uint64_t seed);

// Every world of the folder in `world_list_before` order; missing metadata is rebuilt and
// written, an unreadable one set aside first (the entry's notice says so). An unreadable folder
// gives an empty list.
std::vector<WorldEntry> list_saved_worlds(const std::filesystem::path& folder);
// The world list's order: most recently played first, then by name byte by byte (a prefix
// first), then by key.
bool world_list_before(const WorldEntry& a, const WorldEntry& b);

// The typed name trimmed and cut to 48 characters (empty: the default name).
Result<void> rename_world(const std::filesystem::path& folder, std::string_view key, std::string_view name);

// Removes the save, metadata and thumbnail; "Invalid world key <key>" for a key that may not name
// files.
Result<void> delete_world(const std::filesystem::path& folder, std::string_view key);

// The creation screen's world: a new key for the seed, its metadata written (created =
// last_played = `now`), then the store's current key set. Returns the key.
Result<std::string> create_world(SaveStore& store, uint64_t seed, std::string_view name, game::GameMode mode,
                                 const world::GeneratorOptions& options, uint64_t now);

// Seconds since 1970, now.
uint64_t unix_now();

}  // namespace mf::save
