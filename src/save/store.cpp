#include "save/store.h"

#include <algorithm>
#include <random>
#include <system_error>

#include "save/worlds.h"

namespace mf::save {

void SaveStore::set_shared_bytes(std::string_view key) {
    current_key_.publish(std::string(key));
}

std::optional<std::string> SaveStore::current_key() const {
    return current_key_.snapshot();
}

std::string SaveStore::seed_text(uint64_t seed) const {
    std::optional<std::string> key = current_key();
    // A key that could leave the folder never names a file, whoever set it.
    if (key && is_world_key(*key) && parse_decimal_u64(*key) == seed) return *key;
    return std::to_string(seed);
}

void SaveStore::hold_unreadable(const std::filesystem::path& path) const {
    std::vector<std::filesystem::path> held = unreadable_->snapshot();
    if (std::find(held.begin(), held.end(), path) == held.end()) held.push_back(path);
    unreadable_->publish(std::move(held));
}

bool SaveStore::holds_unreadable(const std::filesystem::path& path) const {
    const std::vector<std::filesystem::path> held = unreadable_->snapshot();
    return std::find(held.begin(), held.end(), path) != held.end();
}

Result<uint64_t> new_world_seed(const SaveStore& store) {
    std::random_device device;
    std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device());
    for (;;) {
        const uint64_t seed = random();
        std::error_code ec;
        const bool taken = std::filesystem::exists(save_path(store.folder, std::to_string(seed)), ec);
        if (ec) return fail(Error::from_errno(ec.value()).context("checking for a world save"));
        if (!taken) return seed;
    }
}

}  // namespace mf::save
