// The renderer's lighting control on screen: a flat stone chunk seen at noon, once normally and
// once with a control set. Each control changes the colours it names and never the depth.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "offscreen_picture.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kControlW = 160, kControlH = 100;
constexpr uint64_t kControlBytes = uint64_t(kControlW) * kControlH * 4;
constexpr float kControlClock = 2.0f;

// Stone up to 10 over the bordered chunk (0, 0).
world::Chunk flat_stone_chunk() {
    world::Chunk chunk{world::ChunkKey{0, 0}};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x)
            for (int32_t y = 0; y <= 10; ++y)
                chunk.set_block({x, y, z}, world::Block::Stone);
    return chunk;
}

struct ControlFrame {
    std::vector<uint8_t> colour;
    std::vector<uint8_t> depth;
};

class LightingControlPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kControlW, kControlH, RendererOptions{.stand_in_figures = true});
        world::BuiltChunk built = world::build_chunk(5, 0, 0, flat_stone_chunk());
        built.decoration = {};
        pack_built_chunk(built);
        StreamingUpdate update;
        update.meshes.push_back({{0, 0}, std::move(built)});
        for (int frame = 0; frame < 4; ++frame) {
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, update, ground());
            ASSERT_TRUE(stats.has_value()) << stats.error().chain();
            if (stats->upload.queued == 0) break;
        }
    }

    // Looking down at the stone from 1.2 above it.
    static SceneInput ground() {
        SceneInput scene;
        scene.eye = {12.0f, 12.2f, 14.0f};
        scene.target = {12.0f, 11.0f, 11.0f};
        scene.fov_y = 0.9f;
        scene.day_clock = kControlClock;
        scene.now = 4.0;
        return scene;
    }

    // Looking straight at the sun from over the chunk.
    static SceneInput sun() {
        SceneInput scene = ground();
        scene.eye = {12.0f, 14.0f, 12.0f};
        scene.target = scene.eye + raw_sun_direction(kControlClock);
        scene.fov_y = 0.55f;
        return scene;
    }

    // The frame under `control` (the control goes back to 0 after it), after a few normal frames
    // so the exposure has settled on the view.
    ControlFrame draw(const SceneInput& scene, uint8_t control) {
        StreamingUpdate none;
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_TRUE(render_offscreen(*r_, ctx(), target_, &readback_, none, scene).has_value());
        r_->lighting_control = control;
        auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene);
        r_->lighting_control = 0;
        EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        ControlFrame out;
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), 2 * kControlBytes);
        EXPECT_TRUE(bytes.has_value());
        if (!stats || !bytes) return out;
        out.colour.assign(bytes->begin(), bytes->begin() + kControlBytes);
        out.depth.assign(bytes->begin() + kControlBytes, bytes->end());
        return out;
    }
};

// Pixels whose red, green or blue differ by more than 5.
uint64_t control_pixels_changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    uint64_t n = 0;
    for (size_t i = 0; i + 4 <= std::min(a.size(), b.size()); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 5) {
                ++n;
                break;
            }
    return n;
}

// Control 4 flattens the stone's close relief: many pixels change, the depth not at all. Control
// 1 leaves the sky over the stone as it was.
TEST_F(LightingControlPicture, CloseReliefLeavesTheDepthAlone) {
    const ControlFrame normal = draw(ground(), 0);
    const ControlFrame flat = draw(ground(), 4);
    ASSERT_EQ(normal.depth.size(), kControlBytes);
    EXPECT_EQ(normal.depth, flat.depth);
    EXPECT_GT(control_pixels_changed(normal.colour, flat.colour), kControlW * kControlH / 100);
    EXPECT_EQ(control_pixels_changed(normal.colour, draw(ground(), 1).colour), 0u);
}

