// A flame drawn on its own against the night sky, offscreen on lavapipe: it must read as a
// tongue of fire, bright along its middle, not as a glowing box filling its whole cube.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/renderer.h"
#include "gpu/timings.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "world/mesh/fixture_instances.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kW = 192, kH = 108;

class FlamePicture : public rendu_test::LavapipeTest {};

TEST_F(FlamePicture, AFlameIsATongueNotABox) {
    auto made =
        create_renderer(ctx(), kW, kH, offscreen_display_format, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    auto target = rendu::create_render_target(ctx(), kW, kH, offscreen_display_format, false);
    ASSERT_TRUE(target.has_value());
    const uint64_t colour = uint64_t(kW) * kH * 4;
    auto readback =
        rendu::create_buffer(ctx(), colour + uint64_t(kW) * kH * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    ASSERT_TRUE(readback.has_value());

    // A unit flame cube 2 blocks ahead of an eye looking level toward -z, at midnight: its near
    // face covers about 52 x 52 pixels around the centre of the picture.
    SceneInput scene;
    scene.eye = {0.5f, 80.0f, 0.5f};
    scene.target = scene.eye + glm::vec3(0.0f, 0.0f, -1.0f);
    scene.fov_y = 1.2f;
    scene.day_clock = 700.0f;
    world::ShapeInstance flame;
    flame.kind = world::kFlameInstance;
    flame.params = {1.0f, 1.0f, 1.0f, 0.5f};
    flame.transform[3] = glm::vec4(scene.eye + glm::vec3(0.0f, 0.0f, -2.0f), 1.0f);
    scene.instances.push_back(flame);

    StreamingUpdate none;
    for (int frame = 0; frame < 2; ++frame) {
        scene.now = frame * 0.016;
        auto stats = render_offscreen(r, ctx(), *target, &*readback, none, scene);
        ASSERT_TRUE(stats.has_value()) << stats.error().chain();
    }
    auto bytes = rendu::read_buffer_bytes(*readback, ctx(), colour);
    ASSERT_TRUE(bytes.has_value());
    const std::vector<uint8_t> px(bytes->begin(), bytes->end());
    auto red = [&](int x, int y) { return int(px[(size_t(y) * kW + size_t(x)) * 4]); };

    // Along the middle of the face, low and halfway up: fire, far brighter than the sky beside it.
    for (const auto& [x, y] : {std::pair{96, 60}, std::pair{96, 50}})
        EXPECT_GT(red(x, y), red(30, y) + 100) << x << ", " << y;
    // The face's corners, inside the cube's square but outside the tongue: the sky of that row.
    for (const auto& [x, y] : {std::pair{76, 34}, std::pair{116, 34}, std::pair{76, 76}, std::pair{116, 76}})
        EXPECT_LT(std::abs(red(x, y) - red(30, y)), 24) << x << ", " << y;

    rendu::destroy_buffer(*readback, ctx());
    vkDestroyImageView(ctx().device, target->view, nullptr);
    vkDestroyImage(ctx().device, target->image, nullptr);
    rendu::free_device_memory(ctx(), target->memory);
    destroy_renderer(r, ctx());
}

}  // namespace
}  // namespace mf::gpu
