#include "game/spacecraft/spacecraft_draw.h"

#include <glm/geometric.hpp>

#include "game/spacecraft/rocket_pick.h"
#include "game/spacecraft/spacecraft_state.h"
#include "models/named_props.h"

namespace mf::game {

void draw_rockets(const SpacecraftState& spacecraft, glm::vec3 viewer,
                  std::vector<models::PosedPart>& parts) {
    for (const saved::Vessel& v : spacecraft.rockets) {
        const glm::mat4 frame = rocket_frame(v);
        const float d = glm::length(glm::vec3(frame * glm::vec4(0.0f, 22.0f, 0.0f, 1.0f)) - viewer);
        if (d > 2500.0f) continue;
        models::draw_rocket_vessel(frame, d < 90.0f, parts);
    }
}

}  // namespace mf::game
