// The menu picture decoder and the world thumbnails refuse pictures whose stated size is out of
// reach before allocating anything for them.
#include "ui/pictures/menu_art.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace mf::ui {
namespace {

namespace fs = std::filesystem;

uint32_t crc32(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void put_u32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    put_u32(out, crc32(body));
}

// A PNG stating `width` × `height` 8-bit RGBA; its token image data makes 68 bytes in all.
std::string png_claiming(uint32_t width, uint32_t height,
                         const std::string& idat = std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01\x00\x00",
                                                               11)) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put_u32(ihdr, width);
    put_u32(ihdr, height);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", idat);
    chunk(out, "IEND", "");
    return out;
}

std::span<const std::byte> bytes_of(const std::string& s) {
    return std::as_bytes(std::span(s));
}

// One opaque green pixel, stored uncompressed.
std::string green_pixel_png() {
    return png_claiming(1, 1,
                        std::string("\x78\x01\x01\x05\x00\xfa\xff\x00\x00\xff\x00\xff\x04\x01\x01\xff", 16));
}

TEST(MenuArt, NamedPicturesLoadInListOrderUnderTheirNames) {
    UiContext ctx;
    std::vector<std::string> uploaded;
    ctx.textures.upload = [&](std::string_view name, uint32_t w, uint32_t h, std::span<const uint8_t>) {
        uploaded.push_back(std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h));
        return uint32_t(uploaded.size());
    };
    const std::string green = green_pixel_png(), broken = "not a picture";
    const NamedImage images[] = {
        {"opt_space", bytes_of(green)}, {"bad", bytes_of(broken)}, {"alpha", bytes_of(green)}};
    const auto named = load_named_textures(ctx, images);
    ASSERT_EQ(named.size(), 3u);
    EXPECT_EQ(named[0].first, "opt_space");
    EXPECT_EQ(named[1].first, "bad");
    EXPECT_EQ(named[2].first, "alpha");
    EXPECT_EQ(named[2].second.id, 3u);
    // A picture that does not decode still gets its place, as the flat 1 × 1 stand-in.
    EXPECT_EQ(uploaded,
              (std::vector<std::string>{"tovalin-opt_space 1x1", "tovalin-bad 1x1", "tovalin-alpha 1x1"}));
}

TEST(MenuArt, PicturesStatingTooManyPixelsAreRefusedUnread) {
    const std::string huge = png_claiming(30000, 30000);
    EXPECT_EQ(huge.size(), 68u);
    struct Case {
        uint32_t width, height;
        uint64_t max_pixels;
    };
    // Each of these would need gigabytes or passes a side the device cannot take.
    for (const Case& c : {Case{30000, 30000, kMaxMenuImagePixels}, Case{16385, 1, kMaxMenuImagePixels},
                          Case{1, 20000, kMaxMenuImagePixels}, Case{4097, 4096, kMaxMenuImagePixels},
                          Case{2049, 2048, kMaxThumbnailPixels}})
        EXPECT_FALSE(decode_menu_image(bytes_of(png_claiming(c.width, c.height)), c.max_pixels))
            << c.width << " x " << c.height;
}

TEST(MenuArt, ThumbnailsAreCappedBySizeOnDisk) {
    const fs::path dir = fs::temp_directory_path() / ("mf-thumb-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "wilderness-1.png";
    {
        std::ofstream out(path, std::ios::binary);
        out << png_claiming(30000, 30000);
    }
    EXPECT_FALSE(read_world_thumbnail(path));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << green_pixel_png();
    }
    const auto small = read_world_thumbnail(path);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixels, (std::vector<uint8_t>{0, 255, 0, 255}));
    // A file past the cap is not even read (sparse: it takes no room on disk).
    fs::resize_file(path, kMaxThumbnailBytes + 1);
    EXPECT_FALSE(read_world_thumbnail(path));
    EXPECT_FALSE(read_world_thumbnail(dir / "missing.png"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mf::ui
