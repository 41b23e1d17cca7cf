#pragma once
// worldtool render: one view of a streamed world, drawn offscreen by the game's renderer.
#include <cstdint>
#include <string>

#include "world/mesh/fixture_instances.h"
#include "world/seeds/world_kind.h"

namespace mf::tools {

struct RenderRequest {
    uint64_t seed = 0;
    float x = 0.0f;
    float y = 100.0f;
    float z = 0.0f;
    bool at_spawn = false;       // no position given: the camera stands above the spawn point
    float yaw_degrees = 0.0f;    // 0 looks toward −z, 90 toward +x
    float pitch_degrees = 0.0f;  // positive looks up
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t frames = 1;
    bool software = false;
    double ready_timeout_seconds = 300.0;
    world::WorldKind kind = world::WorldKind::Islands;
    // Registers the seed with `cities` on, so a Biomes world gets its town.
    bool cities = false;
    // A row of the eight sea creatures posed in front of the camera.
    bool creatures = false;
    // Scripted edits before streaming: torches on the ground in a ring around the camera, and a
    // sealed room carved around the camera (a cave only the torches light).
    uint32_t torches = 0;
    bool hollow = false;
    // A square wheat field of that many rows, ripe, on farmland in front of the camera.
    uint32_t wheat = 0;
    // A torch or lantern held in the camera's hand, drawn and lighting the view.
    world::HeldFixture held = world::HeldFixture::None;
    // The day clock of the view (1100 a day; 120 is mid-morning).
    float day_clock = 120.0f;
};

// Writes the PNG and prints what was drawn; the process exit code.
int run_render(const RenderRequest& request, const std::string& out);

// The woodland scene around the spot (x, z) of a Biomes world: the density survey, the nearest
// deep-forest core, what a viewer standing in it draws (trees, ground props, flora) with one
// measured offscreen frame, the footprint check of the props near the viewer and the flora
// checks, printed as one JSON object. A PNG of the measured frame goes to `out` when it is not
// empty. Fails (exit code 1, the reason on stderr) without a core within 1.5 km or when grass
// grows through the footprints of the props near the viewer.
int run_deep_forest(uint64_t seed, int32_t x, int32_t z, uint32_t width, uint32_t height, bool software,
                    const std::string& out);

}  // namespace mf::tools
