#pragma once
// What the hands ask of the player's body and of the beasts within their own steps: the look as
// the avatar holds it, the avatar's gesture, flash and ease, the quicksand's hold; the wild catch
// and the beasts standing where a block would go; the partner of a paired finish; and what the
// weapons and the surroundings answer of the held thing (the eye, a belt rock). Each is answered
// on the spot: the next step of the same stage reads what it changed.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/sight/view_ray.h"
#include "game/records/catalogues/creature_kind.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// The avatar's side.
struct BodyReach {
    // The look ray from the bobbing head as it stands now.
    virtual ViewRay look() = 0;
    // The avatar's use gesture starts.
    virtual void use_gesture() = 0;
    // The reward flash a bite lights, the walk's speed, and the view's near-wall factor the aim
    // eases.
    virtual float& reward_flash() = 0;
    virtual float speed() = 0;
    virtual float& near_wall() = 0;
    // The body eases into the finish's pose.
    virtual void ease_in_finish() = 0;
    // The point quicksand holds the body at while it does.
    virtual std::optional<glm::vec3> quicksand_anchor() = 0;

protected:
    ~BodyReach() = default;
};

// A living beast that a block may not be placed into.
struct StandingBeast {
    glm::vec3 feet{0.0f};
    CreatureKind kind = CreatureKind::Rirarod;
};

// The creatures' side.
struct BeastReach {
    // The wild catch with this id leaves the wildlife: where it was taken, none when it is gone.
    virtual std::optional<glm::vec3> take_wild(uint64_t id, float clock) = 0;
    // The living beasts, in the hostile list's order.
    virtual std::vector<StandingBeast> standing_beasts() = 0;
    // The partner of a finish, the beast of this id: its yaw (none when no such beast stands), its
    // turn, its killing blow taken on `side`, its death, and its death when the finish ends early.
    virtual std::optional<float> partner_yaw(uint64_t id) = 0;
    virtual void turn_partner(uint64_t id, float by) = 0;
    virtual void partner_struck(uint64_t id, float side) = 0;
    virtual void partner_dies(uint64_t id) = 0;
    virtual void partner_ends(uint64_t id, float side) = 0;
    // Every other living beast takes its idle step beside the player at (x, z).
    virtual void step_beside(std::optional<uint64_t> partner, const world::World& world, float x, float z,
                             float height) = 0;
    // The finish marks clear, but the held ones.
    virtual void clear_finish_marks() = 0;

protected:
    ~BeastReach() = default;
};

// The held thing as other systems answer for it within the hands' tick.
struct ArmsReach {
    // The eye the reach of the held thing is measured from, as the weapon in hand damps the walk's
    // bob (the weapons').
    virtual glm::vec3 eye() = 0;
    // The touch of a belt rock, `use_held` when the mining wish holds (the surroundings').
    virtual void touch_asteroid(bool use_held) = 0;

protected:
    ~ArmsReach() = default;
};

}  // namespace mf::game