// Control 1 takes the solar disc out of the sky: the middle of a view of the sun darkens. The sky is
// clear, so no cloud stands before the disc.
TEST_F(LightingControlPicture, TheSunDiscGoesWithControlOne) {
    set_sky_override(*r_, kControlClock, {0.0f, 0.0f, 0.0f, 0.0f});
    const ControlFrame normal = draw(sun(), 0);
    const ControlFrame discless = draw(sun(), 1);
    ASSERT_EQ(normal.colour.size(), kControlBytes);
    EXPECT_EQ(normal.depth, discless.depth);
    const size_t middle = (size_t(kControlH / 2) * kControlW + kControlW / 2) * 4;
    const int before = normal.colour[middle] + normal.colour[middle + 1] + normal.colour[middle + 2];
    const int after = discless.colour[middle] + discless.colour[middle + 1] + discless.colour[middle + 2];
    EXPECT_GT(before - after, 3 * 17);
    // The sky away from the disc is unchanged.
    EXPECT_EQ(std::memcmp(normal.colour.data(), discless.colour.data(), 4 * kControlW), 0);
}

// The clouds stand in decks over the land: the same look up at the sky from an eye 300 m aside
// shows other clouds, and from the same eye the same ones. A clear sky has none from either eye.
TEST_F(LightingControlPicture, CloudsStandOverTheLandAndMoveAcrossTheSkyWithTheEye) {
    const auto sky_from = [](glm::vec3 eye) {
        SceneInput scene = ground();
        scene.eye = eye;
        scene.target = eye + glm::vec3(0.3f, 1.0f, -0.4f);
        scene.fov_y = 1.2f;
        return scene;
    };
    const glm::vec3 here(12.0f, 14.0f, 12.0f), aside(312.0f, 14.0f, 12.0f);
    set_sky_override(*r_, kControlClock, {0.25f, 0.0f, 0.0f, 0.0f});
    const ControlFrame a = draw(sky_from(here), 0);
    const ControlFrame again = draw(sky_from(here), 0);
    const ControlFrame b = draw(sky_from(aside), 0);
    ASSERT_EQ(a.colour.size(), kControlBytes);
    EXPECT_EQ(control_pixels_changed(a.colour, again.colour), 0u);
    EXPECT_GT(control_pixels_changed(a.colour, b.colour), kControlW * kControlH / 20);
    set_sky_override(*r_, kControlClock, {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(control_pixels_changed(draw(sky_from(here), 0).colour, draw(sky_from(aside), 0).colour), 0u);
}

// Lava glows by itself, steady against the exposure: at night the half of the ground it tops stands
// out bright against the stone half.
TEST_F(LightingControlPicture, LavaGlowsInTheNight) {
    world::Chunk chunk = flat_stone_chunk();
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = 12; x <= 24; ++x)
            chunk.set_block({x, 10, z}, world::Block::Lava);
    world::BuiltChunk built = world::build_chunk(5, 0, 0, chunk);
    built.decoration = {};
    pack_built_chunk(built);
    StreamingUpdate update;
    update.meshes.push_back({{0, 0}, std::move(built)});
    SceneInput night = ground();
    night.day_clock = 700.0f;
    for (int frame = 0; frame < 4; ++frame) {
        auto stats = render_offscreen(*r_, ctx(), target_, &readback_, update, night);
        ASSERT_TRUE(stats.has_value()) << stats.error().chain();
        update = {};
        if (stats->upload.queued == 0) break;
    }
    const ControlFrame frame = draw(night, 0);
    ASSERT_EQ(frame.colour.size(), kControlBytes);
    // The mean of one channel over the lower third's left (stone) and right (lava) quarters.
    auto mean_of = [&](uint32_t x0, int channel) {
        uint64_t sum = 0, n = 0;
        for (uint32_t y = kControlH * 2 / 3; y < kControlH; ++y)
            for (uint32_t x = x0; x < x0 + kControlW / 4; ++x, ++n)
                sum += frame.colour[(size_t(y) * kControlW + x) * 4 + channel];
        return double(sum) / double(n);
    };
    const double stone = mean_of(0, 0), lava = mean_of(kControlW * 3 / 4, 0);
    EXPECT_GT(lava, stone + 120.0) << "stone " << stone << ", lava " << lava;
    // The glow's strength: at full strength it lifts the lava to about (243, 179, 117); at a
    // quarter of it the lava stays near (201, 118, 55), far brighter than the stone still.
    const double lava_green = mean_of(kControlW * 3 / 4, 1);
    EXPECT_GT(lava, 225.0);
    EXPECT_GT(lava_green, 150.0);
}

}  // namespace
}  // namespace mf::gpu
