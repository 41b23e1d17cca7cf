// gen_towns OUTPUT_DIR: writes town_0.tvs … town_7.tvs and structures.tvs, each a zstd-compressed
// "TVS1" archive. The output depends on nothing but this program.
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "design.h"

namespace {

bool write_compressed(const std::filesystem::path& path, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out(ZSTD_compressBound(raw.size()));
    const size_t n = ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 12);
    if (ZSTD_isError(n)) {
        std::fprintf(stderr, "gen_towns: compressing %s: %s\n", path.c_str(), ZSTD_getErrorName(n));
        return false;
    }
    // A build output: written unsynced through the one safe writer.
    auto written = mf::base::write_file_atomic(path, mf::base::raw_bytes(std::span(out.data(), n)), false);
    if (!written) {
        std::fprintf(stderr, "gen_towns: %s\n", written.error().chain().c_str());
        return false;
    }
    std::printf("gen_towns: %s: %zu bytes (%zu uncompressed)\n", path.filename().c_str(), n, raw.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_towns OUTPUT_DIR\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    mf::base::sweep_dead_temporaries(dir);
    for (int i = 0; i < 8; ++i) {
        if (!write_compressed(dir / ("town_" + std::to_string(i) + ".tvs"), gen_towns::town_archive(i)))
            return 1;
    }
    if (!write_compressed(dir / "structures.tvs", gen_towns::structure_archive())) return 1;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("gen_towns: done in %.2f s\n", secs);
    return 0;
}
