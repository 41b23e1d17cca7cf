#pragma once
// The remains record: the bodies of dead creatures, of the player and of severed limbs, as the
// corpse stage keeps them and the save carries them (game/creatures/remains.h steps them).
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mf::game {

// A bone of a body: absent (cut off or never drawn) or its matrix in the body's frame, column by
// column.
using BonePose = std::optional<std::array<float, 16>>;

// A limb joint of a body: the bone whose subtree bends, and the bend as a rotation vector.
using FlopJoint = std::pair<uint16_t, glm::vec3>;

// A dead body or a severed limb.
struct Body {
    uint64_t id = 0;
    std::string model;  // the animated or creature model it is drawn with
    std::string name;
    std::vector<BonePose> bones;  // one per bone of the model
    glm::vec4 tint{1.0f};
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};
    float age = 0.0f;
    bool limb = false;
    bool player = false;
    bool bleeds = false;
    std::vector<FlopJoint> flop;
    uint8_t stage = 0;  // 0 fresh, 1 bones, 2 crumbling
    // Not saved: the joints' turning speeds, and whether the body still moves.
    std::vector<glm::vec3> flop_velocity;
    bool awake = true;
    friend bool operator==(const Body&, const Body&) = default;
};

// The bodies of the world, in the order they were made.
struct Remains {
    std::vector<Body> bodies;
    bool empty() const { return bodies.empty(); }
    friend bool operator==(const Remains&, const Remains&) = default;
};

// The bone count of a model's rig (animated archive first, then the creature archive), or none for
// a model no archive holds.
std::optional<size_t> rig_bone_count(std::string_view model);

}  // namespace mf::game
