#pragma once
// What the player looks at: one look ray against blocks, beasts, creatures and ground props,
// nearest first, written into the game's aim targets and label each tick.
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

inline constexpr float kReach = 5.4f;

struct AimRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f};  // unit, or zero
};

// The look direction of the view's yaw and pitch.
glm::vec3 look_direction(const Game& game);
// The ray the aim follows: from the eye in the front third-person view, else along the camera's
// view segment (`hand_item_transform`).
AimRay aim_ray(const Game& game, const world::World& world);

// Rewrites the aim targets and label; eases the near-wall factor.
void update_aim(Game& game, const world::World& world);

// A text with process lifetime; equal texts share one copy.
std::string_view intern_text(std::string text);

}  // namespace mf::game
