#include "game/ships/ships.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>

#include "game/records/world_objects.h"
#include "game/ships/hull.h"
#include "game/ships/ships_state.h"

namespace mf::game {
namespace {

constexpr std::array<std::string_view, 3> kShipNames = {"sloop", "fishing cog", "galleon"};

}  // namespace

std::string_view ship_display_name(uint8_t kind) {
    return kind < kShipNames.size() ? kShipNames[kind] : std::string_view{};
}

glm::mat4 ship_model_matrix(const saved::Ship& ship) {
    const glm::vec3 x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    const glm::mat4 q =
        glm::rotate(glm::rotate(glm::rotate(glm::mat4(1.0f), -ship.yaw, y), ship.roll, z), ship.pitch, x);
    const float waterline = hull_spec(ship.kind).waterline;
    glm::mat4 m = q;
    m[3] = glm::vec4(ship.position - glm::vec3(q * glm::vec4(0.0f, waterline, 0.0f, 0.0f)), 1.0f);
    return m;
}

glm::vec3 ship_wheel_point(const saved::Ship& ship) {
    return hull_spec(ship.kind).wheel;
}

std::optional<std::array<glm::vec3, 2>> helm_grips(const ShipsState& s) {
    if (!s.helm || !s.at_helm || *s.helm >= s.ships.size()) return std::nullopt;
    // The stand-in wheel: its spokes held a hand's width either side of the hub, facing the bow.
    const saved::Ship& ship = s.ships[*s.helm];
    const glm::mat4 hull = ship_model_matrix(ship);
    const glm::vec3 hub = ship_wheel_point(ship);
    const auto at = [&](float side) {
        return glm::vec3(hull * glm::vec4(hub + glm::vec3(side, 0.0f, 0.0f), 1.0f));
    };
    return std::array<glm::vec3, 2>{at(0.22f), at(-0.22f)};
}

}  // namespace mf::game
