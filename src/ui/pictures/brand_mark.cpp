#include "ui/pictures/brand_mark.h"

#include "embedded/brand_tovalin_logo.h"
#include "embedded/brand_tovalin_mark.h"
#include "ui/pictures/menu_art.h"

namespace mf::ui {

std::optional<Texture> paint_brand_mark(UiContext& ctx, std::string_view name,
                                        std::span<const std::byte> png) {
    const Id id = id_with(make_id("tovalin.brand"), name);
    if (auto kept = temp_get<std::optional<Texture>>(ctx, id)) return *kept;
    std::optional<Texture> texture;
    if (const auto image = decode_menu_image(png); image && image->width > 0 && image->height > 0) {
        if (const Texture t = ctx.upload(name, image->width, image->height, image->pixels)) texture = t;
    }
    temp_set(ctx, id, std::make_shared<std::optional<Texture>>(texture));
    return texture;
}

std::span<const std::byte> brand_png(std::string_view name) {
    if (name == "tovalin-mark") return embedded::brand_tovalin_mark();
    if (name == "tovalin-logo") return embedded::brand_tovalin_logo();
    return {};
}

}  // namespace mf::ui
