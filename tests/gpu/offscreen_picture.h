#pragma once
// A test fixture that owns an offscreen renderer of a fixed size, its colour target and a read-back
// buffer, made before each test and freed after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"

namespace mf::gpu::testing {

// Pixels (or depth samples) of four bytes that differ between two read-backs.
inline uint64_t samples_off(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    uint64_t off = 0;
    for (size_t i = 0; i + 4 <= std::min(a.size(), b.size()); i += 4)
        off += std::memcmp(&a[i], &b[i], 4) != 0;
    return off;
}

class OffscreenPicture : public rendu_test::LavapipeTest {
protected:
    // Called from the test's SetUp after the device is up; a failure leaves `ready_` false.
    void make_offscreen(uint32_t width, uint32_t height, const RendererOptions& options) {
        auto made = create_renderer(ctx(), width, height, offscreen_display_format, options);
        ASSERT_TRUE(made.has_value()) << made.error().chain();
        r_.emplace(std::move(*made));
        r_->view = world::view_range_of(5);  // the offscreen pictures' view
        auto target = rendu::create_render_target(ctx(), width, height, offscreen_display_format, false);
        ASSERT_TRUE(target.has_value());
        target_ = *target;
        // Room for the colour picture and the scene depth copied after it (32-bit floats).
        const uint64_t colour = uint64_t(width) * height * 4;
        auto readback =
            rendu::create_buffer(ctx(), 2 * colour, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        ASSERT_TRUE(readback.has_value());
        readback_ = *readback;
        ready_ = true;
    }
    // The first `bytes` read back after `frames` frames of `scene` (its clock 16 ms apart).
    std::vector<uint8_t> picture(SceneInput scene, uint64_t bytes, int frames = 2) {
        StreamingUpdate none;
        for (int frame = 0; frame < frames; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        }
        auto read = rendu::read_buffer_bytes(readback_, ctx(), bytes);
        EXPECT_TRUE(read.has_value());
        return read ? std::vector<uint8_t>(read->begin(), read->end()) : std::vector<uint8_t>{};
    }

    void TearDown() override {
        if (ready_) {
            rendu::destroy_buffer(readback_, ctx());
            vkDestroyImageView(ctx().device, target_.view, nullptr);
            vkDestroyImage(ctx().device, target_.image, nullptr);
            rendu::free_device_memory(ctx(), target_.memory);
            destroy_renderer(*r_, ctx());
        }
        rendu_test::LavapipeTest::TearDown();
    }

    std::optional<Renderer> r_;
    rendu::CibleRendu target_{};
    rendu::Tampon readback_{};
    bool ready_ = false;
};

}  // namespace mf::gpu::testing
