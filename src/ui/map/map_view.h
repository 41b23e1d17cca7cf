#pragma once
// The map screens' state kept by the interface for the whole run: the world map's view (centre,
// follow, globe, its pictures, the marker icons and the open marker dialog) and the space map's
// pictures. The open flag, title key and zoom live beside it in the interface state.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/thread.h"
#include "imgui.h"
#include "ui/toolkit/context.h"

namespace mf::ui {

// The marker pictures in display order; entry i of `textures` belongs to `names[i]` (or is empty).
struct MarkerIconSet {
    std::vector<std::string> names;
    std::vector<Texture> textures;
};

// The marker dialog's working copy: `edit` holds the edited marker's index (absent for a new one).
struct MarkerDialog {
    std::optional<size_t> edit;
    std::string label;
    ImVec2 position{};
    size_t icon = 0;
};

struct TileTexture {
    int32_t version = 0;
    Texture texture;
    uint64_t used_frame = 0;
};

struct MapView {
    bool space_tab = false;
    std::optional<uint64_t> tracked_seed;
    bool follow = true;
    bool globe = false;
    ImVec2 centre{};
    std::optional<ImVec2> globe_centre;
    size_t last_icon = 0;
    std::optional<Texture> parchment;
    std::map<std::pair<int32_t, int32_t>, TileTexture> tile_textures;
    uint64_t frame = 0;
    std::optional<std::pair<Texture, const void*>> planet_texture;  // with the bake it came from
    std::optional<std::pair<Texture, double>> fog_texture;          // with the explored m² it shows
    bool icons_ready = false;
    MarkerIconSet icons;
    std::optional<MarkerDialog> marker_dialog;
};

// The Moon picture's bake under way, for the Moon seed it was started for.
struct MoonBake {
    uint64_t seed = 0;
    JoinHandle<std::vector<uint8_t>> thread;
    std::shared_ptr<std::atomic<bool>> done;
};

struct SpaceMapState {
    std::optional<Texture> planet_texture;
    const void* planet_bake_id = nullptr;
    std::optional<std::pair<Texture, uint64_t>> moon_texture;  // with its Moon seed
    std::optional<MoonBake> moon_bake;
};

}  // namespace mf::ui
