#include "save/store.h"

#include <random>
#include <system_error>

#include "save/worlds.h"

namespace mf::save {

SaveStore::SaveStore(const SaveStore& other) : folder(other.folder), fixed_seed(other.fixed_seed) {
    std::lock_guard lock(other.mutex_);
    current_key_ = other.current_key_;
}

SaveStore& SaveStore::operator=(const SaveStore& other) {
    if (this == &other) return *this;
    std::optional<std::string> key = other.current_key();
    folder = other.folder;
    fixed_seed = other.fixed_seed;
    std::lock_guard lock(mutex_);
    current_key_ = std::move(key);
    return *this;
}

void SaveStore::set_shared_bytes(std::string_view key) {
    std::lock_guard lock(mutex_);
    current_key_ = std::string(key);
}

std::optional<std::string> SaveStore::current_key() const {
    std::lock_guard lock(mutex_);
    return current_key_;
}

std::string SaveStore::seed_text(uint64_t seed) const {
    std::optional<std::string> key = current_key();
    // A key that could leave the folder never names a file, whoever set it.
    if (key && is_world_key(*key) && parse_decimal_u64(*key) == seed) return *key;
    return std::to_string(seed);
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
