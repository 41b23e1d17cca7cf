// Fuzz target of the worlds list: the input is a settings folder, file names and contents
// alternating between NUL bytes ("name\0content\0name\0content…"), listed as the worlds screen
// lists it (list_saved_worlds: keys from file names, metadata, save heads, thumbnails, metadata
// rebuilt and written), then the pointer files naming the world to open at start are read
// (read_current_world). Names that could leave the folder are skipped by the target, not the reader.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "save/store.h"
#include "save/world_save.h"
#include "save/worlds.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "worlds_list";
constexpr size_t kMaxFiles = 16;

// A plain name inside the folder: no separator, not "." or "..", not empty, not long.
bool plain_name(std::string_view name) {
    if (name.empty() || name.size() > 96 || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    static const mf::fuzz::Scratch scratch(kName);
    scratch.clear();

    std::string_view rest = mf::fuzz::text_of(data, size);
    bool pointers = false;
    for (size_t files = 0; files < kMaxFiles && !rest.empty(); ++files) {
        const size_t name_end = rest.find('\0');
        if (name_end == std::string_view::npos) break;
        const std::string_view name = rest.substr(0, name_end);
        rest.remove_prefix(name_end + 1);
        const size_t content_end = std::min(rest.find('\0'), rest.size());
        if (plain_name(name)) scratch.put(name, rest.substr(0, content_end));
        pointers = pointers || name == "current-world.json" || name == "current-wilderness.json";
        rest.remove_prefix(std::min(content_end + 1, rest.size()));
    }

    const auto first = mf::save::list_saved_worlds(scratch.folder());
    for (const auto& entry : first) {
        if (!mf::save::is_world_key(entry.key)) broken(kName, "a listed key may not name files", entry.key);
        if (mf::save::parse_decimal_u64(entry.key) != entry.seed)
            broken(kName, "a listed seed is not its key's");
    }
    // The first listing wrote the metadata it rebuilt: the next one reads the same worlds.
    const auto second = mf::save::list_saved_worlds(scratch.folder());
    if (second.size() != first.size()) broken(kName, "a second listing finds other worlds");
    for (size_t i = 0; i < first.size(); ++i)
        if (second[i].key != first[i].key || second[i].meta != first[i].meta)
            broken(kName, "a second listing reads other metadata", first[i].key);

    // Without pointer files a new random seed is drawn: only a folder with one is read.
    if (!pointers) return 0;
    mf::save::SaveStore store(scratch.folder(), std::nullopt);
    const auto seed = mf::save::read_current_world(store);
    if (const auto key = store.current_key()) {
        if (!mf::save::is_world_key(*key))
            broken(kName, "the pointer names a key that may not name files", *key);
        if (seed && mf::save::parse_decimal_u64(*key) != *seed)
            broken(kName, "the world opened is not its key's");
    }
    return 0;
}
