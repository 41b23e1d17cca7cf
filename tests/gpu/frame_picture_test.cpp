// The speed-ups of the software path keep the picture: a fixed camera over a hand-built chunk,
// with the eight sea creatures in view (they sample the figure pages), rendered offscreen on
// lavapipe by a renderer that decodes the BC7 figure pages itself, a layer at a time as frames
// first draw them (what a CPU device gets), and by one that leaves them to the driver; the two
// pictures must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/pipeline.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/texture.h"
#include "gpu/frame/timings.h"
#include "models/creatures/wildlife.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "world/far/horizon.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kFrameW = 192, kFrameH = 108;

// Stepped ground of several blocks with a pool and a wall, in chunk (0, 0).
world::Chunk picture_chunk() {
    world::Chunk chunk{world::ChunkKey{0, 0}};
    const world::Block ground[] = {world::Block::Grass, world::Block::Sand, world::Block::Stone,
                                   world::Block::Brick, world::Block::Snow};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x) {
            const int32_t top = 2 + (x / 6 + z / 8) % 3;
            for (int32_t y = 0; y <= top; ++y)
                chunk.set_block({x, y, z}, y == top ? ground[(x / 5 + z / 7) % 5] : world::Block::Dirt);
        }
    for (int32_t y = 3; y <= 7; ++y)
        for (int32_t x = 4; x <= 18; ++x)
            chunk.set_block({x, y, 3}, world::Block::Planks);
    return chunk;
}

// The picture chunk, built and packed, as the streaming update of a renderer's first frame.
StreamingUpdate picture_chunk_update() {
    world::BuiltChunk built = world::build_chunk(5, 0, 0, picture_chunk());
    pack_built_chunk(built);
    StreamingUpdate update;
    update.meshes.push_back({{0, 0}, std::move(built)});
    return update;
}

// A frame slot's command pool, its one command buffer and its fence (signalled), as the window
// keeps them for each slot.
VkResult make_slot_commands(const rendu::Contexte& ctx, VkCommandPool& pool, VkCommandBuffer& cmd,
                            VkFence& fence) {
    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool_info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool_info.queueFamilyIndex = ctx.queue_family;
    if (const VkResult r = vkCreateCommandPool(ctx.device, &pool_info, nullptr, &pool); r != VK_SUCCESS)
        return r;
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    if (const VkResult r = vkAllocateCommandBuffers(ctx.device, &alloc, &cmd); r != VK_SUCCESS) return r;
    VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    fence_info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    return vkCreateFence(ctx.device, &fence_info, nullptr, &fence);
}

// Ends a slot's recorded frame and submits it, its fence reset to signal when the frame is done.
VkResult submit_slot_frame(const rendu::Contexte& ctx, VkCommandBuffer cmd, VkFence fence) {
    if (const VkResult r = vkEndCommandBuffer(cmd); r != VK_SUCCESS) return r;
    if (const VkResult r = vkResetFences(ctx.device, 1, &fence); r != VK_SUCCESS) return r;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    return vkQueueSubmit(ctx.queue, 1, &submit, fence);
}

SceneInput picture_scene() {
    SceneInput scene;
    scene.eye = {12.0f, 9.0f, 22.0f};
    scene.target = scene.eye + glm::vec3(0.0f, -0.45f, -1.0f);
    scene.fov_y = 1.2f;
    scene.day_clock = 158.0f;
    for (uint16_t kind = 0; kind < models::sea_creature_names.size(); ++kind) {
        const glm::vec3 at{5.0f + 2.0f * float(kind), 6.0f, 14.0f};
        models::pose_wild_asset(kind, glm::translate(glm::mat4(1.0f), at), 1.25f, scene.parts);
    }
    return scene;
}

class FramePicture : public rendu_test::LavapipeTest {
protected:
    // Far map images handed over with the horizon, when set.
    std::shared_ptr<const world::FarBake> far_bake;

    // The picture (RGBA8) of the fixed camera after the uploads have drained.
    // `painted`, when given, gets how many figure layers the frames painted on demand.
    // `horizon`, when given, is handed over with the chunk.
    // `adjust`, when given, changes the renderer before the first frame.
    // `plants` false leaves the chunk's decoration (its grass tufts) out.
    // `edit`, when given, changes the built chunk before it is packed.
    // `view`, when given, is the scene in place of the fixed camera's; `triangles` gets how many
    // the last frame drew. `uploaded`, when given, changes the renderer before each frame after the
    // first.
    // The picture with the renderer block `block` set, drawn through the whole world surface: the
    // terrain and plant variants are taken out of the set (and destroyed after).
    std::vector<uint8_t> render_whole_surface(std::span<const std::byte> block);

