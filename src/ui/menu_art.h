#pragma once
// The menus' embedded pictures: decoded and uploaded once per context the first time a screen
// asks, then shared. The one image decoder of the interface (PNG or WebP to RGBA) lives here.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/context.h"

namespace mf::ui {

// Premultiplied RGBA pixels.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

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
std::optional<RgbaImage> decode_menu_image(std::span<const std::byte> bytes);

// The loading screen's ranger picture, uploaded once per context.
Texture loading_ranger(UiContext& ctx);

}  // namespace mf::ui
