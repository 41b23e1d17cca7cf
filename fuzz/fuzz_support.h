#pragma once
// What the fuzz targets share: a loud stop for a broken property, a silent log, and a scratch
// folder for the readers that take a folder rather than bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "base/hash.h"
#include "base/log.h"

namespace mf::fuzz {

// What the corpus generator writes its files for and the targets read them as: the world seed of
// the saves and the chunk whose cache files they are.
inline constexpr uint64_t kCorpusSeed = 4242;
inline constexpr int32_t kCorpusChunkX = 3;
inline constexpr int32_t kCorpusChunkZ = -2;

// A property the target checks failed: the engine keeps the input that did it.
[[noreturn]] inline void broken(const char* target, const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "%s fuzz: %s: %s\n", target, what, std::string(detail).c_str());
    std::abort();
}

// Thousands of runs a second need no log lines (the readers log what they repair or set aside).
inline void quiet_log() {
    static const bool once = (base::set_log_sink([](std::string_view, std::string_view) {}), true);
    (void)once;
}

inline std::string_view text_of(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::byte> bytes_of(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const std::byte*>(data), size};
}

// The bytes with their last eight replaced by the little-endian FNV-1a 64 of the rest, hashed
// from `basis`: the seal of the cache files. Without it almost every mutation stops at the seal
// and the decoder behind it is never reached. Inputs shorter than the seal come back as they are.
inline std::string resealed(std::string_view bytes, uint64_t basis = base::kFnvOffset) {
    std::string out(bytes);
    if (out.size() < 8) return out;
    const size_t body = out.size() - 8;
    uint64_t sum = base::fnv1a64(std::string_view(out.data(), body), basis);
    for (size_t i = 0; i < 8; ++i, sum >>= 8)
        out[body + i] = static_cast<char>(sum & 0xFF);
    return out;
}

// One folder per process under the system's temporary folder, emptied before each input so no
// run sees what an earlier one left.
class Scratch {
public:
    explicit Scratch(std::string_view target) {
        std::error_code ec;
        path_ = std::filesystem::temp_directory_path(ec) /
                ("morrowfen-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_, ec);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& folder() const { return path_; }

    void clear() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(e.path(), ec);
    }

    void put(std::string_view name, std::string_view bytes) const {
        std::ofstream out(path_ / std::string(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path path_;
};

}  // namespace mf::fuzz
