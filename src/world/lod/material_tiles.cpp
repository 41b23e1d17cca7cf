#include "world/lod/material_tiles.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <fstream>

namespace mf::world {
namespace {

// The decoder's memory limit, which also caps the file read.
constexpr std::size_t kTileAtlasLimit = 64u << 20;

struct TileAtlasInput {
    std::vector<uint8_t> bytes;
    std::size_t at = 0;
};

void tile_atlas_read(png_structp png, png_bytep out, png_size_t n) {
    auto* in = static_cast<TileAtlasInput*>(png_get_io_ptr(png));
    if (n > in->bytes.size() - in->at) png_error(png, "unexpected end of data");
    std::copy_n(in->bytes.data() + in->at, n, out);
    in->at += n;
}

void tile_atlas_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void tile_atlas_warning(png_structp, png_const_charp) {}

struct TileAtlasDecoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~TileAtlasDecoder() { png_destroy_read_struct(&png, &info, nullptr); }
};

float tile_linear(uint8_t c) {
    return std::pow(static_cast<float>(c) / 255.0f, 2.2f);
}

// Decodes `in` as stored (no transformation) into `pixels`; false on any fault or a format other
// than 8-bit RGB or RGBA.
bool decode_tile_atlas(TileAtlasInput& in, std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height,
                       std::size_t& row) {
    TileAtlasDecoder d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, tile_atlas_error, tile_atlas_warning);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    if (!d.info) return false;
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &in, tile_atlas_read);
    png_set_chunk_malloc_max(d.png, kTileAtlasLimit);
    png_read_info(d.png, d.info);
    width = png_get_image_width(d.png, d.info);
    height = png_get_image_height(d.png, d.info);
    row = png_get_rowbytes(d.png, d.info);
    const int depth = png_get_bit_depth(d.png, d.info);
    const int colour = png_get_color_type(d.png, d.info);
    if (depth != 8 || (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGB_ALPHA)) return false;
    if (width == 0 || height == 0 || row / width < 3) return false;
    if (row > kTileAtlasLimit / height) return false;
    pixels.assign(row * height, 0);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels.data() + static_cast<std::size_t>(y) * row;
    png_read_image(d.png, rows.data());
    return true;
}

}  // namespace

std::vector<TileColour> load_material_tiles(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return {};
    const std::streamoff size = file.tellg();
    if (size <= 0 || static_cast<uint64_t>(size) > kTileAtlasLimit) return {};
    TileAtlasInput in;
    in.bytes.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(in.bytes.data()), size)) return {};
    std::vector<uint8_t> pixels;
    uint32_t w = 0, h = 0;
    std::size_t row = 0;
    if (!decode_tile_atlas(in, pixels, w, h, row)) return {};
    const std::size_t bpp = row / w;
    const uint32_t n = h / w;
    const float count = static_cast<float>(w) * static_cast<float>(w);
    std::vector<TileColour> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        float r = 0.0f, g = 0.0f, b = 0.0f;
        for (uint32_t k = 0; k < w; ++k) {
            const uint8_t* line = pixels.data() + (static_cast<std::size_t>(i) * w + k) * row;
            for (uint32_t j = 0; j < w; ++j) {
                const uint8_t* p = line + j * bpp;
                r += tile_linear(p[0]);
                g += tile_linear(p[1]);
                b += tile_linear(p[2]);
            }
        }
        out.push_back({r / count, g / count, b / count});
    }
    return out;
}

const std::vector<TileColour>& material_tiles() {
    static const std::vector<TileColour> table =
        load_material_tiles(std::filesystem::path(MF_SOURCE_ROOT) / "assets/materials/tiles.png");
    return table;
}

}  // namespace mf::world
