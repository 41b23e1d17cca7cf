#include "save/read_json.h"

#include <system_error>

#include "base/log.h"

namespace mf::save {

std::optional<std::filesystem::path> keep_aside(const std::filesystem::path& path, const Error& why) {
    std::filesystem::path aside = path;
    aside += ".broken";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        base::log("[save] {} could not be moved aside: {}", path.string(), ec.message());
        return std::nullopt;
    }
    base::log("[save] {}; the file was kept aside as {}", why.chain(), aside.string());
    return aside;
}

}  // namespace mf::save
