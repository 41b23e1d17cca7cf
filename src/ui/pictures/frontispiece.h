#pragma once
// Pictures compiled into the program and kept for the run: the menu illustration and the map's
// marker icons, each a PNG turned into a named texture at start.
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/context.h"

namespace mf::ui {

// Decodes an embedded PNG (RGB as opaque, RGBA converted to premultiplied alpha) and uploads it
// under `name`. The embedded pictures are fixed: a picture that does not decode stops the thread.
Texture load_embedded_texture(UiContext& ctx, std::string_view name, std::span<const std::byte> png);

// The marker names of the map icons, in name order.
const std::vector<std::string_view>& map_icon_names();

// The menu illustration, uploaded as "Fallen lantern".
Texture load_frontispiece_art(UiContext& ctx);
// The 24 marker icons, each uploaded as "Map icon " + its name, keyed by name.
std::map<std::string, Texture, std::less<>> load_map_icons(UiContext& ctx);

}  // namespace mf::ui
