// Writes the three relief atlases and their manifests that the world embeds: the overworld
// (668 tiles, 34 landforms), the Moon (48 tiles, 4) and Hell (80 tiles, 5). Each atlas is an
// 8-bit grey PNG of 8 tiles of 384 × 384 texels per row; each manifest lists the tiles in atlas
// order, grouped by landform in alphabetical blocks, with ids "<landform>_NN".
//
//   gen_relief <output folder> [threads]
//
// Tiles are painted in parallel; the bytes do not depend on the number of threads.
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/thread.h"
#include "paint.h"

namespace {

constexpr uint32_t kTile = 384;
constexpr uint32_t kColumns = 8;
constexpr float kTexelM = 2.0f;

using Counts = std::vector<std::pair<std::string, uint32_t>>;

const Counts kOverworld = {
    {"cliffcoast", 50},  {"islets", 42},      {"headland", 40},      {"falls", 30},       {"alpine", 24},
    {"canyonlands", 24}, {"ricehills", 24},   {"tropicvolcano", 22}, {"hills", 21},       {"glacial", 20},
    {"seastacks", 20},   {"cirque", 18},      {"mesaisles", 18},     {"ridgevalley", 18}, {"steppe", 18},
    {"valley", 18},      {"karst", 17},       {"volcanic", 17},      {"badlands", 16},    {"delta", 16},
    {"dunesea", 16},     {"swamp", 16},       {"tepui", 16},         {"archipelago", 15}, {"dunes", 15},
    {"fjord", 15},       {"atoll", 14},       {"downs", 14},         {"gullies", 14},     {"lakebasin", 14},
    {"plateau", 14},     {"lavaplateau", 12}, {"drumlins", 10},      {"saltflat", 10},
};
const Counts kMoon = {{"complexcrater", 12}, {"highlands", 12}, {"mare", 12}, {"rille", 12}};
const Counts kHell = {
    {"basalt", 16}, {"chasm", 16}, {"hellcliffs", 16}, {"lavachannels", 16}, {"spires", 16}};

struct TileSpec {
    std::string archetype;
    uint32_t serial;
};

// Alphabetical blocks of each landform, serials from 00.
std::vector<TileSpec> tile_list(Counts counts) {
    std::sort(counts.begin(), counts.end());
    std::vector<TileSpec> tiles;
    for (const auto& [name, n] : counts) {
        for (uint32_t k = 0; k < n; ++k)
            tiles.push_back({name, k});
    }
    return tiles;
}

std::string manifest_text(const std::vector<TileSpec>& tiles) {
    std::string out =
        "{\n  \"tile\": 384,\n  \"columns\": 8,\n  \"texel_m\": 2.0,\n  \"bits\": 8,\n"
        "  \"source\": \"gen_relief procedural painter\",\n  \"tiles\": [\n";
    for (size_t i = 0; i < tiles.size(); ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "%s_%02u", tiles[i].archetype.c_str(), tiles[i].serial);
        out += "    {\"id\": \"" + std::string(id) + "\", \"archetype\": \"" + tiles[i].archetype + "\"}";
        out += i + 1 < tiles.size() ? ",\n" : "\n";
    }
    out += "  ]\n}\n";
    return out;
}

// A build output: written unsynced through the one safe writer.
bool write_atomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    auto written = mf::base::write_file_atomic(path, mf::base::raw_bytes(bytes), false);
    if (!written) std::fprintf(stderr, "gen_relief: %s\n", written.error().chain().c_str());
    return written.has_value();
}

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool encode_grey_png(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                     std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_png_bytes, nullptr);
    // Smooth heights compress well after the Paeth filter; a low level keeps the build quick.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_level(png, 4);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t row = 0; row < height; ++row) {
        png_write_row(png, pixels.data() + static_cast<size_t>(row) * width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Paints every tile into the atlas image, several tiles at once.
std::vector<uint8_t> paint_atlas(const std::vector<TileSpec>& tiles, uint32_t threads) {
    const uint32_t width = kColumns * kTile;
    const uint32_t rows = static_cast<uint32_t>((tiles.size() + kColumns - 1) / kColumns);
    std::vector<uint8_t> image(static_cast<size_t>(width) * rows * kTile, 0);
    std::atomic<size_t> next{0};
    auto work = [&] {
        std::vector<uint8_t> tile(static_cast<size_t>(kTile) * kTile);
        for (size_t k = next++; k < tiles.size(); k = next++) {
            mf::tools::paint_tile(tiles[k].archetype, tiles[k].serial, kTile, kTexelM, tile.data());
            const size_t col0 = (k % kColumns) * kTile, row0 = (k / kColumns) * kTile;
            for (uint32_t v = 0; v < kTile; ++v) {
                std::copy_n(tile.data() + static_cast<size_t>(v) * kTile, kTile,
                            image.data() + (row0 + v) * width + col0);
            }
        }
    };
    std::vector<mf::JoinHandle<void>> workers;
    for (uint32_t i = 1; i < threads; ++i) {
        auto spawned = mf::spawn_named("gen-relief-" + std::to_string(i), work);
        if (spawned) workers.push_back(std::move(*spawned));
    }
    work();
    for (auto& w : workers) {
        if (!w.join()) std::abort();
    }
    return image;
}

bool write_world(const std::filesystem::path& dir, const std::string& prefix, const Counts& counts,
                 uint32_t threads) {
    const std::vector<TileSpec> tiles = tile_list(counts);
    for (const TileSpec& t : tiles) {
        if (!mf::tools::has_painter(t.archetype)) {
            std::fprintf(stderr, "gen_relief: no painter for %s\n", t.archetype.c_str());
            return false;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint8_t> image = paint_atlas(tiles, threads);
    const auto painted = std::chrono::steady_clock::now();
    std::vector<uint8_t> png;
    const uint32_t width = kColumns * kTile;
    const uint32_t height = static_cast<uint32_t>(image.size() / width);
    if (!encode_grey_png(image, width, height, png)) {
        std::fprintf(stderr, "gen_relief: PNG encoding failed\n");
        return false;
    }
    const std::string manifest = manifest_text(tiles);
    if (!write_atomic(dir / (prefix + "relief_atlas.png"), png) ||
        !write_atomic(dir / (prefix + "relief_manifest.json"),
                      std::vector<uint8_t>(manifest.begin(), manifest.end()))) {
        std::fprintf(stderr, "gen_relief: cannot write into %s\n", dir.c_str());
        return false;
    }
    const auto done = std::chrono::steady_clock::now();
    using ms = std::chrono::milliseconds;
    std::printf(
        "gen_relief: %srelief_atlas.png %zu tiles, %ux%u, %zu bytes (paint %lld ms, encode %lld ms, %u "
        "threads)\n",
        prefix.c_str(), tiles.size(), width, height, png.size(),
        static_cast<long long>(std::chrono::duration_cast<ms>(painted - start).count()),
        static_cast<long long>(std::chrono::duration_cast<ms>(done - painted).count()), threads);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: gen_relief <output folder> [threads]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
    if (argc == 3) threads = static_cast<uint32_t>(std::clamp(std::atoi(argv[2]), 1, 64));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "gen_relief: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    mf::base::sweep_dead_temporaries(dir);
    if (!write_world(dir, "", kOverworld, threads) || !write_world(dir, "moon_", kMoon, threads) ||
        !write_world(dir, "hell_", kHell, threads)) {
        return 1;
    }
    return 0;
}
