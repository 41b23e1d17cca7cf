#pragma once
// One open world in one JSON document, "wilderness-<key>.json" in the settings folder, and the two
// pointer files that name the world played last: "current-world.json" (its key as a JSON string)
// and "current-wilderness.json" (its seed).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "save/generator_record.h"
#include "save/map.h"
#include "save/places.h"
#include "save/player_record.h"
#include "save/read_json.h"
#include "save/sky_records.h"
#include "save/store.h"

namespace mf::save {

inline constexpr uint32_t kSaveFormat = 1;

struct Saved {
    uint32_t format = kSaveFormat;
    uint64_t seed = 0;
    float time = 0.0f;  // seconds of game time in this world
    std::optional<Stored> environment;
    GameSave player;
    std::vector<SavedEdit> edits;
    std::vector<Cell> plants;
    world::ForestGenerator forest = world::ForestGenerator::Legacy;
    world::WorldKind terrain = world::WorldKind::Islands;
    std::vector<Column> felled_trees;  // by x, then z
    MapSave map;
    std::vector<Cell> broken_props;
    std::vector<BlockForm> forms;  // by x, y, z, then n
    std::vector<Cell> broken_cave_props;
    std::vector<Cell> broken_flora;
    std::vector<Sapling> saplings;
    DimensionSave dimension;
    world::GeneratorOptions generator;
    int32_t floor = -28;  // written as -60
    friend bool operator==(const Saved&, const Saved&) = default;
};

bool initial_dimension(const DimensionSave& d);
bool default_options(const world::GeneratorOptions& o);

constexpr auto json_record(base::json::Tag<Saved>) {
    namespace j = base::json;
    using S = Saved;
    return j::record<S>(
        "Saved", j::field<&S::format>("format"), j::field<&S::seed>("seed"), j::field<&S::time>("time"),
        j::field<&S::environment>("environment").or_default(), j::field<&S::player>("player"),
        j::field<&S::edits>("edits"), j::field<&S::plants>("plants").or_default().omit_when_empty(),
        j::field<&S::forest>("forest").or_default(), j::field<&S::terrain>("terrain").or_default(),
        j::field<&S::felled_trees>("felled_trees").or_default().omit_when_empty(),
        j::field<&S::map>("map").or_default().omit_when_empty(),
        j::field<&S::broken_props>("broken_props").or_default().omit_when_empty(),
        j::field<&S::forms>("forms").or_default().omit_when_empty(),
        j::field<&S::broken_cave_props>("broken_cave_props").or_default().omit_when_empty(),
        j::field<&S::broken_flora>("broken_flora").or_default().omit_when_empty(),
        j::field<&S::saplings>("saplings").or_default().omit_when_empty(),
        j::field<&S::dimension>("dimension").or_default().omit_if<&initial_dimension>(),
        j::field<&S::generator>("generator").or_default().omit_if<&default_options>(),
        j::field<&S::floor>("floor").or_default());
}

// Writes one world save through the atomic writer; a document that would pass `max_bytes` (the
// reader's cap) fails before it replaces anything.
Result<void> write_world_file(const std::filesystem::path& path, const Saved& saved,
                              uint64_t max_bytes = kMaxSaveBytes);
// Writes the world's file, then the pointer files (unless the seed is fixed). A save the store
// holds as unreadable (see load_world_save) is not written over.
Result<void> save_current_world(SaveStore& store, const Saved& saved);
// The save of `seed`'s world; none when it has no file. A save of another format or seed fails
// with "Unsupported saved world format: <path>". A save that cannot be read (its content, its size
// or the disk) is set aside (see keep_aside) and fails; `set_aside` then receives where it went.
// One that is no plain file or cannot be moved stays, and the store holds it against saves. Temporaries that
// stopped processes left in the folder are removed first.
Result<std::optional<Saved>> load_world_save(const SaveStore& store, uint64_t seed,
                                             std::optional<std::filesystem::path>* set_aside = nullptr);
// The line telling the player that world `name`'s save could not be read, why (the reader's
// message, without the file's path) and where it was kept.
std::string set_aside_notice(std::string_view name, const std::filesystem::path& aside, const Error& why);
// The line telling the player that world `name`'s save could not be read and, since it could not
// be moved aside, stays where it is and is not saved over.
std::string held_notice(std::string_view name, const Error& why);
// The world to open at start: the fixed seed, else the world the pointer files name, else the
// world save of the folder written last (its key becomes current), else a new random seed.
struct CurrentWorld {
    uint64_t seed = 0;
    std::optional<std::string> newest_key;  // set when no pointer named it and the newest save did
    // The save the current-world pointer named, when it was not there.
    std::optional<std::filesystem::path> missing_save;
};
Result<CurrentWorld> find_current_world(SaveStore& store);
// find_current_world's seed.
Result<uint64_t> read_current_world(SaveStore& store);

}  // namespace mf::save
