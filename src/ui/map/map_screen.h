#pragma once
// The world map screen: what the player explored on a parchment sheet, flat, on the planet's
// sphere, or as the turning globe of a world that repeats; markers, the player, compass and scale.
#include <cstdint>
#include <string_view>

#include "imgui.h"
#include "save/map.h"
#include "sky/planets.h"
#include "ui/toolkit/context.h"

namespace mf::ui {

struct UiState;

inline constexpr float kMinMapZoom = 0.04f;
inline constexpr float kMaxMapZoom = 8.0f;
// The maps' quiet text: hints, names and read-outs.
inline constexpr Rgba kMapMutedText = opaque(192, 186, 166);

// The player as the map screens see it.
struct MapPlayer {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float dx = 0.0f, dz = -1.0f;  // facing on the ground plane
};

// The circumference of a sphere world (planet kinds 0–4 and the Moon), else 0.
int32_t map_circumference(uint64_t seed);
// A Biomes world without a map limit: it repeats every 16384 blocks on both axes.
bool world_wraps(uint64_t seed);
// The first of m, 2m, 5m, 10m (m the power of ten at or below max(t, 1)) not below t.
float nice_step(float t);

// Draws the map screen for this frame and applies its input; nothing while it is closed.
void map_screen(UiState& ui, UiContext& ctx, save::MapState& map, const MapPlayer& player);

// The map screens' title key by the place shown: the overworld, the depths, the Moon, and one key
// for every planet.
std::string_view map_title_key(sky::Place place);

// Sets the map title by the place and draws the space tab: on the world map while no marker dialog
// is open, and selected on the space map. A click on the world map opens the space map; on the space
// map it goes back. The globe toggle, when there is one, keeps its place and the tab moves left.
void space_map_tab(UiState& ui, UiContext& ctx, sky::Place place, const Rect& screen, float s,
                   bool has_globe_toggle);

}  // namespace mf::ui
