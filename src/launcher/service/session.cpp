#include "launcher/service/session.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/files.h"
#include "base/log.h"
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

// What keeps a file from being this user's private file, or none. The file is not followed
// through a link: a link planted in its place is itself a reason.
std::optional<std::string> file_not_private(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return "is not a plain file";
    if (st.st_uid != ::geteuid()) return "belongs to another user";
    if ((st.st_mode & 0077) != 0) return "can be read or changed by other users";
    return std::nullopt;
}

// Reads a private file of this user whole, at most `max_bytes`; none when it is missing, not
// private or cannot be read. The checks are made on the opened file itself.
std::optional<std::vector<uint8_t>> read_private(const fs::path& path, uint64_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<uint8_t>> out;
    struct stat st;
    if (::fstat(fd, &st) == 0 && !file_not_private(st) && static_cast<uint64_t>(st.st_size) <= max_bytes) {
        std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done == bytes.size()) out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

// What keeps the brand folder from being this user's own and closed to others' writes, or none.
std::optional<std::string> folder_not_private(const fs::path& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return std::nullopt;  // not made yet: nothing in it to trust
    if (!S_ISDIR(st.st_mode)) return "is not a folder";
    if (st.st_uid != ::geteuid()) return "belongs to another user";
    if ((st.st_mode & 0022) != 0) return "can be changed by other users";
    return std::nullopt;
}

std::optional<Key> read_key(const fs::path& dir) {
    if (folder_not_private(dir)) return std::nullopt;
    auto bytes = read_private(dir / "session.key", crypto_secretbox_KEYBYTES);
    if (!bytes || bytes->size() != crypto_secretbox_KEYBYTES) return std::nullopt;
    Key key;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    sodium_memzero(bytes->data(), bytes->size());
    return key;
}

// A key is only written into a folder that is this user's own: one left open to others' writes
// is closed first.
bool secure_folder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), st.st_mode & 0700) != 0) return false;
    return true;
}

std::optional<Key> make_key(const fs::path& dir) {
    if (!secure_folder(dir)) return std::nullopt;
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

std::optional<SessionExposure> set_aside_exposed_session() {
    auto dir = brand_data_dir();
    if (!dir) return std::nullopt;
    std::optional<SessionExposure> found;
    bool any = false;
    for (const char* name : {"session.key", "session.bin"}) {
        struct stat st;
        if (::lstat((*dir / name).c_str(), &st) != 0) continue;
        any = true;
        if (found) continue;
        if (auto why = file_not_private(st)) found = SessionExposure{name, *why};
    }
    if (!any) return std::nullopt;
    if (!found)
        if (auto why = folder_not_private(*dir))
            found = SessionExposure{"the data folder " + dir->string(), *why};
    if (!found) return std::nullopt;
    base::log("Tovalin: the saved session is not used: {} {}; sign in again", found->file, found->why);
    // Both files go aside, where the folder lets us: the next sign-in writes a new private key.
    for (const char* name : {"session.key", "session.bin"}) {
        const fs::path from = *dir / name;
        std::error_code ec;
        if (!fs::is_symlink(from, ec) && !fs::exists(from, ec)) continue;
        fs::rename(from, fs::path(from) += ".exposed", ec);
        if (ec) {
            fs::remove(from, ec);
            if (ec) base::log("Tovalin: {} could not be set aside: {}", from.string(), ec.message());
        }
    }
    return found;
}

Result<Session> session_from_bytes(std::span<const uint8_t> bytes) {
    return read_session({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::optional<Session> load_session() {
    auto dir = brand_data_dir();
    if (!dir) return std::nullopt;
    if (folder_not_private(*dir)) return std::nullopt;
    auto sealed = read_private(*dir / "session.bin", kMaxSessionBytes);
    if (!sealed) return std::nullopt;
    auto opened = protect_session(*sealed, SealDirection::Open);
    if (!opened) return std::nullopt;
    auto session = session_from_bytes(*opened);
    sodium_memzero(opened->data(), opened->size());
    if (!session) return std::nullopt;
    return std::move(*session);
}

}  // namespace mf::launcher
