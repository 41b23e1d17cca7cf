#pragma once
// The world map screen: what the player explored on a parchment sheet, flat, on the planet's
// sphere, or as the turning globe of a world that repeats; markers, the player, compass and scale.
#include <cstdint>

#include "imgui.h"
#include "save/map.h"
#include "ui/context.h"

namespace mf::ui {

struct UiState;

inline constexpr float kMinMapZoom = 0.04f;
inline constexpr float kMaxMapZoom = 8.0f;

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

// The map's header tabs: the world map and the space map.
void map_tab_strip(UiState& ui, UiContext& ctx, const Rect& screen, float s, bool has_globe_toggle);

}  // namespace mf::ui
