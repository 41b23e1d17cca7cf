#pragma once
// Remains in the world: dead creatures, the player's corpse and cut-off parts fall, bounce, float,
// flop at their limb joints, rot to bones after 1296 s, crumble and vanish at 2880 s. The list is
// capped at 24 whole bodies and 40 parts.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <string_view>
#include <vector>

#include "game/records/saved/remains.h"
#include "world/stream/world_fwd.h"

namespace mf::models {
struct Model;
}
namespace mf::game {

struct EffectsState;

inline constexpr float kBodyLifeSpan = 2880.0f;  // seconds until a body is gone
inline constexpr float kFleshSpan = 1440.0f;     // ages are read as shares of this

struct RemainsEvent {
    enum Kind : uint8_t { Thud, Stripped, Dust, Crumble };
    uint8_t kind = Thud;
    uint8_t flag = 0;
    glm::vec3 position{0.0f};
    float value = 0.0f;
};

// The model a body is drawn with (the animated archive first, then the creature archive), or null.
const models::Model* body_model(const Body& body);
// The named model in the same order, or null.
const models::Model* find_body_model(std::string_view name);

// The world point of the mean of the present bones' origins (the position when none is present).
glm::vec3 body_centre(const Body& body);
// The largest distance of a present bone from that mean, within 0.15 .. 2.5.
float body_radius(const Body& body);

// Whether a bone of this name can be cut off a creature or a body.
bool bone_can_sever(std::string_view name);
// The bones (ascending) that can be cut off and have no ancestor that can: where limbs join the body.
std::vector<size_t> limb_root_bones(const models::Model& model);

// Fills an empty joint list with one zero joint per present limb root of the model, in bone order,
// and sizes the joint speeds to match.
void prepare_joints(Body& body);

// Appends the body, awake, then trims whole bodies to 24 and parts to 40: the oldest one farther
// than 32 blocks from `viewer` goes first, else the oldest of all.
void add_remains(Remains& remains, Body body, glm::vec3 viewer);

// Knocks a body: its speed grows by the impulse over the root of its mass (from its bones'
// boxes, 0.2 .. 5), it spins (a limb about every axis, a whole body about the vertical) and
// its joints flop, all from `seed`; it wakes.
void push_body(Body& body, glm::vec3 impulse, uint64_t seed);
// Flying bits of a hit body: blood when it bleeds, else dry flakes; `count` pieces from `seed`,
// thrown along `velocity`.
void spray_gore(EffectsState& effects, glm::vec3 point, glm::vec3 velocity, bool bleeds, uint64_t seed,
                uint32_t count);

// One step of every body: the awake ones within 48 blocks fall (at the place's `gravity`, blocks
// a second²), float, bounce, bend and settle; all of them age, change stage and are removed at
// 2880 s. Returns the step's events in order.
std::vector<RemainsEvent> advance_corpses(Remains& remains, const world::World& world, glm::vec3 viewer,
                                          float dt, float gravity);

// The body's bones in the world, with the joint bends applied.
std::vector<BonePose> remains_world_bones(const Body& body);

// Appends `parent` × each pose of `poses` in order to `out`; an absent pose stays absent.
void apply_parent_transform(const glm::mat4& parent, std::span<const BonePose> poses,
                            std::vector<BonePose>& out);

}  // namespace mf::game
