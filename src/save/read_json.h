#pragma once
// Reading a JSON file of the settings folder, telling a file the game cannot open from one whose
// content is broken (truncated, not JSON, of a wrong type or from a later version): a broken file
// is moved aside before anything could write over it.
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/files.h"
#include "base/json.h"

namespace mf::save {

template <class T>
struct FileRead {
    std::optional<T> value;      // absent when the file is missing or failed
    std::optional<Error> error;  // "Open …" or "Read …"
    bool broken = false;         // the content failed, not the file system
};

// The largest world save read, far above a long-played world (about 82 bytes a block edit: some
// 13 million edits). The writer stops short of it, so no save it finishes is refused here.
inline constexpr uint64_t kMaxSaveBytes = uint64_t{1} << 30;

// Reads the file as T; `repair` turns nulls standing for floats into 0 (at most 256 times). A
// file larger than `max_bytes` fails as "Read …" without being read.
template <class T>
FileRead<T> read_json_file(const std::filesystem::path& path, bool repair, uint64_t max_bytes) {
    FileRead<T> out;
    bool content_failed = false;
    auto parse = [&](std::string_view text) -> Result<void> {
        auto v = base::json::from_text<T>(text);
        content_failed = !v;
        if (!v) return std::unexpected(std::move(v.error()));
        out.value = std::move(*v);
        return {};
    };
    if (repair) {
        auto found = base::detail::read_tolerant(path, max_bytes, parse);
        if (!found) {
            out.error = std::move(found.error());
            out.broken = content_failed;
            out.value.reset();
        }
        return out;
    }
    auto text = base::read_file_text(path, max_bytes);
    if (!text) {
        out.error = std::move(text.error());
    } else if (*text) {
        if (auto r = parse(**text); !r) {
            out.error = std::move(r.error()).context("Read " + path.string());
            out.broken = true;
        }
    }
    return out;
}

// Moves a broken file to "<name>.broken" beside it, or "<name>.broken.2", ".3" … when that is
// taken (an earlier copy is never replaced), and logs it; the path it went to, or none when the
// move failed.
std::optional<std::filesystem::path> keep_aside(const std::filesystem::path& path, const Error& why);

}  // namespace mf::save
