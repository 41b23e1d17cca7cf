#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/switches.h"

namespace mf::platform {
namespace {

namespace fs = std::filesystem;

// An absolute, non-empty value of `name`; relative values are ignored as the XDG rules ask.
std::optional<fs::path> absolute_env_path(base::Switch s) {
    auto value = base::switch_now(s);
    if (!value || value->empty()) return std::nullopt;
    fs::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// Creates `dir` and any missing parents with mode 0700; an existing folder is left as it is.
Result<void> create_private_dir(const fs::path& dir) {
    std::vector<fs::path> missing;
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return fail("'" + p.string() + "' exists and is not a folder");
            break;
        }
        if (errno != ENOENT) return fail(Error::from_errno(errno, "cannot inspect '" + p.string() + "'"));
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return fail(Error::from_errno(errno, "cannot create '" + it->string() + "'"));
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0)
        return fail(Error::from_errno(errno, "cannot inspect '" + dir.string() + "'"));
    if (!S_ISDIR(st.st_mode)) return fail("'" + dir.string() + "' exists and is not a folder");
    return {};
}

Result<fs::path> base_data_dir() {
    if (auto local = absolute_env_path(base::Switch::LocalAppData)) return *local;
    if (auto xdg = absolute_env_path(base::Switch::XdgDataHome)) return *xdg;
    auto home = absolute_env_path(base::Switch::Home);
    if (!home) return fail("HOME is not set");
    return *home / ".local" / "share";
}

Result<fs::path> user_folder(const std::optional<fs::path>& override_dir, const char* app_name,
                             const char* need) {
    Result<fs::path> dir = override_dir ? Result<fs::path>(*override_dir) : base_data_dir();
    if (dir && !override_dir) *dir /= app_name;
    if (dir) {
        if (auto made = create_private_dir(*dir); !made) dir = std::unexpected(std::move(made.error()));
    }
    if (!dir) return fail(std::move(dir.error()).context(need));
    return dir;
}

}  // namespace

Result<fs::path> settings_dir(const std::optional<fs::path>& save_dir_option) {
    return user_folder(save_dir_option, "Morrowfen", "Tovalin needs a local settings folder");
}

Result<void> check_file_place(const fs::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail("'" + file.string() + "' is a folder");
    } else if (errno != ENOENT && errno != ENOTDIR) {  // a folder on the way that is none: said below
        return fail(Error::from_errno(errno, "cannot inspect '" + file.string() + "'"));
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT) return fail("the folder '" + folder.string() + "' does not exist");
        return fail(Error::from_errno(errno, "cannot inspect '" + folder.string() + "'"));
    }
    if (!S_ISDIR(st.st_mode)) return fail("'" + folder.string() + "' is not a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return fail(Error::from_errno(errno, "cannot write in '" + folder.string() + "'"));
    return {};
}

Result<fs::path> service_data_dir() {
    return user_folder(std::nullopt, "Tovalin", "Tovalin needs a local data folder");
}

std::optional<fs::path> cache_dir(base::Switch folder_switch, std::string_view folder) {
    if (const auto v = base::switch_value(folder_switch)) {
        if (v->empty()) return std::nullopt;
        return fs::path(*v);
    }
    auto dir = settings_dir(std::nullopt);
    if (!dir) return std::nullopt;
    return *dir / folder;
}

}  // namespace mf::platform
