#pragma once
// Writes an 8-bit RGB image as a PNG file through the one safe writer (a temporary named with the
// process id, flushed, renamed over the target).
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace mf::tools {

struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // row by row, 3 bytes per pixel
};

Result<void> write_png(const RgbImage& image, const std::string& path);

}  // namespace mf::tools
