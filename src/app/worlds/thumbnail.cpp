// World thumbnails: camera placement, the offscreen render, the crop and shrink, and the PNG file.
#include "app/worlds/thumbnail.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <numbers>

#include "app/play/open_world.h"
#include "app/window/drawing.h"
#include "app/window/graphics.h"
#include "app/worlds/saves.h"
#include "base/files.h"
#include "base/heap_trim.h"
#include "base/log.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/models/world_parts.h"
#include "probe/shared/shots.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "rendu/ressources.h"
#include "world/stream/scene_view.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

// ⌊v⌋ as a 32-bit integer, saturating; NaN gives 0.
int32_t floor_column(float v) {
    if (std::isnan(v)) return 0;
    const double f = std::floor(static_cast<double>(v));
    if (f <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (f >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(f);
}

}  // namespace

ThumbnailCamera thumbnail_camera(const ColumnHeight& height, glm::vec3 position) {
    const float x = position.x;
    const float z = position.z;
    auto raw = [&](float px, float pz) { return height(floor_column(px), floor_column(pz)); };
    // Below sea-floor depth the ground counts as 3.
    auto ground = [](int32_t g) { return g < 4 ? 3 : g; };
    int32_t top = std::numeric_limits<int32_t>::min();
    for (int dx = -24; dx <= 24; dx += 8)
        for (int dz = -24; dz <= 24; dz += 8)
            top = std::max(top, ground(raw(x + static_cast<float>(dx), z + static_cast<float>(dz))));
    const float y = static_cast<float>(std::min<int64_t>(int64_t{top} + 42, 1270));

    float best_score = -std::numeric_limits<float>::infinity();
    float best_c = 1.0f;
    float best_s = 0.0f;
    for (int k = 0; k < 16; ++k) {
        const float a = static_cast<float>(k) * 0.0625f * 2.0f * std::numbers::pi_v<float>;
        const float c = std::cos(a);
        const float s = std::sin(a);
        int water = 0;
        float blocked = 400.0f;
        bool found = false;
        double sum = 0.0;
        double sum2 = 0.0;
        for (int i = 1; i <= 33; ++i) {
            const float d = 12.0f * static_cast<float>(i);
            const int32_t g = raw(x + c * d, z + s * d);
            const int32_t gp = ground(g);
            if (g < 3) ++water;
            if (!found && static_cast<float>(gp) > y - 4.0f - 0.05f * d) {
                blocked = d;
                found = true;
            }
            sum += gp;
            sum2 += double(gp) * gp;
        }
        const double mean = sum / 33.0;
        const float sigma = static_cast<float>(std::sqrt(std::max(sum2 / 33.0 - mean * mean, 0.0)));
        const float w = static_cast<float>(water) / 33.0f;
        const float score = std::max(1.0f - 2.0f * std::abs(w - 0.4f), 0.0f) * 0.8f +
                            2.0f * blocked / 400.0f + std::min(sigma / 15.0f, 1.0f) * 0.5f;
        // Only a strictly better score replaces the earlier direction.
        if (score > best_score) {
            best_score = score;
            best_c = c;
            best_s = s;
        }
    }
    ThumbnailCamera camera;
    camera.eye = {x - 18.0f * best_c, y, z - 18.0f * best_s};
    camera.target = camera.eye + 100.0f * glm::vec3(0.9781476f * best_c, -0.2079117f, 0.9781476f * best_s);
    camera.fov_y = 1.2217305f;
    return camera;
}

ThumbnailCamera thumbnail_camera(const world::World& world, glm::vec3 position) {
    return thumbnail_camera([&world](int32_t x, int32_t z) { return world::world_height_at(world, x, z); },
                            position);
}

std::vector<models::PosedPart> gather_thumbnail_scene(const world::World& world,
                                                      const ThumbnailCamera& camera, float time) {
    std::vector<models::PosedPart> parts;
    parts.reserve(256);
    world::SceneView view = world::scene_view_of(world);
    if (view.ground_decor) view.ground_decor(camera.eye, parts);
    gpu::gather_tree_parts(view, camera.eye, camera.target, camera.fov_y, kThumbnailWidth * 4,
                           kThumbnailHeight * 4, time, parts);
    // The crops and gulls (and Hell's fires) last; the ground props are in already.
    view.ground_decor = nullptr;
    gpu::gather_world_parts(view, camera.eye, time, parts);
    return parts;
}

namespace {

// The image, its memory and view, the readback buffer and the command pool of one render, all
// released when it ends, on every path.
struct OffscreenTarget {
    const rendu::Contexte& ctx;
    rendu::CibleRendu target;
    std::optional<rendu::Tampon> buffer;
    VkCommandPool pool = VK_NULL_HANDLE;
    ~OffscreenTarget() {
        if (pool) vkDestroyCommandPool(ctx.device, pool, nullptr);
        if (buffer) rendu::destroy_buffer(*buffer, ctx);
        rendu::destroy_render_target(ctx, target);
    }
};

Error vk_error(VkResult r, std::string what) {
    return Error(rendu::result_text(r)).with_gpu_result(r).context(std::move(what));
}

}  // namespace

Result<CapturedImage> render_thumbnail_image(const rendu::Contexte& ctx, gpu::Renderer& renderer,
                                             uint32_t slot, uint32_t width, uint32_t height, VkFormat format,
                                             const ThumbnailView& view) {
    CapturedImage out;
    out.width = width;
    out.height = height;
    switch (format) {
        case VK_FORMAT_R8G8B8A8_UNORM:
        case VK_FORMAT_R8G8B8A8_SRGB:
            out.bgr = false;
            break;
        case VK_FORMAT_B8G8R8A8_UNORM:
        case VK_FORMAT_B8G8R8A8_SRGB:
            out.bgr = true;
            break;
        default:
            return fail("Thumbnail: unsupported colour format " + rendu::format_name(format));
    }
    if (width == 0 || height == 0) return fail("Thumbnail: the window has no pixels");
    if (VkResult r = vkDeviceWaitIdle(ctx.device); r != VK_SUCCESS)
        return fail(vk_error(r, "Thumbnail wait"));

    OffscreenTarget t{ctx};
    auto target = rendu::create_display_target(ctx, width, height, format);
    if (!target) return fail(from_rendu(target.error()).context("Thumbnail target"));
    t.target = *target;

    const uint64_t bytes = uint64_t{width} * height * 4;
    auto buffer =
        rendu::create_buffer(ctx, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (!buffer) return fail(from_rendu(buffer.error()).context("Thumbnail readback"));
    t.buffer = *buffer;

    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool_info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool_info.queueFamilyIndex = ctx.queue_family;
    if (VkResult r = vkCreateCommandPool(ctx.device, &pool_info, nullptr, &t.pool); r != VK_SUCCESS)
        return fail(vk_error(r, "Thumbnail commands"));
    VkCommandBufferAllocateInfo cmd_info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    cmd_info.commandPool = t.pool;
    cmd_info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    cmd_info.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    if (VkResult r = vkAllocateCommandBuffers(ctx.device, &cmd_info, &cmd); r != VK_SUCCESS)
        return fail(vk_error(r, "Thumbnail commands"));
    if (VkResult r = gpu::begin_frame_commands(ctx, cmd); r != VK_SUCCESS)
        return fail(vk_error(r, "Thumbnail commands"));

    gpu::SceneInput scene;
    scene.eye = view.camera.eye;
    scene.target = view.camera.target;
    scene.fov_y = view.camera.fov_y;
    scene.day_clock = view.day_clock;
    scene.parts = view.parts;
    // The eye stands in the air above the ground: the display reads a value above 0.5 as under water.
    scene.camera_w = 0.0f;
    scene.state_byte = 0;
    gpu::StreamingUpdate empty;
    auto stats = gpu::render_frame(renderer, ctx, slot, cmd, t.target.image, t.target.view, scene, empty);
    if (!stats) return fail(from_rendu(stats.error()).context("Thumbnail frame"));

    gpu::record_colour_copy(cmd, t.target.image, width, height, t.buffer->buffer);
    if (VkResult r = vkEndCommandBuffer(cmd); r != VK_SUCCESS) return fail(vk_error(r, "Thumbnail commands"));
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    if (VkResult r = vkQueueSubmit(ctx.queue, 1, &submit, VK_NULL_HANDLE); r != VK_SUCCESS)
        return fail(vk_error(r, "Thumbnail submit"));
    if (VkResult r = vkQueueWaitIdle(ctx.queue); r != VK_SUCCESS)
        return fail(vk_error(r, "Thumbnail submit"));
    vkDestroyCommandPool(ctx.device, t.pool, nullptr);
    t.pool = VK_NULL_HANDLE;
    auto read = rendu::read_buffer_bytes(*t.buffer, ctx, bytes);
    if (!read) return fail(from_rendu(read.error()).context("Thumbnail readback"));
    out.bytes = std::move(*read);
    return out;
}

std::vector<uint8_t> shrink_to_thumbnail(const CapturedImage& image) {
    std::vector<uint8_t> out(kThumbnailBytes, 255);
    const uint64_t w = image.width;
    const uint64_t h = image.height;
    if (w == 0 || h == 0 || image.bytes.size() < w * h * 4) return out;
    uint64_t cw, ch;
    if (h * 16 < w * 9) {
        cw = h * 16 / 9;
        ch = h;
    } else {
        cw = w;
        ch = w * 9 / 16;
    }
    const uint64_t ox = (w - cw) / 2;
    const uint64_t oy = (h - ch) / 2;
    for (uint64_t t = 0; t < kThumbnailHeight; ++t) {
        const uint64_t y0 = oy + ch * t / kThumbnailHeight;
        const uint64_t y1 = std::min(std::max(oy + ch * (t + 1) / kThumbnailHeight, y0 + 1), h);
        for (uint64_t u = 0; u < kThumbnailWidth; ++u) {
            const uint64_t x0 = ox + cw * u / kThumbnailWidth;
            const uint64_t x1 = std::min(std::max(ox + cw * (u + 1) / kThumbnailWidth, x0 + 1), w);
            uint64_t sum[3] = {0, 0, 0};
            uint64_t count = 0;
            for (uint64_t y = y0; y < y1; ++y)
                for (uint64_t x = x0; x < x1; ++x) {
                    const uint8_t* p = image.bytes.data() + (y * w + x) * 4;
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++count;
                }
            uint8_t* o = out.data() + (t * kThumbnailWidth + u) * 4;
            for (int c = 0; c < 3; ++c)
                o[c] = count ? static_cast<uint8_t>(sum[c] / count) : 0;
            if (image.bgr) std::swap(o[0], o[2]);
        }
    }
    return out;
}

Result<std::vector<uint8_t>> render_thumbnail(const rendu::Contexte& ctx, gpu::Renderer& renderer,
                                              uint32_t slot, uint32_t width, uint32_t height, VkFormat format,
                                              const ThumbnailView& view) {
    auto image = render_thumbnail_image(ctx, renderer, slot, width, height, format, view);
    if (!image) return fail(std::move(image.error()));
    return shrink_to_thumbnail(*image);
}

Result<void> write_thumbnail_png(const std::filesystem::path& path, std::span<const uint8_t> rgba) {
    if (rgba.size() != kThumbnailBytes) return fail("Thumbnail: the picture is not 320 × 180 RGBA");
    return probe::write_rgba_png(path, rgba, kThumbnailWidth, kThumbnailHeight);
}

std::vector<uint8_t> rgb_to_rgba(std::span<const uint8_t> rgb) {
    std::vector<uint8_t> out;
    out.reserve(rgb.size() / 3 * 4);
    for (size_t i = 0; i + 3 <= rgb.size(); i += 3) {
        out.insert(out.end(), rgb.begin() + static_cast<ptrdiff_t>(i),
                   rgb.begin() + static_cast<ptrdiff_t>(i + 3));
        out.push_back(255);
    }
    return out;
}

std::optional<ThumbnailImage> read_thumbnail_rgba(const std::filesystem::path& path) {
    // The decoder's own limits bound the picture; the file is read whole first.
    auto text = base::read_file_text(path, uint64_t{64} << 20);
    if (!text || !*text) return std::nullopt;
    const std::string& bytes = **text;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    const bool colour_map = image.format & PNG_FORMAT_FLAG_COLORMAP;
    const bool rgb = image.format == PNG_FORMAT_RGB;
    const bool rgba = image.format == PNG_FORMAT_RGBA;
    if (colour_map || (!rgb && !rgba)) {
        png_image_free(&image);
        return std::nullopt;
    }
    ThumbnailImage out{image.width, image.height, {}};
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    out.rgba = rgb ? rgb_to_rgba(pixels) : std::move(pixels);
    return out;
}

void close_world_with_thumbnail(App& app) {
    const auto path = open_world_thumbnail_path(app);
    const world::World* world = open_world(app);
    game::Game* game = open_game(app);
    if (!path || !world || !game || !app.world) {
        app.world.reset();
        return;
    }
    if (!app.graphics || !app.graphics->renderer || !app.graphics->context) {
        base::log("World thumbnail: Selvane renderer is unavailable");
        app.world.reset();
        return;
    }
    Graphics& g = *app.graphics;
    const ThumbnailCamera camera = thumbnail_camera(*world, player_of(*game).position);
    ThumbnailView view;
    view.camera = camera;
    view.day_clock = static_cast<float>(app.world->clock);
    view.parts = gather_thumbnail_scene(*world, camera, view.day_clock);
    // The renderer keeps per-view scratch; the picture's view is a new one either way.
    hand_view_setting(app, *g.renderer);
    // The frame reads only the renderer's own copies from here on. The world closes first and its
    // pages go back to the system before the device bins the picture's frame: seen from above, that
    // frame has several times the triangles of a frame in play, and the process peaks there.
    app.world.reset();
    base::trim_heap();
    auto pixels = render_thumbnail(*g.context, *g.renderer, static_cast<uint32_t>(g.slot), g.screen.width,
                                   g.screen.height, g.screen.format, view);
    if (!pixels) {
        base::log("World thumbnail: {}", pixels.error().chain());
        return;
    }
    if (auto written = write_thumbnail_png(*path, *pixels); !written) {
        base::log("World thumbnail: {}", written.error().chain());
        return;
    }
    base::log("[save] world thumbnail written to {}", path->string());
}

}  // namespace mf::app
