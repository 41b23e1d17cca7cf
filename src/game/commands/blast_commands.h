#pragma once
// The ram and blast chat commands, the look ray they aim with, and the drain that moves what the
// destruction state queued (sounds, cleared cells, rubble drops, crush zones) into the game.
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

struct LookHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // out of the struck face, towards the viewer
};

// A command's answer: a message key and its named arguments, for the app to translate.
struct DestructionAnswer {
    std::string_view key;
    std::vector<std::pair<std::string_view, std::string>> args;
};

// The first solid block along the view within 59.9 blocks.
std::optional<LookHit> look_ray_hit(const Game& game, const world::World& world);
// An imaginary vehicle of this mass (kg) and speed (m/s) rams the wall in view (Dreamer only).
DestructionAnswer ram_command(Game& game, world::World& world, float mass, float speed);
// A blast of this energy (kJ) where the player looks, or eight blocks ahead (Dreamer only).
DestructionAnswer boom_command(Game& game, world::World& world, float energy_kj);
// The tick's destruction stage: one destruction step, then the drain.
void destruction_tick(Game& game, world::World& world);
// Empties the destruction state's sounds, cleared cells, drops and crush zones into the game.
void apply_queued_damage(Game& game);

}  // namespace mf::game
