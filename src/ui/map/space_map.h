#pragma once
// The space map: where the worlds near home lie and where the player is among them. The overworld
// as a turning globe, the Moon disc above its fixed spot, the glowing depths, the solar system from
// above, a scale of heights and a status line.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imgui.h"
#include "sky/planets.h"
#include "ui/toolkit/context.h"

namespace mf::world {
struct PlanetBake;
}

namespace mf::ui {

struct UiState;

struct SpaceMapInput {
    std::vector<sky::Place> visited;
    ImVec2 facing{0.0f, -1.0f};
    std::shared_ptr<const world::PlanetBake> planet_bake;
    uint64_t moon_seed = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool hell_visited = false;
    bool moon_visited = false;
    sky::Place place = sky::kOverworld;
    bool home_wraps = false;  // the overworld repeats every 16384 blocks
};

inline constexpr int kMoonDiscSide = 128;

// The Moon's hemisphere around its origin seen from above, coloured by the surface blocks and
// shaded by slope: 128 × 128 RGBA pixels, not premultiplied.
std::vector<uint8_t> bake_moon_disc(uint64_t moon_seed);
// The slope light of the disc: each pixel but the first row and column by how much higher it stands
// than its left and upper neighbours, between 0.45 and 1.5 of its colour.
void shade_moon_disc(std::vector<uint8_t>& pixels, std::span<const int32_t> heights);

// Where a position on planet `kind` lies on the unit disc of the body seen from above.
ImVec2 planet_disc_point(sky::PlanetKind kind, float x, float y, float z);

// The screen's layout at interface scale s: the three bodies near home.
struct SpaceMapLayout {
    ImVec2 globe_centre;
    float globe_radius = 0.0f;
    ImVec2 moon_centre;
    float moon_radius = 0.0f;
    ImVec2 depths_centre;
    float depths_radius = 0.0f;
};
SpaceMapLayout space_map_layout(const Rect& screen);
// A height on the vertical scale, between y0 (40000 blocks) and y1 (sea level).
float height_scale_y(float v, float y0, float y1);

// The point of the player's arrow and the message key of the place (a planet's display name as it is).
struct PlayerPlace {
    ImVec2 arrow;
    std::string key;
    std::optional<ImVec2> climb_from;  // the globe point a climbing player's arrow rose from
};
PlayerPlace player_place(const SpaceMapLayout& layout, const SpaceMapInput& in);

void space_map_screen(UiState& ui, UiContext& ctx, const SpaceMapInput& in);

}  // namespace mf::ui
