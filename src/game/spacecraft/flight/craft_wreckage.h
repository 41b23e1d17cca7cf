#pragma once
// The pieces of a spacecraft that came apart: they fly, tumble, bounce on the ground and settle,
// and young pieces send up columns of smoke.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "models/posed_part.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct WreckPiece {
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};  // radians a second about the piece's own axes
    glm::vec3 extents{1.0f};
    glm::vec4 colour{0.5f, 0.45f, 0.42f, 1.0f};
    float age = 0.0f;
    float gravity = 0.0f;  // downward, blocks a second²
    uint8_t settled = 0;
};

struct SmokeColumn {
    glm::vec3 position{0.0f};
    float size = 0.0f;
    float age = 0.0f;
    uint8_t rising = 1;
};

struct CraftWreckage {
    std::vector<WreckPiece> pieces;
    std::vector<SmokeColumn> smoke;  // the newest 300 are kept
    uint64_t debris_counter = 0;     // the draws of the pieces thrown
};

// One tick of the wreckage: smoke columns rise and fade (6 s rising, 1.6 s otherwise); pieces
// within 3000 of the player fall with drag, bounce off solid blocks at a fifth of their speed and
// settle upright below 1.5 a second, tumble by their spin, and smoke in their first four seconds;
// pieces 70 s old are gone.
void advance_craft_wreckage(CraftWreckage& wreckage, const world::World& world, glm::vec3 player);

// The smoke columns as soft grey puffs of their size, swelling to twice it and thinning out over
// their life (6 s rising, 1.6 s otherwise).
void smoke_column_parts(const std::vector<SmokeColumn>& smoke, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
