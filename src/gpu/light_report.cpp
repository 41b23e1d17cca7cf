#include "gpu/light_report.h"

#include "gpu/renderer.h"
#include "world/mesh/light_report.h"

namespace mf::gpu {

std::string renderer_light_report(const Renderer& renderer, const glm::vec3& camera) {
    world::ResidentLights resident;
    for (const auto& [key, chunk] : renderer.meshes.chunks)
        resident.chunks.emplace_back(key, &chunk.light);
    world::LightFieldState field;
    // The light revision rises with every mesh replaced within 64 blocks of the eye.
    field.light_revision = renderer.close_uploads;
    return world::light_state_report(resident, field, {camera.x, camera.y, camera.z});
}

}  // namespace mf::gpu