    std::vector<uint8_t> render(const RendererOptions& options, size_t* painted = nullptr,
                                const world::HorizonMesh* horizon = nullptr,
                                const std::function<void(Renderer&)>& adjust = {}, bool plants = true,
                                const std::function<void(world::BuiltChunk&)>& edit = {},
                                const SceneInput* view = nullptr, uint64_t* triangles = nullptr,
                                const std::function<void(Renderer&)>& uploaded = {}) {
        auto made = create_renderer(ctx(), kFrameW, kFrameH, offscreen_display_format, options);
        EXPECT_TRUE(made.has_value()) << made.error().chain();
        if (!made) return {};
        Renderer& r = *made;
        r.view = world::view_range_of(5);  // the offscreen pictures' view
        if (adjust) adjust(r);
        auto target = rendu::create_render_target(ctx(), kFrameW, kFrameH, offscreen_display_format, false);
        EXPECT_TRUE(target.has_value());
        const uint64_t colour = uint64_t(kFrameW) * kFrameH * 4;
        auto readback = rendu::create_buffer(
            ctx(), colour + uint64_t(kFrameW) * kFrameH * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        EXPECT_TRUE(readback.has_value());

        world::BuiltChunk built = world::build_chunk(5, 0, 0, picture_chunk());
        if (!plants) built.decoration = {};
        if (edit) edit(built);
        pack_built_chunk(built);
        StreamingUpdate update;
        update.meshes.push_back({{0, 0}, std::move(built)});
        if (horizon) update.horizon = *horizon;
        update.far_bake = far_bake;
        StreamingUpdate none;
        const SceneInput scene = view ? *view : picture_scene();
        std::vector<uint8_t> px;
        for (int frame = 0; frame < 4; ++frame) {
            if (uploaded && frame > 0) uploaded(r);
            auto stats = render_offscreen(r, ctx(), *target, &*readback, frame == 0 ? update : none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            if (!stats) break;
            if (triangles) *triangles = stats->triangles;
            if (stats->upload.queued == 0 && frame > 0) break;
        }
        auto bytes = rendu::read_buffer_bytes(*readback, ctx(), colour);
        EXPECT_TRUE(bytes.has_value());
        if (bytes) px.assign(bytes->begin(), bytes->end());
        if (painted)
            *painted = size_t(std::count(r.figure_fill.painted.begin(), r.figure_fill.painted.end(), true));

        rendu::destroy_buffer(*readback, ctx());
        rendu::destroy_render_target(ctx(), *target);
        destroy_renderer(r, ctx());
        return px;
    }
};

TEST_F(FramePicture, DecodedFigurePagesKeepThePicture) {
    EXPECT_TRUE(model_material_decoded(ctx(), VK_FORMAT_BC7_SRGB_BLOCK)) << "lavapipe is a CPU device";
    EXPECT_FALSE(model_material_decoded(ctx(), VK_FORMAT_BC7_SRGB_BLOCK, true));

    const std::vector<uint8_t> before = render({.compressed_figures_on_software = true});
    size_t painted = 0;
    const std::vector<uint8_t> after = render({}, &painted);
    // Only the layers the sea creatures read were painted, not the whole array.
    EXPECT_GT(painted, 0u);
    EXPECT_LE(painted, models::sea_creature_names.size());
    ASSERT_EQ(before.size(), size_t(kFrameW) * kFrameH * 4);
    ASSERT_EQ(after.size(), before.size());
    // A picture worth comparing: ground, wall and creatures differ from each other.
    EXPECT_GT(std::count_if(before.begin(), before.end(), [&](uint8_t v) { return v != before[0]; }), 1000);

    // Within a small tolerance: the driver's decoder and ours may round differently.
    int worst = 0;
    uint64_t off = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const int d = std::abs(int(before[i]) - int(after[i]));
        worst = std::max(worst, d);
        if (d > 2) ++off;
    }
    EXPECT_LE(worst, 24);
    EXPECT_LT(off, before.size() / 200) << "worst difference " << worst;
}

// A flat sheet of the far surface at height y over x0..x1 × z0..z1, seen from either side.
// The grass tufts on the picture's Grass steps read as green as the grass they stand on, not as
// a pale wash: their colour is a linear value like every other surface's.
TEST_F(FramePicture, GrassTuftsAreGreen) {
    const std::vector<uint8_t> with = render({}, nullptr, nullptr, {}, true);
    const std::vector<uint8_t> without = render({}, nullptr, nullptr, {}, false);
    ASSERT_EQ(with.size(), without.size());
    ASSERT_FALSE(with.empty());
    double sum[3] = {0, 0, 0};
    size_t tuft_pixels = 0;
    for (size_t i = 0; i + 3 < with.size(); i += 4) {
        if (std::equal(&with[i], &with[i] + 3, &without[i])) continue;
        for (int c = 0; c < 3; ++c)
            sum[c] += with[i + size_t(c)];
        ++tuft_pixels;
    }
    ASSERT_GT(tuft_pixels, 100u) << "the picture chunk's Grass grows no tufts in view";
    const double r = sum[0] / double(tuft_pixels), g = sum[1] / double(tuft_pixels),
                 b = sum[2] / double(tuft_pixels);
    // Saturation of the mean tuft colour: a lit grass green is well above a third; the display
    // value drawn as linear came out a pale mint near a tenth.
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    EXPECT_GT(g, r) << r << " " << g << " " << b;
    EXPECT_GT(g, b) << r << " " << g << " " << b;
    EXPECT_GT((hi - lo) / hi, 0.35) << r << " " << g << " " << b;
}

// Looking along the chunk from inside it, the plant cells behind the eye are left out, and the
// picture is the one every plant cell drawn gives, byte for byte.
TEST_F(FramePicture, PlantCellsOutOfViewLeaveThePictureAsItIs) {
    SceneInput along = picture_scene();
    along.parts.clear();
    along.eye = {9.0f, 6.5f, 12.0f};
    along.target = along.eye + glm::vec3(1.0f, -0.4f, 0.15f);
    // Every plant of the chunk in one cell that is always in view.
    auto one_cell = [](world::BuiltChunk& built) {
        pack_built_chunk(built);
        PackedChunkMesh packed;
        std::memcpy(&packed, built.packed.data(), sizeof(packed));
        GrassCell all{packed.box.min, packed.box.max, 0, packed.ranges[3].index_count};
        packed.plant_cells.fill({empty_box().min, empty_box().max, 0, 0});
        packed.plant_cells[0] = all;
        std::memcpy(built.packed.data(), &packed, sizeof(packed));
    };
    // Every blade whole: the one cell's pieces are not those of the chunk's own cells, and so would
    // not take the same levels.
    const auto whole_blades = [](Renderer& r) { r.coarse_plants = false; };
    // And the one cell drawn whole, not piece by piece.
    const auto no_pieces = [](Renderer& r) {
        for (auto& [key, chunk] : r.meshes.chunks)
            chunk.plant_pieces.clear();
    };
    uint64_t culled_triangles = 0, whole_triangles = 0;
    const std::vector<uint8_t> culled =
        render({}, nullptr, nullptr, whole_blades, true, {}, &along, &culled_triangles);
    const std::vector<uint8_t> whole =
        render({}, nullptr, nullptr, whole_blades, true, one_cell, &along, &whole_triangles, no_pieces);
    const std::vector<uint8_t> bare = render({}, nullptr, nullptr, {}, false, {}, &along);
    ASSERT_EQ(culled.size(), size_t(kFrameW) * kFrameH * 4);
    ASSERT_EQ(whole.size(), culled.size());
    ASSERT_EQ(bare.size(), culled.size());
    // Plants in view, and some left out behind the eye.
    size_t plant_pixels = 0;
    for (size_t i = 0; i + 3 < whole.size(); i += 4)
        plant_pixels += std::equal(&whole[i], &whole[i] + 3, &bare[i]) ? 0 : 1;
    EXPECT_GT(plant_pixels, 100u);
    EXPECT_LT(culled_triangles, whole_triangles);
    EXPECT_TRUE(culled == whole);
}

// Sets one byte of every terrain vertex's packed light, -(1 + shade + 256 sky + 65536 depth)
// with bytes of 0..255: the shade at shift 0, the sky at 8, the depth at 16.
std::function<void(world::BuiltChunk&)> packed_light_byte(uint32_t shift, uint32_t byte) {
    return [shift, byte](world::BuiltChunk& built) {
        for (world::MeshVertex& v : built.terrain.vertices) {
            if (!(v.value < 0.0f)) continue;
            const uint32_t w = uint32_t(-v.value) - 1u;
            v.value = -float(1u + ((w & ~(255u << shift)) | (byte << shift)));
        }
    };
}

// The pixels whose colour sums differ by more than 3 between two pictures, and how much darker
// the second is on them on average.
struct Darkening {
    size_t changed = 0;
    double mean = 0.0;
};
Darkening darkening(const std::vector<uint8_t>& bright, const std::vector<uint8_t>& dark) {
    Darkening out;
    double darker = 0.0;
    for (size_t i = 0; i + 3 < std::min(bright.size(), dark.size()); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d += int(bright[i + size_t(c)]) - int(dark[i + size_t(c)]);
        if (std::abs(d) <= 3) continue;
        ++out.changed;
        darker += d;
    }
    out.mean = darker / double(std::max<size_t>(out.changed, 1));
    return out;
}

// The terrain's packed vertex shade (its corner occlusion) darkens the ground: with every terrain
// vertex's shade byte raised to full, the pixels that change get brighter.
TEST_F(FramePicture, CornerShadeDarkensTheGround) {
    const std::vector<uint8_t> shaded = render({}, nullptr, nullptr, {}, false);
    const std::vector<uint8_t> open = render({}, nullptr, nullptr, {}, false, packed_light_byte(0, 255));
    ASSERT_EQ(shaded.size(), open.size());
    ASSERT_FALSE(shaded.empty());
    const Darkening shade = darkening(open, shaded);
    EXPECT_GT(shade.changed, 200u) << "the corner shade changes no pixel";
    EXPECT_GT(shade.mean, 6.0);
}

world::HorizonMesh horizon_sheet(float x0, float z0, float x1, float z1, float y) {
    world::HorizonMesh mesh;
    for (auto [x, z] : {std::pair{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}})
        mesh.vertices.push_back(world::MeshVertex{x, y, z, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1, 1.0f});
    mesh.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    return mesh;
}

uint64_t bytes_off(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    uint64_t off = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        off += std::abs(int(a[i]) - int(b[i])) > 2;
    return off;
}

// The camera's wide viewport centres four times the target on it, and a renderer draws through it
// only where the device's largest viewport and its viewport bounds hold it.
TEST(CameraViewport, WideWhereTheDeviceHoldsIt) {
    const VkViewport wide = camera_viewport(draw_view_guarded, 640, 360);
    EXPECT_EQ(wide.x, -960.0f);
    EXPECT_EQ(wide.y, -540.0f);
    EXPECT_EQ(wide.width, 2560.0f);
    EXPECT_EQ(wide.height, 1440.0f);
    const VkViewport plain = camera_viewport(draw_view_camera, 640, 360);
    EXPECT_EQ(plain.x, 0.0f);
    EXPECT_EQ(plain.width, 640.0f);
    EXPECT_EQ(plain.height, 360.0f);

    struct Case {
        uint32_t max_w, max_h;
        float low, high;
        uint32_t w, h;
        uint32_t view;
    };
    const Case cases[] = {
        {16384, 16384, -32768.0f, 32767.0f, 4096, 2160, draw_view_guarded},
        {16384, 16384, -32768.0f, 32767.0f, 4097, 2160, draw_view_camera},  // 4 × 4097 too wide
        {16384, 8192, -32768.0f, 32767.0f, 1920, 2049, draw_view_camera},   // too tall
        {8192, 8192, -8192.0f, 8191.0f, 2048, 1080, draw_view_guarded},     // ends at 5120
        {8192, 8192, -2048.0f, 8191.0f, 2048, 1080, draw_view_camera},      // starts at -3072
        {8192, 8192, -8192.0f, 4096.0f, 2048, 1080, draw_view_camera},      // ends beyond 4096
    };
    for (const Case& c : cases) {
        VkPhysicalDeviceLimits limits{};
        limits.maxViewportDimensions[0] = c.max_w;
        limits.maxViewportDimensions[1] = c.max_h;
        limits.viewportBoundsRange[0] = c.low;
        limits.viewportBoundsRange[1] = c.high;
        EXPECT_EQ(camera_view_for(limits, c.w, c.h), c.view) << c.w << " x " << c.h << " in " << c.max_w;
    }
}

// Through the wide viewport the picture is the one the target's own viewport draws, up to the
// last bits of what the clipped triangles at the picture's edges interpolate; the sky and the
// display (here with the rain it draws across the screen) keep to the target.
TEST_F(FramePicture, TheWideViewportDrawsThePictureOfTheTargetsOwn) {
    WeatherBlock wet{};
    wet.rain.x = 1.0f;
    const auto rain = std::as_bytes(std::span(&wet, 1));
    uint32_t view = 0;
    const std::vector<uint8_t> wide = render({}, nullptr, nullptr, [&](Renderer& r) {
        set_renderer_block(r, rain);
        view = r.camera_view;
    });
    ASSERT_EQ(view, draw_view_guarded);
    const std::vector<uint8_t> own = render({}, nullptr, nullptr, [&](Renderer& r) {
        set_renderer_block(r, rain);
        r.camera_view = draw_view_camera;
    });
    ASSERT_EQ(wide.size(), size_t(kFrameW) * kFrameH * 4);
    ASSERT_EQ(own.size(), wide.size());
    EXPECT_LT(bytes_off(wide, own), wide.size() / 200);
}

// Without the light field (lighting control 3) the terrain's packed sky byte lights the ground:
// with every terrain vertex's sky byte at zero, the pixels that change get darker. The depth byte
// beside it is no light: changed alone it leaves the ground as it was.
TEST_F(FramePicture, TheSkyByteLightsTheGroundWithoutTheLightField) {
    const auto no_field = [](Renderer& r) { r.lighting_control = 3; };
    const std::vector<uint8_t> lit = render({}, nullptr, nullptr, no_field, false, packed_light_byte(8, 255));
    const std::vector<uint8_t> dark = render({}, nullptr, nullptr, no_field, false, packed_light_byte(8, 0));
    const std::vector<uint8_t> deep = render({}, nullptr, nullptr, no_field, false, packed_light_byte(16, 0));
    const std::vector<uint8_t> shallow =
        render({}, nullptr, nullptr, no_field, false, packed_light_byte(16, 255));
    ASSERT_EQ(lit.size(), dark.size());
    ASSERT_FALSE(lit.empty());
    const Darkening sky = darkening(lit, dark);
    EXPECT_GT(sky.changed, 1000u) << "the sky byte changes no pixel";
    EXPECT_GT(sky.mean, 6.0);
    // Half the sky lies between the two.
    const std::vector<uint8_t> half =
        render({}, nullptr, nullptr, no_field, false, packed_light_byte(8, 128));
    EXPECT_GT(bytes_off(half, lit), lit.size() / 100);
    EXPECT_GT(bytes_off(half, dark), lit.size() / 100);
    EXPECT_EQ(bytes_off(deep, shallow), 0u);
}

// The far surface gives way to the blocks of a resident chunk wherever it crosses them, and is
// drawn over ground whose chunk is not resident: a sheet just over the chunk's ground (cutting
// through its wall) leaves the picture as it was; the same sheet over the next chunk, which is
// not loaded, shows.
TEST_F(FramePicture, FarSurfaceGivesWayOnlyToResidentChunks) {
    const std::vector<uint8_t> bare = render({});
    ASSERT_EQ(bare.size(), size_t(kFrameW) * kFrameH * 4);
    const world::HorizonMesh over_chunk = horizon_sheet(0.0f, 0.0f, 24.0f, 24.0f, 5.5f);
    EXPECT_EQ(bytes_off(bare, render({}, nullptr, &over_chunk)), 0u);
    const world::HorizonMesh beyond = horizon_sheet(-24.0f, -24.0f, 48.0f, -0.5f, 12.0f);
    EXPECT_GT(bytes_off(bare, render({}, nullptr, &beyond)), bare.size() / 100);
}

// A one-level far map of 64 cells of 2 blocks around the origin, flat at `height`, whose
// cells are open sea where `sea(x, z)` holds at their centre and grass-green land elsewhere.
std::shared_ptr<const world::FarBake> far_map_of(const std::function<bool(float, float)>& sea, float height) {
    constexpr uint64_t grid = 64;
    auto bake = std::make_shared<world::FarBake>();
    bake->grid = grid;
    bake->level_count = 1;
    auto layer = std::make_shared<world::FarLayer>();
    const auto put = [&](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        for (const uint16_t v : {a, b, c, d})
            layer->insert(layer->end(), {uint8_t(v & 255), uint8_t(v >> 8)});
    };
    const auto code =
        uint16_t(std::lround((height - bake->height_offset) / (bake->height_scale * 255.0f) * 65535.0f));
    for (int image = 0; image < 2; ++image)
        for (const uint64_t size : world::mip_chain(grid)) {
            const uint64_t step = grid / size;
            for (uint64_t tz = 0; tz < size; ++tz)
                for (uint64_t tx = 0; tx < size; ++tx) {
                    // Ring addressing: texel i holds the cell whose index is i modulo the grid;
                    // the cells from −56 to 7 cover blocks −64 to 63.
                    const auto world_of = [&](uint64_t t) {
                        int64_t i = int64_t(t * step);
                        if (i >= 8) i -= int64_t(grid);
                        return 48.0f + 2.0f * float(i) + 1.0f;
                    };
                    const bool wet = sea(world_of(tx), world_of(tz));
                    if (image == 0)
                        wet ? put(40 * 257, 60 * 257, 70 * 257, 0)
                            : put(90 * 257, 140 * 257, 60 * 257, 50000);
                    else
                        put(32768, 32768, 255 * 256 + 255, code);
                }
        }
    bake->far_layer = std::move(layer);
    return bake;
}

// A flat horizon sheet of 8-block quads, each vertex marked open sea or land by `sea`, as the
// horizon bake marks them.
world::HorizonMesh horizon_grid(float x0, float z0, int columns, int rows, float y,
                                const std::function<bool(float, float)>& sea) {
    world::HorizonMesh mesh;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            const float x = x0 + 8.0f * float(i), z = z0 + 8.0f * float(j);
            mesh.vertices.push_back(world::MeshVertex{x, y, z, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f,
                                                      sea(x, z) ? 20u : world::kHorizonRingKind, 1.0f});
        }
    const auto at = [&](int i, int j) { return uint32_t(j * (columns + 1) + i); };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j),
                                                     at(i, j + 1), at(i + 1, j + 1)});
    return mesh;
}

