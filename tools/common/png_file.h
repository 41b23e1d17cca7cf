#pragma once
// Writes a picture the generators paint as a PNG file: encoded in memory by libpng's simplified
// writer, then written unsynced (a build output) through the one safe writer.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files.h"

namespace mf::tools {

// `image` gives the size and pixel format of `pixels` (rows packed, top first).
inline bool write_png_file(png_image& image, const std::vector<uint8_t>& pixels, const std::string& path) {
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return false;
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) return false;
    bytes.resize(size);
    auto written = base::write_file_atomic(path, base::raw_bytes(bytes), false);
    if (!written) std::fprintf(stderr, "%s\n", written.error().chain().c_str());
    return written.has_value();
}

}  // namespace mf::tools
