#include "launcher/look/icon_cache.h"

#include <gtest/gtest.h>
#include <png.h>
#include <webp/encode.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>

#include "launcher/fixture.h"

namespace mf::launcher {
namespace {

using testing::ScratchData;
using testing::TestServer;

std::string png_bytes(uint32_t w, uint32_t h) {
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 200);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::string out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    return out;
}

std::span<const uint8_t> as_span(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A server whose picture requests wait until the test lets them go, counting how many run at once.
struct PictureServer {
    std::mutex m;
    std::condition_variable cv;
    int running = 0;
    int most = 0;
    int served = 0;
    int released = 0;
    bool hold = false;
    std::string body = png_bytes(3, 2);

    TestServer server;
    PictureServer() {
        server.http.Get(R"(/img/.*)", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m);
            ++running;
            most = std::max(most, running);
            const int mine = served++;
            cv.notify_all();
            cv.wait(lock, [&] { return !hold || mine < released; });
            --running;
            res.set_content(body, "image/png");
        });
        server.start();
    }
    ~PictureServer() { release(1 << 20); }
    void release(int n) {
        std::lock_guard lock(m);
        released += n;
        cv.notify_all();
    }
    bool wait_running(int n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return running >= n; });
    }
};

struct Uploads {
    ui::UiContext ctx;
    std::vector<std::string> names;
    Uploads() {
        ctx.textures.upload = [this](std::string_view name, uint32_t, uint32_t, std::span<const uint8_t>) {
            names.emplace_back(name);
            return uint32_t(names.size());
        };
    }
};

// Pumps until no download is in flight (or ten seconds pass).
void settle(IconCache& cache, ui::UiContext& ctx) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        pump_icons(cache, ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while ((cache.in_flight > 0 || !cache.queue.empty()) && std::chrono::steady_clock::now() < end);
    pump_icons(cache, ctx);
}

TEST(IconCache, AnIdIsFetchedOnceAndWithoutAddressNever) {
    ScratchData data;
    PictureServer pictures;
    Uploads up;
    IconCache cache;
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_FALSE(request_icon(cache, "hat", "/img/hat.png"));
        EXPECT_FALSE(request_icon(cache, "blank", ""));
        pump_icons(cache, up.ctx);
    }
    EXPECT_TRUE(std::holds_alternative<IconUnavailable>(cache.entries.at("blank")));
    settle(cache, up.ctx);
    auto t = icon_texture(cache, "hat", "/img/hat.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 3u);
    EXPECT_EQ(t->height, 2u);
    EXPECT_EQ(up.names, std::vector<std::string>{"tovalin.icon.hat"});
    EXPECT_EQ(pictures.served, 1);
    // The bytes stay on disk: a new cache of the next run decodes them without asking.
    EXPECT_TRUE(std::filesystem::exists(data.brand() / "cache" / "icons" / "hat.png"));
    IconCache next;
    (void)request_icon(next, "hat", "/img/hat.png");
    settle(next, up.ctx);
    EXPECT_TRUE(request_icon(next, "hat", "/img/hat.png"));
    EXPECT_EQ(pictures.served, 1);
}

// An icon of one pixel shows like any other, its pixels handed over premultiplied (each colour
// channel times alpha / 255, rounded to the nearest), the alpha as it was.
TEST(IconCache, AOnePixelIconShowsPremultiplied) {
    ScratchData data;
    PictureServer pictures;
    const uint8_t pixel[] = {1, 2, 3, 115};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 1;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixel, 0, nullptr));
    pictures.body.assign(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&image, pictures.body.data(), &size, 0, pixel, 0, nullptr));
    ui::UiContext ctx;
    std::vector<uint8_t> uploaded;
    ctx.textures.upload = [&](std::string_view, uint32_t, uint32_t, std::span<const uint8_t> rgba) {
        uploaded.assign(rgba.begin(), rgba.end());
        return 1u;
    };
    IconCache cache;
    (void)request_icon(cache, "dot", "/img/dot.png");
    settle(cache, ctx);
    const auto t = icon_texture(cache, "dot", "/img/dot.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 1u);
    EXPECT_EQ(t->height, 1u);
    EXPECT_EQ(uploaded, (std::vector<uint8_t>{0, 1, 1, 115}));
}

// A cache file is kept for ids of ASCII letters, digits, "-" and "_" only.
TEST(IconCache, OnlyPlainIdsAreKeptOnDisk) {
    for (const char* id : {"azAZ09-_", "a", "z", "A", "Z", "0", "9"})
        EXPECT_TRUE(icon_id_cacheable(id)) << id;
    for (const char* id : {"", "a b", "a.b", "a/b", "\xc3\xa9", "`", "{", "@", "[", "/", ":"})
        EXPECT_FALSE(icon_id_cacheable(id)) << id;
}

TEST(IconCache, AtMostSixDownloadsRunAtOnce) {
    ScratchData data;
    PictureServer pictures;
    pictures.hold = true;
    Uploads up;
    IconCache cache;
    for (int k = 0; k < 7; ++k)
        (void)request_icon(cache, "p" + std::to_string(k), "/img/" + std::to_string(k) + ".png");
    EXPECT_EQ(cache.in_flight, 0u);  // requesting does no work; the pump starts them
    pump_icons(cache, up.ctx);
    EXPECT_EQ(cache.in_flight, 6u);
    EXPECT_EQ(cache.queue.size(), 1u);
    ASSERT_TRUE(pictures.wait_running(6));
    pump_icons(cache, up.ctx);
    EXPECT_EQ(cache.queue.size(), 1u);
    // One answer lets the seventh start; five are still held.
    pictures.release(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cache.queue.empty() && std::chrono::steady_clock::now() < end)
        pump_icons(cache, up.ctx);
    EXPECT_TRUE(cache.queue.empty());
    EXPECT_EQ(cache.in_flight, 6u);
    EXPECT_EQ(up.names.size(), 1u);
    pictures.release(10);
    settle(cache, up.ctx);
    EXPECT_EQ(pictures.most, 6);
    EXPECT_EQ(pictures.served, 7);
    EXPECT_EQ(up.names.size(), 7u);
}