// Where the far map reaches, the distant sea on the horizon runs where its cells turn from sea to
// land, whatever the mesh's quads: points a few blocks either side of a slanting shore show sea
// on the sea side and land on the land side, as the all-sea and all-land pictures show them.
TEST_F(FramePicture, HorizonShoresFollowTheFarMapsCells) {
    // The shore slants across the quads and their diagonals.
    const auto shore = [](float x, float z) { return x - 0.5f * z + 6.0f; };
    const auto sea = [&](float x, float z) { return shore(x, z) < 0.0f; };
    const auto everywhere = [](float, float) { return true; };
    const auto nowhere = [](float, float) { return false; };
    const auto picture = [&](const std::function<bool(float, float)>& wet) {
        far_bake = far_map_of(wet, 2.5f);
        const world::HorizonMesh mesh = horizon_grid(-48.0f, -56.0f, 12, 7, 2.5f, wet);
        return render({}, nullptr, &mesh);
    };
    const std::vector<uint8_t> all_sea = picture(everywhere), all_land = picture(nowhere),
                               coast = picture(sea);
    ASSERT_EQ(coast.size(), size_t(kFrameW) * kFrameH * 4);
    const SceneInput scene = picture_scene();
    const glm::mat4 view_projection =
        camera_projection(scene.fov_y, kFrameW, kFrameH) * camera_view(scene.eye, scene.target);
    // How far a pixel is from a reference picture's.
    const auto off = [&](const std::vector<uint8_t>& a, size_t i) {
        return std::abs(int(a[i]) - int(coast[i])) + std::abs(int(a[i + 1]) - int(coast[i + 1])) +
               std::abs(int(a[i + 2]) - int(coast[i + 2]));
    };
    int checked = 0;
    for (float z = -6.0f; z >= -50.0f; z -= 2.5f)
        for (const float side : {-3.0f, 3.0f}) {
            // The point `side` blocks across the shore (sea side negative).
            const glm::vec3 p{-6.0f + 0.5f * z + side * 0.894f, 2.5f, z - side * 0.447f};
            const glm::vec4 c = view_projection * glm::vec4(p, 1.0f);
            const int x = int((c.x / c.w * 0.5f + 0.5f) * float(kFrameW));
            const int y = int((c.y / c.w * 0.5f + 0.5f) * float(kFrameH));
            if (c.w <= 0.0f || x < 0 || y < 0 || x >= int(kFrameW) || y >= int(kFrameH)) continue;
            const size_t i = (size_t(y) * kFrameW + size_t(x)) * 4;
            // Only where the two references tell sea from land there.
            if (std::abs(int(all_sea[i]) - int(all_land[i])) +
                    std::abs(int(all_sea[i + 1]) - int(all_land[i + 1])) +
                    std::abs(int(all_sea[i + 2]) - int(all_land[i + 2])) <
                30)
                continue;
            ++checked;
            const bool drawn_sea = off(all_sea, i) < off(all_land, i);
            EXPECT_EQ(drawn_sea, side < 0.0f)
                << "at (" << p.x << ", " << p.z << "), pixel " << x << ", " << y;
        }
    EXPECT_GE(checked, 10);
}

// One tree card of the horizon mesh: four vertices on one ground point, the picture offsets in
// the normal (picture column 1, row `row`), the height in the value; `tile` other than the card
// kind leaves it an upright line.
world::HorizonMesh horizon_card(float x, float ground, float z, float height, uint32_t tile,
                                float row = 0.0f) {
    world::HorizonMesh mesh;
    constexpr std::array<std::array<float, 2>, 4> corners = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (const auto& [u, v] : corners)
        mesh.vertices.push_back(
            world::MeshVertex{x, ground + height * v, z, 0.25f, row, 0.0f, u + 2.0f * 3.0f, v, tile, height});
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.cards = 1;
    return mesh;
}

