#include "launcher/session.h"

#include <sodium.h>
#include <unistd.h>

#include "base/files.h"
#include "platform/folders.h"

namespace mf::launcher {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSealFailure = "Data protection unavailable.";
constexpr uint64_t kMaxSessionBytes = uint64_t{16} << 20;

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

struct Bytes {
    std::span<const uint8_t> data;
};

bool write_all(int fd, const void* context) {
    const auto* bytes = static_cast<const Bytes*>(context);
    size_t done = 0;
    while (done < bytes->data.size()) {
        const ssize_t n = ::write(fd, bytes->data.data() + done, bytes->data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Written through a fresh private temporary renamed over the target, unsynced.
Result<void> write_private(const fs::path& path, std::span<const uint8_t> data) {
    auto write = base::PreparedWrite::prepare(path, 0600);
    if (!write) return std::unexpected(std::move(write.error()));
    const Bytes bytes{data};
    if (!write->write(&write_all, &bytes))
        return fail("Save " + path.string() + ": the file could not be written");
    return {};
}

using Key = std::array<uint8_t, crypto_secretbox_KEYBYTES>;

std::optional<Key> read_key(const fs::path& dir) {
    auto bytes = base::read_file_bytes(dir / "session.key", crypto_secretbox_KEYBYTES);
    if (!bytes || bytes->size() != crypto_secretbox_KEYBYTES) return std::nullopt;
    Key key;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::optional<Key> make_key(const fs::path& dir) {
    Key key;
    randombytes_buf(key.data(), key.size());
    if (!write_private(dir / "session.key", key)) return std::nullopt;
    return key;
}

}  // namespace

Result<fs::path> brand_data_dir() {
    return platform::service_data_dir();
}

Result<std::vector<uint8_t>> protect_session(std::span<const uint8_t> bytes, SealDirection direction) {
    auto dir = brand_data_dir();
    if (!dir || !sodium_ready()) return fail(kSealFailure);
    std::optional<Key> key = read_key(*dir);
    if (direction == SealDirection::Seal) {
        if (!key) key = make_key(*dir);
        if (!key) return fail(kSealFailure);
        std::vector<uint8_t> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + bytes.size());
        randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES, bytes.data(), bytes.size(),
                              out.data(), key->data());
        sodium_memzero(key->data(), key->size());
        return out;
    }
    if (!key || bytes.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return fail(kSealFailure);
    std::vector<uint8_t> out(bytes.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
    const int opened =
        crypto_secretbox_open_easy(out.data(), bytes.data() + crypto_secretbox_NONCEBYTES,
                                   bytes.size() - crypto_secretbox_NONCEBYTES, bytes.data(), key->data());
    sodium_memzero(key->data(), key->size());
    if (opened != 0) return fail(kSealFailure);
    return out;
}

Result<void> save_session(const Session& session) {
    std::string text = write_session(session);
    auto sealed =
        protect_session({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, SealDirection::Seal);
    sodium_memzero(text.data(), text.size());
    if (!sealed) return std::unexpected(std::move(sealed.error()));
    auto dir = brand_data_dir();
    if (!dir) return std::unexpected(std::move(dir.error()));
    return write_private(*dir / "session.bin", *sealed);
}

void delete_session_file() {
    auto dir = brand_data_dir();
    if (!dir) return;
    std::error_code ec;
    fs::remove(*dir / "session.bin", ec);
}

Result<Session> session_from_bytes(std::span<const uint8_t> bytes) {
    return read_session({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::optional<Session> load_session() {
    auto dir = brand_data_dir();
    if (!dir) return std::nullopt;
    auto sealed = base::read_file_bytes(*dir / "session.bin", kMaxSessionBytes);
    if (!sealed) return std::nullopt;
    auto opened = protect_session(*sealed, SealDirection::Open);
    if (!opened) return std::nullopt;
    auto session = session_from_bytes(*opened);
    sodium_memzero(opened->data(), opened->size());
    if (!session) return std::nullopt;
    return std::move(*session);
}

}  // namespace mf::launcher
