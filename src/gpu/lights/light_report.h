#pragma once
// The renderer's lighting state at a camera, as the light state report's JSON text.
#include <glm/vec3.hpp>
#include <cstdint>
#include <string>

namespace mf::world {
struct LightFieldState;
}

namespace mf::gpu {

struct Renderer;
struct LightField;

// The light field's request and bake keys, its bake count and last bake time, as the report reads them.
world::LightFieldState light_field_state(const LightField& field, uint64_t light_revision);

// The held chunks' light records and the light-field state.
std::string renderer_light_report(const Renderer& renderer, const glm::vec3& camera);

}  // namespace mf::gpu