// A tree card stands beyond the loaded chunks as an upright picture as wide as 0.6 of its
// height; the same four vertices as an ordinary horizon quad have no width and draw nothing, and
// a card over a resident chunk gives way to its blocks.
TEST_F(FramePicture, HorizonTreeCardsAreWidenedAcrossTheView) {
    const std::vector<uint8_t> bare = render({});
    ASSERT_EQ(bare.size(), size_t(kFrameW) * kFrameH * 4);
    const world::HorizonMesh card = horizon_card(12.0f, 8.0f, -8.0f, 12.0f, world::kHorizonCardKind);
    EXPECT_GT(bytes_off(bare, render({}, nullptr, &card)), 400u);
    const world::HorizonMesh line = horizon_card(12.0f, 8.0f, -8.0f, 12.0f, world::kHorizonRingKind);
    EXPECT_EQ(bytes_off(bare, render({}, nullptr, &line)), 0u);
    const world::HorizonMesh inside = horizon_card(12.0f, 3.0f, 10.0f, 12.0f, world::kHorizonCardKind);
    EXPECT_EQ(bytes_off(bare, render({}, nullptr, &inside)), 0u);
}

// A card shows the tree of its atlas cell: a broadleaf crown in green, the snow-laden conifer of
// the row at 0.5 mostly white, another picture column another tree; a cell of an empty row draws
// nothing.
TEST_F(FramePicture, HorizonTreeCardsShowTheirAtlasPicture) {
    const std::vector<uint8_t> bare = render({});
    ASSERT_EQ(bare.size(), size_t(kFrameW) * kFrameH * 4);
    struct Shot {
        std::vector<uint8_t> px;
        size_t changed = 0, green = 0;
    };
    auto card_shot = [&](float column, float row) {
        world::HorizonMesh card = horizon_card(12.0f, 8.0f, -8.0f, 12.0f, world::kHorizonCardKind, row);
        for (world::MeshVertex& v : card.vertices)
            v.nx = column;
        Shot shot{render({}, nullptr, &card)};
        for (size_t i = 0; i + 3 < std::min(shot.px.size(), bare.size()); i += 4) {
            bool off = false;
            for (size_t k = 0; k < 3; ++k)
                off |= std::abs(int(shot.px[i + k]) - int(bare[i + k])) > 2;
            if (!off) continue;
            ++shot.changed;
            const int r = shot.px[i], g = shot.px[i + 1], b = shot.px[i + 2];
            shot.green += g > r + 6 && g > b + 6;
        }
        return shot;
    };
    const Shot broadleaf = card_shot(0.25f, 0.0f), other = card_shot(0.5f, 0.0f),
               snowy = card_shot(0.25f, 0.5f), empty = card_shot(0.25f, 0.625f);
    EXPECT_GT(broadleaf.changed, 150u);
    EXPECT_GT(broadleaf.green, broadleaf.changed * 3 / 4);
    EXPECT_GT(snowy.changed, 150u);
    EXPECT_LT(snowy.green, snowy.changed / 2);
    EXPECT_GT(bytes_off(broadleaf.px, other.px), 40u);
    EXPECT_EQ(empty.changed, 0u);
}

// Swaps the terrain and plant pipelines the renderer takes for the picture's frame (`taken`) with
// variant `v` of each (0: the whole surface). The teardown destroys the set's pipelines: swapped
// rather than dropped, each is still destroyed once.
void draw_ground_through(Renderer& r, uint32_t taken, uint32_t v) {
    for (auto [whole, variants] : {std::pair{&r.pipelines.terrain, &r.pipelines.terrain_variants},
                                   std::pair{&r.pipelines.plants, &r.pipelines.plants_variants}}) {
        VkPipeline& into = (*variants)[taken];
        EXPECT_NE(into, VK_NULL_HANDLE);
        if (v != taken) std::swap(into, v == 0 ? *whole : (*variants)[v]);
    }
}

// Takes the terrain and plant variants out of the renderer's set, so its frame draws through the
// whole surface; the caller destroys what was taken out.
void take_out_surface_variants(Renderer& r, std::vector<VkPipeline>& taken_out) {
    for (auto* variants : {&r.pipelines.terrain_variants, &r.pipelines.plants_variants})
        for (VkPipeline& p : *variants)
            if (p != VK_NULL_HANDLE) taken_out.push_back(std::exchange(p, VK_NULL_HANDLE));
}

std::vector<uint8_t> FramePicture::render_whole_surface(std::span<const std::byte> block) {
    std::vector<VkPipeline> taken_out;
    std::vector<uint8_t> px = render({}, nullptr, nullptr, [&](Renderer& r) {
        set_renderer_block(r, block);
        take_out_surface_variants(r, taken_out);
    });
    for (VkPipeline p : taken_out)
        vkDestroyPipeline(ctx().device, p, nullptr);
    return px;
}

// The ground of a quiet, dry, glowless frame (no lantern, nothing mined, no far map, no rain or
// puddle, no lava or lamp light) comes out the same through every terrain and plant variant as
// through the whole world surface.
TEST_F(FramePicture, QuietGroundDrawsWhatTheWholeSurfaceDraws) {
    const uint32_t taken = surface_variant(true, true, true);
    auto through = [&](uint32_t v) {
        return render({}, nullptr, nullptr, [&](Renderer& r) { draw_ground_through(r, taken, v); });
    };
    const std::vector<uint8_t> whole = through(0);
    ASSERT_EQ(whole.size(), size_t(kFrameW) * kFrameH * 4);
    for (uint32_t v = 1; v < kSurfaceVariants; ++v) {
        const std::vector<uint8_t> part = through(v);
        EXPECT_EQ(bytes_off(part, whole), 0u) << "variant " << v;
        EXPECT_EQ(part, whole) << "variant " << v;
    }
}

// Puts the glowless terrain and plant variants in the places of their twins that keep the lava glow
// and the lamp bounce (the whole surface's too), so the frame draws all its ground glowless.
void draw_ground_glowless(Renderer& r) {
    const uint32_t glowless = surface_variant(false, false, true);
    for (auto [whole, variants] : {std::pair{&r.pipelines.terrain, &r.pipelines.terrain_variants},
                                   std::pair{&r.pipelines.plants, &r.pipelines.plants_variants}})
        for (uint32_t v = 0; v < kSurfaceVariants; ++v)
            if ((v & glowless) == 0) std::swap(v == 0 ? *whole : (*variants)[v], (*variants)[v | glowless]);
}

// Lava glows by itself and a torch's light fills the field's cells around it: the renderer keeps
// those steps for a chunk holding lava and in a frame whose field holds lamp light, so its picture
// is the whole surface's, and the glowless variants' is not.
TEST_F(FramePicture, LavaAndLampLightKeepTheirGlow) {
    struct Case {
        const char* what;
        world::Block block;
        int32_t above;  // placed this far above the ground's top, 0 in its place
    };
    for (const Case& c : {Case{"lava", world::Block::Lava, 0}, Case{"a torch", world::Block::Torch, 1}}) {
        auto edit = [&](world::BuiltChunk& built) {
            world::Chunk chunk = picture_chunk();
            for (int32_t z = 12; z <= 15; ++z)
                for (int32_t x = 10; x <= 13; ++x) {
                    if (c.above > 0 && (x != 12 || z != 14)) continue;
                    chunk.set_block({x, 2 + (x / 6 + z / 8) % 3 + c.above, z}, c.block);
                }
            built = world::build_chunk(5, 0, 0, chunk);
        };
        // Each frame waits for the light field it asked for.
        auto settled = [](Renderer& r) { r.light_field.settle = true; };
        const std::vector<uint8_t> seen = render({}, nullptr, nullptr, settled, true, edit);
        ASSERT_EQ(seen.size(), size_t(kFrameW) * kFrameH * 4) << c.what;
        std::vector<VkPipeline> taken_out;
        const std::vector<uint8_t> whole = render(
            {}, nullptr, nullptr,
            [&](Renderer& r) {
                settled(r);
                take_out_surface_variants(r, taken_out);
            },
            true, edit);
        for (VkPipeline p : taken_out)
            vkDestroyPipeline(ctx().device, p, nullptr);
        EXPECT_EQ(bytes_off(seen, whole), 0u) << c.what;
        const std::vector<uint8_t> glowless = render(
            {}, nullptr, nullptr,
            [&](Renderer& r) {
                settled(r);
                draw_ground_glowless(r);
            },
            true, edit);
        EXPECT_GT(bytes_off(seen, glowless), seen.size() / 1000) << c.what;
    }
}

