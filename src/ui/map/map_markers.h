#pragma once
// The player's map markers: the icon set in display order and the painter of one icon, the rules
// that remove a marker and resolve the marker dialog, and the modal dialog itself.
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "save/map.h"
#include "ui/map/map_view.h"
#include "ui/toolkit/painter.h"

namespace mf::ui {

struct UiState;

inline constexpr size_t kMarkerLabelLimit = 28;

// The display order of icon names: "home" … "heart" by their fixed rank, any other name after
// them; names of one rank by their bytes, a prefix first.
bool marker_icon_less(std::string_view a, std::string_view b);

// One entry per name, in order: a copy of the name and no texture yet.
MarkerIconSet map_icon_entries(std::span<const std::string_view> names);

// Without loaded pictures the 24 default names ("home" … "heart") as entries; else the icons
// "home" … "heart" first in their fixed order, any other name after them by its bytes.
MarkerIconSet marker_icon_set(const std::map<std::string, Texture, std::less<>>& loaded);
std::optional<size_t> marker_icon_index(std::span<const std::string> names, std::string_view name);
std::optional<Texture> heart_icon_texture(const MarkerIconSet& icons);
// The icon's picture stretched over `r`, or a lettered tile when it has none; nothing for an
// index past the set.
void paint_marker_icon(const MarkerIconSet& icons, const Painter& p, size_t index, const Rect& r);

// Removes marker `index`; a route within 0.5 blocks of it goes too.
void remove_marker(save::MapState& map, size_t index);

// The dialog opened on a marker (edit) or at a world point (new).
MarkerDialog edit_marker_dialog(const MapView& view, const save::MapState& map, size_t index);
MarkerDialog new_marker_dialog(const MapView& view, ImVec2 position);

// What the dialog's frame asked for: the first of navigate, remove and place wins. Closes the
// dialog when one was asked and answers the sound to queue.
struct MarkerDialogRequest {
    bool navigate = false;
    bool remove = false;
    bool place = false;
};
std::optional<std::string_view> resolve_marker_dialog(MapView& view, save::MapState& map,
                                                      MarkerDialogRequest request);

// Leading and trailing white space (ASCII and the Unicode spaces) removed.
std::string trim_label(std::string_view text);

// The modal dialog over the map screen `screen` at interface scale s; nothing while none is open.
void marker_dialog(UiState& ui, UiContext& ctx, const Rect& screen, float s, save::MapState& map);

}  // namespace mf::ui
