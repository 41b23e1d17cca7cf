#include "launcher/update/update_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/files.h"
#include "base/json.h"
#include "launcher/service/session.h"

namespace mf::launcher {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInstalledVersionFile = "installed-version.txt";
constexpr uint64_t kMaxInstalledVersionBytes = 256;

Error system_error(std::string_view context) {
    return Error::from_errno(errno).context(std::string(context));
}

bool rename_over(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Owned by this user and writable by it.
bool ours_and_writable(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return st.st_uid == ::geteuid() && ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

fs::path sibling_path(const fs::path& path, std::string_view tag) {
    std::string name = path.filename().string();
    if (!base::json::valid_utf8(name)) name = "\xEF\xBF\xBD";  // not representable
    std::string stem = name.empty() ? std::string("Tovalin") : name;
    std::string extension;
    if (!name.empty()) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot != 0) {
            stem = name.substr(0, dot);
            extension = name.substr(dot);
        }
    }
    return path.parent_path() / (stem + "." + std::string(tag) + extension);
}

Result<void> swap_running_exe(const fs::path& exe, const fs::path& fresh) {
    const fs::path old = sibling_path(exe, "old");
    struct stat st {};
    if (::lstat(old.c_str(), &st) == 0 && ::unlink(old.c_str()) != 0) {
        const fs::path aside = sibling_path(exe, "old" + std::to_string(::getpid()));
        if (!rename_over(old, aside)) return fail(system_error("cannot move the previous old exe aside"));
    }
    if (!rename_over(exe, old)) return fail(system_error("cannot move the running exe aside"));
    if (!rename_over(fresh, exe)) {
        Error e = system_error("cannot put the new exe in place");
        (void)rename_over(old, exe);
        return fail(std::move(e));
    }
    return {};
}

void write_uninstall_entry(std::string_view version) {
    auto dir = brand_data_dir();
    if (!dir) return;
    (void)base::write_file_atomic(*dir / kInstalledVersionFile, base::raw_bytes(version));
}

std::optional<std::string> read_installed_version() {
    auto dir = brand_data_dir();
    if (!dir) return std::nullopt;
    auto bytes = base::read_file_bytes(*dir / kInstalledVersionFile, kMaxInstalledVersionBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool can_replace_executable(const fs::path& exe) {
    const fs::path folder = exe.parent_path();
    return !folder.empty() && ours_and_writable(exe) && ours_and_writable(folder);
}

void remove_update_leftovers(const fs::path& exe) {
    for (const char* tag : {"old", "new"}) {
        std::error_code ec;
        fs::remove(sibling_path(exe, tag), ec);
    }
}

}  // namespace mf::launcher