TEST(IconCache, WhatIsFetchedAndWhatIsKeptOnDisk) {
    ScratchData data;
    std::atomic<int> hits = 0;
    const std::string png = png_bytes(2, 2);
    const std::string big(5u << 20, 'x');
    TestServer server;
    server.http.Get(R"(/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
        ++hits;
        if (req.path == "/big") return res.set_content(big, "image/webp");
        if (req.path == "/gone") {
            res.status = 404;
            return res.set_content(png, "image/png");
        }
        res.set_content(png, "image/png");
    });
    server.start();
    const auto icons = data.brand() / "cache" / "icons";
    const std::string port = std::to_string(server.port());
    struct Case {
        const char* id;
        std::string address;
        bool bytes;
        const char* file;  // kept on disk under this name, or nothing
    } cases[] = {
        {"upper", "/A.PNG", true, "upper.webp"},  // only ".png" exactly names a PNG file
        {"lower", "/a.png", true, "lower.png"},
        {"has space", "/a.png", true, nullptr},  // downloaded, never a file name
        {"a/b", "/a.png", true, nullptr},
        {"twice", "//a.png", true, "twice.png"},  // two slashes: still a path on the service
        {"plain", "http://127.0.0.1:" + port + "/a.png", false, nullptr},
        {"elsewhere", "https://pictures.example/a.png", false, nullptr},
        {"gone", "/gone", false, nullptr},
    };
    for (const Case& c : cases) {
        const int before = hits;
        auto got = fetch_icon_bytes(c.id, c.address);
        EXPECT_EQ(got.has_value(), c.bytes) << c.id;
        if (got) EXPECT_EQ(std::string(got->begin(), got->end()), png) << c.id;
        if (c.file) EXPECT_TRUE(std::filesystem::exists(icons / c.file)) << c.id;
        if (std::string_view(c.id) == "plain" || std::string_view(c.id) == "elsewhere")
            EXPECT_EQ(hits, before) << c.id << " must not be asked for";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(icons), {}), 3);

    // A reply over 4 MiB keeps its first 4 MiB, on disk too; they do not decode.
    auto cut = fetch_icon_bytes("big", "/big");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), size_t{4} << 20);
    EXPECT_EQ(std::filesystem::file_size(icons / "big.webp"), size_t{4} << 20);
    EXPECT_FALSE(decode_icon_image(*cut));
    // A file on disk is read as it is, without a request.
    std::ofstream(icons / "local.png", std::ios::binary) << png;
    const int before = hits;
    EXPECT_TRUE(fetch_icon_bytes("local", "/never.png"));
    EXPECT_EQ(hits, before);
}

TEST(IconCache, PicturesDecodeByTheirSignatureWithinTheSizeCap) {
    const std::string png = png_bytes(4, 3);
    auto a = decode_icon_image(as_span(png));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 4u);
    EXPECT_EQ(a->rgba.size(), 4u * 3 * 4);

    // A WebP without alpha comes out opaque RGBA.
    std::vector<uint8_t> rgb(5 * 2 * 3, 90);
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGB(rgb.data(), 5, 2, 5 * 3, &out);
    ASSERT_GT(n, 0u);
    std::string webp(reinterpret_cast<char*>(out), n);
    WebPFree(out);
    auto b = decode_icon_image(as_span(webp));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 5u);
    EXPECT_EQ(b->height, 2u);
    EXPECT_EQ(b->rgba[3], 255);
    EXPECT_EQ(b->rgba[0], 90);

    // A header that claims a picture over the cap is refused before anything is allocated (a
    // lossless WebP of 16384 × 16384, 1 GiB), and so is a real one just over it.
    std::string huge = webp;
    const uint32_t bits = (16383u) | (16383u << 14);
    std::memcpy(huge.data() + 21, &bits, 4);
    EXPECT_FALSE(decode_icon_image(as_span(huge)));
    const int w = 4097, h = 4096;  // 4 bytes a pixel: just over 64 MiB
    std::vector<uint8_t> plain(size_t(w) * h * 3, 7);
    WebPConfig config;
    ASSERT_TRUE(WebPConfigInit(&config));
    config.lossless = 1;
    config.method = 0;
    config.quality = 0;
    WebPPicture picture;
    ASSERT_TRUE(WebPPictureInit(&picture));
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    ASSERT_TRUE(WebPPictureImportRGB(&picture, plain.data(), w * 3));
    ASSERT_TRUE(WebPEncode(&config, &picture));
    WebPPictureFree(&picture);
    const std::string over(reinterpret_cast<char*>(writer.mem), writer.size);
    WebPMemoryWriterClear(&writer);
    EXPECT_FALSE(decode_icon_image(as_span(over)));

    for (const std::string junk :
         {std::string("GIF89a..."), std::string("\x89PN"), std::string("RIFF1234WEBP")})
        EXPECT_FALSE(decode_icon_image(as_span(junk))) << junk;
}

}  // namespace
}  // namespace mf::launcher
