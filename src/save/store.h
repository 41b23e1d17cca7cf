#pragma once
// The save context of a run: the settings folder every world file lies in, the seed fixed on the
// command line, and the key of the world being played (shared with the world loader thread's
// copy under a lock).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/published.h"

namespace mf::save {

class SaveStore {
public:
    SaveStore() = default;
    SaveStore(std::filesystem::path folder, std::optional<uint64_t> fixed_seed)
        : folder(std::move(folder)), fixed_seed(fixed_seed) {}

    std::filesystem::path folder;
    std::optional<uint64_t> fixed_seed;  // the `seed` option: always that world, no pointer files

    // Replaces the current world key.
    void set_shared_bytes(std::string_view key);
    std::optional<std::string> current_key() const;
    // The key of `seed`'s world: the current key when it parses to this seed, else its digits.
    std::string seed_text(uint64_t seed) const;

    // A world save that could not be read and could not be moved aside either: no save of this
    // run writes over it while it is there. Shared by every copy of the store.
    void hold_unreadable(const std::filesystem::path& path) const;
    bool holds_unreadable(const std::filesystem::path& path) const;

private:
    // Copied with the store for the loader thread.
    base::Published<std::optional<std::string>> current_key_;
    std::shared_ptr<base::Published<std::vector<std::filesystem::path>>> unreadable_ =
        std::make_shared<base::Published<std::vector<std::filesystem::path>>>();
};

// A random seed whose save file does not exist yet.
Result<uint64_t> new_world_seed(const SaveStore& store);

}  // namespace mf::save
