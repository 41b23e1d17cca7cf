#pragma once
// The brand's pictures, "tovalin-mark" (256 × 256) and "tovalin-logo" (1024 × 612), as the menus
// paint them; tools/gen_map_icons paints both in the launcher's palette. The launcher keeps its own
// textures of them (`brand_texture`), under the same memory key.
#include <optional>
#include <span>
#include <string_view>

#include "ui/toolkit/context.h"

namespace mf::ui {

// The first call for `name` decodes the PNG and uploads it, kept under the id ("tovalin.brand",
// name); later calls return the kept texture. Nothing when the PNG does not decode.
std::optional<Texture> paint_brand_mark(UiContext& ctx, std::string_view name,
                                        std::span<const std::byte> png);

// The embedded PNG of "tovalin-mark" or "tovalin-logo"; empty for any other name.
std::span<const std::byte> brand_png(std::string_view name);

}  // namespace mf::ui
