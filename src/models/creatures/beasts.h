#pragma once
// The two hunting beasts of the encounters, Rirarod and Thornhound: their rigs and the layered
// pose drawn for one beast each frame.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "models/animated.h"
#include "models/bones.h"
#include "models/posed_part.h"
#include "models/shapes.h"

namespace mf::models {

enum class BeastKind : uint8_t { Rirarod = 0, Thornhound = 1 };

struct BeastRig {
    std::array<BoneMask, 2> side_masks;
    const Model* model = nullptr;
    const Clip* idle = nullptr;
    const Clip* combat_idle = nullptr;
    const Clip* walk = nullptr;
    const Clip* run = nullptr;
    const Clip* attack = nullptr;
    float attack_hit = 0.0f;
    const Clip* lunge = nullptr;
    float lunge_hit = 0.0f;
    const Clip* hurt = nullptr;
    const Clip* heavy_hurt = nullptr;
    const Clip* death_fall = nullptr;
    const Clip* death = nullptr;
    float walk_stride = 0.0f, run_stride = 0.0f;
};

// Seconds from the start of a beast's attack to its hit.
float beast_windup(BeastKind kind);
// The time of the clip's first "impact", "slash", "blood" or "hit" event, else 0.45 × its length.
float clip_hit_time(const Clip& clip);
// Among shaped bones named with "leg" or "shin", the one whose rest sole lies lowest.
std::optional<size_t> lowest_leg_bone(const Model& model);
BeastRig build_beast_rig(const Model& model, BeastKind kind);
// Both rigs, built on first use from "rirarod" and "thornhound".
const std::array<BeastRig, 2>& beast_rigs();

// What the drawing reads of a beast.
struct Beast {
    uint64_t id = 0;
    BeastKind kind = BeastKind::Rirarod;
    uint8_t gait = 0;   // 0 walking, 1 running
    uint8_t state = 2;  // 2 alive and fighting, any other value dead
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float attack_time = 0.0f;
    float attack_side = 1.0f;  // negative picks the lunge
    uint8_t attack_flag = 2;   // 2 no attack
    uint16_t attack_item = 0;  // 0 no attack
    float attack_cooldown = 0.0f;
    float hurt_time = 0.0f;
    float death_time = 0.0f;
    float fall_side = 1.0f;
    float move_weight = 0.0f;
    float move_distance = 0.0f;
};

// A paired finish on the beast: its clock and side, the offsets of the partner's pose, and the
// reactions of its script (time, reaction: 0 first hurt, 1 second hurt, 2 death, 3 none).
struct BeastFinish {
    float time = 0.0f;
    float side = 1.0f;
    float forward = 0.0f, yaw_offset = 0.0f, height = 0.0f;
    std::vector<std::pair<float, uint8_t>> events;
    float kill = 0.0f;
};

// The beast's pose at clock `t` into `parts`, in two passes (bones outside the side mask first);
// answers the index in `parts` where the second pass begins.
size_t draw_animated_actor(const Beast& beast, float t, const std::optional<BeastFinish>& finish,
                           std::vector<PosedPart>& parts, TileSlotFn tile_slot = legion_tile_slot);
size_t draw_animated_actor(const BeastRig& rig, const Beast& beast, float t,
                           const std::optional<BeastFinish>& finish, std::vector<PosedPart>& parts,
                           TileSlotFn tile_slot = legion_tile_slot);

// What the overlays read of a creature's body: the arrow stuck in it and how it lies dead.
struct ArrowSlot {
    size_t bone = 0;
    glm::vec3 point{0.0f};      // model space
    glm::vec3 direction{0.0f};  // in the bone's frame: the way the arrow came from
};
struct BodyOverlay {
    uint32_t body_state = 0;  // 0 and 2 carry no arrow; 2: posed by its rig's death clip
    ArrowSlot arrow;
    uint8_t stage = 0;  // 4: the death motion never lowers it
    float death_start = 0.0f, death_length = 0.0f, death_rate = 1.0f;
    float ground = 0.0f;  // ground height under it
};

// An arrow of the slot, its tip 0.12 inside the body, when the body state carries one.
void draw_stuck_arrow(const BodyOverlay& body, const Model& model, std::span<const glm::mat4> bones,
                      std::vector<PosedPart>& parts);
// Lifts a dead body out of the ground at once, or lowers it onto the ground over a quarter second
// once its death motion has ended; `x` is the time since death and `sink` how deep a corpse has
// sunk by then. Shifts every part and answers the shift (0 for a body its death clip poses).
float settle_dead_creature(const BodyOverlay& body, float x, float sink, std::span<PosedPart> parts,
                           const std::vector<ShapeBox>& bounds);
float settle_dead_creature(const BodyOverlay& body, float x, float sink, std::span<PosedPart> parts);

}  // namespace mf::models
