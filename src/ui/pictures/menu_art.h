#pragma once
// The menus' embedded pictures: decoded and uploaded once per context the first time a screen
// asks, then shared. The one image decoder of the interface (PNG or WebP to RGBA) lives here.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/toolkit/context.h"

namespace mf::ui {

// Premultiplied RGBA pixels.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};
// Unmultiplied RGBA bytes to premultiplied, in place.
void premultiply(std::span<uint8_t> px);

struct MenuArt {
    Texture bg_play;
    Texture card_solo;
    Texture card_multi;
    Texture header_create;
    std::vector<std::pair<std::string, Texture>> tiles;
    Texture tile(std::string_view name) const;
};

std::shared_ptr<MenuArt> menu_art(UiContext& ctx);
// Decodes `bytes`; a failure gives the flat dark blue 1 × 1 picture. Uploaded as "tovalin-" + name.
Texture load_menu_texture(UiContext& ctx, std::string_view name, std::span<const std::byte> bytes);
// Each (name, image bytes) in order loaded with `load_menu_texture`, recorded as (name, texture)
// in the same order.
using NamedImage = std::pair<std::string_view, std::span<const std::byte>>;
std::vector<std::pair<std::string, Texture>> load_named_textures(UiContext& ctx,
                                                                 std::span<const NamedImage> images);
// A picture whose header states more than `max_pixels` pixels, or a side over 16384 (the largest
// texture the device takes), is refused before anything is allocated for it.
inline constexpr uint64_t kMaxMenuImagePixels = uint64_t{4096} * 4096;
std::optional<RgbaImage> decode_menu_image(std::span<const std::byte> bytes,
                                           uint64_t max_pixels = kMaxMenuImagePixels);

// A world's thumbnail from the worlds folder: none when it is missing, larger than 8 MiB, states
// more than 2048 × 2048 pixels or does not decode.
inline constexpr uint64_t kMaxThumbnailBytes = uint64_t{8} << 20;
inline constexpr uint64_t kMaxThumbnailPixels = uint64_t{2048} * 2048;
std::optional<RgbaImage> read_world_thumbnail(const std::filesystem::path& path);

// The loading screen's ranger picture, uploaded once per context.
Texture loading_ranger(UiContext& ctx);

}  // namespace mf::ui
