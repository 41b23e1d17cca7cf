#pragma once
// The records the player's movement keeps in the Game between ticks: the ledge hang, a planned
// climb and the moving decks the player can walk on (the grappling line is the core's).
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/grapple_line.h"

namespace mf::game {

// Hanging from a ledge.
struct LedgeHang {
    float top = 0.0f;              // y of the edge's top surface
    glm::vec3 facing{0.0f};        // axis direction from the player to the wall
    float time = 0.0f;             // seconds since the grab
    float shimmy = 0.0f;           // sideways speed along the edge, -0.95..0.95
    float shimmy_phase = 0.0f;     // 0..1
    glm::vec3 start{0.0f};         // blend source
    glm::vec3 target{0.0f};        // hanging position the blend moves to
    float strain = 0.0f;           // 0..1
    float strain_sound_at = 0.0f;  // clock time of the next strain sound
};

// A short climb path played over several ticks. Kind 0 step-up, 1 out of water, 2 from a hang.
struct ClimbPlan {
    glm::vec3 start{0.0f};
    glm::vec3 mid{0.0f};
    glm::vec3 approach{0.0f};
    glm::vec3 end{0.0f};
    float time = 0.0f;
    uint8_t kind = 0;
    uint8_t grabbed = 0;  // the grab sound played
};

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
