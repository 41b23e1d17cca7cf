#include "probe/shared/shots.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

namespace mf::probe {
namespace {

// A readback of `colour` bytes of colour followed by these depth floats.
std::vector<uint8_t> readback(uint64_t colour, const std::vector<float>& depth) {
    std::vector<uint8_t> out(colour, 0);
    for (float d : depth) {
        uint8_t b[4];
        std::memcpy(b, &d, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

TEST(ProbeShots, CoverageCountsDrawnDepthAgainstTheClearedValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> depth;
        double coverage;
    };
    // Reversed depth: 0 where nothing was drawn, 1 at the near plane.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, 0.0},
        {{1, 1, 1, 1}, 1.0},
        {{0.5f, 0, 1e-30f, 0}, 0.5},
        {{nan, -0.0f, 0.001f, 0}, 0.25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(depth_coverage(readback(16, c.depth), 16), c.coverage);
    // A depth part shorter than the image counts over the image's pixels.
    EXPECT_EQ(depth_coverage(readback(16, {1, 1}), 16), 0.5);
}

TEST(ProbeShots, ThePngHoldsTheImageAsGivenAndASecondShotReplacesIt) {
    const auto dir = std::filesystem::temp_directory_path() / ("probe-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const uint32_t w = 3, h = 2;
    std::vector<uint8_t> rgba(w * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 37 + 5);
    ASSERT_TRUE(write_shot_png(dir, "first", std::vector<uint8_t>(rgba.size(), 9), w, h).has_value());
    ASSERT_TRUE(write_shot_png(dir, "first", rgba, w, h).has_value());

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "first.png").c_str()));
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(back, rgba);  // alpha kept as rendered

    // A subfolder that does not exist fails.
    EXPECT_FALSE(write_shot_png(dir, "missing/shot", rgba, w, h).has_value());
    EXPECT_FALSE(write_shot_png(dir, "empty", {}, 0, 0).has_value());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mf::probe
