#pragma once
// What the hunting beasts need of the others at the moment they hunt: the avatar's growl mute and
// the quicksand's hold, and the effects' lists a parried bite throws its sparks into. The hunt of a
// hanging player runs inside the walk's stage, after the walk moved the body and threw its own
// effects, so the owners answer on the spot (TickContext::hunt) where a view filled before the
// stage would be stale.
#include <glm/vec3.hpp>
#include <optional>

namespace mf::game {

struct EffectsState;

struct HuntReach {
    // Whether the avatar hushed the beasts' growls for this hunt; taking it clears it.
    virtual bool take_growl_mute() = 0;
    // The point quicksand holds the player at while it does.
    virtual std::optional<glm::vec3> quicksand_anchor() = 0;
    virtual EffectsState& effects() = 0;

protected:
    ~HuntReach() = default;
};

}  // namespace mf::game
