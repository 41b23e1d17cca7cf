#pragma once
// Torches and lanterns as shape instances: the fixture shape from the shape atlas and, for a
// burning flame, effect instances (the flame, embers, smoke puffs). The same instances tell the
// frame where its point lights are (`instance_light`).
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::world {

// Instance kinds: an atlas shape, a flame or ember, a smoke puff.
inline constexpr uint32_t kShapeInstance = 255;
inline constexpr uint32_t kFlameInstance = 37;
inline constexpr uint32_t kSmokeInstance = 0;

// Fixture shapes counted from the first shape of the fixture archive.
inline constexpr uint32_t kHeldLanternShape = 4;
inline constexpr uint32_t kSwingingLampShape = 5;
inline constexpr uint32_t kTorchShape = 6;

struct ShapeInstance {
    glm::mat4 transform{1.0f};  // scaled x, y, z axes, then the origin
    glm::vec4 params{1.0f, 1.0f, 1.0f, 0.0f};
    uint32_t kind = kShapeInstance;
    uint16_t shape = 0;
};

// The atlas id of a fixture shape (builds the shape atlas on first use).
uint16_t fixture_shape(uint32_t offset);

// A flicker value in 0..1 of an integer position; equal cells flicker alike.
float position_flicker(int32_t x, int32_t y, int32_t z);

// A torch held by `transform`: the torch shape with its origin 0.22 down its y axis, and a flame
// 0.7 up that axis with embers and smoke.
void push_held_torch(const glm::mat4& transform, float time, std::vector<ShapeInstance>& list);

// The held lantern turned by the hand and by the two swing angles (about x, then z), at `scale`
// times its size (a first-person hand is drawn smaller than life); answers the point its light
// comes from.
glm::vec3 push_held_lantern(const glm::vec3& hand, const glm::quat& hand_rotation, float swing_x,
                            float swing_z, std::vector<ShapeInstance>& list, float scale = 1.0f);

// What a hand carries that burns.
enum class HeldFixture : uint8_t { None, Torch, Lantern };

// The held torch or lantern of a first-person view drawn without an avatar (the world tool's
// renders; the avatar's hand pose belongs to the game, above the world): at a fixed point low and
// to the right of the eye, facing the way the eye looks, the lantern swaying gently with time.
void push_held_fixture(HeldFixture fixture, const glm::vec3& eye, const glm::vec3& look, float time,
                       std::vector<ShapeInstance>& list);

// A flame at `point`; with embers and smoke also four embers and three smoke puffs.
void push_flame(const glm::vec3& point, float flicker, float size, float time, bool embers_and_smoke,
                std::vector<ShapeInstance>& list);

void push_embers(const glm::vec3& point, float flicker, float size, float time, uint32_t count,
                 std::vector<ShapeInstance>& list);

struct InstanceLight {
    glm::vec3 position{0.0f};
    uint8_t kind = 0;  // 0: no light
};

// Whether the instance emits light, where and of which light kind.
InstanceLight instance_light(const ShapeInstance& instance);

// Surface code of flames, embers and smoke: no texture page, lit by nothing but themselves.
inline constexpr uint32_t kFlameSurface = 37;
// Surface code of energy beams and sparks: like a flame lit by nothing but itself, but drawn as
// its whole box, so a beam stays a straight rod from end to end.
inline constexpr uint32_t kShineSurface = 38;
// The light tile: what the model and world producers mark as light of its own (Hell's rising
// flames and embers, glowing drips, health bars), its tint above 1 where it glows. Drawn as
// kShineSurface is: a lit plain box would read as an orange crate in Hell's red light.
inline constexpr uint32_t kLightTile = 41;
// Surface code of atlas shapes drawn in their own vertex colours.
inline constexpr uint32_t kShapeSurface = 251;

// The drawn part of an instance.
models::PosedPart instance_part(const ShapeInstance& instance);

}  // namespace mf::world
