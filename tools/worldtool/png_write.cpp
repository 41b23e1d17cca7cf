#include "png_write.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace mf::tools {
namespace {

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

Result<void> encode(const RgbImage& image, std::FILE* file) {
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return fail("libpng could not start a writer");
    w.info = png_create_info_struct(w.png);
    if (!w.info) return fail("libpng could not start a writer");
    if (setjmp(png_jmpbuf(w.png))) return fail("libpng failed while encoding");
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (int32_t row = 0; row < image.height; ++row) {
        png_write_row(w.png, image.pixels.data() + static_cast<std::size_t>(row) * image.width * 3);
    }
    png_write_end(w.png, nullptr);
    return {};
}

}  // namespace

Result<void> write_png(const RgbImage& image, const std::string& path) {
    const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return fail(Error::from_errno(errno, "creating " + temp));
    Result<void> written = encode(image, file);
    if (written && (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)) {
        written = fail(Error::from_errno(errno, "flushing " + temp));
    }
    std::fclose(file);
    if (!written) {
        std::remove(temp.c_str());
        return written;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        return fail("renaming " + temp + " to " + path + ": " + ec.message());
    }
    return {};
}

}  // namespace mf::tools