// In the rain the ground darkens, so the renderer keeps the wetness steps: its picture is the one
// of a renderer without variants (the whole surface), and the dry variant's is not.
TEST_F(FramePicture, RainyGroundKeepsItsWetness) {
    WeatherBlock wet{};
    wet.rain.x = 1.0f;
    const auto bytes = std::as_bytes(std::span(&wet, 1));
    const std::vector<uint8_t> rainy =
        render({}, nullptr, nullptr, [&](Renderer& r) { set_renderer_block(r, bytes); });
    ASSERT_EQ(rainy.size(), size_t(kFrameW) * kFrameH * 4);
    const std::vector<uint8_t> whole = render_whole_surface(bytes);
    EXPECT_EQ(bytes_off(rainy, whole), 0u);
    const std::vector<uint8_t> dry = render({}, nullptr, nullptr, [&](Renderer& r) {
        set_renderer_block(r, bytes);
        draw_ground_through(r, surface_variant(true, false, true), surface_variant(true, true, true));
    });
    EXPECT_GT(bytes_off(rainy, dry), rainy.size() / 20);
}

// Beyond a fair cover the altocumulus and then the mantle shade the ground as well, so the
// renderer keeps them: its picture is the one of the whole surface, and the dry variant's (which
// leaves them out with the wetness) is not. Under a fair cover the renderer's picture, drawn
// through the dry variants, is the whole surface's too.
TEST_F(FramePicture, CloudyGroundKeepsTheShadowOfEveryOpenDeck) {
    struct Case {
        float cover;
        bool upper_decks_shade;  // the altocumulus or the mantle shades part of this view
    };
    // Under 0.45 the altocumulus is open but its clouds miss this view; under 0.8 both decks
    // shade it.
    for (const Case c : {Case{0.25f, false}, Case{0.45f, false}, Case{0.8f, true}}) {
        auto sky = [&](Renderer& r) { set_sky_override(r, 158.0f, {c.cover, 0.0f, 0.0f, 0.0f}); };
        const std::vector<uint8_t> seen = render({}, nullptr, nullptr, sky);
        ASSERT_EQ(seen.size(), size_t(kFrameW) * kFrameH * 4);
        std::vector<VkPipeline> taken_out;
        const std::vector<uint8_t> whole = render({}, nullptr, nullptr, [&](Renderer& r) {
            sky(r);
            take_out_surface_variants(r, taken_out);
        });
        for (VkPipeline p : taken_out)
            vkDestroyPipeline(ctx().device, p, nullptr);
        EXPECT_EQ(bytes_off(seen, whole), 0u) << "cover " << c.cover;
        if (!c.upper_decks_shade) continue;
        const std::vector<uint8_t> dry = render({}, nullptr, nullptr, [&](Renderer& r) {
            sky(r);
            draw_ground_through(r, surface_variant(true, false, true), surface_variant(true, true, true));
        });
        EXPECT_GT(bytes_off(seen, dry), seen.size() / 100) << "cover " << c.cover;
    }
}

// After rain, puddles darken the ground where the weather's puddle level meets a column whose
// ground holds them (a word's top four bits), read from the map laid from its origin in x and z.
// The word's canopy bits, a roof over the ground (its rain-stop bits), a spent puddle level or a
// map switched off leave the ground dry.
TEST_F(FramePicture, PuddlesDarkenTheColumnsThatHoldThemAfterRain) {
    struct Case {
        const char* what;
        float puddles;
        float map_on;
        uint32_t word;
        bool wet;
    };
    const Case cases[] = {
        {"puddles held", 1.0f, 128.0f, 0xF0000000u | 0x00FFF000u, true},
        {"roof and canopy only", 1.0f, 128.0f, 0x0FFFFFFFu, false},
        {"puddles on a roof above", 1.0f, 128.0f, 0xF0000000u | 0x00FFF0FFu, false},
        {"no puddle level", 0.0f, 128.0f, 0xF0000000u, false},
        {"map off", 1.0f, 0.0f, 0xF0000000u, false},
    };
    const std::vector<uint8_t> dry = render({});
    ASSERT_EQ(dry.size(), size_t(kFrameW) * kFrameH * 4);
    for (const Case& c : cases) {
        auto block = std::make_unique<WeatherBlock>();
        block->rain = {0.0f, 0.0f, 0.0f, c.puddles};
        block->map = {-64.0f, c.map_on, -64.0f, 0.0f};
        for (uint32_t& w : block->cols)
            w = c.word;
        const auto bytes = std::as_bytes(std::span(block.get(), 1));
        // Through the whole surface, so the shader's own reading of the map decides.
        const std::vector<uint8_t> seen = render_whole_surface(bytes);
        if (c.wet)
            EXPECT_GT(bytes_off(seen, dry), dry.size() / 20) << c.what;
        else
            EXPECT_EQ(bytes_off(seen, dry), 0u) << c.what;
    }
}

// After rain the renderer draws a chunk no puddle lies under through the dry terrain, plant and
// grass pipelines, while other columns of the map hold puddles: the picture is the one of the
// whole surface, which reads the map for every fragment, whether the puddles lie under the chunk
// or beside it.
TEST_F(FramePicture, AChunkNoPuddleLiesUnderDrawsWhatTheWholeSurfaceDraws) {
    struct Case {
        const char* what;
        int32_t x0, x1, z0, z1;  // world columns holding puddles (the map's origin is -64, -64)
        bool under;
    };
    const Case cases[] = {
        {"puddles under the chunk", 8, 15, 6, 20, true},
        {"puddles beside the chunk", -40, -30, 6, 20, false},
    };
    const std::vector<uint8_t> dry = render({});
    ASSERT_EQ(dry.size(), size_t(kFrameW) * kFrameH * 4);
    for (const Case& c : cases) {
        auto block = std::make_unique<WeatherBlock>();
        block->rain = {0.0f, 0.0f, 0.0f, 1.0f};
        block->map = {-64.0f, 128.0f, -64.0f, 0.0f};
        for (int32_t z = c.z0; z <= c.z1; ++z)
            for (int32_t x = c.x0; x <= c.x1; ++x)
                block->cols[size_t((z + 64) * 128 + x + 64)] = 0xF0000000u;
        const auto bytes = std::as_bytes(std::span(block.get(), 1));
        ASSERT_FALSE(near_surface_is_dry(bytes)) << c.what;
        const std::vector<uint8_t> seen =
            render({}, nullptr, nullptr, [&](Renderer& r) { set_renderer_block(r, bytes); });
        const std::vector<uint8_t> whole = render_whole_surface(bytes);
        EXPECT_EQ(bytes_off(seen, whole), 0u) << c.what;
        if (c.under)
            EXPECT_GT(bytes_off(seen, dry), dry.size() / 100) << c.what;
        else
            EXPECT_EQ(bytes_off(seen, dry), 0u) << c.what;
    }
}

// Chunk and plant vertices leave out the far geometry's height blend and the horizon's card
// widening, chunk vertices the stalks' sway too: pipelines built with every step draw the same
// picture.
TEST_F(FramePicture, ChunkVerticesDrawTheSameWithoutTheStepsTheirMeshesNeverTake) {
    const std::vector<uint8_t> lean = render({});
    ASSERT_EQ(lean.size(), size_t(kFrameW) * kFrameH * 4);
    const uint32_t taken = surface_variant(true, true, true);
    std::vector<VkPipeline> replaced;
    const std::vector<uint8_t> morphing = render({}, nullptr, nullptr, [&](Renderer& r) {
        for (auto [slot, variants] : {std::pair{&PipelineSet::terrain, &r.pipelines.terrain_variants},
                                      std::pair{&PipelineSet::plants, &r.pipelines.plants_variants}}) {
            const auto rows = graphics_pipeline_table();
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [slot](const GraphicsPipelineRow& g) { return g.slot == slot; });
            ASSERT_NE(row, rows.end());
            PipelineDesc desc = pipeline_desc(*row, offscreen_display_format);
            EXPECT_FALSE(desc.far_geometry);
            EXPECT_FALSE(desc.horizon_cards);
            EXPECT_EQ(desc.stalk_sway, slot == &PipelineSet::plants);
            desc.far_geometry = true;
            desc.horizon_cards = true;
            desc.stalk_sway = true;
            desc.quiet_surface = true;
            desc.dry_surface = true;
            desc.glowless_surface = true;
            auto built = build_pipeline(ctx(), r.pipelines.layout, desc);
            ASSERT_TRUE(built.has_value()) << built.error().chain();
            // The renderer destroys what its set holds; the pipelines taken out are destroyed here.
            replaced.push_back(std::exchange((*variants)[taken], *built));
        }
    });
    for (VkPipeline p : replaced)
        vkDestroyPipeline(ctx().device, p, nullptr);
    ASSERT_EQ(morphing.size(), lean.size());
    EXPECT_EQ(bytes_off(morphing, lean), 0u);
    EXPECT_EQ(morphing, lean);
}

