#pragma once
// The brand's pictures, "tovalin-mark" and "tovalin-logo", as the menus paint them.
// Stand-in for the launcher's brand mark service until the launcher lands.
#include <optional>
#include <span>
#include <string_view>

#include "ui/context.h"

namespace mf::ui {

// The first call for `name` decodes the PNG and uploads it, kept under the id ("tovalin.brand",
// name); later calls return the kept texture. Nothing when the PNG does not decode.
std::optional<Texture> paint_brand_mark(UiContext& ctx, std::string_view name,
                                        std::span<const std::byte> png);

// The embedded PNG of "tovalin-mark" or "tovalin-logo"; empty for any other name.
std::span<const std::byte> brand_png(std::string_view name);

}  // namespace mf::ui
