#pragma once
// The sailing ships' hull frame: a ship's display name, its model transform on its waterline and
// its helm's wheel, from the hull table.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>

namespace mf::game {

namespace saved {
struct Ship;
}
struct ShipsState;

// The display name of a ship kind (0 sloop, 1 fishing cog, 2 galleon).
std::string_view ship_display_name(uint8_t kind);
// Hull frame (x starboard, y up from the keel, −z to the bow) to the world: turned by yaw, roll
// and pitch about the ship's place on its waterline.
glm::mat4 ship_model_matrix(const saved::Ship& ship);
// The wheel of a ship's helm, in its hull frame.
glm::vec3 ship_wheel_point(const saved::Ship& ship);
// The two world points the player's right and left hands hold while steering a ship at its helm;
// none when the player is not at a helm.
std::optional<std::array<glm::vec3, 2>> helm_grips(const ShipsState& ships);

}  // namespace mf::game
