#include "gpu/lights/light_report.h"

#include "gpu/frame/renderer.h"
#include "world/mesh/light_report.h"

namespace mf::gpu {

world::LightFieldState light_field_state(const LightField& f, uint64_t light_revision) {
    world::LightFieldState field;
    // The light revision rises with every mesh replaced within 64 blocks of the eye.
    field.light_revision = light_revision;
    if (f.last)
        field.requested = world::LightFieldKey{f.last->light_key, f.last->occluder_key,
                                               {f.last->base.x, f.last->base.y, f.last->base.z},
                                               {f.last->sun.x, f.last->sun.y, f.last->sun.z}};
    if (f.current) {
        const FieldAnswer& a = *f.current;
        field.baked = world::LightFieldKey{a.light_key, a.occluder_key, {a.base.x, a.base.y, a.base.z},
                                           {a.sun.x, a.sun.y, a.sun.z}};
        field.field_bake_ms = a.stats.compute_ms;
    }
    field.field_bakes_shown = f.generation;
    return field;
}

std::string renderer_light_report(const Renderer& renderer, const glm::vec3& camera) {
    world::ResidentLights resident;
    for (const auto& [key, chunk] : renderer.meshes.chunks)
        resident.chunks.emplace_back(key, &chunk.light);
    return world::light_state_report(resident, light_field_state(renderer.light_field, renderer.close_uploads),
                                     {camera.x, camera.y, camera.z});
}

}  // namespace mf::gpu
