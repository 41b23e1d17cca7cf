#pragma once
// World thumbnails: a 320 × 180 picture of the open world's landscape, rendered offscreen from a
// camera placed over the player's surroundings and written beside the world's save. The worlds
// list shows it next to the world.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "models/posed_part.h"
#include "world/stream/world_fwd.h"

namespace rendu {
struct Contexte;
}
namespace mf::gpu {
struct Renderer;
}
namespace mf::app {

struct App;

inline constexpr uint32_t kThumbnailWidth = 320;
inline constexpr uint32_t kThumbnailHeight = 180;
inline constexpr uint64_t kThumbnailBytes = uint64_t{kThumbnailWidth} * kThumbnailHeight * 4;

struct ThumbnailCamera {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f, 0.0f, -1.0f};
    float fov_y = 1.2217305f;  // 70°
};

// What the caller fills for one picture.
struct ThumbnailView {
    ThumbnailCamera camera;
    std::vector<models::PosedPart> parts;
    float day_clock = 0.0f;
};

// A read-back frame: rows from the top, four bytes a pixel in the target's order.
struct CapturedImage {
    std::vector<uint8_t> bytes;
    uint32_t width = 0;
    uint32_t height = 0;
    bool bgr = false;
};

// The column height the camera placement reads (the world's surface height of a block column).
using ColumnHeight = std::function<int32_t(int32_t x, int32_t z)>;

// The camera over (x, z) of `position`: above the highest ground near it, looking 12° down along
// the best of 16 directions (water near 40 %, a far open view, rough ground); direction 0 on ties.
ThumbnailCamera thumbnail_camera(const ColumnHeight& height, glm::vec3 position);
ThumbnailCamera thumbnail_camera(const world::World& world, glm::vec3 position);

// The ground props, trees, crops and gulls around the camera's eye at `time`.
std::vector<models::PosedPart> gather_thumbnail_scene(const world::World& world,
                                                      const ThumbnailCamera& camera, float time);

// Renders `view` offscreen in the renderer's frame slot `slot` into a width × height image of the
// window's colour format and reads it back. Only the 8-bit RGBA and BGRA formats are taken.
Result<CapturedImage> render_thumbnail_image(const rendu::Contexte& ctx, gpu::Renderer& renderer,
                                             uint32_t slot, uint32_t width, uint32_t height, VkFormat format,
                                             const ThumbnailView& view);

// The captured frame cropped to 16:9 about its centre and shrunk by block means to 320 × 180 RGBA
// (always red first, alpha 255).
std::vector<uint8_t> shrink_to_thumbnail(const CapturedImage& image);

// render_thumbnail_image, then shrink_to_thumbnail.
Result<std::vector<uint8_t>> render_thumbnail(const rendu::Contexte& ctx, gpu::Renderer& renderer,
                                              uint32_t slot, uint32_t width, uint32_t height, VkFormat format,
                                              const ThumbnailView& view);

// Writes the 320 × 180 RGBA thumbnail as a PNG at `path`, through a temporary file renamed over it.
Result<void> write_thumbnail_png(const std::filesystem::path& path, std::span<const uint8_t> rgba);

struct ThumbnailImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};
// An RGB or RGBA PNG as RGBA; none for a missing file, a broken PNG or any other colour type.
std::optional<ThumbnailImage> read_thumbnail_rgba(const std::filesystem::path& path);

// Every three bytes become those three and 255.
std::vector<uint8_t> rgb_to_rgba(std::span<const uint8_t> rgb);

// Closes the open world, taking its picture on the way and writing it beside its save
// ("wilderness-<key>.png"): the scene is gathered from the world, then the world closes and the
// frame is drawn from the renderer's copies. A failure is logged as "World thumbnail: …" and the
// world closes all the same. No picture without a world with a save session; call it only once
// that world is saved.
void close_world_with_thumbnail(App& app);

}  // namespace mf::app
