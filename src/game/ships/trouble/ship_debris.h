#pragma once
// The pieces that come off ships and boats: hull planks, toppling masts and their sails, stores,
// the burning planks a fire sheds, a broken rowboat's pieces. They fall, bounce, float, drift,
// soak up water until they sink, and go when their life is over.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

namespace saved {
struct Ship;
}

inline constexpr size_t kMaxShipDebris = 300;

// A mast or sail turning down about its foot on the deck.
struct DebrisHinge {
    glm::quat ship_rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the ship's orientation at the break
    glm::vec3 foot{0.0f};
    glm::vec3 axis{1.0f, 0.0f, 0.0f};  // horizontal, unit
    float angle = 0.0f;
    float rate = 0.0f;      // rad/s
    glm::vec3 lever{0.0f};  // foot to the piece's centre, before the fall turn
    float length = 0.0f;
};

// The cell under a piece and whether it and the cell above are solid (`solid` 2: nothing cached).
struct DebrisGround {
    glm::ivec3 cell{0};
    uint8_t solid = 2;
    uint8_t above = 0;
};

enum DebrisTint : uint8_t { kPlankTint = 0, kMastTint = 1, kSailTint = 2, kDarkTint = 3, kTanTint = 4 };

struct ShipDebrisPiece {
    std::optional<DebrisHinge> hinge;
    DebrisGround ground;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    uint64_t kind = 0;   // 1: drawn with the animated model `model`; otherwise a box
    uint64_t model = 0;  // index into the animated model list
    glm::vec3 model_scale{1.0f};
    glm::vec3 model_pivot{0.0f};
    bool water_found = false;
    float water_height = 0.0f;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};
    glm::vec3 half_size{0.1f};
    float density = 1.0f;  // relative to water
    float max_density = 1.0f;
    float soak_rate = 0.0f;  // per second while wet
    float age = 0.0f;
    float life = 0.0f;
    float char_level = 0.0f;  // burnt darkening 0..1
    float fire = 0.0f;        // seconds of flame left
    float shade = 1.0f;
    uint32_t tick = 0;
    uint8_t doused = 0;
    uint8_t tint_class = 0;
};

struct DebrisSplash {
    glm::vec3 point{0.0f};
    float strength = 0.0f;
};

struct ShipDebris {
    std::vector<ShipDebrisPiece> pieces;  // at most 300, the oldest dropped
    uint64_t counter = 0;
    // This tick's requests for the ship tick: pieces landing on the water, masts crashing down.
    std::vector<DebrisSplash> splashes;
    std::vector<glm::vec3> mast_crashes;
};

// The break-up spray of a ship: its hull in planks, its masts and sails toppling, its stores;
// `impact` is the local point struck, `speed` the speed of the blow.
void shatter_ship(ShipDebris& debris, const saved::Ship& ship, glm::vec3 impact, float speed);
// One burning plank off a burning ship, from its fire points in turn.
void shed_plank(ShipDebris& debris, const saved::Ship& ship);
// The nine pieces of a broken rowboat.
void shatter_boat(ShipDebris& debris, glm::vec3 position, float yaw, glm::vec3 velocity, float length,
                  float beam);
// One tick of every piece; pieces farther than 420 m from the player only age.
void tick_debris(ShipDebris& debris, const world::World& world, glm::vec3 player);

}  // namespace mf::game
