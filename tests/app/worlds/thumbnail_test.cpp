// World thumbnails: where the camera goes, the crop and shrink, and the PNG file.
#include "app/worlds/thumbnail.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "base/files.h"
#include "probe/shared/shots.h"

namespace mf::app {
namespace {

namespace fs = std::filesystem;

void expect_vec(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

// The view of direction (c, s) from `eye`, 12° down.
glm::vec3 target_of(glm::vec3 eye, float c, float s) {
    return eye + 100.0f * glm::vec3(0.9781476f * c, -0.2079117f, 0.9781476f * s);
}

TEST(WorldThumbnail, CameraStandsOverTheGroundAndLooksAlongTheBestDirection) {
    const glm::vec3 at{100.5f, 40.0f, -20.25f};
    const float quarter = std::cos(0.25f * 2.0f * 3.14159265f);  // direction 4's cosine, about 0
    const struct {
        const char* name;
        ColumnHeight height;
        float y;     // camera height
        float c, s;  // the direction chosen
    } cases[] = {
        // Level land: every direction scores alike and the first stays.
        {"level", [](int32_t, int32_t) { return 10; }, 52.0f, 1.0f, 0.0f},
        // The sea floor counts as 3 for the height; all water scores alike too.
        {"sea", [](int32_t, int32_t) { return 0; }, 45.0f, 1.0f, 0.0f},
        // A mountain range: the camera never goes above 1270.
        {"peaks", [](int32_t, int32_t) { return 1250; }, 1270.0f, 1.0f, 0.0f},
        // A wall 30 blocks east blocks every view with an eastward part; the first open one wins.
        {"wall east", [](int32_t x, int32_t) { return x > 130 ? 200 : 10; }, 52.0f, quarter, 1.0f},
        // The highest of the 49 near columns sets the height: one 24 blocks north-west.
        {"near hill", [](int32_t x, int32_t z) { return x == 76 && z == -45 ? 60 : 10; }, 102.0f, 1.0f, 0.0f},
        // Water over about 40 % of the samples to the west wins over plain land.
        {"coast west", [](int32_t x, int32_t) { return x < 100 - 240 ? 0 : 10; }, 52.0f, -1.0f, 0.0f},
        // Water over 13 of 33 samples west beats water over 20 of 33 south.
        {"coast west, bay south", [](int32_t x, int32_t z) { return x < -140 || z > 136 ? 0 : 10; }, 52.0f,
         -1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailCamera cam = thumbnail_camera(c.height, at);
        const glm::vec3 eye{at.x - 18.0f * c.c, c.y, at.z - 18.0f * c.s};
        expect_vec(cam.eye, eye);
        expect_vec(cam.target, target_of(eye, c.c, c.s));
        EXPECT_FLOAT_EQ(cam.fov_y, 1.2217305f);
    }
}

TEST(WorldThumbnail, CameraColumnsSaturateAndNaNReadsZero) {
    std::vector<std::pair<int32_t, int32_t>> asked;
    const ColumnHeight record = [&](int32_t x, int32_t z) {
        asked.emplace_back(x, z);
        return 10;
    };
    (void)thumbnail_camera(record, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 3e20f});
    ASSERT_FALSE(asked.empty());
    // The first column is (x − 24, z − 24): NaN stays NaN, far beyond saturates.
    EXPECT_EQ(asked.front().first, 0);
    EXPECT_EQ(asked.front().second, std::numeric_limits<int32_t>::max());
    asked.clear();
    (void)thumbnail_camera(record, {-3e20f, 0.0f, -0.5f});
    EXPECT_EQ(asked.front().first, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(asked.front().second, -25);  // ⌊−24.5⌋
    EXPECT_EQ(asked.size(), 49u + 16u * 33u);
}

// A captured frame whose pixel (x, y) is made by `f`, alpha 0 everywhere.
template <class F>
CapturedImage captured(uint32_t w, uint32_t h, bool bgr, F f) {
    CapturedImage image{std::vector<uint8_t>(uint64_t{w} * h * 4), w, h, bgr};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const std::array<uint8_t, 3> p = f(x, y);
            uint8_t* o = image.bytes.data() + (uint64_t{y} * w + x) * 4;
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
            o[3] = 0;
        }
    return image;
}

std::array<uint8_t, 4> pixel(const std::vector<uint8_t>& t, uint32_t u, uint32_t v) {
    const uint8_t* p = t.data() + (uint64_t{v} * kThumbnailWidth + u) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(WorldThumbnail, ShrinkCropsToSixteenByNineAndAveragesBlocks) {
    // 640 × 360: each output pixel is the mean of a 2 × 2 block (integer division).
    const auto even = shrink_to_thumbnail(captured(640, 360, false, [](uint32_t x, uint32_t y) {
        return std::array<uint8_t, 3>{uint8_t(x % 2 ? 3 : 0), uint8_t(y % 2 ? 200 : 100), 7};
    }));
    ASSERT_EQ(even.size(), kThumbnailBytes);
    EXPECT_EQ(pixel(even, 0, 0), (std::array<uint8_t, 4>{1, 150, 7, 255}));
    EXPECT_EQ(pixel(even, 319, 179), (std::array<uint8_t, 4>{1, 150, 7, 255}));

    // Blue-first captures come out red first.
    const auto bgr = shrink_to_thumbnail(captured(640, 360, true, [](uint32_t, uint32_t) {
        return std::array<uint8_t, 3>{10, 20, 30};
    }));
    EXPECT_EQ(pixel(bgr, 17, 33), (std::array<uint8_t, 4>{30, 20, 10, 255}));

    // Too wide: the sides are cut, only the centred 640 × 360 shows.
    const auto wide = shrink_to_thumbnail(captured(1280, 360, false, [](uint32_t x, uint32_t) {
        return std::array<uint8_t, 3>{uint8_t(x >= 320 && x < 960 ? 90 : 250), 0, 0};
    }));
    EXPECT_EQ(pixel(wide, 0, 90)[0], 90);
    EXPECT_EQ(pixel(wide, 319, 90)[0], 90);

    // Too tall: the top and bottom are cut (crop 320 × 180 from row 110).
    const auto tall = shrink_to_thumbnail(captured(320, 400, false, [](uint32_t, uint32_t y) {
        return std::array<uint8_t, 3>{0, uint8_t(y >= 110 && y < 290 ? uint8_t(y - 110) : 255), 0};
    }));
    EXPECT_EQ(pixel(tall, 5, 0)[1], 0);
    EXPECT_EQ(pixel(tall, 5, 179)[1], 179);

    // Smaller than the thumbnail: each output pixel takes one source pixel of the centred crop
    // (88 × 49 of 100 × 50 starting at column 6).
    const auto small = shrink_to_thumbnail(captured(100, 50, false, [](uint32_t x, uint32_t y) {
        return std::array<uint8_t, 3>{uint8_t(x), uint8_t(y), 0};
    }));
    EXPECT_EQ(pixel(small, 0, 0), (std::array<uint8_t, 4>{6, 0, 0, 255}));
    EXPECT_EQ(pixel(small, 319, 179), (std::array<uint8_t, 4>{6 + 87, 49, 0, 255}));
}

TEST(WorldThumbnail, RgbBecomesRgba) {
    const struct {
        std::vector<uint8_t> rgb, rgba;
    } cases[] = {
        {{}, {}},
        {{1, 2, 3}, {1, 2, 3, 255}},
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rgb_to_rgba(c.rgb), c.rgba);
}

class ThumbnailFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            fs::temp_directory_path() /
            ("mf_thumbnail_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ThumbnailFile, WrittenAndReadBack) {
    std::vector<uint8_t> rgba(kThumbnailBytes);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 7);
    const fs::path path = dir / "wilderness-42.png";
    ASSERT_TRUE(write_thumbnail_png(path, rgba));
    // A second picture replaces the first whole, leaving no temporary file.
    rgba[0] = 99;
    ASSERT_TRUE(write_thumbnail_png(path, rgba));
    ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    const auto back = read_thumbnail_rgba(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, kThumbnailWidth);
    EXPECT_EQ(back->height, kThumbnailHeight);
    EXPECT_EQ(back->rgba, rgba);

    EXPECT_FALSE(write_thumbnail_png(dir / "short.png", std::span(rgba).first(100)));
    // A folder that is a file cannot hold it.
    ASSERT_TRUE(write_thumbnail_png(dir / "plain", rgba));
    EXPECT_FALSE(write_thumbnail_png(dir / "plain" / "x.png", rgba));
}

TEST_F(ThumbnailFile, ReadsRgbAndRefusesTheRest) {
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60};
    ASSERT_TRUE(probe::write_rgb_png(dir / "rgb.png", rgb, 2, 1));
    const auto back = read_thumbnail_rgba(dir / "rgb.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 2u);
    EXPECT_EQ(back->height, 1u);
    EXPECT_EQ(back->rgba, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));

    // A grey picture is no thumbnail.
    png_image grey{};
    grey.version = PNG_IMAGE_VERSION;
    grey.width = 2;
    grey.height = 2;
    grey.format = PNG_FORMAT_GRAY;
    const uint8_t grey_pixels[4] = {0, 80, 160, 240};
    ASSERT_TRUE(png_image_write_to_file(&grey, (dir / "grey.png").c_str(), 0, grey_pixels, 0, nullptr));
    EXPECT_FALSE(read_thumbnail_rgba(dir / "grey.png"));

    ASSERT_TRUE(base::write_file_atomic(
        dir / "broken.png", [](base::json::Sink& s) { return s.write("\x89PNG\r\n\x1a\nnot really"); }));
    EXPECT_FALSE(read_thumbnail_rgba(dir / "broken.png"));
    EXPECT_FALSE(read_thumbnail_rgba(dir / "missing.png"));
}

}  // namespace
}  // namespace mf::app
