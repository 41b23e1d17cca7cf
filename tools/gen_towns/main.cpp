// gen_towns OUTPUT_DIR: writes town_0.tvs … town_7.tvs and structures.tvs, each a zstd-compressed
// "TVS1" archive. The output depends on nothing but this program.
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "design.h"

namespace {

bool write_compressed(const std::filesystem::path& path, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out(ZSTD_compressBound(raw.size()));
    const size_t n = ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 12);
    if (ZSTD_isError(n)) {
        std::fprintf(stderr, "gen_towns: compressing %s: %s\n", path.c_str(), ZSTD_getErrorName(n));
        return false;
    }
    // Written beside the target and renamed, so a stopped build never leaves half a file.
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(n));
        if (!f) {
            std::fprintf(stderr, "gen_towns: cannot write %s\n", tmp.c_str());
            return false;
        }
    }
    std::filesystem::rename(tmp, path);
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
    for (int i = 0; i < 8; ++i) {
        if (!write_compressed(dir / ("town_" + std::to_string(i) + ".tvs"), gen_towns::town_archive(i)))
            return 1;
    }
    if (!write_compressed(dir / "structures.tvs", gen_towns::structure_archive())) return 1;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("gen_towns: done in %.2f s\n", secs);
    return 0;
}
