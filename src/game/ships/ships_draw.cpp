#include "game/ships/ships_draw.h"

#include <glm/gtc/matrix_transform.hpp>

#include "game/ships/ships_state.h"
#include "models/named_props.h"

namespace mf::game {

void draw_boats(const ShipsState& ships, std::vector<models::PosedPart>& parts) {
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    // No boat keeps a rowing stroke yet: the oars lie shipped.
    for (const Boat& b : ships.boats)
        models::draw_rowboat(glm::rotate(glm::translate(glm::mat4(1.0f), b.position), -b.yaw, up), -1.0f,
                             parts);
}

}  // namespace mf::game
