#pragma once
// The player's saved passing values: the game mode, the fall and its cause, the fallen body's
// pose and the paired finishing move. Plain values; their JSON forms are in conditions.h.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/records/catalogues/creature_kind.h"
#include "game/records/items/slot.h"

namespace mf::game {

enum class GameMode : uint8_t { Normal = 0, Dreamer = 1 };

enum class FallCause : uint16_t {
    Impact = 0,
    Drowned = 1,
    Rirarod = 2,
    Thornhound = 3,
    Beast = 4,
    Frozen = 5,
    Quicksand = 6,
    Lava = 7,
    Vacuum = 8,
    Moon = 9,
    Reentry = 10,
};

// The camera move from the player's eyes to the fallen body, relative to the position at planning.
struct FallShot {
    glm::vec3 start{0.0f};
    glm::vec3 via{0.0f};
    glm::vec3 end{0.0f};
    glm::vec3 focus{0.0f};
    friend bool operator==(const FallShot&, const FallShot&) = default;
};

inline constexpr float kCollapseSeconds = 1.58f;

// A creature kind of the species table, saved by its species key.
struct Species {
    uint16_t kind = 0;
    friend bool operator==(Species, Species) = default;
};

// What ended the player; `beast` is the creature's kind for the Beast cause.
struct Cause {
    FallCause kind = FallCause::Impact;
    uint16_t beast = 0;
    Cause() = default;
    Cause(FallCause k, uint16_t b = 0) : kind(k), beast(b) {}
    friend bool operator==(Cause, Cause) = default;
    friend bool operator==(Cause c, FallCause k) { return c.kind == k; }
};

// How the body goes down: Drowned also for a body held or drifting in water.
enum class FallStyle : uint8_t { Slash, Heavy, Arrow, Fall, Drowned, Burned };

struct PlayerFall {
    Cause cause;
    FallStyle style = FallStyle::Slash;
    float time = 0.0f;  // seconds of the collapse
    float side = 0.0f;
    bool forward = false;
    float heading = 0.0f;
    float start_heading = 0.0f;
    float room = 0.0f;
    bool swimming = false;
    bool prepared = false;
    float elapsed = 0.0f;  // seconds since the fall, capped at 60
    std::optional<FallShot> shot;
    std::array<float, 5> ground{};  // ground offsets under five body points, -2.5..1.5
    friend bool operator==(const PlayerFall&, const PlayerFall&) = default;
};

// One joint of the fallen body's ragdoll pose: the body shape and material it draws, and its
// transform.
struct FallJoint {
    uint16_t shape = 0;
    uint32_t material = 0;
    std::array<float, 16> transform{};
    friend bool operator==(const FallJoint&, const FallJoint&) = default;
};
inline constexpr size_t kMaxFallJoints = 128;

enum class Sequence : uint8_t { Crown = 0, Turning = 1, Cleave = 2, Sidestep = 3, Leap = 4, Pin = 5 };

// A paired finishing move in progress; `beast` names the species of a species-list partner.
struct Finish {
    uint64_t creature_id = 0;
    CreatureKind kind = CreatureKind::Rirarod;
    Sequence sequence = Sequence::Crown;
    SavedSlot weapon{};
    glm::vec3 center{0.0f};
    float yaw = 0.0f;
    float creature_yaw = 0.0f;
    uint16_t creature_health = 0;
    float time = 0.0f;
    bool burst = false;
    float side = 0.0f;
    float lunge = 0.0f;
    float aim = 0.0f;
    std::optional<Species> beast;
    friend bool operator==(const Finish&, const Finish&) = default;
};

}  // namespace mf::game