// A frame whose shadow maps are kept from the frame before still writes every timestamp, so its
// pass timings read back like those of a frame that draws the maps.
TEST_F(FramePicture, AFrameKeepingItsShadowMapsStillWritesEveryTimestamp) {
    auto made = create_renderer(ctx(), kFrameW, kFrameH, offscreen_display_format, {});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    r.view = world::view_range_of(5);  // the offscreen pictures' view
    ASSERT_NE(r.query_pool, VK_NULL_HANDLE) << "lavapipe has timestamps";
    auto target = rendu::create_render_target(ctx(), kFrameW, kFrameH, offscreen_display_format, false);
    ASSERT_TRUE(target.has_value());
    StreamingUpdate update = picture_chunk_update();
    StreamingUpdate none;
    std::vector<bool> redrawn;
    for (int frame = 0; frame < 4; ++frame) {
        auto stats =
            render_offscreen(r, ctx(), *target, nullptr, frame == 0 ? update : none, picture_scene());
        ASSERT_TRUE(stats.has_value()) << stats.error().chain();
        redrawn.push_back(stats->shadow_updated);
        EXPECT_TRUE(stats->gpu_ms.has_value() && stats->gpu_passes.has_value())
            << "frame " << frame << (stats->shadow_updated ? " (maps drawn)" : " (maps kept)");
    }
    // The first frame draws the maps; a still camera keeps them afterwards.
    EXPECT_TRUE(redrawn.front());
    EXPECT_FALSE(redrawn.back());
    rendu::destroy_render_target(ctx(), *target);
    destroy_renderer(r, ctx());
}

// Frames drawn as the window draws them, each slot waiting only for its own last frame, take
// their pass timings from the copy their slot's last frame made of the frame before it: the first
// two frames of a slot report none, the third reports the first one's timestamps exactly, also
// when the frames after the first draw the sky in the other order. The slots share the scene
// targets, also after a new size replaced them: the validation layer, which follows every image's
// layout from submission to submission, sees them right each time.
TEST_F(FramePicture, WindowFramesReportTheTimingsTheirSlotCopied) {
    auto made = create_renderer(ctx(), kFrameW, kFrameH, offscreen_display_format, {});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    r.view = world::view_range_of(5);  // the offscreen pictures' view
    ASSERT_NE(r.query_pool, VK_NULL_HANDLE) << "lavapipe has timestamps";
    auto target = rendu::create_render_target(ctx(), kFrameW, kFrameH, offscreen_display_format, false);
    ASSERT_TRUE(target.has_value());
    auto smaller =
        rendu::create_render_target(ctx(), kFrameW / 2, kFrameH / 2, offscreen_display_format, false);
    ASSERT_TRUE(smaller.has_value());
    StreamingUpdate update = picture_chunk_update();
    StreamingUpdate none;

    std::array<VkCommandPool, kFrameSlots> pools{};
    std::array<VkCommandBuffer, kFrameSlots> cmds{};
    std::array<VkFence, kFrameSlots> fences{};
    for (uint32_t k = 0; k < kFrameSlots; ++k)
        ASSERT_EQ(make_slot_commands(ctx(), pools[k], cmds[k], fences[k]), VK_SUCCESS);
    std::vector<RenderStats> frames;
    RenderStats first;  // the first frame's timings, read from its queries once it is done
    rendu::CibleRendu* drawn_into = &*target;
    for (uint32_t f = 0; f < 8; ++f) {
        const uint32_t k = f % kFrameSlots;
        ASSERT_EQ(vkWaitForFences(ctx().device, 1, &fences[k], VK_TRUE, UINT64_MAX), VK_SUCCESS);
        if (f == 5) {
            ASSERT_EQ(vkDeviceWaitIdle(ctx().device), VK_SUCCESS);
            ASSERT_TRUE(
                rebuild_world_gpu(r, ctx(), kFrameW / 2, kFrameH / 2, offscreen_display_format).has_value());
            drawn_into = &*smaller;
        }
        ASSERT_EQ(vkResetCommandBuffer(cmds[k], 0), VK_SUCCESS);
        ASSERT_EQ(begin_frame_commands(ctx(), cmds[k]), VK_SUCCESS);
        auto stats = render_frame(r, ctx(), k, cmds[k], drawn_into->image, drawn_into->view, picture_scene(),
                                  f == 0 ? update : none);
        ASSERT_TRUE(stats.has_value()) << stats.error().chain();
        frames.push_back(*stats);
        ASSERT_EQ(submit_slot_frame(ctx(), cmds[k], fences[k]), VK_SUCCESS);
        if (f == 0) {
            ASSERT_EQ(vkQueueWaitIdle(ctx().queue), VK_SUCCESS);
            read_gpu_timings(r, ctx(), 0, first);
            ASSERT_TRUE(first.gpu_passes.has_value());
            // The later frames draw the sky last, so the slot's next frame records in the other
            // order: the copy it makes must still be read in the order of the frame it holds.
            ASSERT_TRUE(sky_goes_first(r)) << "a small software frame draws the sky first";
            r.sky_first_pixels = 0;
        }
    }
    ASSERT_EQ(vkDeviceWaitIdle(ctx().device), VK_SUCCESS);
    for (uint32_t f = 0; f < 4; ++f)
        EXPECT_FALSE(frames[f].gpu_ms.has_value()) << "frame " << f << " has no copy to read yet";
    ASSERT_TRUE(frames[4].gpu_ms && frames[4].gpu_pass_ms && frames[4].gpu_passes);
    EXPECT_EQ(*frames[4].gpu_ms, *first.gpu_ms);
    EXPECT_EQ(*frames[4].gpu_pass_ms, *first.gpu_pass_ms);
    EXPECT_EQ(*frames[4].gpu_passes, *first.gpu_passes);
    EXPECT_GT(*frames[4].gpu_ms, 0.0f);

    for (uint32_t k = 0; k < kFrameSlots; ++k) {
        vkDestroyFence(ctx().device, fences[k], nullptr);
        vkDestroyCommandPool(ctx().device, pools[k], nullptr);
    }
    rendu::destroy_render_target(ctx(), *target);
    rendu::destroy_render_target(ctx(), *smaller);
    destroy_renderer(r, ctx());
}

// Window frames that count their passes report the counts their slot copied of its frame before
// (none in a slot's first two frames), the same fragments a pixel as an offscreen frame of the
// same still view reads from its own queries; once counting stops the frames report none. Counting
// one frame in n, the first frame after the start and every n-th one after it count, and only the
// frames whose slot copied a counted frame's counts report them, whichever slot that was.
TEST_F(FramePicture, WindowFramesCountTheirPassesFromTheirSlotsCopy) {
    auto made = create_renderer(ctx(), kFrameW, kFrameH, offscreen_display_format, {});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    r.view = world::view_range_of(5);
    auto target = rendu::create_render_target(ctx(), kFrameW, kFrameH, offscreen_display_format, false);
    ASSERT_TRUE(target.has_value());
    StreamingUpdate update = picture_chunk_update();
    StreamingUpdate none;
    // The chunk uploaded and the view settled before counting starts.
    for (int f = 0; f < 3; ++f)
        ASSERT_TRUE(render_offscreen(r, ctx(), *target, nullptr, f == 0 ? update : none, picture_scene()));

    std::array<VkCommandPool, kFrameSlots> pools{};
    std::array<VkCommandBuffer, kFrameSlots> cmds{};
    std::array<VkFence, kFrameSlots> fences{};
    for (uint32_t k = 0; k < kFrameSlots; ++k)
        ASSERT_EQ(make_slot_commands(ctx(), pools[k], cmds[k], fences[k]), VK_SUCCESS);
    const auto& names = pass_names();
    // Every frame; one in three, the counted frames taking each slot in turn; one in four, all in
    // one slot. The 12 frames then the offscreen one: the offscreen frame is counted in each.
    constexpr uint32_t kWindowFrames = 12;
    for (const uint32_t every : {1u, 3u, 4u}) {
        auto started = start_pass_statistics(r, ctx(), every);
        ASSERT_TRUE(started.has_value() && *started) << "lavapipe has pipeline statistics";
        std::vector<RenderStats> frames;
        std::vector<bool> counted;
        for (uint32_t f = 0; f < kWindowFrames; ++f) {
            const uint32_t k = f % kFrameSlots;
            ASSERT_EQ(vkWaitForFences(ctx().device, 1, &fences[k], VK_TRUE, UINT64_MAX), VK_SUCCESS);
            ASSERT_EQ(vkResetCommandBuffer(cmds[k], 0), VK_SUCCESS);
            ASSERT_EQ(begin_frame_commands(ctx(), cmds[k]), VK_SUCCESS);
            auto stats =
                render_frame(r, ctx(), k, cmds[k], target->image, target->view, picture_scene(), none);
            ASSERT_TRUE(stats.has_value()) << stats.error().chain();
            frames.push_back(*stats);
            counted.push_back(r.frames[k].statistics_recorded);
            EXPECT_EQ(counted.back(), f % every == 0) << "frame " << f << ", one in " << every;
            ASSERT_EQ(submit_slot_frame(ctx(), cmds[k], fences[k]), VK_SUCCESS);
        }
        ASSERT_EQ(vkDeviceWaitIdle(ctx().device), VK_SUCCESS);
        auto offscreen = render_offscreen(r, ctx(), *target, nullptr, none, picture_scene());
        ASSERT_TRUE(offscreen && offscreen->pass_overdraw && r.offscreen_counts) << "one in " << every;
        const std::array<float, 14> expected = *offscreen->pass_overdraw;
        for (uint32_t f = 0; f < frames.size(); ++f) {
            const bool reported = f >= 2 * kFrameSlots && counted[f - 2 * kFrameSlots];
            ASSERT_EQ(frames[f].pass_overdraw.has_value(), reported) << "frame " << f << ", one in " << every;
            if (!reported) continue;
            for (size_t p = 0; p < expected.size(); ++p) {
                const float got = (*frames[f].pass_overdraw)[p];
                if (std::isnan(expected[p]))
                    EXPECT_TRUE(std::isnan(got)) << names[p] << " in frame " << f << ", one in " << every;
                else
                    EXPECT_EQ(got, expected[p]) << names[p] << " in frame " << f << ", one in " << every;
            }
        }
        // The camera draws the sky and the display over every pixel at least once, the chunk some.
        const auto at = [&](std::string_view pass) {
            return expected[size_t(std::find(names.begin(), names.end(), pass) - names.begin())];
        };
        EXPECT_GE(at("display"), 1.0f);
        EXPECT_GT(at("terrain"), 0.0f);
        ASSERT_EQ(vkDeviceWaitIdle(ctx().device), VK_SUCCESS);
        stop_pass_statistics(r, ctx());
    }

    ASSERT_EQ(vkResetCommandBuffer(cmds[0], 0), VK_SUCCESS);
    ASSERT_EQ(begin_frame_commands(ctx(), cmds[0]), VK_SUCCESS);
    auto after = render_frame(r, ctx(), 0, cmds[0], target->image, target->view, picture_scene(), none);
    ASSERT_TRUE(after.has_value());
    EXPECT_FALSE(after->pass_overdraw.has_value()) << "counting stopped";
    ASSERT_EQ(submit_slot_frame(ctx(), cmds[0], fences[0]), VK_SUCCESS);
    ASSERT_EQ(vkDeviceWaitIdle(ctx().device), VK_SUCCESS);

    for (uint32_t k = 0; k < kFrameSlots; ++k) {
        vkDestroyFence(ctx().device, fences[k], nullptr);
        vkDestroyCommandPool(ctx().device, pools[k], nullptr);
    }
    rendu::destroy_render_target(ctx(), *target);
    destroy_renderer(r, ctx());
}

