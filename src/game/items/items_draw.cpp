#include "game/items/items_draw.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "game/items/items_state.h"
#include "models/named_props.h"

namespace mf::game {

void draw_stations(const ItemsState& items, std::vector<models::PosedPart>& parts) {
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    for (const Workbench& w : items.workbenches) {
        const glm::vec3 at{float(w.cell[0]) + 0.5f, float(w.cell[1]), float(w.cell[2]) + 0.5f};
        models::draw_workbench(glm::rotate(glm::translate(glm::mat4(1.0f), at), -w.yaw, up), parts);
    }
    for (const Furnace& f : items.furnaces) {
        const glm::vec3 at{float(f.cell[0]) + 0.5f, float(f.cell[1]), float(f.cell[2]) + 0.5f};
        const float glow = f.burn > 0.0f ? std::clamp((f.heat - 20.0f) / 780.0f, 0.2f, 1.0f) : 0.0f;
        models::draw_furnace(glm::rotate(glm::translate(glm::mat4(1.0f), at), -f.yaw, up), f.door, glow,
                             parts);
    }
}

}  // namespace mf::game
