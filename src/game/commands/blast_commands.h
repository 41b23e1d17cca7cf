#pragma once
// The ram and blast chat commands and the look ray they aim with.
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct DestructionState;

struct LookHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // out of the struck face, towards the viewer
};

// A command's answer: a message key and its named arguments, for the app to translate.
struct DestructionAnswer {
    std::string_view key;
    std::vector<std::pair<std::string_view, std::string>> args;
};

// A ram or blast command carried out: its answer, and whether it struck blocks (the destruction
// state then holds what the caller drains into the game).
struct BlastCommand {
    DestructionAnswer answer;
    bool struck = false;
};

// The first solid block along the player's view from `eye` (the bobbing eye) within 59.9 blocks.
std::optional<LookHit> look_ray_hit(const Player& player, glm::vec3 eye, const world::World& world);
// An imaginary vehicle of this mass (kg) and speed (m/s) rams the wall in view (Dreamer only).
BlastCommand ram_command(DestructionState& destruction, const Player& player, glm::vec3 eye,
                         world::World& world, float mass, float speed);
// A blast of this energy (kJ) where the player looks, or eight blocks ahead (Dreamer only).
BlastCommand boom_command(DestructionState& destruction, const Player& player, glm::vec3 eye,
                          world::World& world, float energy_kj);

}  // namespace mf::game
