#include "save/read_json.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/log.h"

namespace mf::save {
namespace {

// Moves `from` to `to` unless `to` exists; errno EEXIST when it does.
bool move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a second name, then the first one goes.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    return ::unlink(from.c_str()) == 0;
}

}  // namespace

std::optional<std::filesystem::path> keep_aside(const std::filesystem::path& path, const Error& why) {
    // Bounded so that a folder full of copies cannot keep this looping.
    constexpr int kMaxCopies = 10000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::filesystem::path aside = path;
        aside += n == 1 ? std::string(".broken") : ".broken." + std::to_string(n);
        if (move_no_replace(path, aside)) {
            base::log("[save] {}; the file was kept aside as {}", why.chain(), aside.string());
            return aside;
        }
        if (errno != EEXIST) break;
    }
    base::log("[save] {} could not be moved aside: {}", path.string(), std::strerror(errno));
    return std::nullopt;
}

}  // namespace mf::save
