#pragma once
// The moving frames the player walks in: a ship's deck, a rocket's inside, a spacecraft's layout.
// Their owners publish them into the avatar's deck list each tick; the avatar walks on them.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace mf::game {

// An axis-aligned box in a deck's own frame.
struct DeckBox {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

// What a moving frame is: a ship's deck, a rocket's inside or a spacecraft's layout.
enum class DeckKind : uint8_t { Ship, Rocket, Craft };

// A hull's deck plan in its deck's frame: square cells of side `cell` from corner (x0, z0), row by
// row with x fastest, each holding the height of the hull's underside there (−infinity outside
// the hull); `top` the hull's top height and `reach` the distance within which it can be a deck.
struct DeckFootprint {
    float cell = 1.0f;
    float x0 = 0.0f;
    float z0 = 0.0f;
    uint32_t nx = 0;
    uint32_t nz = 0;
    std::vector<float> bottom;
    float top = 0.0f;
    float reach = 0.0f;
};

// A moving frame the player can walk in (position, yaw, velocity, turn rate about the vertical)
// with its box list in the frame: a ship's hull as the ships publish it each tick, a rocket's
// inside, a craft's layout (whose boxes stand for its solid cells).
struct MovingDeck {
    DeckKind kind = DeckKind::Ship;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    glm::vec3 velocity{0.0f};
    float yaw_rate = 0.0f;  // radians per second (crafts)
    glm::vec3 spin{0.0f};   // a ship's turn in world axes (radians per second)
    glm::vec2 tilt{0.0f};   // a rocket's lean toward +x and +z (radians), turned after the yaw
    std::vector<DeckBox> boxes;
    std::vector<DeckBox> ladders;  // climbable boxes in the frame
    // A ship's deck plan: where it is a deck under the feet (else the boxes' outline decides).
    std::optional<DeckFootprint> footprint;
};

}  // namespace mf::game
