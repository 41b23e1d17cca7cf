#include "app/probes/frame_parts.h"

#include "app/scene/actors.h"
#include "game/surroundings/surroundings_view.h"
#include "gpu/models/world_parts.h"
#include "sky/orbit_band.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/altitude_stream.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/world.h"

namespace mf::app {

float& record_lap(std::string_view name, std::chrono::steady_clock::time_point& lap, PartTimings& timing) {
    const auto now = std::chrono::steady_clock::now();
    const auto d = now - lap;
    const float ms = d.count() < 0 ? 0.0f : std::chrono::duration<float, std::milli>(d).count();
    lap = now;
    float& entry = timing[name];
    entry += ms;
    return entry;
}

void time_frame_parts(const world::World& world, const game::Game& game, glm::vec3 viewpoint, glm::vec3 look,
                      float clock, std::vector<models::PosedPart>& parts, PartTimings& timing) {
    parts.clear();
    auto lap = std::chrono::steady_clock::now();
    std::vector<world::ShapeInstance> lit;
    gather_object_parts(game, viewpoint, lit, parts, world::far_radius(world));
    record_lap("parts_figures", lap, timing);
    const bool overworld = world::is_overworld(world.kind());
    if (overworld && viewpoint.y > 10000.0f) sky::asteroid_instances(viewpoint, clock, parts);
    record_lap("parts_asteroids", lap, timing);
    // Parked high above the overworld no chunk is held: nothing stands on the ground to draw.
    const bool parked = world::residency_is_parked();
    world::SceneView view = world::scene_view_of(world);
    if (!parked && view.ground_decor) view.ground_decor(viewpoint, parts);
    record_lap("parts_ground_props", lap, timing);
    if (!parked)
        gpu::gather_tree_parts(view, viewpoint, viewpoint + look, 1.2217305f, 1440, 720, clock, parts);
    record_lap("parts_tree_models", lap, timing);
    view.ground_decor = nullptr;
    if (!parked) gpu::gather_world_parts(view, viewpoint, clock, parts);
    record_lap("parts_seaside", lap, timing);
    if (!parked) game::update_biome_motes(world, viewpoint, clock, 700, {}, parts);
    record_lap("parts_biome_motes", lap, timing);
}

}  // namespace mf::app
