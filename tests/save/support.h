#pragma once
// Shared by the save tests: a fresh temporary folder per test and a sample player with every
// saved key filled.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "save/player_record.h"

namespace mf::save::test {

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("mf-save-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::filesystem::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

inline game::SavedSlot slot(game::Slot s) {
    return static_cast<game::SavedSlot>(s);
}

// A player whose every key is present, so that the layout of every nested record shows.
GameSave sample_player();

}  // namespace mf::save::test
