#pragma once
// What the tests that run the real program share: where the build puts it, and reading back
// the files it writes (logs, reports, captured output).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace mf::test {

// The folder the build writes its programs into: the parent of the tests' folder.
inline std::filesystem::path build_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The game binary: MORROWFEN_BIN when set, else where the build puts it beside the tests.
inline std::filesystem::path game_binary() {
    if (const char* bin = std::getenv("MORROWFEN_BIN")) return bin;
    return build_folder() / "src" / "morrowfen";
}

// A whole file as bytes; empty when it cannot be read.
inline std::string whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every log the game wrote under the data folder `home`, one after another; empty when none.
inline std::string game_logs(const std::filesystem::path& home) {
    std::string all;
    const std::filesystem::path logs = home / "Tovalin" / "logs";
    std::error_code ec;
    if (!std::filesystem::is_directory(logs, ec)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(logs, ec))
        all += whole_file(entry.path());
    return all;
}

}  // namespace mf::test