// A renderer that builds its variants and its rarely drawn pipelines when a frame first wants
// them draws the first frames through the whole pipelines or their stand-ins and, once what it
// asked for is built, the picture of one that built everything at once. It builds only what its frames draw
// through: while a quiet run of model parts waits for its quiet pipeline it asks for no page path of its own,
// which such runs never take once the quiet one is in; a view without glass builds no glass.
TEST_F(FramePicture, PipelinesBuiltWhenFirstWantedDrawTheSamePicture) {
    // The picture after the chunk is in and one more frame, and what the renderer built.
    auto draw = [&](bool on_demand, const std::function<void(const PipelineSet&)>& check) {
        RendererOptions options;
        options.variants_on_demand = on_demand;
        std::vector<uint8_t> px;
        auto made = create_renderer(ctx(), kFrameW, kFrameH, offscreen_display_format, options);
        EXPECT_TRUE(made.has_value()) << made.error().chain();
        if (!made) return px;
        Renderer& r = *made;
        r.view = world::view_range_of(5);  // the offscreen pictures' view
        auto target = rendu::create_render_target(ctx(), kFrameW, kFrameH, offscreen_display_format, false);
        const uint64_t colour = uint64_t(kFrameW) * kFrameH * 4;
        auto readback =
            rendu::create_buffer(ctx(), 2 * colour, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        EXPECT_TRUE(target.has_value() && readback.has_value());
        if (!target || !readback) return px;
        StreamingUpdate update = picture_chunk_update();
        StreamingUpdate none;
        for (int frame = 0; frame < 5; ++frame) {
            auto stats =
                render_offscreen(r, ctx(), *target, &*readback, frame == 0 ? update : none, picture_scene());
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            // The next frame takes every pipeline this one asked for.
            take_built_variants(r.pipelines, true);
        }
        auto bytes = rendu::read_buffer_bytes(*readback, ctx(), colour);
        EXPECT_TRUE(bytes.has_value());
        if (bytes) px.assign(bytes->begin(), bytes->end());
        check(r.pipelines);
        rendu::destroy_buffer(*readback, ctx());
        rendu::destroy_render_target(ctx(), *target);
        destroy_renderer(r, ctx());
        return px;
    };
    const std::vector<uint8_t> eager = draw(false, [](const PipelineSet&) {});
    const std::vector<uint8_t> later = draw(true, [](const PipelineSet& set) {
        EXPECT_NE(set.terrain_variants[surface_variant(true, true, true)], VK_NULL_HANDLE);
        EXPECT_GT(std::count_if(set.model_pages_still.begin(), set.model_pages_still.end(),
                                [](VkPipeline p) { return p != VK_NULL_HANDLE; }),
                  0)
            << "the sea creatures are drawn as quiet parts";
        EXPECT_EQ(std::count_if(set.model_pages.begin(), set.model_pages.end(),
                                [](VkPipeline p) { return p != VK_NULL_HANDLE; }),
                  0)
            << "no page path of the whole model surface";
        for (const VkPipeline p : {set.glass, set.front_glass, set.glass_models, set.front_glass_models})
            EXPECT_EQ(p, VK_NULL_HANDLE) << "no glass in view";
        // A daytime view in fair weather draws through the stand-ins alone.
        for (const VkPipeline p : {set.terrain, set.plants, set.grass, set.sky, set.display, set.far_voxels})
            EXPECT_EQ(p, VK_NULL_HANDLE) << "no whole surface, sky, display or far-voxel pipeline";
    });
    ASSERT_FALSE(eager.empty());
    EXPECT_TRUE(later == eager) << "the picture of the pipelines built at once";
}

// The weather turns beyond a fair cover and back while frames are in flight in both slots, each
// slot waiting only for its own last frame as the window's do. A renderer that builds its variants
// when first wanted, and lets those left behind go as soon as no running frame holds them,
// destroys the quiet, dry model pipelines and surface stand-in once the cloudy frames draw through
// the quiet, wet ones, and the model ones in turn once the fair frames come back; the validation layer
// reports a pipeline destroyed while a submitted frame still uses it. Each weather's last picture is the one
// of a renderer that built everything at once, and so is every picture after the turn back, drawn while the
// pipelines destroyed before are built again.
TEST_F(FramePicture, VariantsAWeatherLeftBehindGoAndComeBackWithTheSamePictures) {
    constexpr std::array<float, 3> covers{0.25f, 0.8f, 0.25f};
    constexpr uint32_t kTurnFrames = 8;
    const uint64_t bytes = uint64_t(kFrameW) * kFrameH * 4;
    auto built = [](const auto& slots) {
        return std::count_if(slots.begin(), slots.end(), [](VkPipeline p) { return p != VK_NULL_HANDLE; });
    };
    // Every frame's picture, in order; `check` sees the set after each weather's frames.
    auto frames = [&](bool on_demand, const std::function<void(size_t, const PipelineSet&)>& check) {
        std::vector<std::vector<uint8_t>> out;
        RendererOptions options;
        options.variants_on_demand = on_demand;
        auto made = create_renderer(ctx(), kFrameW, kFrameH, offscreen_display_format, options);
        EXPECT_TRUE(made.has_value()) << made.error().chain();
        if (!made) return out;
        Renderer& r = *made;
        r.view = world::view_range_of(5);  // the offscreen pictures' view
        r.light_field.settle = true;
        r.variant_retirement = {0.0, 0.0};
        std::array<rendu::CibleRendu, kFrameSlots> targets{};
        std::array<rendu::Tampon, kFrameSlots> readbacks{};
        std::array<VkCommandPool, kFrameSlots> pools{};
        std::array<VkCommandBuffer, kFrameSlots> cmds{};
        std::array<VkFence, kFrameSlots> fences{};
        for (uint32_t k = 0; k < kFrameSlots; ++k) {
            auto target =
                rendu::create_render_target(ctx(), kFrameW, kFrameH, offscreen_display_format, false);
            auto readback = rendu::create_buffer(
                ctx(), bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
            EXPECT_TRUE(target.has_value() && readback.has_value());
            if (!target || !readback) return out;
            targets[k] = *target;
            readbacks[k] = *readback;
            EXPECT_EQ(make_slot_commands(ctx(), pools[k], cmds[k], fences[k]), VK_SUCCESS);
        }
        auto read = [&](uint32_t k) {
            auto px = rendu::read_buffer_bytes(readbacks[k], ctx(), bytes);
            EXPECT_TRUE(px.has_value());
            if (px) out.emplace_back(px->begin(), px->end());
        };
        StreamingUpdate update = picture_chunk_update();
        StreamingUpdate none;
        uint32_t f = 0;
        for (size_t turn = 0; turn < covers.size(); ++turn) {
            set_sky_override(r, 158.0f, {covers[turn], 0.0f, 0.0f, 0.0f});
            for (uint32_t i = 0; i < kTurnFrames; ++i, ++f) {
                const uint32_t k = f % kFrameSlots;
                EXPECT_EQ(vkWaitForFences(ctx().device, 1, &fences[k], VK_TRUE, UINT64_MAX), VK_SUCCESS);
                if (f >= kFrameSlots) read(k);
                EXPECT_EQ(vkResetCommandBuffer(cmds[k], 0), VK_SUCCESS);
                EXPECT_EQ(begin_frame_commands(ctx(), cmds[k]), VK_SUCCESS);
                auto stats = render_frame(r, ctx(), k, cmds[k], targets[k].image, targets[k].view,
                                          picture_scene(), f == 0 ? update : none);
                EXPECT_TRUE(stats.has_value()) << stats.error().chain();
                record_colour_copy(cmds[k], targets[k].image, kFrameW, kFrameH, readbacks[k].buffer);
                EXPECT_EQ(submit_slot_frame(ctx(), cmds[k], fences[k]), VK_SUCCESS);
                // The next frame takes every pipeline this one let be built.
                take_built_variants(r.pipelines, true);
            }
            check(turn, r.pipelines);
        }
        EXPECT_EQ(vkDeviceWaitIdle(ctx().device), VK_SUCCESS);
        for (uint32_t k = f; k < f + kFrameSlots; ++k)
            read(k % kFrameSlots);
        for (uint32_t k = 0; k < kFrameSlots; ++k) {
            vkDestroyFence(ctx().device, fences[k], nullptr);
            vkDestroyCommandPool(ctx().device, pools[k], nullptr);
            rendu::destroy_buffer(readbacks[k], ctx());
            rendu::destroy_render_target(ctx(), targets[k]);
        }
        destroy_renderer(r, ctx());
        return out;
    };
    const auto eager = frames(false, [](size_t, const PipelineSet&) {});
    const auto later = frames(true, [&](size_t turn, const PipelineSet& set) {
        const bool cloudy = covers[turn] > 0.37f;
        SCOPED_TRACE(turn);
        EXPECT_EQ(built(set.model_pages_still) == 0, cloudy) << "the quiet, dry model pipelines";
        EXPECT_EQ(built(set.model_pages_quiet) == 0, !cloudy) << "the quiet, wet model pipelines";
        // The dry surface stand-in goes while the quiet, wet variant draws for it, and is built again
        // after the turn back; the quiet, wet one stays, as nothing built draws its frames.
        EXPECT_EQ(set.terrain_variants[surface_variant(true, true, true)] == VK_NULL_HANDLE, cloudy);
        if (turn > 0) EXPECT_NE(set.terrain_variants[surface_variant(true, false, true)], VK_NULL_HANDLE);
    });
    ASSERT_EQ(eager.size(), covers.size() * kTurnFrames);
    ASSERT_EQ(later.size(), eager.size());
    for (size_t turn = 0; turn < covers.size(); ++turn) {
        const size_t last = (turn + 1) * kTurnFrames - 1;
        EXPECT_TRUE(later[last] == eager[last]) << "the last picture of weather " << turn;
    }
    EXPECT_TRUE(eager[kTurnFrames - 1] != eager[2 * kTurnFrames - 1]) << "the clouds show";
    for (size_t f = 2 * kTurnFrames; f < eager.size(); ++f)
        EXPECT_TRUE(later[f] == eager[f]) << "frame " << f << ", after the turn back";
}

// The same pictures with the validation layer's synchronisation checks on, also across
// submissions: the layer reports any command that touches an image while an earlier one on the
// queue, in this command buffer or an earlier one, may still be using it.
class SynchronisedFramePicture : public FramePicture {
    rendu_test::ScopedEnv sync_{"VK_LAYER_ENABLES",
                                "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT:"
                                "VALIDATION_CHECK_ENABLE_SYNCHRONIZATION_VALIDATION_QUEUE_SUBMIT"};

protected:
    static constexpr uint32_t kFrames = 8;

    // The pictures of `kFrames` frames of the `views` in turn, one slot each, every frame copying
    // its picture out at its end: by slot, in frame order. In flight each slot waits only for its
    // own last frame, as the window does; otherwise each frame is done before the next is recorded.
    std::array<std::vector<std::vector<uint8_t>>, kFrameSlots> pictures(
        const std::array<SceneInput, kFrameSlots>& views, bool in_flight) {
        std::array<std::vector<std::vector<uint8_t>>, kFrameSlots> out;
        auto made = create_renderer(ctx(), kFrameW, kFrameH, offscreen_display_format, {});
        EXPECT_TRUE(made.has_value()) << made.error().chain();
        if (!made) return out;
        Renderer& r = *made;
        r.view = world::view_range_of(5);  // the offscreen pictures' view
        // The light field settles each frame so that a view drawn again shows the same pixels.
        r.light_field.settle = true;
        const uint64_t bytes = uint64_t(kFrameW) * kFrameH * 4;
        std::array<rendu::CibleRendu, kFrameSlots> targets{};
        std::array<rendu::Tampon, kFrameSlots> readbacks{};
        std::array<VkCommandPool, kFrameSlots> pools{};
        std::array<VkCommandBuffer, kFrameSlots> cmds{};
        std::array<VkFence, kFrameSlots> fences{};
        for (uint32_t k = 0; k < kFrameSlots; ++k) {
            auto target =
                rendu::create_render_target(ctx(), kFrameW, kFrameH, offscreen_display_format, false);
            EXPECT_TRUE(target.has_value());
            auto readback = rendu::create_buffer(
                ctx(), bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
            EXPECT_TRUE(readback.has_value());
            if (!target || !readback) return out;
            targets[k] = *target;
            readbacks[k] = *readback;
            EXPECT_EQ(make_slot_commands(ctx(), pools[k], cmds[k], fences[k]), VK_SUCCESS);
        }
        StreamingUpdate update = picture_chunk_update();
        StreamingUpdate none;
        for (uint32_t f = 0; f < kFrames + kFrameSlots; ++f) {
            const uint32_t k = f % kFrameSlots;
            EXPECT_EQ(vkWaitForFences(ctx().device, 1, &fences[k], VK_TRUE, UINT64_MAX), VK_SUCCESS);
            // The slot's last frame is done: its picture can be read.
            if (f >= kFrameSlots) {
                auto px = rendu::read_buffer_bytes(readbacks[k], ctx(), bytes);
                EXPECT_TRUE(px.has_value());
                if (px) out[k].emplace_back(px->begin(), px->end());
            }
            if (f >= kFrames) continue;
            EXPECT_EQ(vkResetCommandBuffer(cmds[k], 0), VK_SUCCESS);
            EXPECT_EQ(begin_frame_commands(ctx(), cmds[k]), VK_SUCCESS);
            auto stats = render_frame(r, ctx(), k, cmds[k], targets[k].image, targets[k].view, views[k],
                                      f == 0 ? update : none);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            record_colour_copy(cmds[k], targets[k].image, kFrameW, kFrameH, readbacks[k].buffer);
            EXPECT_EQ(submit_slot_frame(ctx(), cmds[k], fences[k]), VK_SUCCESS);
            if (!in_flight) EXPECT_EQ(vkQueueWaitIdle(ctx().queue), VK_SUCCESS);
        }
        EXPECT_EQ(vkDeviceWaitIdle(ctx().device), VK_SUCCESS);
        for (uint32_t k = 0; k < kFrameSlots; ++k) {
            vkDestroyFence(ctx().device, fences[k], nullptr);
            vkDestroyCommandPool(ctx().device, pools[k], nullptr);
            rendu::destroy_buffer(readbacks[k], ctx());
            rendu::destroy_render_target(ctx(), targets[k]);
        }
        destroy_renderer(r, ctx());
        return out;
    }
};

// The two frame slots share one scene colour and depth pair. Frames of two different views go to
// the slots in turn. No frame may clear or draw the pair before the frame before it on the queue,
// of the other slot, has read it for its exposure and display: the layer finds no hazard, and the
// frames in flight give the same bytes as the same frames drawn one at a time, each view's own
// picture, the same each time it comes round once the chunk is in.
TEST_F(SynchronisedFramePicture, FramesInFlightInBothSlotsEachShowTheirOwnView) {
    // Slot 0 looks down over the ground, slot 1 up the other way into the sky.
    std::array<SceneInput, kFrameSlots> views{picture_scene(), picture_scene()};
    views[1].target = views[1].eye + glm::vec3(0.3f, 0.35f, 1.0f);
    const auto in_flight = pictures(views, true);
    const auto one_at_a_time = pictures(views, false);
    for (uint32_t k = 0; k < kFrameSlots; ++k) {
        ASSERT_EQ(in_flight[k].size(), kFrames / kFrameSlots);
        ASSERT_EQ(one_at_a_time[k].size(), kFrames / kFrameSlots);
        for (size_t i = 0; i < in_flight[k].size(); ++i)
            EXPECT_EQ(in_flight[k][i], one_at_a_time[k][i]) << "slot " << k << ", round " << i;
        const auto& last = in_flight[k].back();
        EXPECT_EQ(last, in_flight[k][in_flight[k].size() - 2]) << "slot " << k << " shows its view each time";
        EXPECT_NE(last, in_flight[1 - k].back()) << "slot " << k << " shows its own view";
    }
}

}  // namespace
}  // namespace mf::gpu
