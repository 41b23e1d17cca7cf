#include "png_write.h"

#include <png.h>

#include <optional>
#include <string_view>

#include "base/files.h"

namespace mf::tools {
namespace {

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// Where libpng's bytes go, and the sink's error that stopped it.
struct SinkOutput {
    base::json::Sink* sink = nullptr;
    std::optional<Error> error;
};

void write_to_sink(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<SinkOutput*>(png_get_io_ptr(png));
    {
        auto written = out->sink->write(std::string_view(reinterpret_cast<const char*>(data), length));
        if (written) return;
        out->error = std::move(written.error());
    }
    // Leaves through libpng's jump, with nothing of this frame left to destroy.
    png_error(png, "write failed");
}

// The sink flushes when the writer closes the file.
void no_flush(png_structp) {}

Result<void> encode(const RgbImage& image, base::json::Sink& sink) {
    SinkOutput out{&sink, std::nullopt};
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return fail("libpng could not start a writer");
    w.info = png_create_info_struct(w.png);
    if (!w.info) return fail("libpng could not start a writer");
    if (setjmp(png_jmpbuf(w.png))) {
        if (out.error) return fail(std::move(*out.error));
        return fail("libpng failed while encoding");
    }
    png_set_write_fn(w.png, &out, write_to_sink, no_flush);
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
    return base::write_file_atomic(path, [&](base::json::Sink& sink) { return encode(image, sink); });
}

}  // namespace mf::tools
