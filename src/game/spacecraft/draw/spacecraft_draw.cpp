#include "game/spacecraft/draw/spacecraft_draw.h"

#include <glm/geometric.hpp>

#include "game/spacecraft/draw/rocket_effects.h"
#include "game/spacecraft/layout/rocket_layout.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/spacecraft/spacecraft_state.h"
#include "models/props/named_props.h"

namespace mf::game {

void draw_rockets(const SpacecraftState& spacecraft, glm::vec3 viewer, float t,
                  std::vector<models::PosedPart>& parts) {
    const RocketLayout& layout = load_rocket_vessel();
    for (const saved::Vessel& v : spacecraft.rockets) {
        const glm::mat4 frame = rocket_frame(v);
        const float d = glm::length(glm::vec3(frame * glm::vec4(0.0f, 22.0f, 0.0f, 1.0f)) - viewer);
        if (d > 2500.0f) continue;
        models::draw_rocket_vessel(frame, d < 90.0f, parts);
        // The inside shows through the hatch and windows only from close by.
        if (d < 48.0f) {
            for (const RocketPart& p : layout.parts)
                if (p.kind == 1)
                    parts.push_back(
                        models::box_instance(frame, 0.5f * (p.lo + p.hi), p.hi - p.lo, p.tile, p.colour));
            for (const RocketGlow& g : layout.glows)
                parts.push_back(models::box_instance(frame, 0.5f * (g.lo + g.hi), g.hi - g.lo, 41, g.colour));
        }
        // Rockets never fire their engines in Hell (their flight stops there), so no smoke test.
        rocket_exhaust_instances(v, t, false, parts);
        rocket_heat_instances(v, t, parts);
        rocket_chute_instances(v, frame, parts);
    }
    for (const RocketBlast& b : spacecraft.rocket_blasts)
        rocket_blast_instances(b.position, b.age, b.seed, parts);
}

}  // namespace mf::game
