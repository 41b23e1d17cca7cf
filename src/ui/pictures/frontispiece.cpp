#include "ui/pictures/frontispiece.h"

#include <png.h>

#include <algorithm>

#include "base/panic.h"
#include "embedded/map_icon_battle.h"
#include "embedded/map_icon_boat.h"
#include "embedded/map_icon_bridge.h"
#include "embedded/map_icon_camp.h"
#include "embedded/map_icon_campfire.h"
#include "embedded/map_icon_cave.h"
#include "embedded/map_icon_chest.h"
#include "embedded/map_icon_crystal.h"
#include "embedded/map_icon_danger.h"
#include "embedded/map_icon_farm.h"
#include "embedded/map_icon_flag.h"
#include "embedded/map_icon_flower.h"
#include "embedded/map_icon_forest.h"
#include "embedded/map_icon_heart.h"
#include "embedded/map_icon_home.h"
#include "embedded/map_icon_hunt.h"
#include "embedded/map_icon_mine.h"
#include "embedded/map_icon_mushroom.h"
#include "embedded/map_icon_peak.h"
#include "embedded/map_icon_ruin.h"
#include "embedded/map_icon_sign.h"
#include "embedded/map_icon_star.h"
#include "embedded/map_icon_tower.h"
#include "embedded/map_icon_water.h"
#include "embedded/menu_fallen_lantern.h"

namespace mf::ui {
namespace {

using Bytes = std::span<const std::byte>;

const std::vector<std::pair<std::string_view, Bytes>>& map_icon_data() {
    static const std::vector<std::pair<std::string_view, Bytes>> data = {
        {"battle", embedded::map_icon_battle()},     {"boat", embedded::map_icon_boat()},
        {"bridge", embedded::map_icon_bridge()},     {"camp", embedded::map_icon_camp()},
        {"campfire", embedded::map_icon_campfire()}, {"cave", embedded::map_icon_cave()},
        {"chest", embedded::map_icon_chest()},       {"crystal", embedded::map_icon_crystal()},
        {"danger", embedded::map_icon_danger()},     {"farm", embedded::map_icon_farm()},
        {"flag", embedded::map_icon_flag()},         {"flower", embedded::map_icon_flower()},
        {"forest", embedded::map_icon_forest()},     {"heart", embedded::map_icon_heart()},
        {"home", embedded::map_icon_home()},         {"hunt", embedded::map_icon_hunt()},
        {"mine", embedded::map_icon_mine()},         {"mushroom", embedded::map_icon_mushroom()},
        {"peak", embedded::map_icon_peak()},         {"ruin", embedded::map_icon_ruin()},
        {"sign", embedded::map_icon_sign()},         {"star", embedded::map_icon_star()},
        {"tower", embedded::map_icon_tower()},       {"water", embedded::map_icon_water()},
    };
    return data;
}

}  // namespace

Texture load_embedded_texture(UiContext& ctx, std::string_view name, std::span<const std::byte> png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        panic("Morrowfen menu illustration");
    const png_uint_32 kind = image.format & ~PNG_FORMAT_FLAG_LINEAR;
    if (kind != PNG_FORMAT_RGB && kind != PNG_FORMAT_RGBA) {
        png_image_free(&image);
        panic("internal error: entered unreachable code: Embedded menu art is true colour");
    }
    const bool alpha = kind == PNG_FORMAT_RGBA;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        png_image_free(&image);
        panic("Morrowfen menu pixels");
    }
    const size_t pixels = size_t(image.width) * image.height;
    std::vector<uint8_t> rgba(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* src = buffer.data() + i * (alpha ? 4 : 3);
        const uint32_t a = alpha ? src[3] : 255;
        for (int c = 0; c < 3; ++c)
            rgba[i * 4 + size_t(c)] = uint8_t((src[c] * a + 127) / 255);
        rgba[i * 4 + 3] = uint8_t(a);
    }
    return ctx.upload(name, image.width, image.height, rgba);
}

const std::vector<std::string_view>& map_icon_names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        for (const auto& [name, bytes] : map_icon_data())
            n.push_back(name);
        std::sort(n.begin(), n.end());
        return n;
    }();
    return names;
}

Texture load_frontispiece_art(UiContext& ctx) {
    return load_embedded_texture(ctx, "Fallen lantern", embedded::menu_fallen_lantern());
}

std::map<std::string, Texture, std::less<>> load_map_icons(UiContext& ctx) {
    std::map<std::string, Texture, std::less<>> icons;
    for (const auto& [name, bytes] : map_icon_data())
        icons.emplace(std::string(name), load_embedded_texture(ctx, "Map icon " + std::string(name), bytes));
    return icons;
}

}  // namespace mf::ui
