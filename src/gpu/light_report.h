#pragma once
// The renderer's lighting state at a camera, as the light state report's JSON text.
#include <glm/vec3.hpp>
#include <string>

namespace mf::gpu {

struct Renderer;

// The held chunks' light records and the light-field state (the light field is a stand-in: no
// request or bake yet, so "field_current" stays false).
std::string renderer_light_report(const Renderer& renderer, const glm::vec3& camera);

}  // namespace mf::gpu
